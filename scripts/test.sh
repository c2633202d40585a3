#!/usr/bin/env bash
# The project's test command: installs what is missing, builds both deliverables for both triplets,
# runs the portable code under sanitizers and its fuzzer, then every test under wine64.
#   ORV_FUZZ_SECONDS (default 60): how long the property-list fuzzer runs; 0 skips it.
set -euo pipefail
source "$(dirname "$0")/env.sh"
cd "$ORV_ROOT"
jobs=$(orv_jobs)

step() { echo; echo "== $*"; }

step "packages"
if [ "$(id -u)" = 0 ]; then scripts/install-packages.sh; else sudo scripts/install-packages.sh; fi

step "dependencies (cached in $ORV_CACHE)"
scripts/build-deps.sh

step "i686 build (the specified 32-bit deliverables; this machine cannot run them)"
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

step "x86_64 build"
scripts/configure.sh x86_64 build/x86_64
cmake --build build/x86_64 -j"$jobs"

step "tests under wine64"
# One test program at a time: GUI tests answer dialogs on a shared display.
scripts/with-wine ctest --test-dir build/x86_64 --no-tests=error --output-on-failure -j1
