#!/usr/bin/env bash
# i686-guest.sh [BUILD_DIR | --image-only]: runs the i686 build's test programs (default build/i686) in emulated guests.
# These machines execute no 32-bit code, so the programs run under wine32 inside a full-system emulated
# amd64 Debian guest (QEMU without acceleration). Each program runs with the working folder, environment
# and arguments of its CTest registration. Prints one line per program and "N passed, M failed"; exits
# non-zero if any program failed or did not finish.
#
# The guest image (kernel, initramfs, Debian root with wine and a ready wine prefix) is built once from
# Debian packages into $ORV_CACHE/guest-<key>, keyed by the kernel and wine versions and the scripts that
# make it. Settings:
#   ORV_I686_GUESTS   guests run side by side (default: half the processors, at least one, at most
#                     what memory allows)
#   ORV_I686_CPUS     processors of each guest (default: processors / guests, at least 2)
#   ORV_I686_TIMEOUT  minutes a guest may run before it is stopped (default 80)
#   ORV_I686_TESTS    a regular expression: only the programs whose names match run
set -euo pipefail
source "$(dirname "$0")/env.sh"
cd "$ORV_ROOT"
image_only=
[ "${1:-}" = --image-only ] && image_only=1
[ -n "$image_only" ] || build=$(cd "${1:-build/i686}" && pwd)
guest_src=$ORV_ROOT/scripts/guest
step_started=$(date +%s)
elapsed() { echo "$(( $(date +%s) - step_started ))s"; }

# ---- the guest image -------------------------------------------------------------------------------
candidate() { apt-cache policy "$1" 2>/dev/null | awk '/Candidate:/ {print $2; exit}'; }
image_key() {
    local kpkg
    kpkg=$(apt-cache depends linux-image-amd64 | awk '/Depends: linux-image-[0-9]/ {print $2; exit}')
    { echo "$kpkg=$(candidate "$kpkg") wine=$(candidate wine) xvfb=$(candidate xvfb)"
      cat "$guest_src"/build-image.sh "$guest_src"/init "$guest_src"/start.sh "$guest_src"/prepare.sh
    } | sha1sum | cut -c1-12
}
image=$ORV_CACHE/guest-$(image_key)

# qemu MINUTES CPUS DISKS... -- KERNEL_ARGS: boots the guest with the given virtio disks, its console on
# stdout, and stops it after MINUTES.
qemu() {
    local minutes=$1 cpus=$2 drives=()
    shift 2
    while [ "$1" != "--" ]; do drives+=(-drive "$1,if=virtio,format=raw"); shift; done
    shift
    # smap=off: with SMAP, this QEMU's emulation faults on the user-mode iretq that wine64 returns from
    # exceptions with, and every wine64 process dies.
    timeout "${minutes}m" qemu-system-x86_64 -accel tcg,thread=multi -cpu max,smap=off -smp "$cpus" -m "$guest_mem" \
        -kernel "$image/vmlinuz" -initrd "$image/initrd.img" \
        -append "console=ttyS0 quiet loglevel=3 panic=-1 $*" \
        "${drives[@]}" -display none -monitor none -serial stdio -no-reboot -nic none </dev/null
}

# A file-system image holding DIR (sparse; SIZE_MB on top of what DIR holds).
disk_of() {
    local dir=$1 img=$2 extra=$3 used
    used=$(du -sm "$dir" | cut -f1)
    rm -f "$img"
    mkfs.ext4 -q -E root_owner=0:0 -d "$dir" "$img" "$(( used + extra ))M" >/dev/null
}

guest_mem=2048
build_image() {
    mkdir -p "$ORV_CACHE"
    exec 9>"$ORV_CACHE/guest.lock"
    flock 9
    [ -f "$image/.done" ] && return 0
    # Images of other versions take gigabytes each: keep only the one being built.
    for old in "$ORV_CACHE"/guest-*/; do
        [ "${old%/}" = "$image" ] || rm -rf "$old"
    done
    # A root image that build-image.sh finished (it removes its work folder last) is kept: only the
    # prefix boot below is repeated.
    if [ ! -f "$image/root.ext4" ] || [ -d "$image/work" ]; then
        echo "Building the i686 test guest into $image"
        rm -rf "$image"; mkdir -p "$image"
        if [ "$(id -u)" = 0 ]; then
            bash "$guest_src/build-image.sh" "$image"
        else
            sudo bash "$guest_src/build-image.sh" "$image"
            sudo chown -R "$(id -u):$(id -g)" "$image"
        fi
        echo "guest image built after $(elapsed)"
    fi
    echo "creating the wine prefix in the guest image"
    local job
    job=$(mktemp -d)
    mkdir -p "$job/disk/guest"
    cp "$guest_src"/*.sh "$job/disk/guest/"
    disk_of "$job/disk" "$job/job.ext4" 64
    qemu 30 "$(nproc)" "file=$image/root.ext4" "file=$job/job.ext4" -- orv.mode=prepare \
        | tee "$image/prepare.log" | sed -n 's/^guest: /  guest: /p'
    e2fsck -fy "$image/root.ext4" >/dev/null 2>&1 || [ $? -le 2 ] || { echo "root image damaged" >&2; exit 1; }
    if ! debugfs -R 'stat /root/.wine/.orvella-ready' "$image/root.ext4" 2>/dev/null | grep -q Inode; then
        echo "the guest did not create its wine prefix; its console:" >&2
        tail -n 40 "$image/prepare.log" >&2
        exit 1
    fi
    rm -rf "$job"
    touch "$image/.done"
    echo "guest ready after $(elapsed)"
}

[ -f "$image/.done" ] || build_image
[ -z "$image_only" ] || exit 0

# ---- the job: the tests, the source and build folders, one list per guest ----------------------------
job=$(mktemp -d "${TMPDIR:-/tmp}/orv-i686.XXXXXX")
trap 'rm -rf "$job"' EXIT
disk=$job/disk
mkdir -p "$disk"/{guest,tests,lists,src,build}
cp "$guest_src"/*.sh "$disk/guest/"

ctest --test-dir "$build" --show-only=json-v1 >"$job/tests.json"
cmake -DJSON="$job/tests.json" -DOUT="$disk/tests" -DTIMEOUT_FACTOR=3 -P "$guest_src/TestList.cmake"
mapfile -t tests < <(grep -E -- "${ORV_I686_TESTS:-.}" "$disk/tests/guest-tests")
[ ${#tests[@]} -gt 0 ] || { echo "no i686 test program matches '${ORV_I686_TESTS:-}'" >&2; exit 1; }

# Only what the tests read: no objects, static libraries or CMake state.
tar -C "$ORV_ROOT" --exclude=./.git --exclude=./build -cf - . | tar -C "$disk/src" -xf -
tar -C "$build" --exclude=CMakeFiles --exclude='*.obj' --exclude='*.a' --exclude='.ninja_*' -cf - . \
    | tar -C "$disk/build" -xf -
printf 'src %s\nbuild %s\n' "$ORV_ROOT" "$build" >"$disk/paths"

cpus_total=$(nproc)
mem_mb=$(awk '/MemAvailable/ {print int($2 / 1024)}' /proc/meminfo)
# Two processors a guest, and no more guest processors than the machine has: an emulated processor
# that the host takes away while the guest's kernel holds a lock stalls the guest's others, so two
# guests of two on two processors ran their programs more than four times slower than one guest alone.
guests=${ORV_I686_GUESTS:-$(( cpus_total / 2 > 1 ? cpus_total / 2 : 1 ))}
(( guests > (mem_mb - 1024) / (guest_mem + 512) )) && guests=$(( (mem_mb - 1024) / (guest_mem + 512) ))
(( guests > ${#tests[@]} )) && guests=${#tests[@]}
(( guests < 1 )) && guests=1
cpus=${ORV_I686_CPUS:-$(( cpus_total / guests ))}
(( cpus < 2 )) && cpus=2

# Longest first, each to the guest with the least work so far. Durations ("name runs seconds", as CTest
# keeps them) are those of the last guest run, kept in the cache, or else those of a typical run that
# come with these scripts; a program without one counts as the average.
times=$ORV_CACHE/i686-test-seconds
costs=$guest_src/test-seconds
[ -s "$times" ] && costs=$times
average=$(awk '$1 == "---" {exit} NF == 3 {sum += $3; n++} END {print n ? sum / n : 1}' "$costs")
declare -A load=()
for ((g = 0; g < guests; g++)); do load[$g]=0; : >"$disk/lists/$g"; done
while read -r cost name; do
    best=0
    for ((g = 1; g < guests; g++)); do
        (( $(awk -v a="${load[$g]}" -v b="${load[$best]}" 'BEGIN {print (a < b)}') )) && best=$g
    done
    load[$best]=$(awk -v a="${load[$best]}" -v b="$cost" 'BEGIN {print a + b}')
    echo "$name" >>"$disk/lists/$best"
done < <(for t in "${tests[@]}"; do
             c=$(awk -v n="$t" '$1 == n {print $3; exit}' "$costs")
             echo "${c:-$average} $t"
         done | sort -k1,1gr)

disk_of "$disk" "$job/job.ext4" 512
echo "i686 tests: ${#tests[@]} programs in $guests guest(s) of $cpus processors each"

# ---- boot the guests ---------------------------------------------------------------------------------
step_started=$(date +%s)
pids=()
for ((g = 0; g < guests; g++)); do
    mkdir -p "$job/empty-$g"
    disk_of "$job/empty-$g" "$job/results-$g.ext4" 256
    : >"$job/console-$g.log"
    ( qemu "${ORV_I686_TIMEOUT:-80}" "$cpus" "file=$image/root.ext4,snapshot=on" \
          "file=$job/job.ext4,snapshot=on" "file=$job/results-$g.ext4" -- orv.mode=run orv.group=$g \
          >"$job/console-$g.log" 2>&1 || true
    ) &
    pids+=($!)
done
# Progress as the guests report it, until the last guest is off.
sleep 1d &
running=$!
tail -q -n +1 --pid="$running" -F "$job"/console-*.log 2>/dev/null | sed -un 's/^guest: /  i686 guest: /p' &
for p in "${pids[@]}"; do wait "$p"; done
kill "$running"
wait

# ---- results -----------------------------------------------------------------------------------------
passed=0 failed=0
for ((g = 0; g < guests; g++)); do
    out=$job/results/$g
    mkdir -p "$out"
    e2fsck -fy "$job/results-$g.ext4" >/dev/null 2>&1 || true
    debugfs -R "rdump /out $out" "$job/results-$g.ext4" >/dev/null 2>&1 || true
    while read -r name; do
        rcfile=$out/out/$name.rc
        if [ -f "$rcfile" ]; then
            read -r rc seconds <"$rcfile"
        else
            rc=none seconds=?
        fi
        [ "$rc" = none ] || echo "$name 1 $seconds" >>"$job/seconds"
        if [ "$rc" = 0 ]; then
            passed=$((passed + 1))
            printf '  %-28s passed   %6ss\n' "$name" "$seconds"
        else
            failed=$((failed + 1))
            case $rc in
                none) why="did not finish (see the guest console below)" ;;
                124|137) why="timed out" ;;
                *) why="exit status $rc" ;;
            esac
            printf '  %-28s FAILED   %6ss  %s\n' "$name" "$seconds" "$why"
            if [ -f "$rcfile" ]; then
                sed 's/^/    | /' "$out/out/$name.log" | tail -n 60
            else
                tail -n 40 "$job/console-$g.log" | sed 's/^/    console| /'
            fi
        fi
    done <"$disk/lists/$g"
done
echo "i686 guest run took $(elapsed)"
if [ -s "$job/seconds" ]; then
    # This run's durations replace the kept ones of the same programs.
    touch "$times"
    awk '{last[$1] = $0} END {for (name in last) print last[name]}' "$times" "$job/seconds" >"$job/merged" \
        && mv "$job/merged" "$times"
fi

# Checks of the i686 build that CMake runs itself, not Windows programs.
if [ -z "${ORV_I686_TESTS:-}" ] && [ -s "$disk/tests/host-tests" ]; then
    regex="^($(paste -sd'|' "$disk/tests/host-tests"))\$"
    if ctest --test-dir "$build" --no-tests=error --output-on-failure -R "$regex" >"$job/host.log" 2>&1; then
        while read -r name; do printf '  %-28s passed   (host)\n' "$name"; passed=$((passed + 1)); done \
            <"$disk/tests/host-tests"
    else
        cat "$job/host.log"
        failed=$((failed + 1))
    fi
fi

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
