#!/usr/bin/env bash
# build-image.sh DIR: builds the emulated guest's files into DIR, all from Debian packages:
#   vmlinuz      a Debian amd64 kernel (its 32-bit emulation runs the i686 programs)
#   initrd.img   busybox and the disk drivers, enough to mount the root image
#   root.ext4    a minimal Debian with wine, wine32 and Xvfb (the wine prefix is added by a first boot)
# Runs as root (debootstrap and chroot). Mounts nothing but /proc inside the chroot while packages install.
set -euo pipefail
dir=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$dir/work
rm -rf "$work"
mkdir -p "$work"

# The machine's own Debian archive, as its apt sources name it.
mirror=$(apt-get indextargets --format '$(REPO_URI)' 'Codename: bookworm' 'Label: Debian' 'Identifier: Packages' \
    | head -n1)
[ -n "$mirror" ] || { echo "no Debian bookworm archive in this machine's apt sources" >&2; exit 1; }

echo "guest: kernel"
kpkg=$(apt-cache depends linux-image-amd64 | awk '/Depends: linux-image-[0-9]/ {print $2; exit}')
(cd "$work" && apt-get download -o APT::Sandbox::User=root "$kpkg" >/dev/null)
dpkg-deb -x "$work/$kpkg"_*.deb "$work/kernel"
cp "$work"/kernel/boot/vmlinuz-* "$dir/vmlinuz"

echo "guest: initramfs"
ird=$work/initramfs
mkdir -p "$ird"/{bin,dev,proc,sys,newroot,lib/modules}
cp /bin/busybox "$ird/bin/busybox"
for m in virtio_ring virtio virtio_pci_legacy_dev virtio_pci_modern_dev virtio_pci virtio_blk \
         crc16 crc32c_generic mbcache jbd2 ext4; do
    find "$work"/kernel/lib/modules/*/kernel -name "$m.ko" -exec cp {} "$ird/lib/modules/" \;
    [ -f "$ird/lib/modules/$m.ko" ] || { echo "kernel module $m missing from $kpkg" >&2; exit 1; }
done
install -m 755 "$here/init" "$ird/init"
(cd "$ird" && find . | cpio -o -H newc --quiet | gzip -1) > "$dir/initrd.img"

echo "guest: Debian root with wine (a few minutes)"
root=$work/root
debootstrap --variant=minbase --arch=amd64 bookworm "$root" "$mirror" >"$work/debootstrap.log" 2>&1 \
    || { tail -n 20 "$work/debootstrap.log" >&2; exit 1; }
mount -t proc proc "$root/proc"
trap 'umount "$root/proc" 2>/dev/null || true' EXIT
chroot "$root" /bin/bash -c '
    set -e
    export DEBIAN_FRONTEND=noninteractive
    dpkg --add-architecture i386
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends \
        wine wine64 wine32:i386 libwine:amd64 libwine:i386 fonts-wine xvfb xauth >/dev/null
    apt-get clean
' >"$work/packages.log" 2>&1 || { tail -n 20 "$work/packages.log" >&2; exit 1; }
umount "$root/proc"
trap - EXIT
rm -rf "$root"/usr/share/{doc,man,info,locale} "$root"/var/lib/apt/lists/* "$root"/var/cache/apt/*.bin
mkdir -p "$root/job" "$root/results"

echo "guest: root image"
rm -f "$dir/root.ext4"
mkfs.ext4 -q -L orvroot -d "$root" "$dir/root.ext4" 6G >/dev/null
rm -rf "$work"
