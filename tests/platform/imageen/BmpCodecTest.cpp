// Run-length compressed Windows bitmaps (RLE8, RLE4), made byte by byte in the tests.
#include "imageen/ImageEnIO.h"
#include "imageen/ImageFormats.h"

#include "HandMadeFiles.h"
#include "TestImages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace ImageFormats;

namespace {

constexpr uint32_t Rle8 = 1;
constexpr uint32_t Rle4 = 2;
constexpr TColor32 Red = Color32(255, 0, 0), Green = Color32(0, 255, 0), Blue = Color32(0, 0, 255),
                   White = Color32(255, 255, 255), Skipped = 0;

TBitmap32 Decode(const std::vector<uint8_t>& file)
{
    TBitmap32 b;
    DecodeBmp(file.data(), file.size(), b);
    return b;
}

std::vector<TColor32> Row(const TBitmap32& b, int y)
{
    return {b.ScanLine(y), b.ScanLine(y) + b.Width()};
}

// The same 5 x 4 picture in both encodings, using every escape: runs, a padded literal, an end of
// line before the row is full, a delta, a run longer than the rest of its row, and an end of bitmap
// before the last row is full. Stored rows run bottom to top.
struct TEscapeCase {
    const char* Name;
    int Bits;
    uint32_t Compression;
    std::vector<uint8_t> Stream;
};

const std::vector<TColor32> ExpectedRows[4] = {
    {Skipped, Skipped, Skipped, Green, Blue},  // top: reached by the delta, then cut off
    {White, Skipped, Skipped, Skipped, Skipped},
    {Blue, Blue, Blue, Skipped, Skipped},  // end of line after three pixels
    {Green, Green, Blue, White, Red},      // bottom
};

const TEscapeCase EscapeCases[] = {
    {"rle8", 8, Rle8, {2, 1, 0, 3, 2, 3, 0, 0,  // run, literal of three padded to four bytes
                       0, 0,                    // end of line
                       3, 2, 0, 0,              // short row
                       1, 3, 0, 2, 2, 1,        // white, then two right and one up
                       1, 1, 1, 2, 7, 1,        // green, blue, then a run past the row's end
                       0, 1}},
    {"rle4", 4, Rle4, {0, 5,    0x11, 0x23, 0x00, 0,  // literal of five nibbles, three bytes padded to four
                       0, 0,                          // end of line
                       3, 0x22, 0,    0,              // short row
                       1, 0x33, 0,    2,    2,    1,  // white, then two right and one up
                       9, 0x12, 0,    1}},            // alternating green and blue past the row's end, end of bitmap
};

class RleEscapeTest : public testing::TestWithParam<TEscapeCase> {};

TEST_P(RleEscapeTest, EveryEscapeLandsItsPixelsAndSkippedOnesAreTransparentBlack)
{
    const TEscapeCase& c = GetParam();
    const TBitmap32 b = Decode(RleBitmap(5, 4, c.Bits, c.Compression, c.Stream));
    ASSERT_EQ(b.Width(), 5);
    ASSERT_EQ(b.Height(), 4);
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(Row(b, y), ExpectedRows[y]) << "row " << y;
}

INSTANTIATE_TEST_SUITE_P(Bmp, RleEscapeTest, testing::ValuesIn(EscapeCases),
                         [](const testing::TestParamInfo<TEscapeCase>& info) { return std::string(info.param.Name); });

TEST(RleBitmapTest, DamageInsideTheImageIsAnErrorAndOutsideItIsCutOff)
{
    struct TCase {
        const char* Name;
        int W, H;
        std::vector<uint8_t> Stream;
        const char* Error;  // null: loads; the bottom row is then compared with Bottom
        std::vector<TColor32> Bottom;
    };
    const std::vector<TCase> cases = {
        {"ends after a run", 3, 2, {3, 1}, "truncated", {}},
        {"ends inside an escape", 3, 2, {3, 1, 0}, "truncated", {}},
        {"ends inside a delta", 3, 2, {0, 2, 1}, "truncated", {}},
        {"ends inside a literal", 3, 2, {0, 3, 1, 2}, "truncated", {}},
        {"no data at all", 3, 2, {}, "truncated", {}},
        {"literal past the row", 3, 1, {0, 5, 1, 1, 2, 2, 2, 0, 0, 1}, nullptr, {Green, Green, Blue}},
        {"delta below the image", 3, 2, {1, 3, 0, 2, 0, 200}, nullptr, {White, Skipped, Skipped}},
        {"delta far right, then more", 3, 1, {0, 2, 250, 0, 4, 1, 0, 1}, nullptr, {Skipped, Skipped, Skipped}},
        {"last row complete without an end", 2, 1, {2, 2, 0, 0}, nullptr, {Blue, Blue}},
        {"more rows than the image", 1, 1, {1, 0, 0, 0, 1, 1, 0, 0, 1, 1}, nullptr, {Red}},
        // A few bytes cannot stand for a picture of almost a gigapixel.
        {"huge declared size", 16000, 16000, {0, 1}, "more pixels", {}},
    };
    for (const TCase& c : cases) {
        const std::vector<uint8_t> file = RleBitmap(c.W, c.H, 8, Rle8, c.Stream);
        TBitmap32 b;
        if (c.Error) {
            try {
                DecodeBmp(file.data(), file.size(), b);
                ADD_FAILURE() << c.Name << ": no error";
            } catch (const EImageFormatError& e) {
                EXPECT_NE(std::string(e.Message()).find(c.Error), std::string::npos) << c.Name << ": " << e.Message();
            }
        } else {
            ASSERT_NO_THROW(DecodeBmp(file.data(), file.size(), b)) << c.Name;
            EXPECT_EQ(Row(b, c.H - 1), c.Bottom) << c.Name;
        }
    }
}

TEST(RleBitmapTest, CompressionMustMatchTheDepth)
{
    for (const auto& [bits, compression] : {std::pair{4, Rle8}, std::pair{8, Rle4}, std::pair{1, Rle8}}) {
        const std::vector<uint8_t> file = RleBitmap(2, 1, bits, compression, {2, 1, 0, 1});
        TBitmap32 b;
        EXPECT_THROW(DecodeBmp(file.data(), file.size(), b), EImageFormatError) << bits;
    }
}

// The writer hands rows to the file in batches: an image of several batches, with row padding.
TEST(BmpWriterTest, ImagesOfSeveralBatchesComeBackExactly)
{
    TTempFolder folder;
    TBitmap32 original = GradientImage(701, 1600, false, 3);
    for (int y = 0; y < original.Height(); ++y)
        for (int x = 0; x < original.Width(); ++x)
            original.SetPixel(x, y, original.Pixel(x, y) | 0xFF000000u);
    const std::string name = folder / "batches.bmp";
    TBitmap32 copy(original);
    TImageEnIO io;
    io.SetAttachedBitmap(&copy);
    io.SaveToFile(name);
    const std::vector<uint8_t> file = ReadBytes(name);
    ASSERT_EQ(file.size(), 54u + 2104u * 1600u);  // rows of 701 * 3 bytes padded to 2104
    TBitmap32 loaded;
    DecodeBmp(file.data(), file.size(), loaded);
    ASSERT_EQ(loaded.Width(), 701);
    ASSERT_EQ(loaded.Height(), 1600);
    EXPECT_EQ(std::memcmp(loaded.Bits(), original.Bits(), 701 * 1600 * sizeof(TColor32)), 0);
}

}  // namespace
