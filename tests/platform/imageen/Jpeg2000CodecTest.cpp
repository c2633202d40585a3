// JPEG 2000 headers that ask for more work or memory than any real image needs, written marker by
// marker in the tests, and images with more components than the loader shows.
#include "imageen/ImageEnIO.h"
#include "imageen/ImageFormats.h"

#include "HandMadeFiles.h"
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
    TCodeStream s;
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

// A colour table makes a full component of every one of its channels.
TEST(Jpeg2000HeaderTest, ColourTablesOfMoreThanFourChannelsAreRefused)
{
    TCodeStream grey;  // every sample 128 after the level shift
    grey.Comps = 1;
    grey.PacketsPerTile = 1;
    const std::vector<uint8_t> stream = grey.Bytes();
    const std::vector<uint8_t> rgb = Jp2(stream, 16, 16, 1, 3);
    TBitmap32 b;
    ASSERT_NO_THROW(DecodeJpeg2000(rgb.data(), rgb.size(), false, b));
    EXPECT_EQ(b.Pixel(15, 15), Color32(128, 178, 228));
    ExpectRefused("200 channels", Jp2(stream, 16, 16, 1, 200), false, "colour table of 200 channels");
}

TEST(Jpeg2000HeaderTest, HeadersAskingForHugeWorkAreRefusedBeforeDecoding)
{
    struct TCase {
        const char* Name;
        TCodeStream Stream;
        const char* Reason;
    };
    std::vector<TCase> cases;
    {
        TCodeStream s;  // 40,000 tiles of one pixel
        s.W = s.H = 200;
        s.TileW = s.TileH = 1;
        cases.push_back({"one-pixel tiles", s, "40000 tiles"});
    }
    {
        TCodeStream s;  // a tile count the decoder would accept, with tiles missing from the data
        s.W = s.H = 64;
        s.TileW = s.TileH = 8;
        s.TilesWritten = 1;
        cases.push_back({"missing tiles", s, "missing"});
    }
    {
        TCodeStream s;
        s.W = s.H = 1;
        s.Comps = 3000;
        s.PacketsPerTile = 3000;
        cases.push_back({"thousands of components", s, "3000 colour components"});
    }
    {
        TCodeStream s;  // each within its limit, the product not
        s.W = s.H = 256;
        s.TileW = s.TileH = 8;
        s.Comps = 200;
        cases.push_back({"tiles x components", s, "tile components"});
    }
    {
        TCodeStream s;  // 65535 layers x 9 resolutions x 3 components in a few bytes
        s.W = s.H = 256;
        s.TileW = s.TileH = 256;
        s.Levels = 8;
        s.Layers = 65535;
        cases.push_back({"layers x resolutions", s, "more packets"});
    }
    {
        TCodeStream s;  // the same asked for by a tile-part header only
        s.W = s.H = 256;
        s.TileW = s.TileH = 256;
        s.Levels = 8;
        s.TileLayers = 65535;
        s.PacketsPerTile = 27;
        cases.push_back({"layers in a tile header", s, "more packets"});
    }
    {
        TCodeStream s;  // precincts of 2 x 2 samples at every resolution of a 1024 x 1024 tile
        s.W = s.H = s.TileW = s.TileH = 1024;
        s.Levels = 5;
        s.Precincts = std::vector<uint8_t>(6, 0x11);
        cases.push_back({"tiny precincts", s, "more packets"});
    }
    {
        TCodeStream s;  // a tile-part that ends inside its own header: the next one would start before it
        s.TileLayers = 2;
        s.PartLength = 20;
        cases.push_back({"tile-part shorter than its header", s, "longer than its tile-part"});
    }
    {
        TCodeStream s;  // a grey picture of 16384 x 16384 pixels in a hundred bytes, one tile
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
        {7, true, true, 0},  // decoded whole: the transform can only be undone on all of them
        {7, false, true, 3},
        {12, true, false, 0},  // only the first four decoded
        {12, true, true, -1},  // too many to decode whole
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
    const TBitmap32 original = GradientImage(2100, 1030, false, 5);
    for (const char* ext : {"jp2", "j2k"}) {
        const std::string name = folder / (std::string("tiles.") + ext);
        TBitmap32 copy(original);
        const TBitmap32 loaded = SavedAndLoaded(copy, name);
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
            TBitmap32 loaded;
            ASSERT_NO_THROW(loaded = SavedAndLoaded(flat, name)) << ext << " " << std::hex << colour;
            EXPECT_EQ(loaded.Pixel(2048, 2047), colour) << ext;
        }
    }
}

}  // namespace
