#!/usr/bin/env bash
# Builds what is missing and starts Orvella (the x86_64 build) under wine64.
# Without a display it starts an Xvfb display of its own and, once that display is up, prints the
# command that takes a screenshot of it.
set -euo pipefail
source "$(dirname "$0")/env.sh"

# Arguments are file names relative to the caller's folder: make them absolute before leaving it.
# Absolute names (Unix or Windows, drive letter or "\" first) stay as they are.
args=()
for a in "$@"; do
    case "$a" in
        "" | /* | [A-Za-z]:* | \\*) args+=("$a") ;;
        *) args+=("$PWD/$a") ;;
    esac
done
set -- ${args[@]+"${args[@]}"}

jobs=$(orv_jobs)
cd "$ORV_ROOT"

if [ "$(id -u)" = 0 ]; then scripts/install-packages.sh; else sudo scripts/install-packages.sh; fi
scripts/build-deps.sh
scripts/configure.sh x86_64 build/x86_64
cmake --build build/x86_64 --target Orvella -j"$jobs"

exe=build/x86_64/bin/Orvella.exe
if [ -n "${DISPLAY:-}" ]; then
    exec scripts/with-wine "$WINE64" "$exe" "$@"
fi
echo "No display: Orvella runs on an Xvfb display of its own (the first run also prepares the wine prefix)."
# The hint comes from inside with-wine once Orvella's window is up and the display gives a screenshot
# (while wine sets up the screen it refuses them for a moment). Nothing is written to disk.
exec scripts/with-wine bash -c '
    "$0" "$@" &
    wine=$!
    for _ in $(seq 600); do
        xwininfo -root -tree 2>/dev/null | grep -q "\"Talvenor Velvane\"" &&
            xwd -root -silent >/dev/null 2>&1 && break
        kill -0 "$wine" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$wine" 2>/dev/null; then
        echo "To look at it, from another shell:"
        echo "  xwd -root -display $DISPLAY | xwdtopnm | pnmtopng > orvella.png"
    fi
    wait "$wine"' "$WINE64" "$exe" "$@"
