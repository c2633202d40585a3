// Writes the fuzzers' seed files: small images of each format in the layouts the decoders know,
// made by our encoders or by the libraries directly. Usage: image_seeds DIR (files go to
// DIR/<format>/, <format> being the fuzz target's name without "_fuzz").
#include "imageen/ByteStream.h"
#include "imageen/ImageFormats.h"

#include <png.h>
#include <jpeglib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;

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
    auto* out = static_cast<TBytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

TBytes LibPng(int w, int h, int depth, int colorType, bool interlaced, bool withTrns, bool withText)
{
    TBytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        std::fprintf(stderr, "libpng failed\n");
        std::exit(1);
    }
    png_set_write_fn(png, &out, PngWrite, nullptr);
    png_set_IHDR(png, info, w, h, depth, colorType, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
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
    const int channels = colorType == PNG_COLOR_TYPE_RGB ? 3 : colorType == PNG_COLOR_TYPE_RGBA ? 4
                         : colorType == PNG_COLOR_TYPE_GRAY_ALPHA                             ? 2
                                                                                              : 1;
    std::vector<png_byte> row(size_t(w) * channels * (depth == 16 ? 2 : 1) + 8);
    std::vector<png_bytep> rows;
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
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr error{};
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(w);
    cinfo.image_height = JDIMENSION(h);
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 75, TRUE);
    if (progressive)
        jpeg_simple_progression(&cinfo);
    cinfo.restart_in_rows = restartRows;
    cinfo.arith_code = arithmetic ? TRUE : FALSE;
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(size_t(w) * components);
    while (cinfo.next_scanline < cinfo.image_height) {
        for (size_t i = 0; i < row.size(); ++i)
            row[i] = JSAMPLE(i * 11 + cinfo.next_scanline * 5);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    TBytes out(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return out;
}

TBytes Encoded(const std::function<void(ImageFiles::TByteSink&)>& encode)
{
    ImageFiles::TMemorySink sink;
    encode(sink);
    return sink.Bytes;
}

struct TSeed {
    const char* Format;  // the fuzz target's name without "_fuzz"
    const char* Name;
    std::function<TBytes()> Make;
};

const std::vector<TSeed>& Seeds()
{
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
    };
    return seeds;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: image_seeds DIR\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    for (const TSeed& seed : Seeds()) {
        const std::filesystem::path folder = root / seed.Format;
        std::filesystem::create_directories(folder);
        const TBytes bytes = seed.Make();
        std::ofstream(folder / seed.Name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    return 0;
}
