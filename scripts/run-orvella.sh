#!/usr/bin/env bash
# Builds what is missing and starts Orvella (the x86_64 build) under wine64.
# Without a display it starts an Xvfb display of its own and says how to look at it.
set -euo pipefail
source "$(dirname "$0")/env.sh"
cd "$ORV_ROOT"

if [ "$(id -u)" = 0 ]; then scripts/install-packages.sh; else sudo scripts/install-packages.sh; fi
scripts/build-deps.sh
scripts/configure.sh x86_64 build/x86_64
cmake --build build/x86_64 --target Orvella -j"$(orv_jobs)"

exe=build/x86_64/bin/Orvella.exe
if [ -z "${DISPLAY:-}" ]; then
    cat <<TXT
No display: Orvella runs on an Xvfb display of its own. To look at it, from another shell:
  xwd -root -display \$(cat "$ORV_CACHE/run-display") | xwdtopnm | pnmtopng > orvella.png
TXT
fi
exec scripts/with-wine bash -c 'echo "$DISPLAY" > "$ORV_CACHE/run-display"; exec "$0" "$@"' "$WINE64" "$exe" "$@"
