// The fuzzers' seed files: small images of each format in the layouts the decoders know, made by
// our encoders or by the libraries directly.
#include "Seeds.h"

#include "imageen/ByteStream.h"
#include "imageen/ImageFormats.h"

#include "../HandMadeFiles.h"
#include "../LibJpegFiles.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;

// Fills every pixel from its coordinates, each channel cut to 8 bits: red x*16, green y*16, blue
// (x^y)*8, alpha x*y. At x = 16 red wraps back to 0, so wide seeds repeat the pattern.
TBitmap32 Pattern(int w, int h)
{
    TBitmap32 b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.SetPixel(x, y, Color32(uint8_t(x * 16), uint8_t(y * 16), uint8_t((x ^ y) * 8), uint8_t(x * y)));
    return b;
}

// ---- PNG through libpng, for the layouts our encoder does not write ----

void PngWrite(png_structp png, png_bytep data, png_size_t n)
{
    // libpng's write callback: appends each block to the TBytes that png_set_write_fn registered
    // as the I/O pointer. No flush callback is given.
    auto* out = static_cast<TBytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

TBytes LibPng(int w, int h, int depth, int colorType, bool interlaced, bool withTrns, bool withText)
{
    TBytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng jumps back here on any error after this point; a seed that cannot be made ends the
    // program with status 1.
    if (setjmp(png_jmpbuf(png))) {
        std::fprintf(stderr, "libpng failed\n");
        std::exit(1);
    }
    png_set_write_fn(png, &out, PngWrite, nullptr);
    png_set_IHDR(png, info, w, h, depth, colorType, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The tRNS call gives the first two palette entries alpha 0 and 128; the other two stay
    // opaque.
    png_color palette[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 9, 9}};
    png_byte alphas[2] = {0, 128};
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_PLTE(png, info, palette, 4);
    if (withTrns)
        png_set_tRNS(png, info, alphas, 2, nullptr);
    if (withText) {
        png_text text{};
        text.compression = PNG_TEXT_COMPRESSION_zTXt;
        text.key = const_cast<char*>("Comment");
        text.text = const_cast<char*>("seed");
        png_set_text(png, info, &text, 1);
    }
    png_write_info(png, info);
    // Samples per pixel: palette and grey fall through to 1.
    const int channels = colorType == PNG_COLOR_TYPE_RGB          ? 3
                         : colorType == PNG_COLOR_TYPE_RGBA       ? 4
                         : colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                  : 1;
    // Sized for 8- or 16-bit samples plus 8 spare bytes. Packed depths below 8 need fewer bytes,
    // so libpng reads only the front of each row.
    std::vector<png_byte> row(size_t(w) * channels * (depth == 16 ? 2 : 1) + 8);
    std::vector<png_bytep> rows;
    // The row pointers point into these buffers, which must stay alive until png_write_image has
    // run.
    std::vector<std::vector<png_byte>> data(h, row);
    for (int y = 0; y < h; ++y) {
        for (size_t i = 0; i < data[y].size(); ++i)
            data[y][i] = png_byte(depth < 8 ? (i * 37 + y) : (i * 7 + y * 13));
        rows.push_back(data[y].data());
    }
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// ---- JPEG through libjpeg, for the layouts our encoder does not write ----

TBytes LibJpeg(int w, int h, int components, bool progressive, int restartRows, bool arithmetic)
{
    // Samples are i*11 + y*5 cut to a byte. Scans stays empty, so a progressive seed uses
    // libjpeg's simple progression.
    return ::LibJpeg({.Width = w,
                      .Height = h,
                      .Components = components,
                      .Progressive = progressive,
                      .RestartRows = restartRows,
                      .Arithmetic = arithmetic,
                      .Sample = [](size_t i, JDIMENSION y) { return JSAMPLE(i * 11 + y * 5); }});
}

// ---- Windows bitmaps made byte by byte, for the layouts our encoder does not write ----

// A bitmap with an info header of headerSize bytes, the given table bytes (palette or masks),
// then the pixel data; height < 0 is top-down.
TBytes Bmp(int w, int h, int bits, uint32_t compression, const TBytes& table, const TBytes& pixels,
           uint32_t headerSize = 40)
{
    // The 14-byte file header and the info header start zeroed. Fields not set below (image size,
    // resolution, colours used) stay 0. put32 writes little-endian.
    TBytes f(14 + headerSize, 0);
    auto put32 = [&f](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            f[at + i] = uint8_t(v >> (8 * i));
    };
    f[0] = 'B';
    f[1] = 'M';
    put32(14, headerSize);
    // The 12-byte core header has width at 18, height at 20, planes at 22 and bit count at 24,
    // with no compression field.
    if (headerSize == 12) {  // the old core header: 16-bit fields
        f[18] = uint8_t(w), f[19] = uint8_t(w >> 8), f[20] = uint8_t(h), f[21] = uint8_t(h >> 8);
        f[22] = 1, f[24] = uint8_t(bits);
    } else {
        put32(18, uint32_t(w));
        put32(22, uint32_t(h));
        f[26] = 1;
        f[28] = uint8_t(bits);
        put32(30, compression);
    }
    f.insert(f.end(), table.begin(), table.end());
    // The pixel data offset is known only once the table is in place: with a 40-byte header and
    // Palette(4) it is 14 + 40 + 16 = 70.
    put32(10, uint32_t(f.size()));
    f.insert(f.end(), pixels.begin(), pixels.end());
    // The file size at offset 2 is written last, after the pixels.
    put32(2, uint32_t(f.size()));
    return f;
}

TBytes Palette(int entries)
{
    // Each entry is four bytes in bitmap order (blue, green, red, reserved 0).
    TBytes p;
    for (int i = 0; i < entries; ++i)
        p.insert(p.end(), {uint8_t(i * 40), uint8_t(255 - i * 16), uint8_t(i * 9), 0});
    return p;
}

// ---- JPEG 2000 code streams made marker by marker: several tiles, tile-part headers with their
// own coding styles, a component style, precincts, and every packet empty ----

TBytes TiledCodeStream()
{
    TBytes f;
    // Writes v big-endian in the given number of bytes, as every code-stream field is.
    auto put = [&f](uint64_t v, int bytes) {
        for (int i = bytes - 1; i >= 0; --i)
            f.push_back(uint8_t(v >> (8 * i)));
    };
    put(0xFF4F, 2);
    // SIZ: its length is 38 + 3 bytes per component. The image is 24 x 20 with 16 x 16 tiles, so
    // there are 2 x 2 tiles, the right ones 8 wide and the lower ones 4 high.
    put(0xFF51, 2), put(38 + 3 * 3, 2), put(0, 2);
    for (uint32_t v : {24u, 20u, 0u, 0u, 16u, 16u, 0u, 0u})
        put(v, 4);
    // Three components, each 0x07 (8-bit unsigned, as precision minus one) with no subsampling.
    put(3, 2);
    for (int c = 0; c < 3; ++c)
        put(0x070101, 3);
    // Two layers, one decomposition level, precincts of 2^3 and 2^4, the colour transform on.
    put(0xFF52, 2), put(14, 2), put(1, 1), put(1, 1), put(2, 2), put(1, 1), put(1, 1), put(4, 1), put(4, 1);
    // The COD ends with code blocks of 2^(4+2) = 64, no code-block style, the reversible 5-3
    // wavelet, then one precinct byte for each of the two resolutions.
    put(0, 1), put(1, 1), put(0x33, 1), put(0x44, 1);
    // COC for component 2: default precincts and no decomposition levels, so that component has a
    // single resolution.
    put(0xFF53, 2), put(9, 2), put(2, 1), put(0, 1), put(0, 1), put(4, 1), put(4, 1), put(0, 1), put(1, 1);
    // QCD: style 0 (no quantisation) with guard bits 2 (0x40 >> 5), then exponents for the 1 + 3 *
    // 1 subbands of one level.
    put(0xFF5C, 2), put(7, 2), put(0x40, 1), put(9 << 3, 1), put(9 << 3, 1), put(9 << 3, 1), put(9 << 3, 1);
    for (uint32_t t = 0; t < 4; ++t) {
        const size_t start = f.size();
        // SOT for tile t: its Psot is 0 here and patched below; it is part 0 of 1.
        put(0xFF90, 2), put(10, 2), put(t, 2), put(0, 4), put(0, 1), put(1, 1);
        // Its COD has no precincts, LRCP order, one layer and the transform on.
        if (t == 1)  // this tile has one layer only
            put(0xFF52, 2), put(12, 2), put(0, 1), put(0, 1), put(1, 2), put(0, 1), put(1, 1), put(4, 1), put(4, 1),
                put(0, 1), put(1, 1);
        put(0xFF93, 2);
        f.insert(f.end(), 40, 0);  // more zero bytes than empty packets
        // Psot counts from the SOT marker to the end of the tile data and sits 6 bytes in, after
        // marker, length and tile index.
        const size_t length = f.size() - start;
        for (int i = 0; i < 4; ++i)
            f[start + 6 + i] = uint8_t(length >> (8 * (3 - i)));
    }
    put(0xFFD9, 2);
    return f;
}

TBytes Encoded(const std::function<void(ImageFiles::TByteSink&)>& encode)
{
    // Runs one of our encoders into a memory sink and returns what it wrote.
    ImageFiles::TMemorySink sink;
    encode(sink);
    return sink.Bytes;
}

}  // namespace

const std::vector<TSeed>& Seeds()
{
    // Built once on the first call and shared afterwards. Format must match the names that
    // CheckCutSeeds compares and that the seed writer uses as folder names.
    static const std::vector<TSeed> seeds = {
        {"png", "ours.png", [] { return Encoded([](auto& out) { ImageFormats::EncodePng(Pattern(13, 7), out); }); }},
        {"png", "palette-trns.png", [] { return LibPng(9, 5, 2, PNG_COLOR_TYPE_PALETTE, false, true, false); }},
        {"png", "grey16-interlaced.png", [] { return LibPng(11, 9, 16, PNG_COLOR_TYPE_GRAY, true, false, true); }},
        {"png", "grey1.png", [] { return LibPng(17, 3, 1, PNG_COLOR_TYPE_GRAY, false, false, false); }},
        {"png", "rgba-interlaced.png", [] { return LibPng(6, 6, 8, PNG_COLOR_TYPE_RGBA, true, false, false); }},
        {"png", "grey-alpha.png", [] { return LibPng(5, 4, 8, PNG_COLOR_TYPE_GRAY_ALPHA, false, false, true); }},
        {"jpeg", "ours.jpg",
         [] { return Encoded([](auto& out) { ImageFormats::EncodeJpeg(Pattern(19, 11), 80, out); }); }},
        {"jpeg", "progressive.jpg", [] { return LibJpeg(17, 9, 3, true, 0, false); }},
        {"jpeg", "grey-restarts.jpg", [] { return LibJpeg(24, 24, 1, false, 1, false); }},
        {"jpeg", "cmyk.jpg", [] { return LibJpeg(8, 8, 4, false, 0, false); }},
        {"jpeg", "arithmetic.jpg", [] { return LibJpeg(16, 8, 3, false, 0, true); }},
        {"bmp", "ours.bmp", [] { return Encoded([](auto& out) { ImageFormats::EncodeBmp(Pattern(13, 7), out); }); }},
        {"bmp", "rle8.bmp",
         [] {  // runs, a padded literal, end of line, delta, a run past the row, end of bitmap
             // The pixel bytes trace the comment: 2,1 a run; 0,3 then 2,3,0 and a pad byte for an
             // odd literal; 0,0 end of line; 3,2 and 1,3 runs; 0,2,2,1 a delta of 2 across and 1
             // down; 7,1 past the 5-pixel row; 0,1 end of bitmap.
             return Bmp(5, 4, 8, 1, Palette(4),
                        {2, 1, 0, 3, 2, 3, 0, 0, 0, 0, 3, 2, 0, 0, 1, 3, 0, 2, 2, 1, 7, 1, 0, 1});
         }},
        {"bmp", "rle4.bmp",
         [] {
             // It follows the same pattern in nibbles: a 5-pixel literal in three bytes plus a
             // pad, end of line, runs of alternating nibbles, a delta, a run of 9 past the row,
             // and end of bitmap.
             return Bmp(5, 4, 4, 2, Palette(16),
                        {0, 5, 0x11, 0x23, 0x00, 0, 0, 0, 3, 0x22, 0, 0, 1, 0x33, 0, 2, 2, 1, 9, 0x12, 0, 1});
         }},
        {"bmp", "1bit-top-down.bmp",
         [] {
             // The height is -2, so rows run top-down. Nine 1-bit pixels take 2 bytes, padded to 4
             // per row.
             return Bmp(9, -2, 1, 0, Palette(2), {0xA5, 0x80, 0, 0, 0x5A, 0, 0, 0});
         }},
        {"bmp", "4bit-short-table.bmp",
         [] {
             // Only three table entries for 4-bit pixels, and the pixel indices used stay below 3.
             return Bmp(3, 2, 4, 0, Palette(3), {0x01, 0x20, 0, 0, 0x12, 0, 0, 0});
         }},
        {"bmp", "16bit-565.bmp",
         [] {
             // Compression 3 with little-endian masks F800, 07E0 and 001F (5-6-5). Two 2-byte
             // pixels fill a row with no padding.
             return Bmp(2, 2, 16, 3, {0, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0},
                        {0, 0xF8, 0x1F, 0, 0xE0, 0x07, 0, 0});
         }},
        {"bmp", "32bit-alpha-v5.bmp",
         [] {
             // Bmp zeroes the 124-byte header, so the red, green, blue and alpha masks are copied
             // in just after its first 40 bytes.
             TBytes masks(124 - 40, 0);
             const uint32_t m[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
             for (int i = 0; i < 16; ++i)
                 masks[i] = uint8_t(m[i / 4] >> (8 * (i % 4)));
             TBytes f = Bmp(2, 1, 32, 0, {}, {1, 2, 3, 128, 4, 5, 6, 255}, 124);
             std::copy(masks.begin(), masks.end(), f.begin() + 14 + 40);
             return f;
         }},
        {"bmp", "os2-core.bmp",
         [] {
             // Core header: 24-bit rows of 6 bytes, padded to 8.
             return Bmp(2, 2, 24, 0, {}, {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 1, 2, 3, 0, 0}, 12);
         }},
        {"jpeg2000", "ours.jp2",
         [] { return Encoded([](auto& out) { ImageFormats::EncodeJpeg2000(Pattern(13, 7), false, out); }); }},
        {"jpeg2000", "ours.j2k",
         [] { return Encoded([](auto& out) { ImageFormats::EncodeJpeg2000(Pattern(9, 5), true, out); }); }},
        {"jpeg2000", "ours-two-tiles.j2k",
         [] { return Encoded([](auto& out) { ImageFormats::EncodeJpeg2000(Pattern(514, 2), true, out); }); }},
        {"jpeg2000", "tiled-styles.j2k", TiledCodeStream},
        {"jpeg2000", "palette.jp2",
         [] {
             // The one-component grey stream with a three-channel colour table, as the loader test
             // uses.
             TCodeStream grey;
             grey.Comps = 1;
             grey.PacketsPerTile = 1;
             return Jp2(grey.Bytes(), 16, 16, 1, 3);
         }},
    };
    return seeds;
}
