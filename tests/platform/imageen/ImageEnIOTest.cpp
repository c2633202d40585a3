/*
 * Tests loading and saving through TImageEnIO, first once per file format and then as single
 * cases, each in a fresh temporary folder. A format case saves a gradient pattern, reads the
 * file's bytes back, and checks the round trip, the declared component count, truncation, random
 * byte damage, and content that does not match the extension. Whenever a load throws
 * EImageEnIOError, the attached bitmap must end up empty. The remaining tests write bitmaps by
 * hand and PNG files through libpng to check layouts, alpha and oversized headers, check that a
 * failed save keeps the old file, and drive the open and save dialogs through a TBoxWatcher
 * responder.
 */
#include "imageen/ImageEnIO.h"

#include "BoxWatcher.h"
#include "TestImages.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <random>

namespace {

struct TFormatCase {
    const char* Extension;
    // Chooses between an exact pixel match and the looser JPEG error bounds in the round-trip
    // test.
    bool Lossless;
};

// Gives gtest the extension as the instance suffix, so a case shows up as, for example,
// Formats/ImageFormatTest.TruncatedFileIsAnError/png.
std::string CaseName(const testing::TestParamInfo<TFormatCase>& info)
{
    return info.param.Extension;
}

const TFormatCase FormatCases[] = {{"bmp", true}, {"png", true}, {"jpg", false}, {"jp2", true}, {"j2k", true}};

// Number of colour components the file declares, read from its own header.
int DeclaredComponents(const std::string& ext, const std::vector<uint8_t>& f)
{
    // Offset 28 holds bits per pixel, so a 24-bit file gives 24 / 8 = 3.
    if (ext == "bmp")
        return f[28] / 8;
    // Offset 25 is the IHDR colour type: signature 8 + length 4 + type 4 + width 4 + height 4 +
    // depth 1 = 25. Any other colour type gives -1, which fails the expectation of 3.
    if (ext == "png")
        return f[25] == 2 ? 3 : f[25] == 6 ? 4 : -1;  // colour type: 2 RGB, 6 RGBA
    // The SIZ component count (Csiz) sits after SOC 2, SIZ marker 2, Lsiz 2, Rsiz 2 and eight
    // 4-byte sizes: 2+2+2+2+32 = 40.
    if (ext == "j2k")
        return (f[40] << 8) | f[41];
    if (ext == "jp2") {
        // Inside the ihdr box the type name is followed by height 4 and width 4, so the count is
        // at +12 and +13. The bound i + 14 < size keeps f[i + 13] inside the data.
        for (size_t i = 0; i + 14 < f.size(); ++i)
            if (std::memcmp(&f[i], "ihdr", 4) == 0)
                return (f[i + 12] << 8) | f[i + 13];
        return -1;
    }
    // Starts after SOI. Each segment's length includes its own two bytes, so the next marker is at
    // i + 2 + length. In a frame header the marker 2, length 2, precision 1, height 2 and width 2
    // put the component count at i + 9.
    for (size_t i = 2; i + 9 < f.size();) {  // JPEG: walk the segments up to the frame header
        // A fill byte or damaged data where a marker should be ends the walk with -1 rather than
        // guessing.
        if (f[i] != 0xFF)
            return -1;
        const int marker = f[i + 1];
        // SOF0 to SOF2: baseline, extended sequential and progressive frames.
        if (marker >= 0xC0 && marker <= 0xC2)
            return f[i + 9];
        i += 2 + ((f[i + 2] << 8) | f[i + 3]);
    }
    return -1;
}

class ImageFormatTest : public testing::TestWithParam<TFormatCase> {
protected:
    std::string Name(const char* stem = "image") const
    {
        return Folder / (std::string(stem) + "." + GetParam().Extension);
    }

    // Saves a pattern image with this case's format and gives its file name.
    std::string SavePattern(const TBitmap32& image, const char* stem = "image")
    {
        // SetAttachedBitmap takes a non-const pointer, so a copy of the const argument is
        // attached.
        TBitmap32 copy(image);
        TImageEnIO io;
        io.SetAttachedBitmap(&copy);
        const std::string name = Name(stem);
        io.SaveToFile(name);
        return name;
    }

    // Loading must fail with a message that names the file; the bitmap is left empty.
    void ExpectLoadError(const std::string& name, const char* reasonPart = nullptr)
    {
        // Starts at 5 x 5 and not empty, so the final check proves that the failed load cleared it
        // rather than left it as it was.
        TBitmap32 loaded(5, 5);
        TImageEnIO io;
        io.SetAttachedBitmap(&loaded);
        try {
            io.LoadFromFile(name);
            // FAIL returns from this helper, so the emptiness check is reached only after an error
            // was thrown.
            FAIL() << "no error for " << name;
        } catch (const EImageEnIOError& e) {
            // The message must contain the full path, and the reason is a separate, non-empty
            // part.
            EXPECT_NE(e.Message().find(name), std::string::npos) << e.Message();
            EXPECT_FALSE(e.Reason().empty());
            if (reasonPart) {
                EXPECT_NE(e.Reason().find(reasonPart), std::string::npos) << e.Reason();
            }
        }
        EXPECT_TRUE(loaded.Empty());
    }

    TTempFolder Folder;
};

TEST_P(ImageFormatTest, RoundTripKeepsThePixelsAndWritesOpaque24Bits)
{
    // The source has alpha, yet the saved file must declare 3 components and every loaded pixel
    // must come back with alpha 255.
    const TBitmap32 original = GradientImage(67, 45, /*withAlpha=*/true);
    const std::string name = SavePattern(original);
    EXPECT_EQ(DeclaredComponents(GetParam().Extension, ReadBytes(name)), 3);

    TBitmap32 loaded;
    TImageEnIO io;
    io.SetAttachedBitmap(&loaded);
    io.LoadFromFile(name);
    ASSERT_EQ(loaded.Width(), 67);
    ASSERT_EQ(loaded.Height(), 45);
    long long total = 0;
    int worst = 0;
    for (int y = 0; y < 45; ++y)
        for (int x = 0; x < 67; ++x) {
            const TColor32 a = original.Pixel(x, y), b = loaded.Pixel(x, y);
            ASSERT_EQ(AlphaComponent(b), 255) << "alpha at " << x << "," << y;
            // Shifts 0, 8 and 16 compare the three colour bytes and leave out the alpha byte at
            // 24.
            for (int shift : {0, 8, 16}) {
                const int d = std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
                total += d;
                worst = std::max(worst, d);
            }
        }
    if (GetParam().Lossless) {
        EXPECT_EQ(worst, 0);
    } else {
        // For JPEG, the mean absolute difference over 67 * 45 * 3 = 9045 samples must stay under
        // 3, and no single sample may be off by more than 40.
        EXPECT_LT(double(total) / (67 * 45 * 3), 3.0);
        EXPECT_LE(worst, 40);
    }
}

TEST_P(ImageFormatTest, TruncatedFileIsAnError)
{
    const std::string name = SavePattern(GradientImage(64, 48));
    std::vector<uint8_t> bytes = ReadBytes(name);
    // Keeps the first 60 percent of the file, so 1000 bytes become 600.
    bytes.resize(bytes.size() * 6 / 10);
    WriteBytes(name, bytes);
    ExpectLoadError(name);
}

TEST_P(ImageFormatTest, GarbageAfterTheSignatureIsAnError)
{
    const std::string name = SavePattern(GradientImage(64, 48));
    std::vector<uint8_t> bytes = ReadBytes(name);
    std::mt19937 rng(7);
    // Keeps the signature intact: 4 bytes, or 12 for jp2, whose signature box is length 12, "jP  "
    // and 0x0D0A870A. The fixed seed gives the same noise on every run.
    const size_t keep = GetParam().Extension == std::string("jp2") ? 12 : 4;
    for (size_t i = keep; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(rng());
    WriteBytes(name, bytes);
    ExpectLoadError(name);
}

TEST_P(ImageFormatTest, DamagedFilesNeverCrash)
{
    const std::string name = SavePattern(GradientImage(40, 30));
    const std::vector<uint8_t> good = ReadBytes(name);
    std::mt19937 rng(11);
    // Runs 120 rounds with fixed seed 11. Each round overwrites 1 to 4 random positions (repeats
    // allowed), and the load may either succeed or fail but must stay consistent.
    for (int round = 0; round < 120; ++round) {
        std::vector<uint8_t> bytes = good;
        const int changes = 1 + static_cast<int>(rng() % 4);
        for (int c = 0; c < changes; ++c)
            bytes[rng() % bytes.size()] = static_cast<uint8_t>(rng());
        WriteBytes(name, bytes);
        TBitmap32 loaded;
        TImageEnIO io;
        io.SetAttachedBitmap(&loaded);
        try {
            io.LoadFromFile(name);
            // Any exception other than EImageEnIOError escapes and fails the test.
            EXPECT_FALSE(loaded.Empty());  // damage the decoder tolerates
        } catch (const EImageEnIOError&) {
            EXPECT_TRUE(loaded.Empty());
        }
    }
}

TEST_P(ImageFormatTest, ContentOfAnotherFormatIsRejected)
{
    // A PNG file named with this case's extension (a BMP one for the PNG case).
    const bool png = GetParam().Extension == std::string("png");
    TBitmap32 image = GradientImage(20, 10);
    TImageEnIO io;
    io.SetAttachedBitmap(&image);
    const std::string other = Folder / (png ? "other.bmp" : "other.png");
    io.SaveToFile(other);
    const std::string name = Name("liar");
    // The rename leaves content that does not match the new extension, and the reason must contain
    // "does not hold".
    ASSERT_TRUE(MoveFileA(other.c_str(), name.c_str()));
    ExpectLoadError(name, "does not hold");
}

INSTANTIATE_TEST_SUITE_P(Formats, ImageFormatTest, testing::ValuesIn(FormatCases), CaseName);

class ImageEnIOTest : public testing::Test {
protected:
    TTempFolder Folder;
};

TEST_F(ImageEnIOTest, UnknownExtensionAndMissingFileAreNamedErrors)
{
    const std::string unknown = Folder / "picture.xyz";
    WriteBytes(unknown, {1, 2, 3});
    TBitmap32 b;
    TImageEnIO io;
    io.SetAttachedBitmap(&b);
    try {
        io.LoadFromFile(unknown);
        FAIL();
    } catch (const EImageEnIOError& e) {
        // The reason for an unknown extension must name the extension itself.
        EXPECT_NE(e.Reason().find(".xyz"), std::string::npos) << e.Reason();
    }
    EXPECT_THROW(io.LoadFromFile(Folder / "missing.png"), EImageEnIOError);
    // A save with an unknown extension must throw and must leave no file behind.
    EXPECT_THROW(io.SaveToFile(Folder / "out.xyz"), EImageEnIOError);
    EXPECT_FALSE(FileExists(Folder / "out.xyz"));
}

// Writes a PNG through libpng directly: 8-bit RGBA, or a palette with a tRNS chunk.
void WritePng(const std::string& name, int w, int h, bool palette, bool interlaced = false)
{
    FILE* f = std::fopen(name.c_str(), "wb");
    // ASSERT_NE returns from this void helper, so no libpng call runs without a file.
    ASSERT_NE(f, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    // Rows are allocated w * 4 bytes for both kinds; a palette row uses only its first w bytes,
    // one index per pixel.
    png_set_IHDR(png, info, w, h, 8, palette ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGBA,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color colours[2] = {{255, 0, 0}, {0, 0, 255}};
    // Palette entry 1 has no tRNS value, so by the PNG rules it stays opaque.
    png_byte alphas[1] = {0};  // entry 0 fully transparent
    if (palette) {
        png_set_PLTE(png, info, colours, 2);
        png_set_tRNS(png, info, alphas, 1, nullptr);
    }
    png_write_info(png, info);
    std::vector<std::vector<png_byte>> rows(h, std::vector<png_byte>(static_cast<size_t>(w) * 4));
    std::vector<png_bytep> pointers;
    for (auto& row : rows) {
        for (int x = 0; x < w; ++x) {
            if (palette) {
                // Alternates index 0 and 1, so pixels go red, blue, red, and so on.
                row[x] = static_cast<png_byte>(x % 2);
            } else {
                row[x * 4 + 0] = 10;
                row[x * 4 + 1] = 20;
                row[x * 4 + 2] = 30;
                // Alpha steps 0, 50, 100, 150, 200 across a row 5 pixels wide.
                row[x * 4 + 3] = static_cast<png_byte>(x * 50);
            }
        }
        pointers.push_back(row.data());
    }
    png_write_image(png, pointers.data());  // all passes when interlaced
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

TEST_F(ImageEnIOTest, PngTransparencyReachesTheAlphaChannel)
{
    const std::string rgba = Folder / "rgba.png";
    const std::string indexed = Folder / "indexed.png";
    WritePng(rgba, 5, 2, false);
    WritePng(indexed, 4, 2, true);
    TBitmap32 b;
    TImageEnIO io;
    io.SetAttachedBitmap(&b);
    io.LoadFromFile(rgba);
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(b.Pixel(x, 1), Color32(10, 20, 30, static_cast<uint8_t>(x * 50)));
    io.LoadFromFile(indexed);
    // Index 0 is red and transparent through tRNS; index 1 is blue with alpha 255.
    EXPECT_EQ(b.Pixel(0, 0), Color32(255, 0, 0, 0));
    EXPECT_EQ(b.Pixel(1, 0), Color32(0, 0, 255, 255));

    const std::string interlaced = Folder / "interlaced.png";
    WritePng(interlaced, 5, 9, false, true);
    io.LoadFromFile(interlaced);
    // The last of 9 Adam7 rows combines pixels from several passes, so it shows whether they were
    // merged.
    ASSERT_EQ(b.Height(), 9);
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(b.Pixel(x, 8), Color32(10, 20, 30, static_cast<uint8_t>(x * 50)));
}

// Hand-made Windows bitmaps of the depths and layouts other programs write.
std::vector<uint8_t> BmpFile(int w, int h, int bits, uint32_t compression, const std::vector<uint8_t>& extra,
                             const std::vector<uint8_t>& pixels, uint32_t headerSize = 40)
{
    // The 14-byte file header is followed by the info header of headerSize. The palette or masks
    // in extra come right after it, and the pixel offset at 10 points just past them. A negative h
    // is stored in two's complement, marking a top-down file.
    std::vector<uint8_t> f(14 + headerSize, 0);
    auto put32 = [&f](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            f[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    f[0] = 'B';
    f[1] = 'M';
    put32(14, headerSize);
    put32(18, static_cast<uint32_t>(w));
    put32(22, static_cast<uint32_t>(h));
    f[26] = 1;
    f[28] = static_cast<uint8_t>(bits);
    put32(30, compression);
    for (uint8_t b : extra)
        f.push_back(b);
    put32(10, static_cast<uint32_t>(f.size()));
    for (uint8_t b : pixels)
        f.push_back(b);
    put32(2, static_cast<uint32_t>(f.size()));
    return f;
}

TEST_F(ImageEnIOTest, ReadsTheCommonWindowsBitmapLayouts)
{
    struct TCase {
        const char* Name;
        std::vector<uint8_t> File;
        TColor32 TopLeft, TopRight;
    };
    // Entries are stored blue, green, red, reserved: entry 0 is red and entry 1 is green.
    const std::vector<uint8_t> palette = {0, 0, 255, 0, 0, 255, 0, 0};  // red, green
    // Rows are padded to four bytes. In the 1-bit file, the top row's byte 0x40 has bits 0 then 1,
    // giving red then green. In the top-down 8-bit file, the first stored row (indexes 1, 0) is
    // the top one. 16-bit bytes 00 7C read as 0x7C00, full red in 5-5-5, and 0x001F is full blue.
    // The 32-bit masks are stored little endian, and pixel bytes 00 00 FF 09 read as 0x09FF0000:
    // red with junk in the top byte.
    const std::vector<TCase> cases = {
        // 2 x 2, bottom-up: the second stored row is the top one.
        {"1-bit", BmpFile(2, 2, 1, 0, palette, {0x00, 0, 0, 0, 0x40, 0, 0, 0}), Color32(255, 0, 0), Color32(0, 255, 0)},
        {"8-bit top-down", BmpFile(2, -2, 8, 0, palette, {1, 0, 0, 0, 0, 0, 0, 0}), Color32(0, 255, 0),
         Color32(255, 0, 0)},
        {"16-bit 5-5-5", BmpFile(2, 1, 16, 0, {}, {0x00, 0x7C, 0x1F, 0x00}), Color32(255, 0, 0), Color32(0, 0, 255)},
        // Masks red 0x00FF0000, green 0x0000FF00, blue 0x000000FF; the unused byte holds junk.
        {"32-bit bit fields",
         BmpFile(2, 1, 32, 3, {0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0}, {0, 0, 0xFF, 9, 0xFF, 0, 0, 0}),
         Color32(255, 0, 0), Color32(0, 0, 255)},
    };
    for (const TCase& c : cases) {
        const std::string name = Folder / "case.bmp";
        WriteBytes(name, c.File);
        TBitmap32 b;
        TImageEnIO io;
        io.SetAttachedBitmap(&b);
        ASSERT_NO_THROW(io.LoadFromFile(name)) << c.Name;
        EXPECT_EQ(b.Pixel(0, 0), c.TopLeft) << c.Name;
        EXPECT_EQ(b.Pixel(1, 0), c.TopRight) << c.Name;
    }
}

// Headers that claim more than the file or the loader can hold: a named error before any large
// allocation, and no read past the end of the data.
TEST_F(ImageEnIOTest, HeadersClaimingTooMuchAreNamedErrors)
{
    // A grey JPEG frame of 65500 x 65500 pixels (the format's largest) followed by a scan header.
    auto jpegFrame = [](uint8_t frameMarker) {
        // SOI, then a frame of length 11: precision 8, height and width 0xFFDC = 65500, one
        // component with sampling 0x11. A one-component SOS of length 8 follows, then two data
        // bytes and EOI. That is 4,290,250,000 pixels, about 17 GB at four bytes each.
        return std::vector<uint8_t>{0xFF, 0xD8, 0xFF, frameMarker, 0, 11,   8,    0xFF, 0xDC, 0xFF,
                                    0xDC, 1,    1,    0x11,        0, 0xFF, 0xDA, 0,    8,    1,
                                    1,    0x00, 0,    0,           0, 0x12, 0x34, 0xFF, 0xD9};
    };
    std::vector<uint8_t> hugeInfoHeader = BmpFile(1, 1, 24, 0, {}, {0, 0, 0, 0});
    // Bytes F5 FF FF FF are the little-endian 0xFFFFFFF5. Added to the 14-byte file header in
    // 32-bit arithmetic this wraps to 3, and the resize to 26 bytes cuts the file inside the
    // claimed header.
    hugeInfoHeader[14] = 0xF5;  // info header size 0xFFFFFFF5
    hugeInfoHeader[15] = hugeInfoHeader[16] = hugeInfoHeader[17] = 0xFF;
    hugeInfoHeader.resize(26);

    struct TCase {
        const char* Name;
        std::vector<uint8_t> File;
        const char* Reason;
    };
    // The PNG case declares a 0xFFFF x 0xFFFF image of 8-bit RGB in its IHDR, followed by an empty
    // IDAT.
    const std::vector<TCase> cases = {
        {"huge.jpg", jpegFrame(0xC0), "too large"},  // baseline
        {"huge-progressive.jpg", jpegFrame(0xC2), "too large"},
        {"huge-header.bmp", hugeInfoHeader, "header"},
        {"huge.png",
         {0x89, 'P',  'N',  'G',  0x0D, 0x0A, 0x1A, 0x0A, 0,    0,   0,   13,   'I',  'H',  'D',
          'R',  0,    0,    0xFF, 0xFF, 0,    0,    0xFF, 0xFF, 8,   2,   0,    0,    0,    0x39,
          0x67, 0x4E, 0x07, 0,    0,    0,    0,    'I',  'D',  'A', 'T', 0x35, 0xAF, 0x06, 0x1E},
         "too large"},
    };
    for (const TCase& c : cases) {
        const std::string name = Folder / c.Name;
        WriteBytes(name, c.File);
        TBitmap32 b;
        TImageEnIO io;
        io.SetAttachedBitmap(&b);
        try {
            io.LoadFromFile(name);
            ADD_FAILURE() << c.Name << " loaded";
        } catch (const EImageEnIOError& e) {
            EXPECT_NE(e.Reason().find(c.Reason), std::string::npos) << c.Name << ": " << e.Reason();
        }
        // The bitmap must stay empty whether or not an error was thrown, so a case that loads
        // fails twice.
        EXPECT_TRUE(b.Empty()) << c.Name;
    }
}

TEST_F(ImageEnIOTest, FailedSaveLeavesTheExistingFileAlone)
{
    const std::string name = Folder / "keep.png";
    const std::vector<uint8_t> precious = {'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'};
    WriteBytes(name, precious);

    TBitmap32 empty;  // nothing to encode: the encoder fails before anything is written
    TImageEnIO io;
    io.SetAttachedBitmap(&empty);
    EXPECT_THROW(io.SaveToFile(name), EImageEnIOError);
    EXPECT_EQ(ReadBytes(name), precious);

    // The replacement itself fails: another program holds the file open without sharing deletion.
    TBitmap32 image = GradientImage(8, 8);
    io.SetAttachedBitmap(&image);
    // Sharing only reading means that any open for writing or deletion fails while this handle
    // stays open.
    HANDLE held = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_THROW(io.SaveToFile(name), EImageEnIOError);
    // Closed before the contents are read back, so the check is not blocked by the handle.
    CloseHandle(held);
    EXPECT_EQ(ReadBytes(name), precious);
    // Only keep.png may remain in the folder.
    EXPECT_EQ(Folder.Files().size(), 1u) << "temporary file left behind";
}

TEST_F(ImageEnIOTest, SavingReplacesAnExistingFile)
{
    const std::string name = Folder / "photo.bmp";
    WriteBytes(name, {'o', 'l', 'd'});
    TBitmap32 image = GradientImage(8, 8);
    // The 3-byte placeholder must be replaced by the saved image, not kept beside it.
    const TBitmap32 loaded = SavedAndLoaded(image, name);
    EXPECT_EQ(loaded.Width(), 8);
    EXPECT_EQ(Folder.Files().size(), 1u);
}

// ---- dialogs ----

constexpr int FileTypeCombo = 0x470;  // cmb1

std::string SelectedText(HWND combo)
{
    // CB_GETCURSEL gives a negative value when nothing is selected, and the text then stays empty.
    const LRESULT index = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    char text[256] = {};
    if (index >= 0)
        SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
    return text;
}

// Types a file name into a file dialog and presses OK; records the preselected file type.
TBoxWatcher::TResponder TypeFileName(const std::string& fileName, std::string& fileType)
{
    // fileType is captured by reference, so it must outlive the watcher that runs this responder.
    return [fileName, &fileType](const TShownBox& d) {
        // The preselected type is read before the name is typed, so it shows the dialog's starting
        // filter.
        fileType = SelectedText(TBoxWatcher::FindControl(d.Wnd, FileTypeCombo));
        EnterFileName(d.Wnd, fileName);
        return 0;
    };
}

TEST_F(ImageEnIOTest, OpenDialogStartsOnAllFormatsAndGivesTheChosenFile)
{
    const std::string name = Folder / "pick.png";
    WriteBytes(name, {1});
    std::string fileType;
    std::string chosen;
    {
        // The braces destroy the watcher before the checks read fileType, which its responder
        // writes.
        TBoxWatcher watcher(TypeFileName(name, fileType), SettledDialogs);
        chosen = TImageEnIO().ExecuteOpenDialog();
    }
    EXPECT_EQ(fileType, "All graphic files");
    EXPECT_EQ(chosen, name);
}

TEST_F(ImageEnIOTest, SaveDialogStartsOnJpegAndAddsItsExtension)
{
    std::string fileType;
    std::string chosen;
    {
        TBoxWatcher watcher(TypeFileName(Folder / "holiday", fileType), SettledDialogs);
        chosen = TImageEnIO().ExecuteSaveDialog();
    }
    EXPECT_EQ(fileType, "JPEG (*.jpg;*.jpeg)");
    // The name was typed without an extension, so ".jpg" must come from the preselected JPEG type.
    EXPECT_EQ(chosen, Folder / "holiday.jpg");
}

TEST_F(ImageEnIOTest, CancelledDialogGivesAnEmptyName)
{
    // Answers IDCANCEL to every box, so both dialogs in turn must give an empty name.
    TBoxWatcher watcher([](const TShownBox&) { return IDCANCEL; }, SettledDialogs);
    EXPECT_EQ(TImageEnIO().ExecuteOpenDialog(), "");
    EXPECT_EQ(TImageEnIO().ExecuteSaveDialog(), "");
}

}  // namespace
