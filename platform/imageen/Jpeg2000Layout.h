// What a JPEG 2000 file declares (size, tiles, components, packets), read from its own markers
// before the decoder allocates anything: the decoder sets aside memory per tile and per
// tile-component while it reads the header, and spends time per packet whether or not the
// packet holds data, so a header of a few bytes could otherwise ask for gigabytes or minutes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ImageFormats {

// Limits far beyond what real images use; the per-tile limits keep the decoder's header
// bookkeeping under about 100 MB.
constexpr uint32_t MaxJpeg2000Components = 256;
// With a colour transform all components are decoded, so fewer are accepted.
constexpr uint32_t MaxJpeg2000TransformedComponents = 8;
// A JP2 colour table turns one component into a full component per channel: red, green, blue
// and alpha at most.
constexpr uint32_t MaxJpeg2000PaletteChannels = 4;
constexpr uint32_t MaxJpeg2000Tiles = 16384;
constexpr uint64_t MaxJpeg2000TileComponents = 65536;
// A complete code stream spends at least one byte on every packet; small images may declare up
// to this many packets whatever their length.
constexpr uint64_t FreeJpeg2000Packets = 65536;
// Empty code-blocks cost nothing, so a few bytes can declare a huge flat image that the decoder
// then works through in full. Beyond a small allowance an image may have at most this many
// pixels per byte of its code stream: a flat image saved here in tiles of 256 x 256 pixels has
// no more (every tile costs at least 32 bytes); real photographs have some hundreds at most.
constexpr uint64_t FreeJpeg2000Pixels = uint64_t(1) << 20;
constexpr uint64_t MaxJpeg2000PixelsPerByte = 2048;

struct TJpeg2000Layout {
    int64_t Width = 0;
    int64_t Height = 0;
    uint32_t Components = 0;
    uint32_t Tiles = 0;
    uint64_t Packets = 0;             // layers x precincts, summed over tiles, components, resolutions
    bool ColourTransform = false;     // some tile stores its first three components decorrelated
    bool ChannelDefinitions = false;  // a JP2 file's header says which channel is which
};

// Walks the boxes of a JP2 file (codeStream false) or a bare code stream, every marker of the main
// header and every tile-part header. Throws EImageFormatError when the markers are damaged, a tile
// has no data, fewer tile-parts than it declares or fewer bytes than packets, or the declared work
// is beyond the limits above; checks the size (CheckDimensions).
[[nodiscard]] TJpeg2000Layout ReadJpeg2000Layout(const uint8_t* data, size_t size, bool codeStream);

}  // namespace ImageFormats
