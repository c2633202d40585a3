#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (only what is missing).
set -euo pipefail

packages=(
    g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix mingw-w64-tools
    cmake ninja-build dpkg-dev xz-utils nasm libz-mingw-w64-dev googletest libgtest-dev libgmock-dev
    wine wine64 fonts-wine xvfb x11-apps x11-utils netpbm
    clang libclang-rt-14-dev
    libpng-dev libjpeg62-turbo-dev libopenjp2-7-dev zlib1g-dev
    nsis qemu-system-x86 debootstrap e2fsprogs cpio busybox-static
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

need_src=0
if ! grep -rqs '^Types: deb-src' /etc/apt/sources.list.d/ && ! grep -qs '^deb-src' /etc/apt/sources.list; then
    need_src=1
fi

if [ "$need_src" = 1 ]; then
    # Source packages of the cross-built libraries come from the same mirror as the binaries.
    mirror=$(grep -rhs '^URIs:' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n1 | awk '{print $2}')
    mirror=${mirror:-http://deb.debian.org/debian}
    cat > /etc/apt/sources.list.d/orvella-src.sources <<SRC
Types: deb-src
URIs: $mirror
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
fi

if [ ${#missing[@]} -gt 0 ] || [ "$need_src" = 1 ]; then
    echo "Installing: ${missing[*]:-(source lists only)}"
    apt-get update -qq
    if [ ${#missing[@]} -gt 0 ]; then
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
    fi
fi
