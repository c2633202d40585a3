// Hostile files against the codecs alone, natively under the sanitizers: each must end in a named
// error or an image, with no single allocation larger than what the file can really hold.
#include "imageen/ByteStream.h"
#include "imageen/ImageFormats.h"

#include "HandMadeFiles.h"
#include "LibJpegFiles.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/allocator_interface.h>
#define ORV_ALLOCATION_HOOKS 1
#endif
#endif

namespace {

using TBytes = std::vector<uint8_t>;
using namespace ImageFormats;

// The largest single allocation since the last Reset, seen through the sanitizer's hooks.
class TLargestAllocation {
public:
    static bool Available()
    {
#ifdef ORV_ALLOCATION_HOOKS
        static const bool installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
        return installed;
#else
        return false;
#endif
    }
    static void Reset()
    {
        FLargest = 0;
    }
    static size_t Get()
    {
        return FLargest;
    }

private:
    static void OnMalloc(const volatile void*, size_t size)
    {
        size_t seen = FLargest.load(std::memory_order_relaxed);
        while (size > seen && !FLargest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
        }
    }
    static void OnFree(const volatile void*) {}
    static inline std::atomic<size_t> FLargest{0};
};

void Put32(TBytes& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

// ---- PNG files put together chunk by chunk ----

TBytes PngSignature()
{
    return {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
}

// A chunk with its CRC; declaredLength, when given, replaces the true length in the length field.
void PngChunk(TBytes& out, const char* type, const TBytes& data, int64_t declaredLength = -1)
{
    Put32(out, static_cast<uint32_t>(declaredLength >= 0 ? declaredLength : static_cast<int64_t>(data.size())));
    TBytes typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    out.insert(out.end(), typed.begin(), typed.end());
    Put32(out, static_cast<uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
}

TBytes PngHeader(uint32_t w, uint32_t h, uint8_t depth = 8, uint8_t colorType = 2)
{
    TBytes ihdr;
    Put32(ihdr, w);
    Put32(ihdr, h);
    ihdr.insert(ihdr.end(), {depth, colorType, 0, 0, 0});
    TBytes out = PngSignature();
    PngChunk(out, "IHDR", ihdr);
    return out;
}

// One IDAT holding the zlib stream of raw (filter bytes included), then IEND.
void PngImageData(TBytes& out, const TBytes& raw)
{
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    TBytes packed(size);
    compress(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
    packed.resize(size);
    PngChunk(out, "IDAT", packed);
    PngChunk(out, "IEND", {});
}

// A 2 x 1 RGB image with an extra chunk before its data.
TBytes PngWithChunk(const char* type, const TBytes& data, int64_t declaredLength = -1)
{
    TBytes out = PngHeader(2, 1);
    PngChunk(out, type, data, declaredLength);
    PngImageData(out, {0, 10, 20, 30, 40, 50, 60});
    return out;
}

struct TOutcome {
    bool Loaded = false;
    std::string Error;
    int Width = 0, Height = 0;
    size_t LargestAllocation = 0;
};

TOutcome Decode(const std::function<void(ImageFiles::TByteSource&, TBitmap32&)>& decode, const TBytes& file)
{
    TOutcome outcome;
    TBitmap32 bitmap;
    ImageFiles::TMemorySource in(file.data(), file.size());
    TLargestAllocation::Reset();
    try {
        decode(in, bitmap);
        outcome.Loaded = true;
    } catch (const Exception& e) {
        outcome.Error = e.Message();
    }
    outcome.LargestAllocation = TLargestAllocation::Get();
    outcome.Width = bitmap.Width();
    outcome.Height = bitmap.Height();
    return outcome;
}

struct THostileCase {
    const char* Name;
    std::function<TBytes()> Make;
    const char* Reason;  // part of the error's text; null: the file loads
    size_t AllocationLimit;
};

std::string CaseName(const testing::TestParamInfo<THostileCase>& info)
{
    return info.param.Name;
}
void PrintTo(const THostileCase& c, std::ostream* os)
{
    *os << c.Name;
}

// The file ends in the error the case names (or loads when it names none), with no single
// allocation above the case's limit.
void ExpectOutcome(const THostileCase& c, const TOutcome& outcome)
{
    if (c.Reason) {
        EXPECT_FALSE(outcome.Loaded) << outcome.Width << " x " << outcome.Height << " loaded";
        EXPECT_NE(outcome.Error.find(c.Reason), std::string::npos) << outcome.Error;
    } else {
        EXPECT_TRUE(outcome.Loaded) << outcome.Error;
    }
    if (TLargestAllocation::Available()) {
        EXPECT_LE(outcome.LargestAllocation, c.AllocationLimit);
    }
}

class HostilePngTest : public testing::TestWithParam<THostileCase> {};

TEST_P(HostilePngTest, EndsInANamedErrorWithBoundedMemory)
{
    const THostileCase& c = GetParam();
    const TOutcome outcome = Decode([](auto& in, auto& b) { DecodePng(in, b); }, c.Make());
    ExpectOutcome(c, outcome);
}

constexpr int64_t TwoGigabytes = 0x7FFFFFF0;
constexpr size_t OneMegabyte = size_t(1) << 20;

const THostileCase PngCases[] = {
    // Ancillary chunks whose length field claims 2 GB in a file of a few dozen bytes.
    {"HugeText",
     [] {
         return PngWithChunk("tEXt", {'a', 0, 'b'}, TwoGigabytes);
     },
     "damaged", OneMegabyte},
    {"HugeCompressedText",
     [] {
         return PngWithChunk("zTXt", {'a', 0, 0, 0x78}, TwoGigabytes);
     },
     "damaged", OneMegabyte},
    {"HugeInternationalText",
     [] {
         return PngWithChunk("iTXt", {'a', 0, 0, 0, 0, 0}, TwoGigabytes);
     },
     "damaged", OneMegabyte},
    {"HugeColourProfile",
     [] {
         return PngWithChunk("iCCP", {'a', 0, 0}, TwoGigabytes);
     },
     "damaged", OneMegabyte},
    {"HugePalette",
     [] {
         return PngWithChunk("sPLT", {'a', 0, 8}, TwoGigabytes);
     },
     "damaged", OneMegabyte},
    {"HugeCalibration",
     [] {
         return PngWithChunk("pCAL", {'a', 0}, TwoGigabytes);
     },
     "damaged", OneMegabyte},
    {"HugeScale",
     [] {
         return PngWithChunk("sCAL", {1, '1', 0, '1'}, TwoGigabytes);
     },
     "damaged", OneMegabyte},
    {"HugePrivateChunk", [] { return PngWithChunk("prIv", {1}, TwoGigabytes); }, "damaged", OneMegabyte},
    // The chunks the loader skips still leave a good file readable.
    {"TextIsSkipped",
     [] {
         return PngWithChunk("tEXt", {'a', 0, 'b'});
     },
     nullptr, OneMegabyte},
    {"ProfileIsSkipped",
     [] {
         return PngWithChunk("iCCP", {'a', 0, 0, 0x78, 0x9C, 3, 0});
     },
     nullptr, OneMegabyte},
    // 16384 x 16384 declared in 69 bytes: a gigabyte of pixels that no IDAT of that size can fill.
    {"SizeBeyondTheData",
     [] {
         TBytes out = PngHeader(16384, 16384);
         PngChunk(out, "IDAT", {0x78, 0x9C, 0x63, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01});
         PngChunk(out, "IEND", {});
         return out;
     },
     "too short", OneMegabyte},
    // A bilevel image whose data is as small as deflate allows still loads: 4000 x 500 one-bit
    // pixels in about 300 bytes.
    {"WellCompressedImageLoads",
     [] {
         TBytes out = PngHeader(4000, 500, 1, 0);
         PngImageData(out, TBytes(500 * 501, 0));
         return out;
     },
     nullptr, 64 * OneMegabyte},
};

INSTANTIATE_TEST_SUITE_P(Files, HostilePngTest, testing::ValuesIn(PngCases), CaseName);

// ---- JPEG files made by libjpeg, then altered ----

// A grey image of w x h with a little texture, or flat; scans, when given, replace the default
// scan script.
TBytes LibJpeg(int w, int h, const std::vector<jpeg_scan_info>& scans = {}, bool flat = false)
{
    TLibJpegFile file{.Width = w, .Height = h, .Scans = scans};
    if (!flat)
        file.Sample = [](size_t x, JDIMENSION y) { return static_cast<JSAMPLE>((x * 37) ^ (y * 11)); };
    return ::LibJpeg(file);
}

// Offset of the first marker code after the SOI; -1 when absent.
ptrdiff_t FindMarker(const TBytes& f, uint8_t marker)
{
    for (size_t i = 2; i + 1 < f.size(); ++i)
        if (f[i] == 0xFF && f[i + 1] == marker)
            return static_cast<ptrdiff_t>(i);
    return -1;
}

// A DC scan, then each AC coefficient on its own in two steps (first its upper bits, then the
// last one): 127 scans, a valid progression.
std::vector<jpeg_scan_info> ManyScans()
{
    std::vector<jpeg_scan_info> scans;
    scans.push_back({1, {0}, 0, 0, 0, 0});
    for (int k = 1; k < 64; ++k)
        scans.push_back({1, {0}, k, k, 0, 1});
    for (int k = 1; k < 64; ++k)
        scans.push_back({1, {0}, k, k, 1, 0});
    return scans;
}

class HostileJpegTest : public testing::TestWithParam<THostileCase> {};

TEST_P(HostileJpegTest, EndsInANamedErrorWithBoundedMemory)
{
    const THostileCase& c = GetParam();
    const TOutcome outcome = Decode([](auto& in, auto& b) { DecodeJpeg(in, b); }, c.Make());
    ExpectOutcome(c, outcome);
}

const THostileCase JpegCases[] = {
    {"ValidProgressionOfManyScans", [] { return LibJpeg(16, 16, ManyScans()); }, "more than 100 scans", OneMegabyte},
    // A progressive file followed by hundreds of scan headers with no data behind them.
    {"ScanHeadersWithoutData",
     [] {
         std::vector<jpeg_scan_info> scans = {{1, {0}, 0, 0, 0, 0}, {1, {0}, 1, 63, 0, 0}};
         TBytes f = LibJpeg(64, 64, scans);
         f.resize(f.size() - 2);  // the end marker
         for (int i = 0; i < 400; ++i)
             f.insert(f.end(), {0xFF, 0xDA, 0, 8, 1, 1, 0, 1, 63, 0});
         f.insert(f.end(), {0xFF, 0xD9});
         return f;
     },
     "damaged", OneMegabyte},
    // 16 x 16 pixels of data under a frame header that declares 16384 x 16384.
    {"SizeBeyondTheData",
     [] {
         TBytes f = LibJpeg(16, 16);
         const ptrdiff_t sof = FindMarker(f, 0xC0);
         f.at(sof + 5) = 0x40;  // height 0x4000
         f.at(sof + 6) = 0x00;
         f.at(sof + 7) = 0x40;  // width 0x4000
         f.at(sof + 8) = 0x00;
         return f;
     },
     "too short", OneMegabyte},
    // Cut inside the entropy-coded data, then closed with an end marker: libjpeg alone would
    // paint the rest grey.
    {"CutInsideTheDataWithAnEndMarker",
     [] {
         TBytes f = LibJpeg(64, 64);
         f.resize(f.size() * 7 / 10);
         f.insert(f.end(), {0xFF, 0xD9});
         return f;
     },
     "damaged", OneMegabyte},
    // Flat 2048 x 2048 images take a few bits per block and still open, also progressive ones
    // (libjpeg's own progression for grey images).
    {"FlatLargeImageLoads", [] { return LibJpeg(2048, 2048, {}, true); }, nullptr, 32 * OneMegabyte},
    {"FlatLargeProgressiveImageLoads",
     [] {
         const std::vector<jpeg_scan_info> scans = {{1, {0}, 0, 0, 0, 1},  {1, {0}, 1, 5, 0, 2}, {1, {0}, 6, 63, 0, 2},
                                                    {1, {0}, 1, 63, 2, 1}, {1, {0}, 0, 0, 1, 0}, {1, {0}, 1, 63, 1, 0}};
         return LibJpeg(2048, 2048, scans, true);
     },
     nullptr, 32 * OneMegabyte},
};

INSTANTIATE_TEST_SUITE_P(Files, HostileJpegTest, testing::ValuesIn(JpegCases), CaseName);

// ---- Windows bitmaps and JPEG 2000: headers that ask for more than the data holds ----

class HostileBmpJpeg2000Test : public testing::TestWithParam<THostileCase> {};

TEST_P(HostileBmpJpeg2000Test, EndsInANamedErrorWithBoundedMemory)
{
    const THostileCase& c = GetParam();
    const TBytes file = c.Make();
    const TOutcome outcome = Decode(
        [&file](ImageFiles::TByteSource&, TBitmap32& b) {
            if (file[0] == 'B')
                DecodeBmp(file.data(), file.size(), b);
            else
                DecodeJpeg2000(file.data(), file.size(), file[0] == 0xFF, b);
        },
        file);
    ExpectOutcome(c, outcome);
}

TBytes Jpeg2000(const std::function<void(TCodeStream&)>& set, bool jp2 = false)
{
    TCodeStream s;
    set(s);
    return jp2 ? Jp2(s.Bytes(), s.W, s.H, s.Comps) : s.Bytes();
}

// A square picture of Side pixels in square tiles of Tile, five decomposition levels, whose
// every packet is empty.
TBytes FlatPicture(uint32_t Side, uint32_t Tile)
{
    return Jpeg2000([Side, Tile](TCodeStream& s) {
        s.W = s.H = Side;
        s.TileW = s.TileH = Tile;
        s.Levels = 5;
        s.PacketsPerTile = 18;
    });
}

const THostileCase BmpJpeg2000Cases[] = {
    // 16000 x 16000 run-length pixels in two bytes of data.
    {"RleSizeBeyondTheData",
     [] {
         return RleBitmap(16000, 16000, 8, 1, {0, 1});
     },
     "more pixels", OneMegabyte},
    {"RleEndsEarly",
     [] {
         return RleBitmap(3, 2, 8, 1, {0, 3, 1, 2});
     },
     "truncated", OneMegabyte},
    {"RleImageLoads",
     [] {
         return RleBitmap(3, 2, 4, 2, {3, 0x12, 0, 0, 0, 2, 1, 1, 2, 0x33, 0, 1});
     },
     nullptr, OneMegabyte},
    // JPEG 2000 headers the decoder would set memory aside for while it reads them.
    {"OnePixelTiles",
     [] {
         return Jpeg2000([](TCodeStream& s) {
             s.W = s.H = 200;
             s.TileW = s.TileH = 1;
         });
     },
     "40000 tiles", OneMegabyte},
    {"ThousandsOfComponents",
     [] {
         return Jpeg2000(
             [](TCodeStream& s) {
                 s.W = s.H = 1;
                 s.Comps = 3000;
                 s.PacketsPerTile = 3000;
             },
             true);
     },
     "3000 colour components", OneMegabyte},
    {"LayersTimesResolutions",
     [] {
         return Jpeg2000([](TCodeStream& s) {
             s.W = s.H = s.TileW = s.TileH = 256;
             s.Levels = 8;
             s.Layers = 65535;
         });
     },
     "more packets", OneMegabyte},
    {"HugeFlatPicture", [] { return FlatPicture(16384, 16384); }, "more than its", OneMegabyte},
    // The same kind of picture, small enough for its bytes, loads: the bitmap is the largest block.
    {"SmallFlatPictureLoads", [] { return FlatPicture(1024, 256); }, nullptr, 4 * OneMegabyte + 4096},
};

INSTANTIATE_TEST_SUITE_P(Files, HostileBmpJpeg2000Test, testing::ValuesIn(BmpJpeg2000Cases), CaseName);

TEST(CodecLimitsTest, AllocationsAreWatched)
{
    if (!TLargestAllocation::Available())
        GTEST_SKIP() << "no sanitizer allocation hooks in this build";
    TLargestAllocation::Reset();
    std::vector<uint8_t> block(3 * OneMegabyte);
    EXPECT_GE(TLargestAllocation::Get(), block.size());
}

}  // namespace
