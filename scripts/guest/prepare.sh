# Sourced by start.sh in the guest booted with its root image writable: creates the wine prefix once,
# with the same settings as the 64-bit runner (wine draws the frames, dialogs close without a wait).
start_display
say "creating the wine prefix ($ncpu processors)"
"$WINE64" wineboot -i </dev/null >/tmp/wineboot.log 2>&1 || tail -n 20 /tmp/wineboot.log >/dev/console
"$WINESERVER" -w
"$WINE64" reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f </dev/null >/dev/null 2>&1
"$WINE64" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1
"$WINESERVER" -w
if [ -f "$WINEPREFIX/system.reg" ]; then
    touch "$WINEPREFIX/.orvella-ready"
    say "prefix ready"
else
    say "prefix creation failed"
fi
