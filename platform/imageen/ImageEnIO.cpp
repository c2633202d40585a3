/*
 * Loads and saves the attached bitmap as the file format that FileName's extension names. Each
 * call first goes through CheckedFormat. A load then reads through a TInputFile into Decode; a
 * save runs Encode inside WriteFileReplacing. Failures are rethrown as EImageEnIOError, which
 * carries the file name and the reason. On save, memory shortages go out as EOutOfMemory instead.
 */
#include "imageen/ImageEnIO.h"

#include "imageen/FileAccess.h"
#include "imageen/ImageFormats.h"

#include <new>

using namespace ImageFormats;

// The message starts with the open or the save prefix, chosen by writing; FileName() and Reason()
// keep the two parts apart.
EImageEnIOError::EImageEnIOError(std::string fileName, std::string reason, bool writing)
    : Exception(Format("%s \"%s\": %s", writing ? "Cannot save the image file" : "Cannot open the image file",
                       fileName.c_str(), reason.c_str())),
      FFileName(std::move(fileName)),
      FReason(std::move(reason))
{
}

namespace {

// Gives the extension with its dot ("a.PNG" gives ".PNG"). A dot before the last separator does
// not count, so "x.d\name" gives "".
std::string ExtensionOf(const std::string& fileName)
{
    const size_t dot = fileName.find_last_of('.');
    const size_t slash = fileName.find_last_of("\\/:");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return fileName.substr(dot);
}

std::string UnknownFormatReason(const std::string& fileName)
{
    const std::string ext = ExtensionOf(fileName);
    if (ext.empty())
        return "the file name has no extension that names an image format";
    return Format("the extension \"%s\" names no supported image format", ext.c_str());
}

// The format a load or save of FileName uses; raises, naming the file, when no bitmap is attached
// (NoBitmap says why that matters) or the name names no format.
TFormat CheckedFormat(const std::string& FileName, const TBitmap32* Bitmap, const char* NoBitmap, bool Saving)
{
    // The bitmap is checked before the name, so a missing bitmap is reported even for a name of no
    // known format.
    if (!Bitmap)
        throw EImageEnIOError(FileName, NoBitmap, Saving);
    const TFormat format = FormatOfFileName(FileName);
    if (format == TFormat::Unknown)
        throw EImageEnIOError(FileName, UnknownFormatReason(FileName), Saving);
    return format;
}

// JPEG and PNG decode straight from the file; the other formats are read whole into memory first.
// Unknown never arrives here, because CheckedFormat has already refused it.
void Decode(TFormat format, ImageFiles::TInputFile& in, TBitmap32& bitmap)
{
    switch (format) {
    case TFormat::Jpeg: DecodeJpeg(in, bitmap); return;
    case TFormat::Png: DecodePng(in, bitmap); return;
    case TFormat::Unknown: return;
    default: break;
    }
    const TBytes data = in.ReadRest();
    switch (format) {
    case TFormat::Bmp: DecodeBmp(data.data(), data.size(), bitmap); break;
    case TFormat::Jp2: DecodeJpeg2000(data.data(), data.size(), false, bitmap); break;
    case TFormat::J2k: DecodeJpeg2000(data.data(), data.size(), true, bitmap); break;
    default: break;
    }
}

void Encode(TFormat format, const TBitmap32& bitmap, int quality, ImageFiles::TOutputFile& out)
{
    switch (format) {
    case TFormat::Jpeg: EncodeJpeg(bitmap, quality, out); return;
    case TFormat::Png: EncodePng(bitmap, out); return;
    case TFormat::Bmp: EncodeBmp(bitmap, out); return;
    case TFormat::Jp2: EncodeJpeg2000(bitmap, false, out); return;
    case TFormat::J2k: EncodeJpeg2000(bitmap, true, out); return;
    case TFormat::Unknown: return;
    }
}

}  // namespace

void TImageEnIO::LoadFromFile(const std::string& FileName)
{
    // Loading into a missing bitmap, or from a name of no known format, fails here and leaves any
    // bitmap as it was.
    const TFormat format = CheckedFormat(FileName, FBitmap, "no bitmap is attached to receive the image", false);
    try {
        ImageFiles::TInputFile in(FileName);
        Decode(format, in, *FBitmap);
    } catch (const std::bad_alloc&) {
        // Both kinds of memory failure get the same fixed reason. Each handler empties the bitmap,
        // so no partly decoded image remains.
        FBitmap->SetSize(0, 0);
        throw EImageEnIOError(FileName, "there is not enough memory for the image it declares", false);
    } catch (const EOutOfMemory&) {
        FBitmap->SetSize(0, 0);
        throw EImageEnIOError(FileName, "there is not enough memory for the image it declares", false);
    } catch (const Exception& e) {
        FBitmap->SetSize(0, 0);
        throw EImageEnIOError(FileName, e.Message(), false);
    }
    // Reached only after a complete decode.
    FBitmap->Changed();
}

void TImageEnIO::SaveToFile(const std::string& FileName)
{
    const TFormat format = CheckedFormat(FileName, FBitmap, "no bitmap is attached", true);
    try {
        ImageFiles::WriteFileReplacing(
            FileName, [&](ImageFiles::TOutputFile& out) { Encode(format, *FBitmap, FJpegQuality, out); });
    } catch (const EOutOfMemory&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    } catch (const Exception& e) {
        throw EImageEnIOError(FileName, e.Message(), true);
    }
}

bool TImageEnIO::IsWritableFileName(const std::string& FileName)
{
    return FormatOfFileName(FileName) != TFormat::Unknown;
}
