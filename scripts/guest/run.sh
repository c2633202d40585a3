# Sourced by start.sh in a test guest: runs the test programs named in /job/lists/<orv.group>, one at a
# time, each with its output in /results/out/<name>.log and "<exit status> <seconds>" in /results/out/<name>.rc.
group=$(arg group)
mount -t ext4 /dev/vdc /results
mkdir -p /results/out
# The source and build folders at the same absolute paths as on the host: the tests were built with them.
while read -r from to; do
    mkdir -p "$to"
    mount --bind "/job/$from" "$to"
done </job/paths
start_display
# The forms are laid out for Tahoma, and caption buttons draw their symbols with Marlett; wine ships
# both but registers neither (as scripts/with-wine does on the host); both registry views, for the
# 32-bit programs.
for view in 64 32; do
    for font in 'Tahoma (TrueType)=tahoma.ttf' 'Tahoma Bold (TrueType)=tahomabd.ttf' 'Marlett (TrueType)=marlett.ttf'; do
        "$WINE64" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts' /v "${font%%=*}" \
            /d "Z:\\usr\\share\\wine\\fonts\\${font#*=}" /f /reg:$view </dev/null >/dev/null 2>&1
    done
done
"$WINESERVER" -w
"$WINESERVER" -p </dev/null >/dev/null 2>&1 &
"$WINE" wineboot </dev/null >/dev/null 2>&1
say "group $group: $(wc -l <"/job/lists/$group") test programs on $ncpu processors"
while read -r name; do
    started=$(date +%s)
    timeout -k 10 "$(cat "/job/tests/$name.timeout")" bash "/job/tests/$name.sh" \
        >"/results/out/$name.log" 2>&1 </dev/null
    rc=$?
    seconds=$(( $(date +%s) - started ))
    echo "$rc $seconds" >"/results/out/$name.rc"
    sync
    say "$name exit $rc after ${seconds}s"
    if [ "$rc" = 124 ] || [ "$rc" = 137 ]; then
        # A program that timed out may leave wine processes behind: the next one starts afresh.
        "$WINESERVER" -k; sleep 1
        "$WINESERVER" -p </dev/null >/dev/null 2>&1 &
    fi
done <"/job/lists/$group"
touch /results/out/.complete
