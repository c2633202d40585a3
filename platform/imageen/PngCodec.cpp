// PNG through libpng. libpng's errors end in a longjmp to png_jmpbuf; as with JPEG, the functions
// that set the jump point create no object with a destructor after it.
#include "imageen/ImageFormats.h"
#include "win32/ScopeExit.h"

#include <png.h>

#include <cstring>

namespace ImageFormats {
namespace {

struct TPngContext {
    ImageFiles::TByteSource* In = nullptr;
    ImageFiles::TByteSink* Out = nullptr;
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

// Chunks the loader draws nothing from. libpng skips them unread instead of allocating what their
// length field claims (up to 2 GB each) or inflating their compressed text.
constexpr png_byte IgnoredChunks[] = "bKGD\0cHRM\0cICP\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0"
                                     "sBIT\0sCAL\0sPLT\0sRGB\0sTER\0tEXt\0tIME\0zTXt\0";
constexpr int IgnoredChunkCount = static_cast<int>(sizeof IgnoredChunks / 5);

// zlib's deflate codes at most 258 bytes in two bits, so a compressed stream expands at most about
// 1032 times; an image needs at least its raw size divided by that in IDAT data.
constexpr uint64_t MaxInflateRatio = 1032;

struct TPngHeader {
    png_uint_32 Width = 0, Height = 0;
    int Depth = 0, ColorType = 0, Interlace = 0, Channels = 0;
};

// The functions below that set a jump point throw nothing: a C++ exception leaving a frame that
// called setjmp crashes the unwinder there. Size checks and allocations run between them.

bool ReadHeader(png_structp png, png_infop info, TPngHeader& header)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    png_get_IHDR(png, info, &header.Width, &header.Height, &header.Depth, &header.ColorType, &header.Interlace, nullptr,
                 nullptr);
    header.Channels = png_get_channels(png, info);
    return true;
}

// Sets libpng's conversions to 8-bit RGB or RGBA; returns false with the message set when the
// layout is not one of those.
bool SetUpConversion(png_structp png, png_infop info, const TPngHeader& header, bool& alpha)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_expand(png);  // palette to RGB, low-depth grey to 8 bits, tRNS to alpha
    if (header.Depth == 16)
        png_set_scale_16(png);
    if (header.ColorType == PNG_COLOR_TYPE_GRAY || header.ColorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    if (header.Interlace != PNG_INTERLACE_NONE) {
        png_set_bgr(png);
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);  // opaque where the file has no transparency
        png_set_interlace_handling(png);
    }
    png_read_update_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    alpha = rowBytes == static_cast<size_t>(header.Width) * 4;
    if (!alpha && (header.Interlace != PNG_INTERLACE_NONE || rowBytes != static_cast<size_t>(header.Width) * 3))
        png_error(png, "unexpected pixel layout");
    return true;
}

// Fills the bitmap, already sized; rows or rowBuffer are sized for the layout (interlaced or not).
bool ReadPixels(png_structp png, const TPngHeader& header, bool alpha, TBitmap32& bitmap, std::vector<png_bytep>& rows,
                std::vector<png_byte>& rowBuffer)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    if (header.Interlace != PNG_INTERLACE_NONE) {
        png_read_image(png, rows.data());
    } else {
        for (png_uint_32 y = 0; y < header.Height; ++y) {
            png_read_row(png, rowBuffer.data(), nullptr);
            RgbToBgra(rowBuffer.data(), bitmap.ScanLine(static_cast<int>(y)), header.Width, alpha);
        }
    }
    png_read_end(png, nullptr);
    return true;
}

bool Encode(png_structp png, png_infop info, const TBitmap32& bitmap)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    const auto height = static_cast<png_uint_32>(bitmap.Height());
    png_set_IHDR(png, info, static_cast<png_uint_32>(bitmap.Width()), height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_set_bgr(png);
    png_set_filler(png, 0, PNG_FILLER_AFTER);  // drop the alpha byte: 24-bit output
    // Row by row from the bitmap itself: no second copy of the image.
    for (png_uint_32 y = 0; y < height; ++y)
        png_write_row(png, reinterpret_cast<png_const_bytep>(bitmap.ScanLine(static_cast<int>(y))));
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

// Frees libpng's read state on every path.
struct TPngReader {
    png_structp Png = nullptr;
    png_infop Info = nullptr;
    ~TPngReader() { png_destroy_read_struct(&Png, &Info, nullptr); }
};

void DecodePng(ImageFiles::TByteSource& in, TBitmap32& bitmap)
{
    png_byte signature[8] = {};
    if (in.Read(signature, sizeof signature) < sizeof signature || png_sig_cmp(signature, 0, 8) != 0)
        throw EImageFormatError("the file does not hold PNG data");
    TPngContext context;
    context.In = &in;
    TPngReader reader;
    reader.Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &context, OnError, OnWarning);
    reader.Info = reader.Png ? png_create_info_struct(reader.Png) : nullptr;
    if (!reader.Info)
        throw EOutOfMemory();
    png_structp png = reader.Png;
    png_set_read_fn(png, &context, ReadData);
    png_set_sig_bytes(png, 8);
    png_set_crc_action(png, PNG_CRC_DEFAULT, PNG_CRC_ERROR_QUIT);  // damaged ancillary chunks too
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, IgnoredChunks, IgnoredChunkCount);
    png_set_user_limits(png, MaxSide, MaxSide);

    auto fail = [&]() {
        bitmap.SetSize(0, 0);
        throw EImageFormatError(Format("the PNG data is damaged: %s", context.Message));
    };
    TPngHeader header;
    if (!ReadHeader(png, reader.Info, header))
        fail();
    CheckDimensions(header.Width, header.Height, "PNG");
    const uint64_t rawBits = uint64_t(header.Width) * header.Height * uint64_t(header.Depth * header.Channels);
    if (rawBits / 8 / MaxInflateRatio > in.Length())
        throw EImageFormatError(Format("the PNG file is too short for the %u x %u pixels it declares",
                                       static_cast<unsigned>(header.Width), static_cast<unsigned>(header.Height)));
    bool alpha = false;
    if (!SetUpConversion(png, reader.Info, header, alpha))
        fail();
    std::vector<png_bytep> rows;
    std::vector<png_byte> rowBuffer;
    {
        win32::ScopeExit clear([&bitmap]() noexcept { bitmap.SetSize(0, 0); });
        bitmap.SetSize(static_cast<int>(header.Width), static_cast<int>(header.Height));
        if (header.Interlace != PNG_INTERLACE_NONE) {
            rows.resize(header.Height);
            for (png_uint_32 y = 0; y < header.Height; ++y)
                rows[y] = reinterpret_cast<png_bytep>(bitmap.ScanLine(static_cast<int>(y)));
        } else {
            rowBuffer.resize(static_cast<size_t>(header.Width) * (alpha ? 4 : 3));
        }
        clear.dismiss();
    }
    if (!ReadPixels(png, header, alpha, bitmap, rows, rowBuffer))
        fail();
}

void EncodePng(const TBitmap32& bitmap, ImageFiles::TByteSink& out)
{
    CheckDimensions(bitmap.Width(), bitmap.Height(), "PNG");
    TPngContext context;
    context.Out = &out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &context, OnError, OnWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        throw EOutOfMemory();
    }
    png_set_write_fn(png, &context, WriteData, FlushData);
    bool ok = false;
    {
        const win32::ScopeExit destroy([&png, &info]() noexcept { png_destroy_write_struct(&png, &info); });
        ok = Encode(png, info, bitmap);
    }
    if (!ok)
        throw EImageFormatError(Format("the PNG encoder failed: %s", context.Message));
}

}  // namespace ImageFormats
