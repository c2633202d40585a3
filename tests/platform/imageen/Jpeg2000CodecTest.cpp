// JPEG 2000 headers that ask for more work or memory than any real image needs, written marker by
// marker in the tests, and images with more components than the loader shows.
#include "imageen/ImageEnIO.h"
#include "imageen/ImageFormats.h"

#include "TestImages.h"

#include <openjpeg.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace ImageFormats;

namespace {

// A code stream of 8-bit unsigned components with no quantization, whose every packet is empty
// (one zero byte): a valid, grey image when each tile gets its packets.
struct TStream {
    uint32_t W = 16, H = 16, TileW = 16, TileH = 16;
    uint16_t Comps = 3;
    uint16_t Layers = 1;
    uint8_t Levels = 0;
    std::vector<uint8_t> Precincts;      // one byte per resolution; empty: the default (one precinct)
    size_t PacketsPerTile = 3;           // zero bytes written after each tile's start of data
    uint32_t TilesWritten = UINT32_MAX;  // the first this many tiles get a tile-part
    uint16_t TileLayers = 0;             // non-zero: the first tile-part header sets this many layers
    uint32_t PartLength = 0;             // non-zero: the length every tile-part header claims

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
        for (uint32_t t = 0; t < tiles && t < TilesWritten; ++t) {
            const size_t start = f.size();
            put(0xFF90, 2);
            put(10, 2);
            put(t, 2);
            const size_t length = f.size();
            put(0, 4);
            put(0, 1);
            put(1, 1);
            if (t == 0 && TileLayers)
                cod(TileLayers);
            put(0xFF93, 2);
            f.insert(f.end(), PacketsPerTile, 0);
            const size_t partLength = PartLength ? PartLength : f.size() - start;
            for (int i = 0; i < 4; ++i)
                f[length + i] = static_cast<uint8_t>(partLength >> (8 * (3 - i)));
        }
        put(0xFFD9, 2);
        return f;
    }
};

// The code stream inside the boxes of a JP2 file.
std::vector<uint8_t> Jp2(const std::vector<uint8_t>& codeStream, uint32_t w, uint32_t h, uint16_t comps)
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
    put(12, 4), text("jP  "), put(0x0D0A870A, 4);
    put(20, 4), text("ftyp"), text("jp2 "), put(0, 4), text("jp2 ");
    put(8 + 22 + 15, 4), text("jp2h");
    put(22, 4), text("ihdr"), put(h, 4), put(w, 4), put(comps, 2), put(7, 1), put(7, 1), put(0, 1), put(0, 1);
    put(15, 4), text("colr"), put(1, 1), put(0, 1), put(0, 1), put(16, 4);  // sRGB
    put(8 + codeStream.size(), 4), text("jp2c");
    f.insert(f.end(), codeStream.begin(), codeStream.end());
    return f;
}

void ExpectRefused(const char* name, const std::vector<uint8_t>& file, bool codeStream, const char* reasonPart)
{
    TBitmap32 b;
    try {
        DecodeJpeg2000(file.data(), file.size(), codeStream, b);
        ADD_FAILURE() << name << ": decoded";
    } catch (const EImageFormatError& e) {
        EXPECT_NE(e.Message().find(reasonPart), std::string::npos) << name << ": " << e.Message();
    }
}

TEST(Jpeg2000HeaderTest, HandMadeStreamWithEveryPacketPresentDecodes)
{
    // The control for the cases below: 16 tiles, 2 layers, 3 resolutions, 3 components = 18 packets a tile.
    TStream s;
    s.W = s.H = 64;
    s.Levels = 2;
    s.Layers = 2;
    s.PacketsPerTile = 18;
    const std::vector<uint8_t> stream = s.Bytes();
    for (bool codeStream : {true, false}) {
        const std::vector<uint8_t> file = codeStream ? stream : Jp2(stream, 64, 64, 3);
        TBitmap32 b;
        ASSERT_NO_THROW(DecodeJpeg2000(file.data(), file.size(), codeStream, b)) << codeStream;
        ASSERT_EQ(b.Width(), 64);
        EXPECT_EQ(b.Pixel(63, 63), Color32(128, 128, 128));
    }
}

TEST(Jpeg2000HeaderTest, HeadersAskingForHugeWorkAreRefusedBeforeDecoding)
{
    struct TCase {
        const char* Name;
        TStream Stream;
        const char* Reason;
    };
    std::vector<TCase> cases;
    {
        TStream s;  // 40,000 tiles of one pixel
        s.W = s.H = 200;
        s.TileW = s.TileH = 1;
        cases.push_back({"one-pixel tiles", s, "40000 tiles"});
    }
    {
        TStream s;  // a tile count the decoder would accept, with tiles missing from the data
        s.W = s.H = 64;
        s.TileW = s.TileH = 8;
        s.TilesWritten = 1;
        cases.push_back({"missing tiles", s, "missing"});
    }
    {
        TStream s;
        s.W = s.H = 1;
        s.Comps = 3000;
        s.PacketsPerTile = 3000;
        cases.push_back({"thousands of components", s, "3000 colour components"});
    }
    {
        TStream s;  // each within its limit, the product not
        s.W = s.H = 256;
        s.TileW = s.TileH = 8;
        s.Comps = 200;
        cases.push_back({"tiles x components", s, "tile components"});
    }
    {
        TStream s;  // 65535 layers x 9 resolutions x 3 components in a few bytes
        s.W = s.H = 256;
        s.TileW = s.TileH = 256;
        s.Levels = 8;
        s.Layers = 65535;
        cases.push_back({"layers x resolutions", s, "more packets"});
    }
    {
        TStream s;  // the same asked for by a tile-part header only
        s.W = s.H = 256;
        s.TileW = s.TileH = 256;
        s.Levels = 8;
        s.TileLayers = 65535;
        s.PacketsPerTile = 27;
        cases.push_back({"layers in a tile header", s, "more packets"});
    }
    {
        TStream s;  // precincts of 2 x 2 samples at every resolution of a 1024 x 1024 tile
        s.W = s.H = s.TileW = s.TileH = 1024;
        s.Levels = 5;
        s.Precincts = std::vector<uint8_t>(6, 0x11);
        cases.push_back({"tiny precincts", s, "more packets"});
    }
    {
        TStream s;  // a tile-part that ends inside its own header: the next one would start before it
        s.TileLayers = 2;
        s.PartLength = 20;
        cases.push_back({"tile-part shorter than its header", s, "longer than its tile-part"});
    }
    {
        TStream s;  // a grey picture of 16384 x 16384 pixels in a hundred bytes, one tile
        s.W = s.H = s.TileW = s.TileH = 16384;
        s.Levels = 5;
        s.PacketsPerTile = 18;
        cases.push_back({"huge flat picture", s, "more than its"});
    }
    for (const TCase& c : cases) {
        const std::vector<uint8_t> stream = c.Stream.Bytes();
        ExpectRefused(c.Name, stream, true, c.Reason);
        ExpectRefused(c.Name, Jp2(stream, c.Stream.W, c.Stream.H, c.Stream.Comps), false, c.Reason);
    }
}

// Encodes an image of `comps` 8-bit components (the first three red, green, blue, stored with or
// without the colour transform) as a code stream through the library itself.
std::vector<uint8_t> EncodeComponents(int w, int h, int comps, bool reversible, bool transform,
                                      const std::function<int(int c, int x, int y)>& value)
{
    std::vector<opj_image_cmptparm_t> parts(comps);
    for (auto& p : parts) {
        std::memset(&p, 0, sizeof p);
        p.dx = p.dy = 1;
        p.w = static_cast<OPJ_UINT32>(w);
        p.h = static_cast<OPJ_UINT32>(h);
        p.prec = 8;
    }
    opj_image_t* image = opj_image_create(static_cast<OPJ_UINT32>(comps), parts.data(), OPJ_CLRSPC_SRGB);
    image->x1 = static_cast<OPJ_UINT32>(w);
    image->y1 = static_cast<OPJ_UINT32>(h);
    for (int c = 0; c < comps; ++c)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image->comps[c].data[y * w + x] = value(c, x, y);
    opj_cparameters_t p;
    opj_set_default_encoder_parameters(&p);
    p.tcp_numlayers = 1;
    p.tcp_rates[0] = 0;
    p.cp_disto_alloc = 1;
    p.irreversible = reversible ? 0 : 1;
    p.tcp_mct = transform ? 1 : 0;
    p.numresolution = 3;
    opj_codec_t* codec = opj_create_compress(OPJ_CODEC_J2K);
    std::vector<uint8_t> out;
    opj_stream_t* stream = opj_stream_default_create(OPJ_FALSE);
    opj_stream_set_user_data(stream, &out, nullptr);
    opj_stream_set_write_function(stream, [](void* buffer, OPJ_SIZE_T n, void* user) -> OPJ_SIZE_T {
        auto* o = static_cast<std::vector<uint8_t>*>(user);
        o->insert(o->end(), static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + n);
        return n;
    });
    opj_stream_set_skip_function(stream, [](OPJ_OFF_T n, void* user) -> OPJ_OFF_T {
        auto* o = static_cast<std::vector<uint8_t>*>(user);
        o->resize(o->size() + static_cast<size_t>(n));
        return n;
    });
    opj_stream_set_seek_function(stream, [](OPJ_OFF_T, void*) -> OPJ_BOOL { return OPJ_FALSE; });
    const bool ok = opj_setup_encoder(codec, &p, image) && opj_start_compress(codec, image, stream) &&
                    opj_encode(codec, stream) && opj_end_compress(codec, stream);
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
    EXPECT_TRUE(ok);
    return out;
}

TEST(Jpeg2000HeaderTest, ExtraComponentsAreLeftAsideWithoutChangingTheColours)
{
    // Red, green, blue, alpha and more channels that the loader does not show.
    const auto value = [](int c, int x, int y) {
        switch (c) {
        case 0: return x * 8;
        case 1: return y * 8;
        case 2: return 255 - x * 4;
        case 3: return 200;
        default: return (x * y + c) % 256;
        }
    };
    struct TCase {
        int Comps;
        bool Reversible, Transform;
        int Tolerance;  // -1: refused
    };
    const TCase cases[] = {
        {7, true, true, 0},     // decoded whole: the transform can only be undone on all of them
        {7, false, true, 3},
        {12, true, false, 0},   // only the first four decoded
        {12, true, true, -1},   // too many to decode whole
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Comps << " components, reversible " << c.Reversible << ", transform "
                                        << c.Transform);
        const std::vector<uint8_t> file = EncodeComponents(32, 32, c.Comps, c.Reversible, c.Transform, value);
        if (c.Tolerance < 0) {
            ExpectRefused("transformed", file, true, "colour transform");
            continue;
        }
        TBitmap32 b;
        ASSERT_NO_THROW(DecodeJpeg2000(file.data(), file.size(), true, b));
        int worst = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const TColor32 p = b.Pixel(x, y);
                worst = std::max({worst, std::abs(RedComponent(p) - value(0, x, y)),
                                  std::abs(GreenComponent(p) - value(1, x, y)),
                                  std::abs(BlueComponent(p) - value(2, x, y)), std::abs(AlphaComponent(p) - 200)});
            }
        EXPECT_LE(worst, c.Tolerance);
    }
}

// Saved images are cut into tiles: several of them, the last ones partial, must come back exactly.
TEST(Jpeg2000WriterTest, ImagesOfSeveralTilesComeBackExactly)
{
    TTempFolder folder;
    const TBitmap32 original = PatternImage(2100, 1030, false, 5);
    for (const char* ext : {"jp2", "j2k"}) {
        const std::string name = folder / (std::string("tiles.") + ext);
        TBitmap32 copy(original);
        TImageEnIO io;
        io.SetAttachedBitmap(&copy);
        io.SaveToFile(name);
        TBitmap32 loaded;
        io.SetAttachedBitmap(&loaded);
        io.LoadFromFile(name);
        ASSERT_EQ(loaded.Width(), 2100) << ext;
        ASSERT_EQ(loaded.Height(), 1030) << ext;
        EXPECT_EQ(std::memcmp(loaded.Bits(), original.Bits(), 2100 * 1030 * sizeof(TColor32)), 0) << ext;
    }
}

// Flat images cost the writer almost nothing per tile; the loader's bound on pixels per byte
// still admits them.
TEST(Jpeg2000WriterTest, FlatImagesSavedHereOpenAgain)
{
    TTempFolder folder;
    for (const TColor32 colour : {Color32(0, 0, 0), Color32(128, 128, 128), Color32(18, 52, 86)}) {
        TBitmap32 flat(2049, 2048);
        std::fill(flat.Bits(), flat.Bits() + size_t(2049) * 2048, colour);
        for (const char* ext : {"jp2", "j2k"}) {
            const std::string name = folder / (std::string("flat.") + ext);
            TImageEnIO io;
            io.SetAttachedBitmap(&flat);
            io.SaveToFile(name);
            TBitmap32 loaded;
            io.SetAttachedBitmap(&loaded);
            ASSERT_NO_THROW(io.LoadFromFile(name)) << ext << " " << std::hex << colour;
            EXPECT_EQ(loaded.Pixel(2048, 2047), colour) << ext;
        }
    }
}

}  // namespace
