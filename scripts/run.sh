#!/usr/bin/env bash
# Builds Runel and starts it on the demo home (made on first use in the user's data directory).
# Extra arguments go to runel; pass --no-demo to start on your own Runel home instead.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
cmake -S . -B build "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target runel runel-cli
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "Runel is built (build/runel), but there is no display to open its window on:" >&2
    echo "set DISPLAY or WAYLAND_DISPLAY (or run it inside a desktop session)." >&2
    exit 1
fi
if [ "${1:-}" = "--no-demo" ]; then
    shift
    exec build/runel "$@"
fi
exec build/runel --demo "$@"
