// JPEG through libjpeg's classic interface. libjpeg reports fatal errors through error_exit, which
// must not return: ours jumps back with setjmp/longjmp into the function that started the work.
// Those functions keep every object with a destructor outside the jump's reach (declared before
// setjmp, nothing created between), so the jump skips no destructor.
#include "imageen/ImageFormats.h"
#include "win32/ScopeExit.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <jpeglib.h>
#include <jerror.h>

namespace ImageFormats {
namespace {

// Progressive files whose scans take more passes than this are refused: every scan is a pass over
// the whole image's coefficients, so a few bytes per scan header buy a full pass each. Real files
// have about ten (libjpeg's own progression); 100 leaves room for any hand-made scan script.
constexpr int MaxScans = 100;

struct TJpegError {
    jpeg_error_mgr Manager;
    jpeg_progress_mgr Progress;
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
};

[[noreturn]] void ErrorExit(j_common_ptr cinfo)
{
    auto* error = reinterpret_cast<TJpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, error->Message);
    std::longjmp(error->Jump, 1);
}

// Deliberately 8 bytes: some encoders leave a byte or two of padding between segments, which
// costs no pixel; a scan whose header was damaged is skipped whole, and the shortest scan (its
// marker, header and one byte of data) is 11 bytes.
constexpr int MaxPaddingBytes = 8;

// Warnings that mean the entropy-coded data is damaged or missing: libjpeg would go on and paint
// the rest grey, we refuse the file. The others (a few padding bytes between segments, an unknown
// JFIF version or Adobe transform, a bad thumbnail or colour profile) leave the pixels intact.
bool IsDamage(const jpeg_error_mgr& error)
{
    switch (error.msg_code) {
    case JWRN_EXTRANEOUS_DATA:  // bytes skipped before a marker: more than padding is a lost segment
        return error.msg_parm.i[0] > MaxPaddingBytes;
    case JWRN_JPEG_EOF:           // premature end of the file
    case JWRN_HIT_MARKER:         // premature end of a data segment
    case JWRN_MUST_RESYNC:        // a restart marker missing or out of place
    case JWRN_HUFF_BAD_CODE:      // a code no Huffman table holds
    case JWRN_ARITH_BAD_CODE:     // the same for arithmetic coding
    case JWRN_BOGUS_PROGRESSION:  // refinement before the first pass of a coefficient
    case JWRN_NOT_SEQUENTIAL:     // scan parameters a sequential file cannot have
        return true;
    default: return false;
    }
}

void EmitMessage(j_common_ptr cinfo, int level)
{
    if (level == -1 && IsDamage(*cinfo->err))
        ErrorExit(cinfo);
    if (level == -1)
        ++cinfo->err->num_warnings;
}

// Ends the work with our own reason, as ErrorExit does with libjpeg's.
[[noreturn]] void Refuse(j_common_ptr cinfo, const char* reason)
{
    auto* error = reinterpret_cast<TJpegError*>(cinfo->err);
    std::snprintf(error->Message, sizeof error->Message, "%s", reason);
    std::longjmp(error->Jump, 1);
}

// libjpeg calls this between pieces of work; it counts the scans read so far.
void MonitorProgress(j_common_ptr cinfo)
{
    if (!cinfo->is_decompressor)
        return;
    const auto* dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (dinfo->input_scan_number <= MaxScans)
        return;
    char reason[64];
    std::snprintf(reason, sizeof reason, "the file has more than %d scans", MaxScans);
    Refuse(cinfo, reason);
}

void InstallErrorManager(TJpegError& error)
{
    jpeg_std_error(&error.Manager);
    error.Manager.error_exit = ErrorExit;
    error.Manager.emit_message = EmitMessage;
    error.Progress = {};
    error.Progress.progress_monitor = MonitorProgress;
    error.Message[0] = '\0';
}

constexpr size_t StreamBufferSize = 64 * 1024;

// Reads the file in chunks as libjpeg asks. An I/O failure is kept as text and ends decoding
// through ERREXIT; running out of data inserts an end marker and warns (which we treat as fatal).
//
// Each chunk is handed out up to the next marker that ends entropy-coded data, so that we see when
// a decoder reaches it. The Huffman decoder warns there if it still needs data; the arithmetic
// decoder reads zero bytes in its place without a word, as its encoder leaves out the zero bytes
// that end its data. Those zero bytes are handed out here and counted: a scan that needs more of
// them than an encoder could have left out ends early (cut, or a marker inside its data).
struct TJpegSource {
    jpeg_source_mgr Manager{};
    ImageFiles::TByteSource* File = nullptr;
    char Failure[JMSG_LENGTH_MAX] = {};
    size_t Filled = 0;        // bytes of Buffer read from the file
    size_t Handed = 0;        // end of the bytes handed out (libjpeg asks for more once it has read them all)
    size_t Resume = 0;        // where the file's bytes go on after the zero bytes handed out
    bool Feeding = false;     // handing out zero bytes at the end of a scan's data
    size_t Zeros = 0;         // zero bytes handed out there so far
    JDIMENSION RowsLeft = 0;  // iMCU rows of the scan not finished when its data ran out
    const JOCTET Zero = 0;
    JOCTET Buffer[StreamBufferSize];
};

// Deliberately 3 bytes and 1 per iMCU row left: the end of busy data needs at most 3 zero bytes
// (those left out and the decoder's look-ahead); an image ending in a flat area needs the zero
// bytes that adapt the statistics to it (measured: 6 to 15), and such an area spans many rows.
// Data cut far from its end needs tens of zero bytes per row it makes up, and data cut at its start
// a few bytes at most for the whole image, which the base refuses. Cuts within the last few bytes
// cannot be told from the bytes an encoder leaves out.
constexpr size_t ArithmeticEndZeros = 3;
constexpr size_t ArithmeticZerosPerRow = 1;

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

// A marker other than a restart marker (which the decoders handle inside a scan) starts at i.
bool EndsEntropyData(const TJpegSource& src, size_t i)
{
    if (src.Buffer[i] != 0xFF)
        return false;
    while (i < src.Filled && src.Buffer[i] == 0xFF)
        ++i;
    return i < src.Filled && src.Buffer[i] != 0 && (src.Buffer[i] < JPEG_RST0 || src.Buffer[i] > JPEG_RST0 + 7);
}

// Moves the unread bytes from pos to the front and reads more behind them; false at the end of the file.
bool ReadMore(j_decompress_ptr cinfo, TJpegSource& src, size_t pos)
{
    std::memmove(src.Buffer, src.Buffer + pos, src.Filled - pos);
    src.Filled -= pos;
    size_t got = 0;
    bool failed = false;
    try {  // no C++ exception may cross libjpeg's frames
        got = src.File->Read(src.Buffer + src.Filled, sizeof src.Buffer - src.Filled);
    } catch (const std::exception& e) {
        std::snprintf(src.Failure, sizeof src.Failure, "%s", e.what());
        failed = true;
    }
    if (failed)
        ERREXIT(cinfo, JERR_FILE_READ);
    src.Filled += got;
    return got != 0;
}

boolean FillInput(j_decompress_ptr cinfo)
{
    auto* src = reinterpret_cast<TJpegSource*>(cinfo->src);
    size_t pos = src->Feeding ? src->Resume : src->Handed;
    // A marker (0xFF, perhaps more fill bytes, its code) is never split between two hand-outs.
    size_t end = pos;
    while (end < src->Filled && src->Buffer[end] == 0xFF)
        ++end;
    if (end + 1 >= src->Filled && (pos > 0 || src->Filled < sizeof src->Buffer)) {
        const bool more = ReadMore(cinfo, *src, pos);
        pos = 0;
        if (!more && src->Filled == 0) {
            WARNMS(cinfo, JWRN_JPEG_EOF);
            src->Buffer[0] = 0xFF;
            src->Buffer[1] = JPEG_EOI;
            src->Filled = 2;
        }
    }
    const bool scanning = cinfo->input_iMCU_row < cinfo->total_iMCU_rows;
    if (cinfo->arith_code && scanning && EndsEntropyData(*src, pos)) {
        if (!src->Feeding) {
            src->Feeding = true;
            src->Resume = pos;
            src->Zeros = 0;
            src->RowsLeft = cinfo->total_iMCU_rows - cinfo->input_iMCU_row;
        }
        if (++src->Zeros > ArithmeticEndZeros + ArithmeticZerosPerRow * (src->RowsLeft - 1))
            Refuse(reinterpret_cast<j_common_ptr>(cinfo), "the arithmetic-coded data ends before its scan does");
        src->Manager.next_input_byte = &src->Zero;
        src->Manager.bytes_in_buffer = 1;
        return TRUE;
    }
    src->Feeding = false;
    // Hand out up to the next marker that ends entropy-coded data, past the one at pos.
    end = pos;
    while (end < src->Filled && src->Buffer[end] == 0xFF)
        ++end;
    if (end > pos && end < src->Filled)
        ++end;  // the marker's code
    while (end < src->Filled) {
        if (src->Buffer[end] != 0xFF) {
            ++end;
            continue;
        }
        if (EndsEntropyData(*src, end))
            break;
        while (end < src->Filled && src->Buffer[end] == 0xFF)  // a stuffed byte or a restart marker follows
            ++end;
    }
    // Keep 0xFF bytes at the end of the chunk for the next one, as they may start a marker, unless
    // they are all there is.
    if (end == src->Filled) {
        size_t kept = end;
        while (kept > pos && src->Buffer[kept - 1] == 0xFF)
            --kept;
        if (kept > pos)
            end = kept;
    }
    src->Manager.next_input_byte = src->Buffer + pos;
    src->Manager.bytes_in_buffer = end - pos;
    src->Handed = end;
    return TRUE;
}

void SkipInput(j_decompress_ptr cinfo, long count)
{
    jpeg_source_mgr* src = cinfo->src;
    if (count <= 0)
        return;
    while (count > static_cast<long>(src->bytes_in_buffer)) {
        count -= static_cast<long>(src->bytes_in_buffer);
        src->next_input_byte += src->bytes_in_buffer;
        src->bytes_in_buffer = 0;
        FillInput(cinfo);
    }
    src->next_input_byte += count;
    src->bytes_in_buffer -= static_cast<size_t>(count);
}

// Writes libjpeg's output to the file in chunks.
struct TJpegDestination {
    jpeg_destination_mgr Manager{};
    ImageFiles::TByteSink* File = nullptr;
    char Failure[JMSG_LENGTH_MAX] = {};
    JOCTET Buffer[StreamBufferSize];
};

void InitDestination(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<TJpegDestination*>(cinfo->dest);
    dest->Manager.next_output_byte = dest->Buffer;
    dest->Manager.free_in_buffer = sizeof dest->Buffer;
}

void WriteOut(j_compress_ptr cinfo, size_t count)
{
    auto* dest = reinterpret_cast<TJpegDestination*>(cinfo->dest);
    bool failed = false;
    try {
        dest->File->Write(dest->Buffer, count);
    } catch (const std::exception& e) {
        std::snprintf(dest->Failure, sizeof dest->Failure, "%s", e.what());
        failed = true;
    }
    if (failed)
        ERREXIT(cinfo, JERR_FILE_WRITE);
}

boolean EmptyOutput(j_compress_ptr cinfo)
{
    WriteOut(cinfo, StreamBufferSize);
    InitDestination(cinfo);
    return TRUE;
}

void TermDestination(j_compress_ptr cinfo)
{
    WriteOut(cinfo, StreamBufferSize - cinfo->dest->free_in_buffer);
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

// The functions below that set a jump point throw nothing: a C++ exception leaving a frame that
// called setjmp crashes the unwinder here. Whatever can throw (size checks, allocations) runs
// between them, in DecodeJpeg.

// Returns false with error.Message set when libjpeg gave up.
bool ReadHeader(jpeg_decompress_struct& cinfo, TJpegError& error)
{
    if (setjmp(error.Jump))
        return false;
    jpeg_read_header(&cinfo, TRUE);
    return true;
}

bool IsCmyk(const jpeg_decompress_struct& cinfo)
{
    return cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
}

// Whether the scans of a progressive file brought every coefficient of every component to its
// last bit. The format lets an encoder stop earlier, but encoders finish the progression; a file
// that stops short has lost its last scans (cut between two scans, then closed).
bool ProgressionComplete(const jpeg_decompress_struct& cinfo)
{
    for (int c = 0; c < cinfo.num_components; ++c)
        for (int k = 0; k < DCTSIZE2; ++k)
            if (cinfo.coef_bits[c][k] != 0)
                return false;
    return true;
}

// Decodes into bitmap, already sized to the header's image size; cmykRow holds one CMYK row when
// the file has inks. Returns false with error.Message set when libjpeg gave up.
bool DecodePixels(jpeg_decompress_struct& cinfo, TJpegError& error, TBitmap32& bitmap, std::vector<JSAMPLE>& cmykRow)
{
    if (setjmp(error.Jump))
        return false;
    const bool cmyk = IsCmyk(cinfo);
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;  // BGRA output fills alpha with 255
    jpeg_start_decompress(&cinfo);
    const int width = bitmap.Width();
    if (cinfo.output_width != static_cast<JDIMENSION>(width) ||
        cinfo.output_height != static_cast<JDIMENSION>(bitmap.Height())) {
        std::snprintf(error.Message, sizeof error.Message, "the decoded size differs from the declared one");
        return false;
    }
    // A progressive file has been read whole at this point.
    if (cinfo.progressive_mode && !ProgressionComplete(cinfo)) {
        std::snprintf(error.Message, sizeof error.Message, "the file ends before its progressive scans do");
        return false;
    }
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

bool Encode(jpeg_compress_struct& cinfo, TJpegError& error, const TBitmap32& bitmap, int quality)
{
    if (setjmp(error.Jump))
        return false;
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

// Each 8 x 8 block of a component that a scan covers costs at least one bit: a Huffman code has one
// at least, and the first scan of a block's coefficients codes every block. Some component is
// covered by the first scan, so the file holds at least as many bits as the smallest component has
// blocks. The same bound holds arithmetic-coded files to this rate (below it, only flat synthetic
// images would be refused).
uint64_t LeastDataBits(const jpeg_decompress_struct& cinfo)
{
    uint64_t least = UINT64_MAX;
    for (int c = 0; c < cinfo.num_components; ++c) {
        const jpeg_component_info& component = cinfo.comp_info[c];
        least = std::min<uint64_t>(least, uint64_t(component.width_in_blocks) * component.height_in_blocks);
    }
    return least == UINT64_MAX ? 0 : least;
}

}  // namespace

void DecodeJpeg(ImageFiles::TByteSource& in, TBitmap32& bitmap)
{
    auto source = std::make_unique<TJpegSource>();
    source->File = &in;
    source->Filled = in.Read(source->Buffer, sizeof source->Buffer);
    if (source->Filled < 3 || source->Buffer[0] != 0xFF || source->Buffer[1] != 0xD8 || source->Buffer[2] != 0xFF)
        throw EImageFormatError("the file does not hold JPEG data");
    source->Manager.init_source = InitSource;
    source->Manager.fill_input_buffer = FillInput;
    source->Manager.skip_input_data = SkipInput;
    source->Manager.resync_to_restart = jpeg_resync_to_restart;
    source->Manager.term_source = TermSource;
    source->Manager.next_input_byte = source->Buffer;
    source->Manager.bytes_in_buffer = 0;  // the first call hands out the first segment

    jpeg_decompress_struct cinfo{};
    TJpegError error{};
    std::vector<JSAMPLE> cmykRow;
    InstallErrorManager(error);
    cinfo.err = &error.Manager;
    jpeg_create_decompress(&cinfo);
    cinfo.src = &source->Manager;
    cinfo.progress = &error.Progress;
    bool ok = false;
    {
        win32::ScopeExit clear([&bitmap]() noexcept { bitmap.SetSize(0, 0); });
        const win32::ScopeExit destroy([&cinfo]() noexcept {
            cinfo.src = nullptr;  // ours, not libjpeg's to free
            jpeg_destroy_decompress(&cinfo);
        });
        ok = ReadHeader(cinfo, error);
        if (ok) {
            // Before the decoder sets up: for a progressive file it allocates coefficient buffers
            // for the whole declared image, gigabytes for a few bytes of header.
            CheckDimensions(cinfo.image_width, cinfo.image_height, "JPEG");
            if (LeastDataBits(cinfo) / 8 > in.Length())
                throw EImageFormatError(Format("the JPEG file is too short for the %u x %u pixels it declares",
                                               static_cast<unsigned>(cinfo.image_width),
                                               static_cast<unsigned>(cinfo.image_height)));
            bitmap.SetSize(static_cast<int>(cinfo.image_width), static_cast<int>(cinfo.image_height));
            if (IsCmyk(cinfo))
                cmykRow.resize(static_cast<size_t>(cinfo.image_width) * 4);
            ok = DecodePixels(cinfo, error, bitmap, cmykRow);
        }
        clear.dismiss();
    }
    if (!ok) {
        bitmap.SetSize(0, 0);
        if (source->Failure[0])
            throw Exception(source->Failure);
        throw EImageFormatError(Format("the JPEG data is damaged: %s", error.Message));
    }
}

void EncodeJpeg(const TBitmap32& bitmap, int quality, ImageFiles::TByteSink& out)
{
    CheckDimensions(bitmap.Width(), bitmap.Height(), "JPEG", JpegMaxSide);
    auto destination = std::make_unique<TJpegDestination>();
    destination->File = &out;
    destination->Manager.init_destination = InitDestination;
    destination->Manager.empty_output_buffer = EmptyOutput;
    destination->Manager.term_destination = TermDestination;
    jpeg_compress_struct cinfo{};
    TJpegError error{};
    InstallErrorManager(error);
    cinfo.err = &error.Manager;
    jpeg_create_compress(&cinfo);
    cinfo.dest = &destination->Manager;
    const bool ok = Encode(cinfo, error, bitmap, std::clamp(quality, 1, 100));
    cinfo.dest = nullptr;
    jpeg_destroy_compress(&cinfo);
    if (!ok) {
        if (destination->Failure[0])
            throw Exception(destination->Failure);
        throw EImageFormatError(Format("the JPEG encoder failed: %s", error.Message));
    }
}

}  // namespace ImageFormats
