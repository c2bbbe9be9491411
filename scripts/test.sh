#!/usr/bin/env bash
# Builds Runel twice (plain, and with AddressSanitizer + UndefinedBehaviorSanitizer) and runs
# every test in both builds. Exits non-zero on any build failure, test failure or sanitizer report.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=$(nproc)
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)

run_build() {
    local dir=$1; shift
    cmake -S . -B "$dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
    cmake --build "$dir" -j "$jobs"
    QT_QPA_PLATFORM=offscreen ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600
}

run_build build
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:halt_on_error=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
LSAN_OPTIONS=suppressions="$PWD/tests/lsan.supp":print_suppressions=0 \
    run_build build-asan -DRUNEL_SANITIZE=ON -DRUNEL_BUILD_BENCH=OFF
echo "All tests passed (plain and sanitizer builds)."
