# Shared settings of the project's scripts (sourced, not run).
ORV_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
ORV_CACHE=${ORV_CACHE:-${XDG_CACHE_HOME:-${HOME:-/root}/.cache}/orvella}
ORV_TRIPLETS=(i686-w64-mingw32 x86_64-w64-mingw32)
export ORV_ROOT ORV_CACHE
export WINEPREFIX=${WINEPREFIX:-$ORV_CACHE/wineprefix}
export WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all,err+module}
WINE64=/usr/lib/wine/wine64
WINESERVER64=/usr/lib/wine/wineserver64

# Parallel jobs of the builds: ORV_JOBS when set, else the number of cores.
orv_jobs() {
    if [ -n "${ORV_JOBS:-}" ]; then
        case "$ORV_JOBS" in
            *[!0-9]* | 0*) echo "ORV_JOBS must be a positive whole number, not '$ORV_JOBS'" >&2; return 1 ;;
        esac
        echo "$ORV_JOBS"
    else
        nproc 2>/dev/null || echo 2
    fi
}

triplet_of() {
    case "$1" in
        i686|i686-w64-mingw32) echo i686-w64-mingw32 ;;
        x86_64|x86_64-w64-mingw32) echo x86_64-w64-mingw32 ;;
        *) echo "unknown target: $1" >&2; return 1 ;;
    esac
}
