// The codecs behind TImageEnIO. Each decoder checks the data's signature first, fills the bitmap
// (alpha 255 where the format has none) and throws EImageFormatError naming what is wrong; each
// encoder writes 24 bits per pixel (alpha dropped). JPEG and PNG decoders stream from a byte
// source, the others work on whole files in memory; every encoder writes to a byte sink as it
// goes. Nothing here needs the Windows API, so the codecs also build natively for the sanitizers
// and the fuzzers.
#pragma once

#include "gr32/GR32.h"
#include "imageen/ByteStream.h"
#include "sysutils/SysUtils.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ImageFormats {

enum class TFormat { Unknown, Bmp, Jpeg, Png, Jp2, J2k };

// Decoding or encoding failed; the message is the reason alone (no file name).
class EImageFormatError : public Exception {
public:
    using Exception::Exception;
};

using TBytes = std::vector<uint8_t>;

// The format that a file name's extension names (letter case ignored).
[[nodiscard]] TFormat FormatOfFileName(const std::string& fileName);
[[nodiscard]] const char* FormatName(TFormat format);

// The one size limit of every reader and writer, so that whatever the editor holds (its resize
// makes up to 32000 x 32000) can be saved and opened again: 2^30 pixels, and a side the 16-bit
// fields of the formats can carry. JPEG's own limit is a little lower. Headers that claim more than
// the file's data can fill are refused by each decoder before memory is committed; within these
// limits, missing memory is the only other reason an image does not open.
constexpr int MaxSide = 65535;
constexpr int JpegMaxSide = 65500;
constexpr int64_t MaxPixels = int64_t(1) << 30;
// Throws EImageFormatError when the size is empty or beyond the limits above.
void CheckDimensions(int64_t width, int64_t height, const char* formatName, int64_t maxSide = MaxSide);

void DecodeBmp(const uint8_t* data, size_t size, TBitmap32& bitmap);
void EncodeBmp(const TBitmap32& bitmap, ImageFiles::TByteSink& out);

void DecodeJpeg(ImageFiles::TByteSource& in, TBitmap32& bitmap);
void EncodeJpeg(const TBitmap32& bitmap, int quality, ImageFiles::TByteSink& out);

void DecodePng(ImageFiles::TByteSource& in, TBitmap32& bitmap);
void EncodePng(const TBitmap32& bitmap, ImageFiles::TByteSink& out);

// JP2 boxes (codeStream false: .jp2) or a bare J2K code stream (codeStream true). Encoding is lossless.
void DecodeJpeg2000(const uint8_t* data, size_t size, bool codeStream, TBitmap32& bitmap);
void EncodeJpeg2000(const TBitmap32& bitmap, bool codeStream, ImageFiles::TByteSink& out);

}  // namespace ImageFormats
