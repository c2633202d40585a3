// Damaged JPEG and JPEG 2000 data made in code, each next to its intact twin: the damaged file ends
// in an error naming the damage, never in an image with a part missing or made up; the twin opens.
#include "imageen/ByteStream.h"
#include "imageen/ImageFormats.h"

#include "HandMadeFiles.h"
#include "LibJpegFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;
using namespace ImageFormats;

enum class TKind { Jpeg, CodeStream };

struct TDamageCase {
    const char* Name;
    TKind Kind;
    std::function<TBytes()> Make;
    const char* Reason;  // part of the error's text; null: the file opens
};

std::string CaseName(const testing::TestParamInfo<TDamageCase>& info)
{
    return info.param.Name;
}
void PrintTo(const TDamageCase& c, std::ostream* os)
{
    *os << c.Name;
}

JSAMPLE Busy(size_t x, JDIMENSION y)
{
    return static_cast<JSAMPLE>((x * 37) ^ (y * 11));
}

// A colour image by libjpeg; fields left out are taken whole from TLibJpegFile.
TBytes Jpeg(int w, int h, std::function<JSAMPLE(size_t, JDIMENSION)> sample, bool arithmetic, bool progressive = false,
            int restartRows = 0)
{
    TLibJpegFile file;
    file.Width = w;
    file.Height = h;
    file.Components = 3;
    file.Progressive = progressive;
    file.RestartRows = restartRows;
    file.Arithmetic = arithmetic;
    file.Sample = std::move(sample);
    return LibJpeg(file);
}

TBytes Arithmetic(int side = 64, int restartRows = 0)
{
    return Jpeg(side, side, Busy, true, false, restartRows);
}

TBytes Progressive()
{
    return Jpeg(64, 64, Busy, false, true);
}

// Offset of the n-th (from 0) marker with this code; the test fails when there is none.
size_t Marker(const TBytes& f, uint8_t code, int n = 0)
{
    for (size_t i = 2; i + 1 < f.size(); ++i)
        if (f[i] == 0xFF && f[i + 1] == code && n-- == 0)
            return i;
    ADD_FAILURE() << "no marker " << int(code);
    return 0;
}

// The file cut where the given share of it has been kept, then closed with an end marker.
TBytes CutThenEnd(TBytes f, size_t keep)
{
    f.resize(keep);
    f.insert(f.end(), {0xFF, 0xD9});
    return f;
}

TBytes Insert(TBytes f, size_t at, const TBytes& bytes)
{
    f.insert(f.begin() + static_cast<ptrdiff_t>(at), bytes.begin(), bytes.end());
    return f;
}

// A file of noise longer than one read of the loader (64 KB), with fill bytes (0xFF) before its
// later markers, so that markers straddle the reads.
TBytes SeveralReads(bool arithmetic)
{
    const TBytes f = Jpeg(
        700, 500, [](size_t x, JDIMENSION y) { return static_cast<JSAMPLE>((x * 2654435761u + y * 40503u) >> 13); },
        arithmetic, false, 2);
    TBytes out(f.begin(), f.begin() + 2);
    size_t fills = 0;
    for (size_t i = 2; i < f.size(); ++i) {
        if (i > 1000 && f[i] == 0xFF && i + 1 < f.size() && f[i + 1] != 0 && f[i + 1] != 0xFF)
            out.insert(out.end(), fills++ % 7 + 1, 0xFF);
        out.push_back(f[i]);
    }
    return out;
}

// 16 tiles of 18 packets, each packet one byte.
TCodeStream Tiled()
{
    TCodeStream s;
    s.W = s.H = 64;
    s.Levels = 2;
    s.Layers = 2;
    s.PacketsPerTile = 18;
    return s;
}

// The last tile-part loses its last nine packets; its length field then says 0 (runs to the end)
// or its new length.
TBytes LastTilePartCut(bool lengthZero)
{
    TBytes f = Tiled().Bytes();
    size_t sot = f.size();
    while (!(f[sot - 2] == 0xFF && f[sot - 1] == 0x90))
        --sot;
    sot -= 2;
    f.erase(f.end() - 2 - 9, f.end() - 2);
    const uint32_t length = lengthZero ? 0 : static_cast<uint32_t>(f.size() - 2 - sot);
    for (int i = 0; i < 4; ++i)
        f[sot + 6 + i] = static_cast<uint8_t>(length >> (8 * (3 - i)));
    return f;
}

const TDamageCase Cases[] = {
    // Arithmetic coding: the decoder reads zero bytes past the end of a scan's data without a word.
    {"ArithmeticIntact", TKind::Jpeg, [] { return Arithmetic(); }, nullptr},
    {"ArithmeticCutThenEnd", TKind::Jpeg,
     [] {
         TBytes f = Arithmetic();
         return CutThenEnd(f, f.size() * 6 / 10);
     },
     "arithmetic-coded data ends before its scan does"},
    {"ArithmeticCutInTheLastRow", TKind::Jpeg,
     [] {
         TBytes f = Arithmetic();
         return CutThenEnd(f, f.size() - 40);
     },
     "arithmetic-coded data ends before its scan does"},
    {"ArithmeticMarkerInsideTheScan", TKind::Jpeg,
     [] {
         const TBytes f = Arithmetic();
         return Insert(f, f.size() / 2, {0xFF, 0xFE, 0x00, 0x04, 'c', 'c'});
     },
     "arithmetic-coded data ends before its scan does"},
    {"ArithmeticRestartsIntact", TKind::Jpeg, [] { return Arithmetic(64, 1); }, nullptr},
    {"ArithmeticRestartsCutThenEnd", TKind::Jpeg,
     [] {
         TBytes f = Arithmetic(64, 1);
         return CutThenEnd(f, f.size() / 2);
     },
     "damaged"},
    // The encoder leaves out the zero bytes that end its data; a flat lower half makes many of them.
    {"ArithmeticFlatLowerHalfOpens", TKind::Jpeg,
     [] {
         return Jpeg(
             256, 256, [](size_t x, JDIMENSION y) { return y < 128 ? Busy(x, y) : JSAMPLE(200); }, true);
     },
     nullptr},
    // A progressive file whose fourth scan header lost its marker byte: libjpeg skips the scan.
    {"ProgressiveIntact", TKind::Jpeg, Progressive, nullptr},
    {"ProgressiveLostScanHeader", TKind::Jpeg,
     [] {
         TBytes f = Progressive();
         f[Marker(f, 0xDA, 3)] = 0x00;
         return f;
     },
     "extraneous bytes"},
    // Cut between two scans and closed: the last refinements are missing.
    {"ProgressiveLastScansLost", TKind::Jpeg,
     [] {
         const TBytes f = Progressive();
         return CutThenEnd(f, Marker(f, 0xDA, 5));
     },
     "ends before its progressive scans do"},
    {"ProgressiveWithPaddingBeforeTheEndOpens", TKind::Jpeg,
     [] {
         const TBytes f = Progressive();
         return Insert(f, f.size() - 2, {0x00, 0x00});
     },
     nullptr},
    {"HuffmanFileOfSeveralReadsOpens", TKind::Jpeg, [] { return SeveralReads(false); }, nullptr},
    {"ArithmeticFileOfSeveralReadsOpens", TKind::Jpeg, [] { return SeveralReads(true); }, nullptr},
    // JPEG 2000: the decoder takes missing packets as empty.
    {"TilesIntact", TKind::CodeStream, [] { return Tiled().Bytes(); }, nullptr},
    {"LastTilePartCutWithLengthZero", TKind::CodeStream, [] { return LastTilePartCut(true); },
     "tile 15 holds 9 bytes for its 18 packets"},
    {"LastTilePartCutWithItsLength", TKind::CodeStream, [] { return LastTilePartCut(false); },
     "tile 15 holds 9 bytes for its 18 packets"},
    {"TwoTilePartsIntact", TKind::CodeStream,
     [] {
         TCodeStream s = Tiled();
         s.Parts = 2;
         return s.Bytes();
     },
     nullptr},
    {"TilePartDropped", TKind::CodeStream,
     [] {
         TCodeStream s = Tiled();
         s.Parts = 2;
         s.PartsWritten = 1;
         return s.Bytes();
     },
     "tile 0 has 1 of its 2 tile-parts"},
};

class DamagedDataTest : public testing::TestWithParam<TDamageCase> {};

TEST_P(DamagedDataTest, EndsInAnErrorNamingTheDamageWhileTheTwinOpens)
{
    const TDamageCase& c = GetParam();
    const TBytes file = c.Make();
    TBitmap32 bitmap;
    std::string error;
    try {
        if (c.Kind == TKind::Jpeg) {
            ImageFiles::TMemorySource in(file.data(), file.size());
            DecodeJpeg(in, bitmap);
        } else {
            DecodeJpeg2000(file.data(), file.size(), true, bitmap);
        }
    } catch (const EImageFormatError& e) {
        error = e.Message();
    }
    if (c.Reason) {
        EXPECT_NE(error.find(c.Reason), std::string::npos) << (error.empty() ? "opened" : error);
        EXPECT_TRUE(bitmap.Empty());
    } else {
        EXPECT_EQ(error, "");
        EXPECT_FALSE(bitmap.Empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedDataTest, testing::ValuesIn(Cases), CaseName);

}  // namespace
