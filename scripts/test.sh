#!/usr/bin/env bash
# Builds Runel three times (optimised, debug with the standard library's assertions, and with
# AddressSanitizer + UndefinedBehaviorSanitizer) and runs every test in each build; checks the
# installed files and the Debian package of the optimised build (scripts/check-desktop.sh).
# Exits non-zero on any build failure, test failure, validator complaint or sanitizer report.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=$(nproc)
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)

run_build() {
    local dir=$1 type=$2; shift 2
    cmake -S . -B "$dir" "${generator[@]}" -DCMAKE_BUILD_TYPE="$type" "$@"
    cmake --build "$dir" -j "$jobs"
    QT_QPA_PLATFORM=offscreen ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600
}

run_build build RelWithDebInfo
# The desktop entry, metainfo and manual pages through Debian's validators, the completion,
# the install into a temporary prefix and the Debian package.
scripts/check-desktop.sh build
# A debug build inlines nothing, so a type defined twice in one program (a one-definition-rule
# break the optimised build hides) shows; the library assertions catch out-of-range access.
run_build build-debug Debug -DRUNEL_BUILD_BENCH=OFF -DCMAKE_CXX_FLAGS="-D_GLIBCXX_ASSERTIONS"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:halt_on_error=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
LSAN_OPTIONS=suppressions="$PWD/tests/lsan.supp":print_suppressions=0 \
    run_build build-asan RelWithDebInfo -DRUNEL_SANITIZE=ON -DRUNEL_BUILD_BENCH=OFF
echo "All tests passed (optimised, debug and sanitizer builds)."
