/*
 * Reads a JPEG 2000 file's markers to measure the work its decoder would be asked for, and throws
 * before any decoding when that work is too large or the data is cut short. ReadJpeg2000Layout
 * finds the code stream, using FindCodeStream for a JP2 file. It reads SIZ into a TGrid, then
 * walks the main header and every tile-part header with one TReader, counting the tile data rather
 * than reading it. COD and COC segments update a TTileStyle for each tile through ReadStyle's
 * priority rule. TilePackets then turns each tile's style and geometry into a packet count, which
 * is checked against the stream's length and the tile's data bytes.
 */
#include "imageen/Jpeg2000Layout.h"

#include "imageen/ImageFormats.h"

#include <algorithm>
#include <array>
#include <map>
#include <vector>

namespace ImageFormats {
namespace {

constexpr uint16_t Soc = 0xFF4F, Siz = 0xFF51, Cod = 0xFF52, Coc = 0xFF53, Ppm = 0xFF60, Ppt = 0xFF61, Sot = 0xFF90,
                   Sod = 0xFF93, Eoc = 0xFFD9;
// Bounds the decomposition levels so that Precincts has one entry for each of resolutions 0 to 32,
// and so that the shift by Levels - res in TilePackets stays within 64 bits.
constexpr int MaxLevels = 32;
constexpr uint8_t DefaultPrecinct = 0xFF;  // 2^15 x 2^15: one precinct per resolution

// Damaged reports malformed or cut data and TooMuch reports declared work beyond the limits; both
// throw EImageFormatError.
[[noreturn]] void Damaged(const char* what)
{
    throw EImageFormatError(Format("the JPEG 2000 data is damaged: %s", what));
}
[[noreturn]] void TooMuch(const std::string& what)
{
    throw EImageFormatError("the JPEG 2000 image declares " + what);
}

// Big-endian reads that never leave [start, end).
class TReader {
public:
    TReader(const uint8_t* data, size_t size) : FData(data), FSize(size) {}
    [[nodiscard]] size_t Position() const { return FPos; }
    // FPos never exceeds FSize, because Seek and Read both check first, so this subtraction cannot
    // wrap.
    [[nodiscard]] size_t Left() const { return FSize - FPos; }
    // Seeking exactly to FSize is allowed and leaves Left() at zero.
    void Seek(size_t position)
    {
        if (position > FSize)
            Damaged("a marker segment runs past the end of the data");
        FPos = position;
    }
    // Checks the length before consuming anything, then builds the value most significant byte
    // first: the bytes 0x01 0x02 read with Read(2) give 258.
    uint32_t Read(int bytes)
    {
        if (Left() < static_cast<size_t>(bytes))
            Damaged("a marker segment runs past the end of the data");
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v = (v << 8) | FData[FPos++];
        return v;
    }

private:
    const uint8_t* FData;
    size_t FSize;
    size_t FPos = 0;
};

// A Priority of -1 means no segment has set this style yet, so the first COD or COC of any kind
// replaces it.
struct TComponentStyle {
    uint8_t Levels = 0;
    std::array<uint8_t, MaxLevels + 1> Precincts{};  // per resolution: PPx low nibble, PPy high nibble
    int Priority = -1;                               // main COD 0, main COC 1, tile COD 2, tile COC 3: higher ones win
};

// Layers stays 0 until a COD is read, which is how the missing main-header COD is detected after
// the marker walk.
struct TTileStyle {
    uint32_t Layers = 0;
    bool Mct = false;
    std::vector<TComponentStyle> Comps;
};

// The coding-style parameters shared by COD and COC: levels, code-block, transform, precincts.
void ReadStyle(TReader& r, bool precincts, TComponentStyle& out, int priority)
{
    // The segment is parsed fully into a local before deciding whether to keep it, so a dropped
    // lower-priority segment still has its level count checked.
    TComponentStyle s;
    s.Levels = static_cast<uint8_t>(r.Read(1));
    if (s.Levels > MaxLevels)
        Damaged("more than 32 decomposition levels");
    r.Read(3);  // code-block width and height exponents, code-block style
    r.Read(1);  // wavelet
    s.Precincts.fill(DefaultPrecinct);
    if (precincts)
        for (int i = 0; i <= s.Levels; ++i)
            s.Precincts[i] = static_cast<uint8_t>(r.Read(1));
    s.Priority = priority;
    // An equal priority also wins, so a later segment of the same kind replaces an earlier one. A
    // tile COD (2) overrides a main COC (1), but it cannot override a tile COC (3).
    if (priority >= out.Priority)
        out = s;
}

void ReadCod(TReader& r, TTileStyle& style, int priority)
{
    // Bit 0 of the style byte decides whether precinct sizes follow, one byte per resolution.
    // Without it every resolution keeps DefaultPrecinct.
    const bool precincts = (r.Read(1) & 1) != 0;
    r.Read(1);  // progression order
    style.Layers = r.Read(2);
    if (style.Layers == 0)
        Damaged("no quality layers");
    style.Mct = r.Read(1) != 0;
    TComponentStyle s;
    ReadStyle(r, precincts, s, priority);
    // The parsed style carries this priority, so each component keeps whichever of its own COC or
    // this COD ranks higher.
    for (TComponentStyle& c : style.Comps)
        if (priority >= c.Priority)
            c = s;
}

void ReadCoc(TReader& r, TTileStyle& style, int priority)
{
    // The component index is one byte unless there are more than 256 components. An index beyond
    // the SIZ component count is refused before it is used.
    const uint32_t comp = r.Read(style.Comps.size() > 256 ? 2 : 1);
    if (comp >= style.Comps.size())
        Damaged("a coding style names a component that does not exist");
    const bool precincts = (r.Read(1) & 1) != 0;
    ReadStyle(r, precincts, style.Comps[comp], priority);
}

// b must be nonzero; every caller passes a tile size, a sampling step or a power of two, all
// checked or at least 1. Example: CeilDiv(7, 2) = 4.
uint64_t CeilDiv(uint64_t a, uint64_t b)
{
    return (a + b - 1) / b;
}

// Coordinates on the reference grid; Dx and Dy hold each component's sampling step.
struct TGrid {
    uint64_t X0, Y0, X1, Y1, TileX0, TileY0, TileW, TileH;
    uint32_t TilesX, TilesY;
    std::vector<uint8_t> Dx, Dy;
};

// Packets of one tile: layers x precincts over its components and resolutions.
uint64_t TilePackets(const TGrid& g, uint32_t tile, const TTileStyle& style)
{
    // Tiles are numbered row by row: with TilesX = 3, tile 4 is p = 1, q = 1.
    const uint64_t p = tile % g.TilesX, q = tile / g.TilesX;
    // The tile rectangle is clipped to the image, so edge tiles are smaller.
    const uint64_t tx0 = std::max(g.TileX0 + p * g.TileW, g.X0), tx1 = std::min(g.TileX0 + (p + 1) * g.TileW, g.X1);
    const uint64_t ty0 = std::max(g.TileY0 + q * g.TileH, g.Y0), ty1 = std::min(g.TileY0 + (q + 1) * g.TileH, g.Y1);
    uint64_t precincts = 0;
    for (size_t c = 0; c < style.Comps.size(); ++c) {
        const TComponentStyle& s = style.Comps[c];
        // Component coordinates are the grid coordinates divided by the sampling step and rounded
        // up.
        const uint64_t cx0 = CeilDiv(tx0, g.Dx[c]), cx1 = CeilDiv(tx1, g.Dx[c]);
        const uint64_t cy0 = CeilDiv(ty0, g.Dy[c]), cy1 = CeilDiv(ty1, g.Dy[c]);
        for (int res = 0; res <= s.Levels; ++res) {
            // Resolution 0 is the coarsest and is scaled down by 2^Levels; the highest resolution
            // is scaled by 1.
            const uint64_t scale = uint64_t(1) << (s.Levels - res);
            const uint64_t rx0 = CeilDiv(cx0, scale), rx1 = CeilDiv(cx1, scale);
            const uint64_t ry0 = CeilDiv(cy0, scale), ry1 = CeilDiv(cy1, scale);
            // A resolution with no samples has no precincts.
            if (rx1 <= rx0 || ry1 <= ry0)
                continue;
            const int ppx = s.Precincts[res] & 0x0F, ppy = s.Precincts[res] >> 4;
            // Counts the precinct columns that the range touches. Example: rx0 = 5, rx1 = 20, ppx
            // = 3 gives CeilDiv(20, 8) - (5 >> 3) = 3 - 0 = 3.
            const uint64_t w = CeilDiv(rx1, uint64_t(1) << ppx) - (rx0 >> ppx);
            const uint64_t h = CeilDiv(ry1, uint64_t(1) << ppy) - (ry0 >> ppy);
            precincts += w * h;  // at most 2^32: a side of the image is at most 65535 pixels
        }
    }
    // Every precinct has one packet per quality layer.
    return precincts * style.Layers;
}

// The code stream inside a JP2 file (the contents of its first top-level "jp2c" box), and whether
// its header box holds channel definitions.
struct TJp2Boxes {
    const uint8_t* CodeStream = nullptr;
    size_t Length = 0;
    bool ChannelDefinitions = false;
};

// Walks boxes from start up to size. The recursive call for the header box passes that box's end
// as size, so the inner walk cannot leave it.
TJp2Boxes FindCodeStream(const uint8_t* data, size_t size, size_t start = 0, bool inHeader = false)
{
    TJp2Boxes found;
    TReader r(data, size);
    r.Seek(start);
    while (r.Left() >= 8) {
        const size_t boxStart = r.Position();
        uint64_t length = r.Read(4);
        const uint32_t type = r.Read(4);
        size_t header = 8;
        // A length of 1 means a 64-bit length follows the type; a length of 0 means the box runs
        // to the end of the data.
        if (length == 1) {
            length = (static_cast<uint64_t>(r.Read(4)) << 32) | r.Read(4);
            header = 16;
        } else if (length == 0) {
            length = size - boxStart;
        }
        // This also refuses a length shorter than the box's own header.
        if (length < header || length > size - boxStart)
            Damaged("a box is longer than the file");
        const size_t contents = boxStart + header, end = boxStart + static_cast<size_t>(length);
        if (inHeader && type == 0x63646566)  // "cdef"
            found.ChannelDefinitions = true;
        if (inHeader && type == 0x70636C72) {  // "pclr": the decoder makes a full component per channel
            // Skips two bytes to reach the channel count.
            r.Read(2);
            const uint32_t channels = r.Read(1);
            if (channels > MaxJpeg2000PaletteChannels)
                TooMuch(Format("a colour table of %u channels (at most %u are accepted)", channels,
                               MaxJpeg2000PaletteChannels));
        }
        if (!inHeader && type == 0x6A703268)  // "jp2h"
            found.ChannelDefinitions = FindCodeStream(data, end, contents, true).ChannelDefinitions;
        if (!inHeader && type == 0x6A703263) {  // "jp2c"
            found.CodeStream = data + contents;
            found.Length = end - contents;
            return found;
        }
        // Moves to the next box without reading the rest of this one's contents.
        r.Seek(end);
    }
    // Only the top-level walk requires a code stream; a header box without one is fine.
    if (!inHeader)
        Damaged("the file holds no code stream");
    return found;
}

}  // namespace

TJpeg2000Layout ReadJpeg2000Layout(const uint8_t* data, size_t size, bool codeStream)
{
    // For a bare code stream the whole input is the stream and no channel definitions are known.
    TJp2Boxes boxes{data, size, false};
    if (!codeStream)
        boxes = FindCodeStream(data, size);
    const uint8_t* const stream = boxes.CodeStream;
    const size_t length = boxes.Length;
    TReader r(stream, length);
    // The stream must open with SOC followed directly by SIZ.
    if (r.Read(2) != Soc || r.Read(2) != Siz)
        Damaged("the code stream does not start with its size marker");

    // SIZ: the reference grid, the tile grid and the components.
    const size_t sizEnd = r.Position() + r.Read(2);
    r.Read(2);  // capabilities
    // Zero-initialises the grid, including TilesX and TilesY, which are set only after the tile
    // checks.
    TGrid g{};
    g.X1 = r.Read(4);
    g.Y1 = r.Read(4);
    g.X0 = r.Read(4);
    g.Y0 = r.Read(4);
    g.TileW = r.Read(4);
    g.TileH = r.Read(4);
    g.TileX0 = r.Read(4);
    g.TileY0 = r.Read(4);
    const uint32_t components = r.Read(2);
    TJpeg2000Layout layout;
    layout.ChannelDefinitions = boxes.ChannelDefinitions;
    // Computed as signed values, so a start beyond the end gives a negative size rather than a
    // wrapped one.
    layout.Width = static_cast<int64_t>(g.X1) - static_cast<int64_t>(g.X0);
    layout.Height = static_cast<int64_t>(g.Y1) - static_cast<int64_t>(g.Y0);
    layout.Components = components;
    if (components == 0)
        Damaged("no components");
    if (components > MaxJpeg2000Components)
        TooMuch(Format("%u colour components (at most %u are accepted)", components, MaxJpeg2000Components));
    CheckDimensions(layout.Width, layout.Height, "JPEG 2000");
    const auto pixels = static_cast<uint64_t>(layout.Width) * static_cast<uint64_t>(layout.Height);
    // Above 2^20 pixels the stream needs one byte per 2048 pixels. A 4096 x 4096 image (16777216
    // pixels) needs at least 8192 bytes, so 8191 bytes is refused.
    if (pixels > FreeJpeg2000Pixels && pixels / MaxJpeg2000PixelsPerByte > length)
        TooMuch(Format("%lld x %lld pixels, more than its %llu bytes can hold", static_cast<long long>(layout.Width),
                       static_cast<long long>(layout.Height), static_cast<unsigned long long>(length)));
    // The tile grid must start at or before the image origin, and its first tile must reach into
    // the image.
    if (g.TileW == 0 || g.TileH == 0 || g.TileX0 > g.X0 || g.TileY0 > g.Y0 || g.TileX0 + g.TileW <= g.X0 ||
        g.TileY0 + g.TileH <= g.Y0)
        Damaged("the tile grid does not cover the image");
    // Example: X1 = 1000, TileX0 = 0, TileW = 256 gives 4 tile columns.
    const uint64_t tilesX = CeilDiv(g.X1 - g.TileX0, g.TileW), tilesY = CeilDiv(g.Y1 - g.TileY0, g.TileH);
    const uint64_t tiles = tilesX * tilesY;
    if (tiles > MaxJpeg2000Tiles)
        TooMuch(
            Format("%llu tiles (at most %u are accepted)", static_cast<unsigned long long>(tiles), MaxJpeg2000Tiles));
    // Both factors are already bounded, so this product cannot overflow.
    if (tiles * components > MaxJpeg2000TileComponents)
        TooMuch(Format("%llu tiles of %u components each (at most %llu tile components are accepted)",
                       static_cast<unsigned long long>(tiles), components,
                       static_cast<unsigned long long>(MaxJpeg2000TileComponents)));
    // Both fit in 32 bits because their product is at most MaxJpeg2000Tiles.
    g.TilesX = static_cast<uint32_t>(tilesX);
    g.TilesY = static_cast<uint32_t>(tilesY);
    layout.Tiles = static_cast<uint32_t>(tiles);
    for (uint32_t c = 0; c < components; ++c) {
        r.Read(1);  // precision and sign
        // A zero step is refused because TilePackets divides by it.
        g.Dx.push_back(static_cast<uint8_t>(r.Read(1)));
        g.Dy.push_back(static_cast<uint8_t>(r.Read(1)));
        if (g.Dx.back() == 0 || g.Dy.back() == 0)
            Damaged("a component has no sampling step");
    }
    // Skips whatever the SIZ segment holds beyond the component entries.
    r.Seek(sizEnd);

    // Main header, then every tile-part header; the tile data between them is skipped.
    TTileStyle main;
    // Sized to the SIZ count so that COC indices can be checked and COD can set every component.
    main.Comps.resize(components);
    std::map<uint32_t, TTileStyle> tileStyles;
    std::vector<bool> present(layout.Tiles, false);
    // Per tile: the bytes after its start-of-data markers, its tile-parts and how many it declares.
    std::vector<uint64_t> dataBytes(layout.Tiles, 0);
    std::vector<uint32_t> parts(layout.Tiles, 0), declaredParts(layout.Tiles, 0);
    bool packedHeaders = false;  // packet headers stored in marker segments, not with the packets
    bool mainHeader = true;
    // COD and COC segments update main until the first SOT, and the current tile's style after it.
    TTileStyle* current = &main;
    uint32_t currentTile = 0;
    size_t tilePartEnd = 0;
    // The walk stops at EOC, when fewer than 2 bytes are left, or at the data of a tile-part whose
    // length is 0.
    while (r.Left() >= 2) {
        const uint32_t marker = r.Read(2);
        if (marker == Eoc)
            break;
        if (marker == Sod) {
            if (mainHeader)
                Damaged("tile data before any tile header");
            if (tilePartEnd == 0) {  // the last tile-part runs to the end of the stream
                // A closing EOC is not counted as tile data.
                const bool closed = length - r.Position() >= 2 && stream[length - 2] == 0xFF &&
                                    stream[length - 1] == 0xD9;
                dataBytes[currentTile] += r.Left() - (closed ? 2 : 0);
                break;
            }
            // The tile-part's header markers must end before the length given in its SOT.
            if (tilePartEnd < r.Position())
                Damaged("a tile-part header is longer than its tile-part");
            dataBytes[currentTile] += tilePartEnd - r.Position();
            r.Seek(tilePartEnd);
            continue;
        }
        if ((marker & 0xFF00) != 0xFF00 || marker < 0xFF30)
            Damaged("a marker is missing where one must stand");
        const size_t segmentStart = r.Position();
        const uint32_t segmentLength = r.Read(2);
        // The length counts its own 2 bytes, so 2 is an empty segment. Anything beyond the
        // remaining data is refused.
        if (segmentLength < 2 || segmentLength > r.Left() + 2)
            Damaged("a marker segment runs past the end of the data");
        const size_t segmentEnd = segmentStart + segmentLength;
        if (marker == Sot) {
            const uint32_t tile = r.Read(2);
            const uint32_t partLength = r.Read(4);
            r.Read(1);  // the tile-part's index
            const uint32_t tileParts = r.Read(1);
            if (tile >= layout.Tiles)
                Damaged("a tile number beyond the tile grid");
            present[tile] = true;
            currentTile = tile;
            ++parts[tile];
            // Keeps the largest count declared by any tile-part of the tile. A tile that declares
            // 0 never fails the check after the walk.
            declaredParts[tile] = std::max(declaredParts[tile], tileParts);
            mainHeader = false;
            // The tile's style is copied from main only at the tile's first tile-part; later
            // tile-parts keep editing the same copy.
            current = &tileStyles.try_emplace(tile, main).first->second;
            // The tile-part length is measured from the SOT marker, which is 2 bytes before its
            // segment length.
            const size_t partStart = segmentStart - 2;
            if (partLength != 0 && (partLength < 14 || partLength > length - partStart))
                Damaged("a tile-part is longer than the code stream (truncated)");
            tilePartEnd = partLength == 0 ? 0 : partStart + partLength;
        } else if (marker == Cod) {
            ReadCod(r, *current, mainHeader ? 0 : 2);
        } else if (marker == Coc) {
            ReadCoc(r, *current, mainHeader ? 1 : 3);
        } else if (marker == Ppm || marker == Ppt) {
            packedHeaders = true;
        }
        // Fails when a reader consumed more than the segment declared. Otherwise the unread rest,
        // including any segment not parsed here, is skipped.
        if (r.Position() > segmentEnd)
            Damaged("a marker segment is shorter than its contents");
        r.Seek(segmentEnd);
    }
    // A tile's own COD never fills main, so every tile needs the main header's COD.
    if (main.Layers == 0)
        Damaged("the main header has no coding style");
    // Every tile in the grid must have appeared with at least the number of tile-parts it
    // declared.
    for (uint32_t t = 0; t < layout.Tiles; ++t) {
        if (!present[t])
            Damaged(Format("tile %u of %u is missing (truncated)", t, layout.Tiles).c_str());
        if (parts[t] < declaredParts[t])
            Damaged(Format("tile %u has %u of its %u tile-parts (truncated)", t, parts[t], declaredParts[t]).c_str());
    }

    // Work: every packet costs the decoder time even when it is empty.
    const uint64_t packetLimit = std::max<uint64_t>(FreeJpeg2000Packets, length);
    // The limit used here is one packet per byte of stream, but never below FreeJpeg2000Packets.
    for (uint32_t t = 0; t < layout.Tiles; ++t) {
        const auto own = tileStyles.find(t);
        // Falls back to the main style for a tile that has no entry of its own.
        const TTileStyle& style = own == tileStyles.end() ? main : own->second;
        // Flagged when any tile uses the multiple-component transform and has at least three
        // components.
        layout.ColourTransform = layout.ColourTransform || (style.Mct && components >= 3);
        const uint64_t packets = TilePackets(g, t, style);
        layout.Packets += packets;
        // The running total is checked after each tile, so the first tile that crosses the limit
        // throws.
        if (layout.Packets > packetLimit)
            TooMuch(Format("more packets (quality layers x tiles x resolutions x precincts) than its %llu bytes "
                           "can hold",
                           static_cast<unsigned long long>(length)));
        // The decoder takes packets missing at the end of a tile as empty. Every packet whose
        // header travels with it costs at least one byte, so fewer bytes than packets means the
        // tile's data was cut short.
        if (!packedHeaders && dataBytes[t] < packets)
            Damaged(Format("tile %u holds %llu bytes for its %llu packets (truncated)", t,
                           static_cast<unsigned long long>(dataBytes[t]), static_cast<unsigned long long>(packets))
                        .c_str());
    }
    // Width, Height, Components and Tiles come from SIZ; Packets, ColourTransform and
    // ChannelDefinitions come from the walks above.
    return layout;
}

}  // namespace ImageFormats
