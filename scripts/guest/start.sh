#!/bin/bash
# Runs inside the emulated guest as its first process, from the job disk (/job): sets up the guest,
# runs /job/guest/<mode>.sh for the orv.mode of the kernel command line (prepare.sh: the wine prefix,
# once; run.sh: the tests), then powers off cleanly, so that no disk keeps a journal to replay.
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
export HOME=/root LANG=C.UTF-8
export WINEPREFIX=/root/.wine WINEARCH=win64 WINEDEBUG=-all,err+module
# Debian's loaders, called directly: wine runs the 32-bit programs, wine64 the 64-bit ones.
export WINE=/usr/lib/wine/wine WINE64=/usr/lib/wine/wine64 WINESERVER=/usr/lib/wine/wineserver64

say() { echo "guest: $*" >/dev/console; }

arg() { tr ' ' '\n' </proc/cmdline | sed -n "s/^orv\.$1=//p"; }

power_off() {
    "$WINESERVER" -k >/dev/null 2>&1
    [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null
    sleep 1
    kill -9 -1 2>/dev/null   # every process but this one
    sync
    umount -a -t ext4 2>/dev/null
    mount -o remount,ro /
    sync
    echo o >/proc/sysrq-trigger
    sleep 10
}
trap power_off EXIT

mount -t tmpfs tmpfs /tmp
mount -t tmpfs tmpfs /run
mkdir -p /dev/shm /dev/pts && mount -t tmpfs tmpfs /dev/shm && mount -t devpts devpts /dev/pts
ncpu=$(nproc)

start_display() {
    local numfile=/tmp/display
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$numfile" </dev/null >/dev/null 2>&1 &
    xvfb=$!
    for _ in $(seq 600); do
        [ -s "$numfile" ] && break
        sleep 0.1
    done
    [ -s "$numfile" ] || { say "Xvfb did not start"; exit 1; }
    export DISPLAY=":$(head -n1 "$numfile")"
}

mode=$(arg mode)
if [ -f "/job/guest/$mode.sh" ]; then
    source "/job/guest/$mode.sh"
else
    say "no script for orv.mode '$mode'"
fi
