// Windows bitmap files: uncompressed 1, 4, 8, 16, 24 and 32 bits per pixel (bit-field masks
// included) and run-length compressed 4 and 8 bits per pixel, bottom-up or top-down. Written as
// 24-bit bottom-up BI_RGB, a batch of rows at a time.
#include "imageen/ImageFormats.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace ImageFormats {
namespace {

constexpr uint32_t BiRgb = 0;
constexpr uint32_t BiRle8 = 1;
constexpr uint32_t BiRle4 = 2;
constexpr uint32_t BiBitfields = 3;
constexpr uint32_t BiAlphaBitfields = 6;
constexpr size_t FileHeaderSize = 14;

uint16_t U16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t U32(const uint8_t* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

[[noreturn]] void Fail(const char* reason)
{
    throw EImageFormatError(Format("the Windows bitmap %s", reason));
}

// One channel described by a bit mask: where it sits and how to widen it to 8 bits.
struct TMaskChannel {
    uint32_t Mask = 0;
    int Shift = 0;
    uint32_t Max = 0;

    explicit TMaskChannel(uint32_t mask = 0) : Mask(mask)
    {
        if (mask == 0)
            return;
        while (((mask >> Shift) & 1) == 0)
            ++Shift;
        Max = mask >> Shift;
    }
    [[nodiscard]] uint32_t Extract(uint32_t value, uint32_t absent) const
    {
        if (Mask == 0)
            return absent;
        const uint32_t v = (value & Mask) >> Shift;
        return Max == 255 ? v : static_cast<uint32_t>((static_cast<uint64_t>(v) * 255 + Max / 2) / Max);
    }
};

struct THeader {
    int64_t Width = 0;
    int64_t Height = 0;  // positive
    bool TopDown = false;
    int Bits = 0;
    uint32_t Compression = BiRgb;
    uint32_t ColorsUsed = 0;
    size_t HeaderSize = 0;
    size_t PaletteEntrySize = 4;
    std::array<uint32_t, 4> Masks{};  // red, green, blue, alpha
    bool HasMasks = false;
};

THeader ReadHeader(const uint8_t* data, size_t size)
{
    THeader h;
    h.HeaderSize = U32(data + FileHeaderSize);
    // Compared without adding to the claimed size: a 32-bit sum could wrap round.
    if (h.HeaderSize < 12 || h.HeaderSize > size - FileHeaderSize)
        Fail("header is damaged or truncated");
    const uint8_t* p = data + FileHeaderSize;
    if (h.HeaderSize == 12) {  // OS/2 core header
        h.Width = U16(p + 4);
        h.Height = U16(p + 6);
        h.Bits = U16(p + 10);
        h.PaletteEntrySize = 3;
        return h;
    }
    if (h.HeaderSize < 40)
        Fail("header is damaged");
    h.Width = static_cast<int32_t>(U32(p + 4));
    const auto height = static_cast<int32_t>(U32(p + 8));
    h.TopDown = height < 0;
    h.Height = h.TopDown ? -static_cast<int64_t>(height) : height;
    h.Bits = U16(p + 14);
    h.Compression = U32(p + 16);
    h.ColorsUsed = U32(p + 32);
    if (h.Compression == BiBitfields || h.Compression == BiAlphaBitfields) {
        // Masks sit inside larger headers, or right after a 40-byte one.
        const size_t maskCount = h.Compression == BiAlphaBitfields ? 4 : 3;
        const size_t maskEnd = FileHeaderSize + 40 + 4 * maskCount;
        if (maskEnd > size)
            Fail("header is truncated");
        for (size_t i = 0; i < maskCount; ++i)
            h.Masks[i] = U32(data + FileHeaderSize + 40 + 4 * i);
        if (h.HeaderSize >= 56 && maskCount == 3)
            h.Masks[3] = U32(p + 52);
        h.HasMasks = true;
    } else if (h.HeaderSize >= 56 && h.Bits == 32) {
        h.Masks = {U32(p + 40), U32(p + 44), U32(p + 48), U32(p + 52)};
        h.HasMasks = h.Masks[0] != 0 && h.Masks[1] != 0 && h.Masks[2] != 0;  // V4/V5 with alpha
    }
    return h;
}

TColor32 Pack(uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// The colour table of a bitmap of 1, 4 or 8 bits per pixel, always 2^bits entries: indices
// beyond the stored table read as opaque black.
std::vector<TColor32> ReadPalette(const uint8_t* data, size_t size, size_t offset, const THeader& h)
{
    const size_t maxEntries = size_t(1) << h.Bits;
    size_t entries = h.ColorsUsed == 0 ? maxEntries : std::min<size_t>(h.ColorsUsed, maxEntries);
    const size_t paletteStart = FileHeaderSize + h.HeaderSize;
    // Some writers declare a full table but store fewer entries before the pixels: use what is there.
    if (offset < paletteStart || offset > size)
        Fail("colour table is damaged");
    entries = std::min(entries, (offset - paletteStart) / h.PaletteEntrySize);
    if (entries == 0)
        Fail("colour table is missing");
    std::vector<TColor32> palette(maxEntries, Pack(0, 0, 0, 255));
    for (size_t i = 0; i < entries; ++i) {
        const uint8_t* e = data + paletteStart + i * h.PaletteEntrySize;
        palette[i] = Pack(e[2], e[1], e[0], 255);
    }
    return palette;
}

void DecodeRows(const uint8_t* data, size_t size, size_t offset, const THeader& h, TBitmap32& bitmap)
{
    const int width = static_cast<int>(h.Width);
    const int height = static_cast<int>(h.Height);
    const uint64_t stride = ((static_cast<uint64_t>(h.Width) * h.Bits + 31) / 32) * 4;
    if (offset > size || stride * h.Height > size - offset)
        Fail("pixel data is truncated");

    std::vector<TColor32> palette;
    if (h.Bits <= 8)
        palette = ReadPalette(data, size, offset, h);

    TMaskChannel red, green, blue, alpha;
    if (h.Bits == 16 || h.Bits == 32) {
        if (h.HasMasks) {
            red = TMaskChannel(h.Masks[0]);
            green = TMaskChannel(h.Masks[1]);
            blue = TMaskChannel(h.Masks[2]);
            alpha = TMaskChannel(h.Masks[3]);
        } else if (h.Bits == 16) {
            red = TMaskChannel(0x7C00);
            green = TMaskChannel(0x03E0);
            blue = TMaskChannel(0x001F);
        } else {  // plain 32-bit: the fourth byte is unused
            red = TMaskChannel(0x00FF0000);
            green = TMaskChannel(0x0000FF00);
            blue = TMaskChannel(0x000000FF);
        }
    }

    bitmap.SetSize(width, height);
    for (int row = 0; row < height; ++row) {
        const uint8_t* in = data + offset + stride * static_cast<uint64_t>(row);
        TColor32* out = bitmap.ScanLine(h.TopDown ? row : height - 1 - row);
        switch (h.Bits) {
        case 1:
        case 4:
        case 8: {
            const int perByte = 8 / h.Bits;
            const int mask = (1 << h.Bits) - 1;
            for (int x = 0; x < width; ++x) {
                const int shift = 8 - h.Bits * (x % perByte + 1);
                out[x] = palette[(in[x / perByte] >> shift) & mask];
            }
            break;
        }
        case 24:
            for (int x = 0; x < width; ++x, in += 3)
                out[x] = Pack(in[2], in[1], in[0], 255);
            break;
        case 16:
            for (int x = 0; x < width; ++x, in += 2) {
                const uint32_t v = U16(in);
                out[x] = Pack(red.Extract(v, 0), green.Extract(v, 0), blue.Extract(v, 0), alpha.Extract(v, 255));
            }
            break;
        case 32:
            for (int x = 0; x < width; ++x, in += 4) {
                const uint32_t v = U32(in);
                out[x] = Pack(red.Extract(v, 0), green.Extract(v, 0), blue.Extract(v, 0), alpha.Extract(v, 255));
            }
            break;
        default: break;
        }
    }
}

// Pixels that run-length data never sets (passed over by a delta, an early end of line or the end
// of the bitmap) stay transparent black: the bitmap starts out zeroed.
constexpr TColor32 SkippedPixel = 0;
// Run-length data can leave most of an image unset, so its size alone does not bound the image.
// Beyond a small allowance, every byte of data may stand for at most this many pixels: far more
// than real files use, yet a few bytes can no longer claim gigabytes.
constexpr uint64_t RleFreePixels = uint64_t(1) << 20;
constexpr uint64_t RlePixelsPerByte = 4096;

// RLE8 and RLE4: pairs of (count, index) runs, or a zero count followed by an escape: 0 end of
// line, 1 end of bitmap, 2 a delta of (right, up), 3..255 that many literal indices padded to a
// 16-bit boundary. Runs beyond the row's end are cut off; anything after the last row is ignored.
void DecodeRle(const uint8_t* data, size_t size, size_t offset, const THeader& h, TBitmap32& bitmap)
{
    const std::vector<TColor32> palette = ReadPalette(data, size, offset, h);  // also checks the offset
    const uint64_t pixels = static_cast<uint64_t>(h.Width) * static_cast<uint64_t>(h.Height);
    if (pixels > RleFreePixels && pixels / RlePixelsPerByte > size - offset)
        Fail("declares more pixels than its compressed data can hold");
    const bool four = h.Bits == 4;
    const auto index = [four](uint8_t byte, size_t i) { return four ? (i % 2 == 0 ? byte >> 4 : byte & 0x0F) : byte; };
    const int width = static_cast<int>(h.Width);
    const int height = static_cast<int>(h.Height);
    bitmap.SetSize(width, height);
    static_assert(SkippedPixel == 0, "SetSize zeroes the pixels");

    const uint8_t* p = data + offset;
    const uint8_t* const end = data + size;
    int x = 0;  // never beyond width
    int y = 0;  // stored row, counted from the first one in the file
    while (y < height) {
        if (end - p < 2)
            Fail("pixel data is truncated");
        const uint8_t count = p[0];
        const uint8_t value = p[1];
        p += 2;
        TColor32* row = bitmap.ScanLine(h.TopDown ? y : height - 1 - y);
        if (count > 0) {
            for (size_t i = 0; i < count && x < width; ++i, ++x)
                row[x] = palette[index(value, i)];
            continue;
        }
        switch (value) {
        case 0:  // end of line
            x = 0;
            ++y;
            break;
        case 1:  // end of bitmap
            return;
        case 2:  // delta
            if (end - p < 2)
                Fail("pixel data is truncated");
            x = std::min(width, x + p[0]);
            y += p[1];
            p += 2;
            break;
        default: {  // literal indices
            const size_t bytes = four ? (value + 1u) / 2 : value;
            if (static_cast<size_t>(end - p) < bytes)
                Fail("pixel data is truncated");
            for (size_t i = 0; i < value && x < width; ++i, ++x)
                row[x] = palette[index(p[four ? i / 2 : i], i)];
            p += std::min<size_t>(bytes + (bytes & 1), static_cast<size_t>(end - p));
            break;
        }
        }
    }
}

void Put16(uint8_t* out, uint32_t v)
{
    out[0] = static_cast<uint8_t>(v);
    out[1] = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t* out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out + 2, v >> 16);
}

// Rows are handed to the file in batches of about this size.
constexpr size_t WriteBatch = size_t(1) << 20;

}  // namespace

void DecodeBmp(const uint8_t* data, size_t size, TBitmap32& bitmap)
{
    if (size < 2 || data[0] != 'B' || data[1] != 'M')
        throw EImageFormatError("the file does not hold a Windows bitmap");
    if (size < FileHeaderSize + 12)
        Fail("header is truncated");
    const THeader h = ReadHeader(data, size);
    const bool rle = (h.Compression == BiRle8 && h.Bits == 8) || (h.Compression == BiRle4 && h.Bits == 4);
    const bool validCompression = h.Compression == BiRgb || rle ||
                                  ((h.Compression == BiBitfields || h.Compression == BiAlphaBitfields) &&
                                   (h.Bits == 16 || h.Bits == 32));
    if (!validCompression)
        Fail(Format("uses an unsupported compression (%u)", h.Compression).c_str());
    if (h.Bits != 1 && h.Bits != 4 && h.Bits != 8 && h.Bits != 16 && h.Bits != 24 && h.Bits != 32)
        Fail(Format("has an unsupported depth of %d bits per pixel", h.Bits).c_str());
    CheckDimensions(h.Width, h.Height, "Windows bitmap");
    if (rle)
        DecodeRle(data, size, U32(data + 10), h, bitmap);
    else
        DecodeRows(data, size, U32(data + 10), h, bitmap);
}

void EncodeBmp(const TBitmap32& bitmap, ImageFiles::TByteSink& out)
{
    const int width = bitmap.Width();
    const int height = bitmap.Height();
    if (bitmap.Empty())
        throw EImageFormatError("the image has no pixels to save");
    // The format's only limit: the file size is a 32-bit field.
    const uint64_t stride = ((static_cast<uint64_t>(width) * 24 + 31) / 32) * 4;
    const uint64_t headers = FileHeaderSize + 40;
    const uint64_t total = headers + stride * static_cast<uint64_t>(height);
    if (total > 0xFFFFFFFFu)
        throw EImageFormatError(Format("the image is too large for a Windows bitmap (%d x %d pixels; at most 4 GB "
                                       "of pixel data)",
                                       width, height));
    uint8_t h[headers] = {};
    h[0] = 'B';
    h[1] = 'M';
    Put32(h + 2, static_cast<uint32_t>(total));
    Put32(h + 10, static_cast<uint32_t>(headers));
    Put32(h + 14, 40);
    Put32(h + 18, static_cast<uint32_t>(width));
    Put32(h + 22, static_cast<uint32_t>(height));
    Put16(h + 26, 1);
    Put16(h + 28, 24);
    Put32(h + 30, BiRgb);
    Put32(h + 34, static_cast<uint32_t>(total - headers));
    Put32(h + 38, 2835);  // 72 dots per inch
    Put32(h + 42, 2835);
    out.Write(h, sizeof h);

    // Bottom-up rows, converted a batch at a time: no second copy of the whole image.
    const size_t rowBytes = static_cast<size_t>(stride);
    const size_t batchRows = std::max<size_t>(1, WriteBatch / rowBytes);
    std::vector<uint8_t> batch(rowBytes * std::min<size_t>(batchRows, static_cast<size_t>(height)), 0);
    for (int row = height - 1; row >= 0;) {
        size_t rows = 0;
        for (; rows < batchRows && row >= 0; ++rows, --row) {
            uint8_t* p = batch.data() + rows * rowBytes;
            const TColor32* in = bitmap.ScanLine(row);
            for (int x = 0; x < width; ++x, p += 3) {
                p[0] = static_cast<uint8_t>(in[x]);
                p[1] = static_cast<uint8_t>(in[x] >> 8);
                p[2] = static_cast<uint8_t>(in[x] >> 16);
            }
        }
        out.Write(batch.data(), rows * rowBytes);
    }
}

}  // namespace ImageFormats
