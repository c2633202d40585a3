// JPEG 2000 through OpenJPEG: JP2 files (boxes around a code stream) and bare J2K code streams.
// OpenJPEG reports errors through callbacks and return values; the first error text is kept as
// the reason. Saving is lossless (reversible 5/3 wavelet, one quality layer), tile by tile.
#include "imageen/ImageFormats.h"
#include "imageen/Jpeg2000Layout.h"
#include "win32/ScopeExit.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

namespace ImageFormats {
namespace {

// The file's bytes, read from memory.
struct TMemoryStream {
    const uint8_t* Data = nullptr;
    size_t Size = 0;
    size_t Position = 0;
};

OPJ_SIZE_T StreamRead(void* buffer, OPJ_SIZE_T count, void* user)
{
    auto* s = static_cast<TMemoryStream*>(user);
    if (s->Position >= s->Size)
        return static_cast<OPJ_SIZE_T>(-1);
    const size_t n = std::min<size_t>(count, s->Size - s->Position);
    std::memcpy(buffer, s->Data + s->Position, n);
    s->Position += n;
    return n;
}

OPJ_OFF_T StreamSkip(OPJ_OFF_T count, void* user)
{
    auto* s = static_cast<TMemoryStream*>(user);
    if (count < 0 || static_cast<size_t>(count) > s->Size - std::min(s->Size, s->Position)) {
        const OPJ_OFF_T skipped = static_cast<OPJ_OFF_T>(s->Size - std::min(s->Size, s->Position));
        s->Position = s->Size;
        return skipped > 0 ? skipped : -1;
    }
    s->Position += static_cast<size_t>(count);
    return count;
}

OPJ_BOOL StreamSeek(OPJ_OFF_T position, void* user)
{
    auto* s = static_cast<TMemoryStream*>(user);
    if (position < 0 || static_cast<size_t>(position) > s->Size)
        return OPJ_FALSE;
    s->Position = static_cast<size_t>(position);
    return OPJ_TRUE;
}

struct TMessages {
    std::string FirstError;
    bool Truncated = false;
};

void OnError(const char* message, void* user)
{
    auto* m = static_cast<TMessages*>(user);
    if (m->FirstError.empty() && message) {
        m->FirstError = message;
        while (!m->FirstError.empty() && (m->FirstError.back() == '\n' || m->FirstError.back() == ' '))
            m->FirstError.pop_back();
    }
}

// OpenJPEG decodes a cut-off code stream as far as it goes and only warns; such a file is damaged.
void OnWarning(const char* message, void* user)
{
    if (message && (std::strstr(message, "Stream too short") || std::strstr(message, "truncated") ||
                    std::strstr(message, "does not end with EOC")))
        static_cast<TMessages*>(user)->Truncated = true;
}

void OnInfo(const char*, void*) {}

struct TCodecDeleter {
    void operator()(opj_codec_t* c) const { opj_destroy_codec(c); }
};
struct TStreamDeleter {
    void operator()(opj_stream_t* s) const { opj_stream_destroy(s); }
};
struct TImageDeleter {
    void operator()(opj_image_t* i) const { opj_image_destroy(i); }
};
using TCodec = std::unique_ptr<opj_codec_t, TCodecDeleter>;
using TStream = std::unique_ptr<opj_stream_t, TStreamDeleter>;
using TImage = std::unique_ptr<opj_image_t, TImageDeleter>;

TCodec MakeCodec(OPJ_CODEC_FORMAT format, bool decoder, TMessages& messages)
{
    TCodec codec(decoder ? opj_create_decompress(format) : opj_create_compress(format));
    if (!codec)
        throw EOutOfMemory();
    opj_set_error_handler(codec.get(), OnError, &messages);
    opj_set_warning_handler(codec.get(), OnWarning, &messages);
    opj_set_info_handler(codec.get(), OnInfo, &messages);
    return codec;
}

TStream MakeInputStream(TMemoryStream& memory)
{
    TStream stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE));
    if (!stream)
        throw EOutOfMemory();
    opj_stream_set_user_data(stream.get(), &memory, nullptr);
    opj_stream_set_user_data_length(stream.get(), memory.Size);
    opj_stream_set_read_function(stream.get(), StreamRead);
    opj_stream_set_skip_function(stream.get(), StreamSkip);
    opj_stream_set_seek_function(stream.get(), StreamSeek);
    return stream;
}

// Encoder output straight to the file; a JP2 file's code stream box is finished by seeking back.
struct TFileSink {
    ImageFiles::TByteSink* Out = nullptr;
    uint64_t Position = 0;
    std::exception_ptr Error;  // kept until OpenJPEG has returned: no exception may cross its frames
};

template <typename F>
bool SinkTry(TFileSink& s, F step)
{
    try {
        step();
        return true;
    } catch (...) {
        if (!s.Error)
            s.Error = std::current_exception();
        return false;
    }
}

OPJ_SIZE_T SinkWrite(void* buffer, OPJ_SIZE_T count, void* user)
{
    auto& s = *static_cast<TFileSink*>(user);
    return SinkTry(s, [&] { s.Out->Write(buffer, count); }) ? (s.Position += count, count)
                                                            : static_cast<OPJ_SIZE_T>(-1);
}

OPJ_OFF_T SinkSkip(OPJ_OFF_T count, void* user)
{
    auto& s = *static_cast<TFileSink*>(user);
    if (count < 0 || !SinkTry(s, [&] { s.Out->Seek(s.Position + static_cast<uint64_t>(count)); }))
        return -1;
    s.Position += static_cast<uint64_t>(count);
    return count;
}

OPJ_BOOL SinkSeek(OPJ_OFF_T position, void* user)
{
    auto& s = *static_cast<TFileSink*>(user);
    if (position < 0 || !SinkTry(s, [&] { s.Out->Seek(static_cast<uint64_t>(position)); }))
        return OPJ_FALSE;
    s.Position = static_cast<uint64_t>(position);
    return OPJ_TRUE;
}

// Saved images are cut into tiles of this size, so the encoder needs memory for one tile only; the
// loader accepts flat images of such tiles (see MaxJpeg2000PixelsPerByte). Larger tiles are used
// only where these would be more than the loader accepts (beyond 2^30 pixels).
constexpr int SaveTileSize = 256;

int TileSizeFor(int64_t w, int64_t h)
{
    int64_t size = SaveTileSize;
    while (((w + size - 1) / size) * ((h + size - 1) / size) > static_cast<int64_t>(MaxJpeg2000Tiles))
        size *= 2;
    return static_cast<int>(std::min<int64_t>(size, int64_t(1) << 30));
}

[[noreturn]] void Damaged(const TMessages& messages, const char* fallback)
{
    throw EImageFormatError(Format("the JPEG 2000 data is damaged: %s",
                                   messages.FirstError.empty() ? fallback : messages.FirstError.c_str()));
}

// Reads component values as 8-bit samples, whatever their precision, sign and subsampling.
class TComponentReader {
public:
    TComponentReader(const opj_image_t& image, const opj_image_comp_t& comp) : FComp(comp)
    {
        FOriginX = image.x0;
        FOriginY = image.y0;
        FOffset = comp.sgnd ? (1 << (std::min<OPJ_UINT32>(comp.prec, 31) - 1)) : 0;
        FPrecision = static_cast<int>(comp.prec);
        FStride0 = image.comps[0].w;
        // Full-resolution samples on the image's own grid: no arithmetic on coordinates.
        FDirect = comp.dx == 1 && comp.dy == 1 && comp.x0 == image.x0 && comp.y0 == image.y0 &&
                  comp.w >= image.x1 - image.x0 && comp.h >= image.y1 - image.y0;
    }
    // Unsigned 8-bit samples on the image's own grid, with rows as wide as the first component's.
    [[nodiscard]] bool Plain() const { return FDirect && FPrecision == 8 && FOffset == 0 && FComp.w == FStride0; }
    [[nodiscard]] uint32_t At(int x, int y) const
    {
        size_t index;
        if (FDirect) {
            index = static_cast<size_t>(y) * FComp.w + static_cast<size_t>(x);
        } else {
            const int64_t cx = (FOriginX + static_cast<int64_t>(x)) / FComp.dx - FComp.x0;
            const int64_t cy = (FOriginY + static_cast<int64_t>(y)) / FComp.dy - FComp.y0;
            const int64_t ix = std::clamp<int64_t>(cx, 0, FComp.w - 1);
            const int64_t iy = std::clamp<int64_t>(cy, 0, FComp.h - 1);
            index = static_cast<size_t>(iy) * FComp.w + static_cast<size_t>(ix);
        }
        int64_t v = static_cast<int64_t>(FComp.data[index]) + FOffset;
        if (FPrecision > 8)
            v >>= (FPrecision - 8);
        else if (FPrecision < 8)
            v = v * 255 / ((int64_t(1) << FPrecision) - 1);
        return static_cast<uint32_t>(std::clamp<int64_t>(v, 0, 255));
    }

private:
    const opj_image_comp_t& FComp;
    int64_t FOriginX = 0, FOriginY = 0, FOffset = 0;
    int FPrecision = 8;
    bool FDirect = false;
    OPJ_UINT32 FStride0 = 0;
};

uint32_t Clamp8(double v)
{
    return static_cast<uint32_t>(std::clamp(v + 0.5, 0.0, 255.0));
}

void CheckComponents(const opj_image_t& image)
{
    if (image.numcomps == 0 || !image.comps)
        throw EImageFormatError("the JPEG 2000 image has no colour components");
    for (OPJ_UINT32 i = 0; i < image.numcomps; ++i) {
        const opj_image_comp_t& c = image.comps[i];
        if (!c.data || c.w == 0 || c.h == 0 || c.dx == 0 || c.dy == 0 || c.prec == 0 || c.prec > 31)
            throw EImageFormatError("the JPEG 2000 image has a damaged colour component");
    }
}

// Converts the decoded area (the whole image, or one tile) into the bitmap at (left, top).
void ConvertImage(const opj_image_t& image, TBitmap32& bitmap, int64_t left, int64_t top)
{
    CheckComponents(image);
    const int64_t w = static_cast<int64_t>(image.x1) - image.x0;
    const int64_t h = static_cast<int64_t>(image.y1) - image.y0;
    if (w <= 0 || h <= 0 || left < 0 || top < 0 || left + w > bitmap.Width() || top + h > bitmap.Height())
        throw EImageFormatError("the JPEG 2000 data is damaged: a tile lies outside the image");
    const OPJ_UINT32 n = image.numcomps;
    std::vector<TComponentReader> comps;
    for (OPJ_UINT32 i = 0; i < std::min<OPJ_UINT32>(n, 4); ++i)
        comps.emplace_back(image, image.comps[i]);
    const bool cmyk = image.color_space == OPJ_CLRSPC_CMYK && n >= 4;
    const bool ycc = image.color_space == OPJ_CLRSPC_SYCC && n >= 3;
    if (n >= 3 && !cmyk && !ycc &&
        std::all_of(comps.begin(), comps.end(), [](const TComponentReader& c) { return c.Plain(); })) {
        // The common case of full-resolution unsigned 8-bit samples: straight from the rows.
        const size_t stride = image.comps[0].w;
        for (int y = 0; y < h; ++y) {
            TColor32* out = bitmap.ScanLine(static_cast<int>(top + y)) + left;
            const size_t row = static_cast<size_t>(y) * stride;
            const OPJ_INT32* red = image.comps[0].data + row;
            const OPJ_INT32* green = image.comps[1].data + row;
            const OPJ_INT32* blue = image.comps[2].data + row;
            const OPJ_INT32* alpha = n >= 4 ? image.comps[3].data + row : nullptr;
            // The decoder has clipped the samples to 0..255 already.
            for (int x = 0; x < w; ++x) {
                const uint32_t a = alpha ? static_cast<uint32_t>(alpha[x]) & 0xFF : 255u;
                out[x] = (a << 24) | ((static_cast<uint32_t>(red[x]) & 0xFF) << 16) |
                         ((static_cast<uint32_t>(green[x]) & 0xFF) << 8) | (static_cast<uint32_t>(blue[x]) & 0xFF);
            }
        }
        return;
    }
    for (int y = 0; y < h; ++y) {
        TColor32* out = bitmap.ScanLine(static_cast<int>(top + y)) + left;
        for (int x = 0; x < w; ++x) {
            uint32_t r, g, b, a = 255;
            if (n < 3) {
                r = g = b = comps[0].At(x, y);
                if (n == 2)
                    a = comps[1].At(x, y);
            } else if (cmyk) {
                const uint32_t k = 255 - comps[3].At(x, y);
                r = (255 - comps[0].At(x, y)) * k / 255;
                g = (255 - comps[1].At(x, y)) * k / 255;
                b = (255 - comps[2].At(x, y)) * k / 255;
            } else if (ycc) {
                const double Y = comps[0].At(x, y), cb = comps[1].At(x, y) - 128.0, cr = comps[2].At(x, y) - 128.0;
                r = Clamp8(Y + 1.402 * cr);
                g = Clamp8(Y - 0.344136 * cb - 0.714136 * cr);
                b = Clamp8(Y + 1.772 * cb);
            } else {
                r = comps[0].At(x, y);
                g = comps[1].At(x, y);
                b = comps[2].At(x, y);
                if (n >= 4)
                    a = comps[3].At(x, y);
            }
            out[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
}

const uint8_t Jp2Signature[12] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
const uint8_t J2kSignature[4] = {0xFF, 0x4F, 0xFF, 0x51};

}  // namespace

void DecodeJpeg2000(const uint8_t* data, size_t size, bool codeStream, TBitmap32& bitmap)
{
    const bool signatureOk = codeStream ? size >= 4 && std::memcmp(data, J2kSignature, 4) == 0
                                        : size >= 12 && std::memcmp(data, Jp2Signature, 12) == 0;
    if (!signatureOk)
        throw EImageFormatError(codeStream ? "the file does not hold a JPEG 2000 code stream"
                                           : "the file does not hold JPEG 2000 (JP2) data");
    // Refuses what no real image needs before the decoder sets memory aside for it.
    const TJpeg2000Layout layout = ReadJpeg2000Layout(data, size, codeStream);
    // The loader uses at most four components, and decoding only those saves the work on the rest.
    // The decoder then leaves the colour transform and a JP2 file's channel definitions aside; the
    // transform cannot be undone afterwards (the decoder clips its values to the sample range), so
    // a transformed image is decoded whole when it has few components, refused when it has many.
    if (layout.Components > MaxJpeg2000TransformedComponents && layout.ColourTransform)
        throw EImageFormatError(Format("the JPEG 2000 image has %u components and a colour transform "
                                       "(at most %u are accepted together)",
                                       layout.Components, MaxJpeg2000TransformedComponents));
    const bool subset = layout.Components > 4 && !layout.ColourTransform;
    TMessages messages;
    TMemoryStream memory;
    memory.Data = data;
    memory.Size = size;
    TCodec codec = MakeCodec(codeStream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2, true, messages);
    TStream stream = MakeInputStream(memory);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (subset)
        parameters.flags |= OPJ_DPARAMETERS_IGNORE_PCLR_CMAP_CDEF_FLAG;
    if (!opj_setup_decoder(codec.get(), &parameters))
        Damaged(messages, "the decoder could not be set up");
    opj_image_t* raw = nullptr;
    const bool headerOk = opj_read_header(stream.get(), codec.get(), &raw) != 0;
    TImage image(raw);
    if (!headerOk || !image)
        Damaged(messages, "the header cannot be read");
    if (image->numcomps != layout.Components)
        Damaged(messages, "the file header and the code stream disagree");
    const OPJ_UINT32 used[4] = {0, 1, 2, 3};
    if (subset && !opj_set_decoded_components(codec.get(), 4, used, OPJ_FALSE))
        Damaged(messages, "the components cannot be chosen");
    // Several tiles are decoded and converted one at a time: the decoder then holds one tile's
    // samples instead of the whole image's. Its channel definitions are applied to the first tile
    // only, and decoding a subset of components works only for the whole image.
    const bool byTiles = layout.Tiles > 1 && !subset && !layout.ChannelDefinitions;
    const int64_t x0 = image->x0, y0 = image->y0;
    {
        win32::ScopeExit clear([&bitmap]() noexcept { bitmap.SetSize(0, 0); });
        bitmap.SetSize(static_cast<int>(layout.Width), static_cast<int>(layout.Height));
        if (byTiles) {
            for (OPJ_UINT32 tile = 0; tile < layout.Tiles; ++tile) {
                if (!opj_get_decoded_tile(codec.get(), stream.get(), image.get(), tile))
                    Damaged(messages, "the code stream cannot be decoded");
                if (messages.Truncated)
                    Damaged(messages, "the code stream ends too early (truncated)");
                ConvertImage(*image, bitmap, image->x0 - x0, image->y0 - y0);
            }
        } else {
            if (!opj_decode(codec.get(), stream.get(), image.get()))
                Damaged(messages, "the code stream cannot be decoded");
            if (messages.Truncated)
                Damaged(messages, "the code stream ends too early (truncated)");
            ConvertImage(*image, bitmap, 0, 0);
        }
        if (!opj_end_decompress(codec.get(), stream.get()))
            Damaged(messages, "the code stream cannot be decoded");
        if (messages.Truncated)
            Damaged(messages, "the code stream ends too early (truncated)");
        clear.dismiss();
    }
}

void EncodeJpeg2000(const TBitmap32& bitmap, bool codeStream, ImageFiles::TByteSink& out)
{
    const int w = bitmap.Width();
    const int h = bitmap.Height();
    if (bitmap.Empty())
        throw EImageFormatError("the image has no pixels to save");
    // Only the image's outline is made here; the pixels go to the encoder one tile at a time.
    opj_image_cmptparm_t parts[3];
    std::memset(parts, 0, sizeof parts);
    for (auto& p : parts) {
        p.dx = p.dy = 1;
        p.w = static_cast<OPJ_UINT32>(w);
        p.h = static_cast<OPJ_UINT32>(h);
        p.prec = 8;
        p.sgnd = 0;
    }
    TImage image(opj_image_tile_create(3, parts, OPJ_CLRSPC_SRGB));
    if (!image)
        throw EOutOfMemory();
    image->x0 = image->y0 = 0;
    image->x1 = static_cast<OPJ_UINT32>(w);
    image->y1 = static_cast<OPJ_UINT32>(h);
    opj_cparameters_t parameters;
    opj_set_default_encoder_parameters(&parameters);
    parameters.tcp_numlayers = 1;
    parameters.tcp_rates[0] = 0;  // lossless
    parameters.cp_disto_alloc = 1;
    parameters.irreversible = 0;
    parameters.tcp_mct = 1;
    parameters.tile_size_on = OPJ_TRUE;
    parameters.cp_tx0 = parameters.cp_ty0 = 0;
    const int tileSize = TileSizeFor(w, h);
    parameters.cp_tdx = parameters.cp_tdy = tileSize;
    // Every resolution level of a full tile must keep at least one pixel.
    const int side = std::min({w, h, tileSize});
    int levels = 1;
    while (levels < 6 && (1 << levels) <= side)
        ++levels;
    parameters.numresolution = levels;

    TMessages messages;
    TFileSink sink;
    sink.Out = &out;
    TCodec codec = MakeCodec(codeStream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2, false, messages);
    const auto fail = [&] {
        if (sink.Error)
            std::rethrow_exception(sink.Error);
        throw EImageFormatError(Format("the JPEG 2000 encoder failed: %s",
                                       messages.FirstError.empty() ? "unknown error" : messages.FirstError.c_str()));
    };
    if (!opj_setup_encoder(codec.get(), &parameters, image.get()))
        fail();
    TStream stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE));
    if (!stream)
        throw EOutOfMemory();
    opj_stream_set_user_data(stream.get(), &sink, nullptr);
    opj_stream_set_write_function(stream.get(), SinkWrite);
    opj_stream_set_skip_function(stream.get(), SinkSkip);
    opj_stream_set_seek_function(stream.get(), SinkSeek);
    if (!opj_start_compress(codec.get(), image.get(), stream.get()))
        fail();
    const int tilesX = (w + tileSize - 1) / tileSize;
    const int tilesY = (h + tileSize - 1) / tileSize;
    std::vector<OPJ_BYTE> tile(3 * static_cast<size_t>(std::min(w, tileSize)) * std::min(h, tileSize));
    for (int ty = 0; ty < tilesY; ++ty)
        for (int tx = 0; tx < tilesX; ++tx) {
            const int x0 = tx * tileSize, y0 = ty * tileSize;
            const int tw = std::min(tileSize, w - x0), th = std::min(tileSize, h - y0);
            const size_t plane = static_cast<size_t>(tw) * th;
            for (int y = 0; y < th; ++y) {
                const TColor32* in = bitmap.ScanLine(y0 + y) + x0;
                OPJ_BYTE* red = tile.data() + static_cast<size_t>(y) * tw;
                for (int x = 0; x < tw; ++x) {
                    red[x] = static_cast<OPJ_BYTE>(in[x] >> 16);
                    red[plane + x] = static_cast<OPJ_BYTE>(in[x] >> 8);
                    red[2 * plane + x] = static_cast<OPJ_BYTE>(in[x]);
                }
            }
            if (!opj_write_tile(codec.get(), static_cast<OPJ_UINT32>(ty * tilesX + tx), tile.data(),
                                static_cast<OPJ_UINT32>(3 * plane), stream.get()))
                fail();
        }
    if (!opj_end_compress(codec.get(), stream.get()) || sink.Error)
        fail();
}

}  // namespace ImageFormats
