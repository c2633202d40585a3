// Image files written byte by byte for tests of what the decoders accept and refuse: run-length
// compressed Windows bitmaps, JPEG 2000 code streams marker by marker and JP2 boxes around them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A bitmap with a 40-byte header whose colour table starts red, green, blue, white; height > 0
// stores the bottom row first.
inline std::vector<uint8_t> RleBitmap(int w, int h, int bits, uint32_t compression, const std::vector<uint8_t>& stream)
{
    std::vector<uint8_t> f(54, 0);
    auto put32 = [&f](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            f[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    f[0] = 'B';
    f[1] = 'M';
    put32(14, 40);
    put32(18, static_cast<uint32_t>(w));
    put32(22, static_cast<uint32_t>(h));
    f[26] = 1;
    f[28] = static_cast<uint8_t>(bits);
    put32(30, compression);
    put32(34, static_cast<uint32_t>(stream.size()));
    const std::vector<uint8_t> table = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0};
    f.insert(f.end(), table.begin(), table.end());
    f.resize(54 + 4 * (size_t(1) << bits), 0);
    put32(10, static_cast<uint32_t>(f.size()));
    f.insert(f.end(), stream.begin(), stream.end());
    put32(2, static_cast<uint32_t>(f.size()));
    return f;
}

// A code stream of 8-bit unsigned components with no quantization, whose every packet is empty
// (one zero byte): a valid, grey image when each tile gets its packets.
struct TCodeStream {
    uint32_t W = 16, H = 16, TileW = 16, TileH = 16;
    uint16_t Comps = 3;
    uint16_t Layers = 1;
    uint8_t Levels = 0;
    std::vector<uint8_t> Precincts;      // one byte per resolution; empty: the default (one precinct)
    size_t PacketsPerTile = 3;           // zero bytes written after each tile's start of data
    uint32_t TilesWritten = UINT32_MAX;  // the first this many tiles get a tile-part
    uint16_t TileLayers = 0;             // non-zero: the first tile-part header sets this many layers
    uint32_t PartLength = 0;             // non-zero: the length every tile-part header claims
    uint8_t Parts = 1;                   // each tile's zero bytes split over this many tile-parts
    uint8_t PartsWritten = 255;          // the first this many tile-parts of each tile are written

    [[nodiscard]] std::vector<uint8_t> Bytes() const
    {
        std::vector<uint8_t> f;
        auto put = [&f](uint64_t v, int bytes) {
            for (int i = bytes - 1; i >= 0; --i)
                f.push_back(static_cast<uint8_t>(v >> (8 * i)));
        };
        auto cod = [&](uint16_t layers) {
            put(0xFF52, 2);
            put(12 + Precincts.size(), 2);
            put(Precincts.empty() ? 0 : 1, 1);
            put(0, 1);  // layer-resolution-component-position order
            put(layers, 2);
            put(0, 1);  // no colour transform
            put(Levels, 1);
            put(4, 1);  // 64 x 64 code-blocks
            put(4, 1);
            put(0, 1);
            put(1, 1);  // reversible wavelet
            f.insert(f.end(), Precincts.begin(), Precincts.end());
        };
        put(0xFF4F, 2);
        put(0xFF51, 2);
        put(38 + 3 * Comps, 2);
        put(0, 2);
        for (uint32_t v : {W, H, 0u, 0u, TileW, TileH, 0u, 0u})
            put(v, 4);
        put(Comps, 2);
        for (int c = 0; c < Comps; ++c)
            put(0x070101, 3);  // 8 bits unsigned, no subsampling
        cod(Layers);
        put(0xFF5C, 2);  // no quantization: one exponent per sub-band
        put(4 + 3 * Levels, 2);
        put(0x40, 1);
        for (int b = 0; b < 1 + 3 * Levels; ++b)
            put(9 << 3, 1);
        const uint32_t tiles = ((W + TileW - 1) / TileW) * ((H + TileH - 1) / TileH);
        for (uint32_t t = 0; t < tiles && t < TilesWritten; ++t)
            for (uint8_t part = 0; part < Parts && part < PartsWritten; ++part) {
                const size_t start = f.size();
                put(0xFF90, 2);
                put(10, 2);
                put(t, 2);
                const size_t length = f.size();
                put(0, 4);
                put(part, 1);
                put(Parts, 1);
                if (t == 0 && part == 0 && TileLayers)
                    cod(TileLayers);
                put(0xFF93, 2);
                const size_t share = PacketsPerTile / Parts;
                f.insert(f.end(), part + 1 == Parts ? PacketsPerTile - share * part : share, 0);
                const size_t partLength = PartLength ? PartLength : f.size() - start;
                for (int i = 0; i < 4; ++i)
                    f[length + i] = static_cast<uint8_t>(partLength >> (8 * (3 - i)));
            }
        put(0xFFD9, 2);
        return f;
    }
};

// The code stream inside the boxes of a JP2 file.
// paletteChannels > 0 adds a colour table of 256 entries with that many channels, mapped from the
// first component: entry i, channel c holds (i + 50 c) mod 256.
inline std::vector<uint8_t> Jp2(const std::vector<uint8_t>& codeStream, uint32_t w, uint32_t h, uint16_t comps,
                                int paletteChannels = 0)
{
    std::vector<uint8_t> f;
    auto put = [&f](uint64_t v, int bytes) {
        for (int i = bytes - 1; i >= 0; --i)
            f.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto text = [&f](const char* s) {
        for (int i = 0; i < 4; ++i)
            f.push_back(static_cast<uint8_t>(s[i]));
    };
    const size_t n = static_cast<size_t>(paletteChannels);
    const size_t pclr = n ? 8 + 3 + n + 256 * n : 0, cmap = n ? 8 + 4 * n : 0;
    put(12, 4), text("jP  "), put(0x0D0A870A, 4);
    put(20, 4), text("ftyp"), text("jp2 "), put(0, 4), text("jp2 ");
    put(8 + 22 + 15 + pclr + cmap, 4), text("jp2h");
    put(22, 4), text("ihdr"), put(h, 4), put(w, 4), put(comps, 2), put(7, 1), put(7, 1), put(0, 1), put(0, 1);
    put(15, 4), text("colr"), put(1, 1), put(0, 1), put(0, 1), put(16, 4);  // sRGB
    if (n) {
        put(pclr, 4), text("pclr"), put(256, 2), put(n, 1);
        for (size_t c = 0; c < n; ++c)
            put(7, 1);  // 8-bit unsigned entries
        for (size_t i = 0; i < 256; ++i)
            for (size_t c = 0; c < n; ++c)
                put((i + 50 * c) & 0xFF, 1);
        put(cmap, 4), text("cmap");
        for (size_t c = 0; c < n; ++c)
            put(0, 2), put(1, 1), put(c, 1);  // component 0 through the table's channel c
    }
    put(8 + codeStream.size(), 4), text("jp2c");
    f.insert(f.end(), codeStream.begin(), codeStream.end());
    return f;
}
