#!/usr/bin/env bash
# check-imports.sh DIR...: every exe, dll and 8bf under DIR imports only DLLs that Windows itself provides
# (the names of wine's own system libraries); a runtime or library DLL means a static link went wrong.
set -uo pipefail
system_dlls=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows
bad=0 checked=0
while IFS= read -r -d '' file; do
    checked=$((checked + 1))
    while read -r dll; do
        lower=${dll,,}
        if [ ! -e "$system_dlls/$lower" ]; then
            echo "$file imports $dll, which is not a system DLL"
            bad=1
        fi
    done < <(x86_64-w64-mingw32-objdump -p "$file" 2>/dev/null | awk '/DLL Name:/ {print $3}')
done < <(find "$@" \( -name '*.exe' -o -name '*.dll' -o -name '*.8bf' \) -type f -not -path '*/CMakeFiles/*' -print0)
echo "checked the imports of $checked binaries"
[ "$checked" -gt 0 ] || { echo "no binaries found"; exit 1; }
exit $bad
