// JPEG through libjpeg's classic interface. libjpeg reports fatal errors through error_exit, which
// must not return: ours jumps back with setjmp/longjmp into the function that started the work.
// Those functions keep every object with a destructor outside the jump's reach (declared before
// setjmp, nothing created between), so the jump skips no destructor.
#include "imageen/ImageFormats.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>
#include <jerror.h>

namespace ImageFormats {
namespace {

struct TJpegError {
    jpeg_error_mgr Manager;
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
};

[[noreturn]] void ErrorExit(j_common_ptr cinfo)
{
    auto* error = reinterpret_cast<TJpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, error->Message);
    std::longjmp(error->Jump, 1);
}

// Warnings are ignored, except running out of data: a truncated file is an error, not an image
// whose missing part is painted grey.
void EmitMessage(j_common_ptr cinfo, int level)
{
    if (level == -1 && cinfo->err->msg_code == JWRN_JPEG_EOF)
        ErrorExit(cinfo);
    if (level == -1)
        ++cinfo->err->num_warnings;
}

void InstallErrorManager(TJpegError& error)
{
    jpeg_std_error(&error.Manager);
    error.Manager.error_exit = ErrorExit;
    error.Manager.emit_message = EmitMessage;
    error.Message[0] = '\0';
}

constexpr int RowBatch = 16;

// CMYK and YCCK files: libjpeg gives CMYK, converted here (Adobe's files store the inks inverted).
void ConvertCmykRow(const JSAMPLE* in, TColor32* out, int width, bool inverted)
{
    for (int x = 0; x < width; ++x, in += 4) {
        uint32_t c = in[0], m = in[1], y = in[2], k = in[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        const uint32_t r = (c * k + 127) / 255, g = (m * k + 127) / 255, b = (y * k + 127) / 255;
        out[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
    }
}

// Returns false with error.Message set when libjpeg gave up.
bool Decode(jpeg_decompress_struct& cinfo, TJpegError& error, const uint8_t* data, size_t size, TBitmap32& bitmap,
            std::vector<JSAMPLE>& cmykRow)
{
    if (setjmp(error.Jump))
        return false;
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;  // BGRA output fills alpha with 255
    jpeg_start_decompress(&cinfo);
    CheckDimensions(cinfo.output_width, cinfo.output_height, "JPEG");
    const int width = static_cast<int>(cinfo.output_width);
    bitmap.SetSize(width, static_cast<int>(cinfo.output_height));
    if (cmyk)
        cmykRow.resize(static_cast<size_t>(width) * 4);
    JSAMPROW rows[RowBatch];
    while (cinfo.output_scanline < cinfo.output_height) {
        const auto first = static_cast<int>(cinfo.output_scanline);
        if (cmyk) {
            rows[0] = cmykRow.data();
            jpeg_read_scanlines(&cinfo, rows, 1);
            ConvertCmykRow(cmykRow.data(), bitmap.ScanLine(first), width, cinfo.saw_Adobe_marker);
            continue;
        }
        const int count = std::min<int>(RowBatch, static_cast<int>(cinfo.output_height) - first);
        for (int i = 0; i < count; ++i)
            rows[i] = reinterpret_cast<JSAMPROW>(bitmap.ScanLine(first + i));
        jpeg_read_scanlines(&cinfo, rows, static_cast<JDIMENSION>(count));
    }
    jpeg_finish_decompress(&cinfo);
    return true;
}

bool Encode(jpeg_compress_struct& cinfo, TJpegError& error, const TBitmap32& bitmap, int quality,
            unsigned char** buffer, unsigned long* length)
{
    if (setjmp(error.Jump))
        return false;
    jpeg_mem_dest(&cinfo, buffer, length);
    cinfo.image_width = static_cast<JDIMENSION>(bitmap.Width());
    cinfo.image_height = static_cast<JDIMENSION>(bitmap.Height());
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_EXT_BGRX;  // the fourth byte (alpha) is skipped: 24-bit output
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    JSAMPROW rows[RowBatch];
    while (cinfo.next_scanline < cinfo.image_height) {
        const auto first = static_cast<int>(cinfo.next_scanline);
        const int count = std::min<int>(RowBatch, bitmap.Height() - first);
        for (int i = 0; i < count; ++i)
            rows[i] = reinterpret_cast<JSAMPROW>(const_cast<TColor32*>(bitmap.ScanLine(first + i)));
        jpeg_write_scanlines(&cinfo, rows, static_cast<JDIMENSION>(count));
    }
    jpeg_finish_compress(&cinfo);
    return true;
}

}  // namespace

void DecodeJpeg(const uint8_t* data, size_t size, TBitmap32& bitmap)
{
    if (size < 3 || data[0] != 0xFF || data[1] != 0xD8 || data[2] != 0xFF)
        throw EImageFormatError("the file does not hold JPEG data");
    jpeg_decompress_struct cinfo{};
    TJpegError error{};
    std::vector<JSAMPLE> cmykRow;
    InstallErrorManager(error);
    cinfo.err = &error.Manager;
    jpeg_create_decompress(&cinfo);
    bool ok = false;
    try {
        ok = Decode(cinfo, error, data, size, bitmap, cmykRow);
    } catch (...) {
        jpeg_destroy_decompress(&cinfo);
        bitmap.SetSize(0, 0);
        throw;
    }
    jpeg_destroy_decompress(&cinfo);
    if (!ok) {
        bitmap.SetSize(0, 0);
        throw EImageFormatError(Format("the JPEG data is damaged: %s", error.Message));
    }
}

TBytes EncodeJpeg(const TBitmap32& bitmap, int quality)
{
    CheckDimensions(bitmap.Width(), bitmap.Height(), "JPEG");
    jpeg_compress_struct cinfo{};
    TJpegError error{};
    unsigned char* buffer = nullptr;
    unsigned long length = 0;
    InstallErrorManager(error);
    cinfo.err = &error.Manager;
    jpeg_create_compress(&cinfo);
    const bool ok = Encode(cinfo, error, bitmap, std::clamp(quality, 1, 100), &buffer, &length);
    jpeg_destroy_compress(&cinfo);
    struct TFree {
        unsigned char* P;
        ~TFree() { std::free(P); }
    } release{buffer};
    if (!ok)
        throw EImageFormatError(Format("the JPEG encoder failed: %s", error.Message));
    return TBytes(buffer, buffer + length);
}

}  // namespace ImageFormats
