#!/usr/bin/env bash
# configure.sh TARGET BUILD_DIR [cmake args...]
#   TARGET: i686 | x86_64 (cross builds of the deliverables and tests) | native (portable code, sanitizers, fuzz)
set -euo pipefail
source "$(dirname "$0")/env.sh"
target=$1 dir=$2; shift 2

if [ "$target" = native ]; then
    exec cmake -S "$ORV_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DORV_SANITIZE=ON "$@" >/dev/null
fi

triplet=$(triplet_of "$target")
prefix=$("$ORV_ROOT/scripts/build-deps.sh" --prefix "$triplet")
[ -f "$prefix/.done" ] || "$ORV_ROOT/scripts/build-deps.sh"
exec cmake -S "$ORV_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$ORV_ROOT/cmake/toolchain-$triplet.cmake" -DORV_DEPS_PREFIX="$prefix" "$@" >/dev/null
