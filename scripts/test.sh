#!/usr/bin/env bash
# The project's test command: installs what is missing, builds both deliverables for both triplets,
# runs the portable code under sanitizers and its fuzzers, every test under wine64, then the i686 build of
# every test program in an emulated 32-bit-capable guest.
#   ORV_FUZZ_SECONDS: how long each fuzzer runs (default 60 for the property-list reader, 30 for
#   each image decoder); 0 skips them.
#   ORV_SKIP_I686=1: skips the i686 tests (the slow part) for quick local runs.
set -euo pipefail
source "$(dirname "$0")/env.sh"
cd "$ORV_ROOT"
jobs=$(orv_jobs)

step() { echo; echo "== $*"; }

step "packages"
if [ "$(id -u)" = 0 ]; then scripts/install-packages.sh; else sudo scripts/install-packages.sh; fi

guest_image=
if [ "${ORV_SKIP_I686:-0}" != 1 ]; then
    # The i686 test guest (cached after its first build) is made while everything else runs; a run that
    # ends early stops it.
    guest_log=$(mktemp)
    setsid scripts/i686-guest.sh --image-only >"$guest_log" 2>&1 &
    guest_image=$!
    trap '[ -n "$guest_image" ] && kill -- -"$guest_image" 2>/dev/null; true' EXIT
fi

step "dependencies (cached in $ORV_CACHE)"
scripts/build-deps.sh

step "i686 build (the 32-bit deliverables)"
scripts/configure.sh i686 build/i686
cmake --build build/i686 -j"$jobs"
scripts/check-imports.sh build/i686

step "native build of the portable code with AddressSanitizer and UndefinedBehaviorSanitizer"
scripts/configure.sh native build/native
cmake --build build/native -j"$jobs"
ctest --test-dir build/native --no-tests=error --output-on-failure -j"$jobs"

fuzz_seconds=${ORV_FUZZ_SECONDS:-60}
fuzzer=build/native/tests/filterhost/pipl/pipl_fuzz
if [ "$fuzz_seconds" != 0 ] && [ -x "$fuzzer" ]; then
    step "fuzzing the property-list reader for ${fuzz_seconds}s"
    corpus=$(mktemp -d)
    cp tests/filterhost/pipl/corpus/* "$corpus"/ 2>/dev/null || true
    "$fuzzer" -max_total_time="$fuzz_seconds" -max_len=4096 -print_final_stats=1 "$corpus" 2>&1 | tail -n 12
    rm -rf "$corpus"
fi

# Every image decoder target on its corpus, kept between runs in $ORV_CACHE/fuzz-corpus/<format> so
# that coverage builds up from run to run; the seeds image_seeds makes for the format are added each
# time. After its run the corpus is merged into a fresh folder, which keeps only the inputs that add
# coverage: its size stays bounded by the decoder's paths (and by -max_len). At start each target
# checks that its seeds cut short never decode as an image. The limits hold for any input of up to
# 4 KB: the decoders refuse images the data cannot fill and bound their work, so memory beyond 1 GB
# (a single allocation counts too) or 10 s for one input is a finding.
image_fuzz_seconds=${ORV_FUZZ_SECONDS:-30}
image_fuzz_dir=build/native/tests/platform/imageen/fuzz
if [ "$image_fuzz_seconds" != 0 ] && [ -x "$image_fuzz_dir/image_seeds" ]; then
    work=$(mktemp -d)
    corpus_root=$ORV_CACHE/fuzz-corpus
    limits=(-max_len=4096 -rss_limit_mb=1024 -timeout=10)
    "$image_fuzz_dir/image_seeds" "$work/seeds"
    for fuzzer in "$image_fuzz_dir"/*_fuzz; do
        name=$(basename "$fuzzer")
        format=${name%_fuzz}
        corpus=$corpus_root/$format
        step "fuzzing the $format decoder for ${image_fuzz_seconds}s"
        mkdir -p "$corpus" "$work/findings"
        cp "$work/seeds/$format"/* "$corpus"/ 2>/dev/null || true
        if ! "$fuzzer" -max_total_time="$image_fuzz_seconds" "${limits[@]}" \
                -artifact_prefix="$work/findings/" -print_final_stats=1 "$corpus" >"$work/$name.log" 2>&1; then
            tail -n 40 "$work/$name.log"
            echo "$name found a fault; its input is kept in $work/findings" >&2
            exit 1
        fi
        tail -n 6 "$work/$name.log"
        merged=$(mktemp -d "$corpus_root/.$format.XXXXXX")
        if "$fuzzer" -merge=1 "${limits[@]}" "$merged" "$corpus" >"$work/$name.merge.log" 2>&1; then
            rm -rf "$corpus"
            mv "$merged" "$corpus"
        else
            rm -rf "$merged"
            echo "the $format corpus could not be merged; it is kept as it was" >&2
        fi
        echo "corpus kept in $corpus: $(find "$corpus" -type f | wc -l) inputs, $(du -sk "$corpus" | cut -f1) KB"
    done
    rm -rf "$work"
fi

step "x86_64 build"
scripts/configure.sh x86_64 build/x86_64
cmake --build build/x86_64 -j"$jobs"

step "tests under wine64"
# One test program at a time: GUI tests answer dialogs on a shared display.
scripts/with-wine ctest --test-dir build/x86_64 --no-tests=error --output-on-failure -j1

if [ "${ORV_SKIP_I686:-0}" = 1 ]; then
    step "i686 tests skipped (ORV_SKIP_I686=1)"
else
    step "i686 tests in an emulated guest (ORV_SKIP_I686=1 skips them)"
    guest_ok=0
    wait "$guest_image" || guest_ok=$?
    guest_image=
    cat "$guest_log"; rm -f "$guest_log"
    [ "$guest_ok" = 0 ] || { echo "the i686 test guest could not be built" >&2; exit 1; }
    scripts/i686-guest.sh build/i686
fi
