// Images as large as the editor makes them must save in every format that can hold them and open
// again: one round trip per writer, well beyond the 2^28 pixels the codecs once refused.
#include "imageen/ImageEnIO.h"

#include "TestImages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

struct TLargeCase {
    const char* Extension;
    bool Lossless;
};

// One row per writable format.
const TLargeCase LargeCases[] = {
    {"png", true},
    {"jpg", false},
    {"bmp", true},
    {"jp2", true},
};

std::string CaseName(const testing::TestParamInfo<TLargeCase>& info)
{
    return info.param.Extension;
}

// Smooth and cheap to make: gradients that every codec compresses well, so the run stays short.
TColor32 LargePixel(int x, int y)
{
    return Color32(static_cast<uint8_t>(x / 80), static_cast<uint8_t>(y / 60), static_cast<uint8_t>((x + y) / 140));
}

class LargeImageTest : public testing::TestWithParam<TLargeCase> {
protected:
    static constexpr int Width = 20000;
    static constexpr int Height = 15000;  // 300 million pixels, 1.2 GB as 32 bits per pixel
    TTempFolder Folder;
};

TEST_P(LargeImageTest, SavesAndOpensAgain)
{
    if (sizeof(void*) < 8)
        GTEST_SKIP() << "two such images do not fit in a 32-bit address space";
    const std::string name = Folder / (std::string("large.") + GetParam().Extension);
    {
        TBitmap32 image(Width, Height);
        for (int y = 0; y < Height; ++y) {
            TColor32* row = image.ScanLine(y);
            for (int x = 0; x < Width; ++x)
                row[x] = LargePixel(x, y);
        }
        TImageEnIO io;
        io.SetAttachedBitmap(&image);
        ASSERT_NO_THROW(io.SaveToFile(name));
    }
    TBitmap32 loaded;
    TImageEnIO io;
    io.SetAttachedBitmap(&loaded);
    ASSERT_NO_THROW(io.LoadFromFile(name));
    ASSERT_EQ(loaded.Width(), Width);
    ASSERT_EQ(loaded.Height(), Height);
    const int tolerance = GetParam().Lossless ? 0 : 3;
    for (int y = 0; y < Height; y += 7) {
        const TColor32* row = loaded.ScanLine(y);
        for (int x = y % 5; x < Width; x += 5) {
            const TColor32 want = LargePixel(x, y), got = row[x];
            for (int shift : {0, 8, 16})
                ASSERT_LE(std::abs(int((want >> shift) & 0xFF) - int((got >> shift) & 0xFF)), tolerance)
                    << "at " << x << "," << y;
            ASSERT_EQ(AlphaComponent(got), 255);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, LargeImageTest, testing::ValuesIn(LargeCases), CaseName);

// Each writer accepts the sides its format can carry and names its limit beyond them.
TEST(ImageSideLimitTest, WritersTakeWhatTheirFormatAllows)
{
    struct TCase {
        const char* Extension;
        int Width;
        bool Saves;
    };
    const TCase cases[] = {
        {"png", 65535, true}, {"jpg", 65500, true}, {"jpg", 65501, false}, {"bmp", 65535, true}, {"jp2", 65535, true},
    };
    TTempFolder folder;
    for (const TCase& c : cases) {
        TBitmap32 image(c.Width, 2);
        image.Clear(Color32(9, 99, 199));
        const std::string name = folder / (std::string("wide.") + c.Extension);
        TImageEnIO io;
        io.SetAttachedBitmap(&image);
        if (!c.Saves) {
            try {
                io.SaveToFile(name);
                ADD_FAILURE() << c.Extension << " " << c.Width << " saved";
            } catch (const EImageEnIOError& e) {
                EXPECT_NE(e.Reason().find("at most 65500 per side"), std::string::npos) << e.Reason();
            }
            continue;
        }
        ASSERT_NO_THROW(io.SaveToFile(name)) << c.Extension << " " << c.Width;
        TBitmap32 loaded;
        io.SetAttachedBitmap(&loaded);
        ASSERT_NO_THROW(io.LoadFromFile(name)) << c.Extension << " " << c.Width;
        EXPECT_EQ(loaded.Width(), c.Width);
        EXPECT_EQ(loaded.Height(), 2);
    }
}

}  // namespace
