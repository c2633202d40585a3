/*
 * Maps file-name extensions to formats and names, and enforces the size limits that every codec
 * checks before it sets memory aside.
 */
#include "imageen/ImageFormats.h"

#include <algorithm>
#include <cctype>

namespace ImageFormats {

// The same dot-after-separator test as in the extension text of a load error.
TFormat FormatOfFileName(const std::string& fileName)
{
    const size_t dot = fileName.find_last_of('.');
    const size_t slash = fileName.find_last_of("\\/:");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return TFormat::Unknown;
    // "Photo.JPEG" gives "jpeg" and thus Jpeg. A trailing dot leaves "", which is Unknown.
    std::string ext = fileName.substr(dot + 1);
    // The cast to unsigned char keeps tolower defined for bytes above 127.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == "bmp" || ext == "dib")
        return TFormat::Bmp;
    if (ext == "jpg" || ext == "jpeg" || ext == "jpe" || ext == "jfif")
        return TFormat::Jpeg;
    if (ext == "png")
        return TFormat::Png;
    if (ext == "jp2")
        return TFormat::Jp2;
    if (ext == "j2k" || ext == "j2c" || ext == "jpc")
        return TFormat::J2k;
    return TFormat::Unknown;
}

const char* FormatName(TFormat format)
{
    switch (format) {
    case TFormat::Bmp: return "Windows bitmap";
    case TFormat::Jpeg: return "JPEG";
    case TFormat::Png: return "PNG";
    case TFormat::Jp2: return "JPEG 2000";
    case TFormat::J2k: return "JPEG 2000 code stream";
    case TFormat::Unknown: break;
    }
    return "unknown";
}

// Checks run in a fixed order: empty, then a side over maxSide, then the total.
void CheckDimensions(int64_t width, int64_t height, const char* formatName, int64_t maxSide)
{
    if (width <= 0 || height <= 0)
        throw EImageFormatError(Format("the %s image has no pixels (%lld x %lld)", formatName,
                                       static_cast<long long>(width), static_cast<long long>(height)));
    if (width > maxSide || height > maxSide)
        throw EImageFormatError(Format("the %s image is too large (%lld x %lld pixels; the format allows at most %lld "
                                       "per side)",
                                       formatName, static_cast<long long>(width), static_cast<long long>(height),
                                       static_cast<long long>(maxSide)));
    // With both sides at most maxSide, the product fits in int64_t. 40000 x 40000 (1.6e9 pixels)
    // is refused, though each side is within 65535; 32000 x 32000 (1.024e9) passes.
    if (width * height > MaxPixels)
        throw EImageFormatError(Format("the %s image is too large (%lld x %lld pixels; at most %lld pixels are "
                                       "supported)",
                                       formatName, static_cast<long long>(width), static_cast<long long>(height),
                                       static_cast<long long>(MaxPixels)));
}

}  // namespace ImageFormats
