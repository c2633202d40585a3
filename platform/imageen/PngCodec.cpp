// PNG through libpng. libpng's errors end in a longjmp to png_jmpbuf; as with JPEG, the functions
// that set the jump point create no object with a destructor after it.
#include "imageen/ImageFormats.h"

#include <png.h>

#include <cstring>

namespace ImageFormats {
namespace {

struct TPngContext {
    ImageFiles::TInputFile* In = nullptr;
    ImageFiles::TOutputFile* Out = nullptr;
    char Message[256] = {};
};

void OnError(png_structp png, png_const_charp message)
{
    auto* context = static_cast<TPngContext*>(png_get_error_ptr(png));
    std::snprintf(context->Message, sizeof context->Message, "%s", message ? message : "unknown error");
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// No C++ exception may cross libpng's frames: I/O failures become png_error with their text.
void ReadData(png_structp png, png_bytep out, png_size_t length)
{
    auto* context = static_cast<TPngContext*>(png_get_io_ptr(png));
    size_t got = 0;
    char failure[256] = {};
    try {
        got = context->In->Read(out, length);
    } catch (const std::exception& e) {
        std::snprintf(failure, sizeof failure, "%s", e.what());
    }
    if (failure[0])
        png_error(png, failure);
    if (got < length)
        png_error(png, "the file ends too early (truncated)");
}

void WriteData(png_structp png, png_bytep data, png_size_t length)
{
    auto* context = static_cast<TPngContext*>(png_get_io_ptr(png));
    char failure[256] = {};
    try {
        context->Out->Write(data, length);
    } catch (const std::exception& e) {
        std::snprintf(failure, sizeof failure, "%s", e.what());
    }
    if (failure[0])
        png_error(png, failure);
}

void FlushData(png_structp) {}

// Non-interlaced files are read row by row as RGB or RGBA and turned into BGRA here (a tight loop
// the compiler vectorises); interlaced ones go through libpng's own byte-order and filler steps.
void RgbToBgra(const png_byte* in, TColor32* out, png_uint_32 width, bool alpha)
{
    if (alpha) {
        for (png_uint_32 x = 0; x < width; ++x, in += 4)
            out[x] = (TColor32(in[3]) << 24) | (TColor32(in[0]) << 16) | (TColor32(in[1]) << 8) | in[2];
    } else {
        for (png_uint_32 x = 0; x < width; ++x, in += 3)
            out[x] = 0xFF000000u | (TColor32(in[0]) << 16) | (TColor32(in[1]) << 8) | in[2];
    }
}

bool Decode(png_structp png, png_infop info, TBitmap32& bitmap, std::vector<png_bytep>& rows,
            std::vector<png_byte>& rowBuffer)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colorType, &interlace, nullptr, nullptr);
    CheckDimensions(width, height, "PNG");
    png_set_expand(png);  // palette to RGB, low-depth grey to 8 bits, tRNS to alpha
    if (depth == 16)
        png_set_scale_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    const bool interlaced = interlace != PNG_INTERLACE_NONE;
    if (interlaced) {
        png_set_bgr(png);
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);  // opaque where the file has no transparency
        png_set_interlace_handling(png);
    }
    png_read_update_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    const bool alpha = rowBytes == static_cast<size_t>(width) * 4;
    if (!alpha && (interlaced || rowBytes != static_cast<size_t>(width) * 3))
        png_error(png, "unexpected pixel layout");
    bitmap.SetSize(static_cast<int>(width), static_cast<int>(height));
    if (interlaced) {
        rows.resize(height);
        for (png_uint_32 y = 0; y < height; ++y)
            rows[y] = reinterpret_cast<png_bytep>(bitmap.ScanLine(static_cast<int>(y)));
        png_read_image(png, rows.data());
    } else {
        rowBuffer.resize(rowBytes);
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(png, rowBuffer.data(), nullptr);
            RgbToBgra(rowBuffer.data(), bitmap.ScanLine(static_cast<int>(y)), width, alpha);
        }
    }
    png_read_end(png, nullptr);
    return true;
}

bool Encode(png_structp png, png_infop info, const TBitmap32& bitmap, std::vector<png_bytep>& rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    const auto height = static_cast<png_uint_32>(bitmap.Height());
    png_set_IHDR(png, info, static_cast<png_uint_32>(bitmap.Width()), height, 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_set_bgr(png);
    png_set_filler(png, 0, PNG_FILLER_AFTER);  // drop the alpha byte: 24-bit output
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = reinterpret_cast<png_bytep>(const_cast<TColor32*>(bitmap.ScanLine(static_cast<int>(y))));
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

void DecodePng(ImageFiles::TInputFile& in, TBitmap32& bitmap)
{
    png_byte signature[8] = {};
    if (in.Read(signature, sizeof signature) < sizeof signature || png_sig_cmp(signature, 0, 8) != 0)
        throw EImageFormatError("the file does not hold PNG data");
    TPngContext context;
    context.In = &in;
    std::vector<png_bytep> rows;
    std::vector<png_byte> rowBuffer;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &context, OnError, OnWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        throw EOutOfMemory();
    }
    png_set_read_fn(png, &context, ReadData);
    png_set_sig_bytes(png, 8);
    png_set_crc_action(png, PNG_CRC_DEFAULT, PNG_CRC_ERROR_QUIT);  // damaged ancillary chunks too
    bool ok = false;
    try {
        ok = Decode(png, info, bitmap, rows, rowBuffer);
    } catch (...) {
        png_destroy_read_struct(&png, &info, nullptr);
        bitmap.SetSize(0, 0);
        throw;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) {
        bitmap.SetSize(0, 0);
        throw EImageFormatError(Format("the PNG data is damaged: %s", context.Message));
    }
}

void EncodePng(const TBitmap32& bitmap, ImageFiles::TOutputFile& out)
{
    CheckDimensions(bitmap.Width(), bitmap.Height(), "PNG");
    TPngContext context;
    context.Out = &out;
    std::vector<png_bytep> rows;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &context, OnError, OnWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        throw EOutOfMemory();
    }
    png_set_write_fn(png, &context, WriteData, FlushData);
    bool ok = false;
    try {
        ok = Encode(png, info, bitmap, rows);
    } catch (...) {
        png_destroy_write_struct(&png, &info);
        throw;
    }
    png_destroy_write_struct(&png, &info);
    if (!ok)
        throw EImageFormatError(Format("the PNG encoder failed: %s", context.Message));
}

}  // namespace ImageFormats
