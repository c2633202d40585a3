#!/usr/bin/env python3
"""Writes DragHand.cur: the open hand shown over images while they can be dragged.

The picture is drawn below as text: 'X' black outline, 'o' white, anything else transparent.
Run it from this folder to remake the cursor file.
"""
import struct

ART = [
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "             XX                 ",
    "         XX XooXXX              ",
    "        XooXXooXooX             ",
    "        XooXXooXooX X           ",
    "         XooXooXooXXoX          ",
    "         XooXooXooXooX          ",
    "       XX XoooooooXooX          ",
    "      XooXXoooooooooX           ",
    "      XoooXoooooooooX           ",
    "       XoooooooooooX            ",
    "        XooooooooooX            ",
    "        XooooooooooX            ",
    "         XoooooooooX            ",
    "         XooooooooX             ",
    "          XoooooooX             ",
    "          XoooooooX             ",
    "          XXXXXXXXX             ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
]
HOTSPOT = (14, 12)


def rows_to_bits(pred):
    out = bytearray()
    for row in reversed(ART):  # bottom-up
        bits = 0
        for x in range(32):
            bits = (bits << 1) | (1 if pred(row[x]) else 0)
        out += struct.pack(">I", bits)
    return bytes(out)


def main():
    assert len(ART) == 32 and all(len(r) == 32 for r in ART)
    xor = rows_to_bits(lambda c: c == "o")
    and_ = rows_to_bits(lambda c: c not in "Xo")
    header = struct.pack("<IiiHHIIiiII", 40, 32, 64, 1, 1, 0, len(xor) + len(and_), 0, 0, 2, 0)
    palette = bytes([0, 0, 0, 0, 255, 255, 255, 0])
    image = header + palette + xor + and_
    directory = struct.pack("<HHH", 0, 2, 1)
    entry = struct.pack("<BBBBHHII", 32, 32, 2, 0, HOTSPOT[0], HOTSPOT[1], len(image), 6 + 16)
    with open("DragHand.cur", "wb") as f:
        f.write(directory + entry + image)


if __name__ == "__main__":
    main()
