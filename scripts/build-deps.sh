#!/usr/bin/env bash
# Cross-builds the libraries the deliverables and tests link (libjpeg-turbo, libpng, OpenJPEG, GoogleTest)
# from Debian's source packages, for both triplets, into a cache outside the repository.
# A cache entry is keyed by the Debian versions of the sources and of the cross compiler; it is rebuilt
# only when one of them changes. Prints nothing but progress; the prefix of a triplet is given by
#   scripts/build-deps.sh --prefix <triplet>
set -euo pipefail
source "$(dirname "$0")/env.sh"

src_version() { apt-cache showsrc "$1" 2>/dev/null | awk '/^Version:/ {print $2}' | sort -V | tail -n1; }

cache_key() {
    local key=""
    for p in libpng1.6 libjpeg-turbo openjpeg2; do key+="$p=$(src_version "$p");"; done
    key+="googletest=$(dpkg-query -W -f='${Version}' googletest);"
    key+="gcc=$(dpkg-query -W -f='${Version}' g++-mingw-w64-x86-64-posix);"
    key+="zlib=$(dpkg-query -W -f='${Version}' libz-mingw-w64-dev)"
    echo -n "$key" | sha1sum | cut -c1-12
}

KEY=$(cache_key)
prefix_of() { echo "$ORV_CACHE/deps/$1-$KEY"; }

if [ "${1:-}" = "--prefix" ]; then
    prefix_of "$(triplet_of "$2")"
    exit 0
fi

fetch_sources() {
    local dir="$ORV_CACHE/src-$KEY"
    if [ ! -f "$dir/.done" ]; then
        rm -rf "$dir"; mkdir -p "$dir"
        (cd "$dir" && apt-get source -qq -o APT::Sandbox::User=root libpng1.6 libjpeg-turbo openjpeg2 >/dev/null 2>&1) || {
            echo "apt-get source failed" >&2; exit 1; }
        touch "$dir/.done"
    fi
    echo "$dir"
}

cmake_lib() {  # name srcdir prefix triplet extra-args...
    local name=$1 src=$2 prefix=$3 triplet=$4; shift 4
    local bdir="$ORV_CACHE/work/$triplet-$KEY/$name"
    rm -rf "$bdir"
    cmake -S "$src" -B "$bdir" -G Ninja -Wno-dev \
        -DCMAKE_TOOLCHAIN_FILE="$ORV_ROOT/cmake/toolchain-$triplet.cmake" \
        -DORV_DEPS_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR:PATH=lib "$@" >"$bdir.log" 2>&1 \
        && cmake --build "$bdir" -j"$(orv_jobs)" >>"$bdir.log" 2>&1 \
        && cmake --install "$bdir" >>"$bdir.log" 2>&1 \
        || { echo "building $name for $triplet failed; log: $bdir.log" >&2; tail -n 30 "$bdir.log" >&2; exit 1; }
}

build_triplet() {
    local triplet=$1 src=$2 prefix
    prefix=$(prefix_of "$triplet")
    [ -f "$prefix/.done" ] && return 0
    echo "Building dependencies for $triplet into $prefix"
    rm -rf "$prefix"; mkdir -p "$prefix" "$ORV_CACHE/work/$triplet-$KEY"
    local zlib=/usr/$triplet/lib/libz.a
    cmake_lib libjpeg-turbo "$src"/libjpeg-turbo-*/ "$prefix" "$triplet" \
        -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DREQUIRE_SIMD=ON
    cmake_lib libpng "$src"/libpng1.6-*/ "$prefix" "$triplet" \
        -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
        -DZLIB_LIBRARY="$zlib" -DZLIB_INCLUDE_DIR=/usr/$triplet/include
    cmake_lib openjpeg "$src"/openjpeg2-*/ "$prefix" "$triplet" \
        -DBUILD_SHARED_LIBS=OFF -DBUILD_STATIC_LIBS=ON -DBUILD_CODEC=OFF -DBUILD_TESTING=OFF \
        -DBUILD_DOC=OFF -DBUILD_PKGCONFIG_FILES=OFF
    cmake_lib googletest /usr/src/googletest "$prefix" "$triplet" \
        -DBUILD_GMOCK=ON -Dgtest_disable_pthreads=ON
    touch "$prefix/.done"
}

src=$(fetch_sources)
pids=()
for t in "${ORV_TRIPLETS[@]}"; do
    build_triplet "$t" "$src" & pids+=($!)
done
for p in "${pids[@]}"; do wait "$p"; done
