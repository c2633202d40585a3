#include "gr32/GR32_Resamplers.h"

#include "gr32/GR32_RowKernels.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace GR32Resample {
namespace {

constexpr int WeightBits = 14;
constexpr int32_t WeightOne = 1 << WeightBits;
// Fraction bits kept between the vertical and the horizontal pass.
constexpr int MidBits = 6;

// The source columns (or rows) that one destination pixel reads, with fixed-point weights summing to WeightOne.
struct TAxisTaps {
    std::vector<int> First;  // per destination pixel: offset of its first tap in Index/Weight
    std::vector<int> Count;  // per destination pixel: number of taps
    std::vector<int> Index;  // source coordinate of each tap
    std::vector<int32_t> Weight;
    int MinSource = 0;
    int MaxSource = -1;
};

// The valid source coordinates of one axis: SrcRect's span limited to the bitmap.
struct TSourceSpan {
    int Lo;
    int Hi;  // inclusive
};

TSourceSpan SpanOf(int rectLo, int rectHi, int size)
{
    return {std::clamp(rectLo, 0, size - 1), std::clamp(rectHi - 1, 0, size - 1)};
}

// Taps for destination coordinates [dstFrom, dstTo) of an axis where dstSize destination pixels
// starting at dstOrigin show srcSize source pixels starting at srcOrigin.
TAxisTaps BuildTaps(int dstFrom, int dstTo, int dstOrigin, int dstSize, int srcOrigin, int srcSize, TSourceSpan span,
                    const TKernel& kernel, float width)
{
    TAxisTaps taps;
    const int n = dstTo - dstFrom;
    taps.First.resize(n);
    taps.Count.resize(n);
    const double factor = static_cast<double>(dstSize) / srcSize;
    const double kernelScale = factor < 1 ? factor : 1.0;
    const double support = width / kernelScale;
    taps.MinSource = span.Hi;
    taps.MaxSource = span.Lo;
    // Sized once: a table grown step by step leaves the heap more blocks to find room for on
    // every repaint.
    const auto most = static_cast<size_t>(n) *
                      static_cast<size_t>(std::min(2 * std::ceil(support) + 2, span.Hi - span.Lo + 1.0));
    taps.Index.reserve(most);
    taps.Weight.reserve(most);

    std::vector<double> raw;
    std::vector<int> rawIndex;
    for (int i = 0; i < n; ++i) {
        const double center = srcOrigin + (dstFrom + i + 0.5 - dstOrigin) / factor;  // continuous coordinate
        const int jFrom = static_cast<int>(std::ceil(center - 0.5 - support));
        const int jTo = static_cast<int>(std::floor(center - 0.5 + support));
        raw.clear();
        rawIndex.clear();
        double sum = 0;
        for (int j = jFrom; j <= jTo; ++j) {
            const double w = kernel(static_cast<float>((j + 0.5 - center) * kernelScale));
            if (w == 0)
                continue;
            const int index = std::clamp(j, span.Lo, span.Hi);
            if (!rawIndex.empty() && rawIndex.back() == index)
                raw.back() += w;
            else {
                raw.push_back(w);
                rawIndex.push_back(index);
            }
            sum += w;
        }
        if (raw.empty() || std::fabs(sum) < 1e-9) {  // kernel too narrow to catch a sample: nearest
            raw.assign(1, 1.0);
            rawIndex.assign(1, std::clamp(static_cast<int>(std::floor(center)), span.Lo, span.Hi));
            sum = 1.0;
        }
        taps.First[i] = static_cast<int>(taps.Index.size());
        taps.Count[i] = static_cast<int>(raw.size());
        int32_t total = 0;
        size_t largest = 0;
        for (size_t k = 0; k < raw.size(); ++k) {
            const auto w = static_cast<int32_t>(std::lround(raw[k] / sum * WeightOne));
            taps.Index.push_back(rawIndex[k]);
            taps.Weight.push_back(w);
            total += w;
            if (std::abs(raw[k]) > std::abs(raw[largest]))
                largest = k;
            taps.MinSource = std::min(taps.MinSource, rawIndex[k]);
            taps.MaxSource = std::max(taps.MaxSource, rawIndex[k]);
        }
        taps.Weight[taps.First[i] + largest] += WeightOne - total;  // exact unit gain
    }
    return taps;
}

inline TColor32 PackClamped(const int32_t* v, int shift)
{
    const int32_t round = 1 << (shift - 1);
    TColor32 out = 0;
    for (int ch = 0; ch < 4; ++ch) {
        const int32_t x = std::clamp((v[ch] + round) >> shift, 0, 255);
        out |= static_cast<TColor32>(x) << (8 * ch);
    }
    return out;
}

// Source coordinate of destination pixel d by the nearest rule, exact in integers.
inline int NearestIndex(int d, int dstOrigin, int dstSize, int srcOrigin, int srcSize, TSourceSpan span)
{
    const int64_t twice = 2 * static_cast<int64_t>(d - dstOrigin) + 1;
    const int64_t offset = twice * srcSize;
    const int64_t div = 2 * static_cast<int64_t>(dstSize);
    const int64_t q = offset >= 0 ? offset / div : -((-offset + div - 1) / div);
    return std::clamp(static_cast<int>(srcOrigin + q), span.Lo, span.Hi);
}

// Floor of srcOrigin + (d - dstOrigin) * srcSize / dstSize.
inline int BoxEdge(int d, int dstOrigin, int dstSize, int srcOrigin, int srcSize)
{
    const int64_t num = static_cast<int64_t>(d - dstOrigin) * srcSize;
    const int64_t q = num >= 0 ? num / dstSize : -((-num + dstSize - 1) / dstSize);
    return static_cast<int>(srcOrigin + q);
}

// The horizontal taps in the vector kernels' form, read from a row of mid values that starts at
// source column colFrom; false when they do not fit it.
bool PackHorizontal(const TAxisTaps& hx, int colFrom, int cols, GR32Rows::TPackedTaps& packed)
{
    const size_t n = hx.First.size();
    std::vector<int> start(n);
    for (size_t x = 0; x < n; ++x) {
        const int first = hx.First[x];
        for (int t = 1; t < hx.Count[x]; ++t)
            if (hx.Index[static_cast<size_t>(first + t)] != hx.Index[static_cast<size_t>(first)] + t)
                return false;  // not a contiguous run
        start[x] = hx.Index[static_cast<size_t>(first)] - colFrom;
    }
    return GR32Rows::PackTaps(start, hx.Count, hx.First, hx.Weight, 0, cols - 1, packed);
}

// With weights of one sign and 16 bits, the vertical pass's results fit 16 bits.
bool FitsShortMidValues(const TAxisTaps& vy)
{
    return std::all_of(vy.Weight.begin(), vy.Weight.end(), [](int32_t w) { return w >= 0 && w <= INT16_MAX; });
}

// Vertical weights that are all multiples of one power of two 2^e and small once divided by it (as
// at reductions that divide the image exactly): the vertical sums then fit 16 bits, and
// (sum * 2^e + half) >> shift is exactly (S + half') >> (shift - e), or S << (e - shift).
struct TSmallWeights {
    std::vector<int8_t> Weight;
    int Shift = 0;
};

bool MakeSmallWeights(const TAxisTaps& vy, int shift, TSmallWeights& small)
{
    if (GR32Rows::ActiveSimdLevel() != GR32Rows::TSimdLevel::Avx2)
        return false;
    int e = WeightBits;
    for (int32_t w : vy.Weight) {
        if (w < 0)
            return false;
        if (w > 0)
            e = std::min(e, std::countr_zero(static_cast<uint32_t>(w)));
    }
    small.Weight.resize(vy.Weight.size());
    for (size_t i = 0; i < vy.First.size(); ++i) {
        int32_t sum = 0;
        for (int t = vy.First[i]; t < vy.First[i] + vy.Count[i]; ++t) {
            const int32_t w = vy.Weight[static_cast<size_t>(t)] >> e;
            if (w > INT8_MAX)
                return false;
            small.Weight[static_cast<size_t>(t)] = static_cast<int8_t>(w);
            sum += w;
        }
        if (vy.Count[i] > 128 || sum * 255 > INT16_MAX)
            return false;
    }
    small.Shift = shift - e;
    return true;
}

// Whether the second half of output i's rows is the first half of output i + 1's: at whole
// reductions by the linear kernel each row then serves two outputs.
bool SharesHalfWithNext(const TAxisTaps& vy, size_t i)
{
    if (i + 1 >= vy.First.size())
        return false;
    const int count = vy.Count[i];
    if (count % 2 != 0 || vy.Count[i + 1] != count)
        return false;
    const int* rows = vy.Index.data() + vy.First[i];
    const int* next = vy.Index.data() + vy.First[i + 1];
    for (int t = 0; t < count; ++t)
        if (rows[t] != rows[0] + t || next[t] != rows[0] + count / 2 + t)
            return false;
    return true;
}

// The exponent of a power of two, or -1.
int Log2Exact(int v)
{
    return v > 0 && std::has_single_bit(static_cast<unsigned>(v)) ? std::countr_zero(static_cast<unsigned>(v)) : -1;
}

}  // namespace

TRect ClipDestination(const TBitmap32& Dst, const TRect& DstRect, const TRect& DstClip, const TBitmap32& Src,
                      const TRect& SrcRect)
{
    TRect clip;
    if (Src.Empty() || Dst.Empty() || SrcRect.IsEmpty() || DstRect.IsEmpty())
        return {};
    if (!IntersectRect(clip, DstRect, DstClip))
        return {};
    if (!IntersectRect(clip, clip, Dst.BoundsRect()))
        return {};
    return clip;
}

bool TryCopyUnscaled(TBitmap32& Dst, const TRect& DstRect, const TRect& Clip, const TBitmap32& Src,
                     const TRect& SrcRect)
{
    if (DstRect.Width() != SrcRect.Width() || DstRect.Height() != SrcRect.Height())
        return false;
    const int dx = SrcRect.Left - DstRect.Left;
    const int dy = SrcRect.Top - DstRect.Top;
    TRect inside;  // the part of Clip whose source lies within Src
    if (!IntersectRect(inside, Clip, Rect(-dx, -dy, Src.Width() - dx, Src.Height() - dy)) || !(inside == Clip))
        return false;
    const size_t bytes = static_cast<size_t>(Clip.Width()) * sizeof(TColor32);
    for (int y = Clip.Top; y < Clip.Bottom; ++y)
        std::memcpy(Dst.ScanLine(y) + Clip.Left, Src.ScanLine(y + dy) + Clip.Left + dx, bytes);
    return true;
}

void StretchSeparable(TBitmap32& Dst, const TRect& DstRect, const TRect& DstClip, const TBitmap32& Src,
                      const TRect& SrcRect, const TKernel& Kernel, float Width)
{
    const TRect clip = ClipDestination(Dst, DstRect, DstClip, Src, SrcRect);
    if (clip.IsEmpty() || TryCopyUnscaled(Dst, DstRect, clip, Src, SrcRect))
        return;
    const TSourceSpan spanX = SpanOf(SrcRect.Left, SrcRect.Right, Src.Width());
    const TSourceSpan spanY = SpanOf(SrcRect.Top, SrcRect.Bottom, Src.Height());
    const TAxisTaps hx = BuildTaps(clip.Left, clip.Right, DstRect.Left, DstRect.Width(), SrcRect.Left, SrcRect.Width(),
                                   spanX, Kernel, Width);
    const TAxisTaps vy = BuildTaps(clip.Top, clip.Bottom, DstRect.Top, DstRect.Height(), SrcRect.Top, SrcRect.Height(),
                                   spanY, Kernel, Width);

    const int colFrom = hx.MinSource;
    const int cols = hx.MaxSource - hx.MinSource + 1;
    constexpr int vShift = WeightBits - MidBits;

    GR32Rows::TPackedTaps packed;
    if (GR32Rows::ActiveSimdLevel() != GR32Rows::TSimdLevel::Plain && FitsShortMidValues(vy) &&
        PackHorizontal(hx, colFrom, cols, packed)) {
        const std::vector<int16_t> vWeight(vy.Weight.begin(), vy.Weight.end());
        TSmallWeights small;
        const bool smallWeights = MakeSmallWeights(vy, vShift, small);
        std::vector<int16_t> mid(static_cast<size_t>(cols) * 4);
        std::vector<int16_t> carry;  // the sums of the first half of the next output's rows
        bool carried = false;
        std::vector<const uint8_t*> rows;
        for (int y = clip.Top; y < clip.Bottom; ++y) {
            const int vi = y - clip.Top;
            rows.clear();
            for (int t = 0; t < vy.Count[vi]; ++t)
                rows.push_back(reinterpret_cast<const uint8_t*>(Src.ScanLine(vy.Index[vy.First[vi] + t]) + colFrom));
            const int8_t* w = smallWeights ? small.Weight.data() + vy.First[vi] : nullptr;
            // With fewer than four rows a half, the second set of sums costs more than reading the
            // rows again.
            const bool shares = smallWeights && vy.Count[vi] >= 8 && SharesHalfWithNext(vy, static_cast<size_t>(vi));
            if (shares || carried) {
                const int half = vy.Count[vi] / 2;
                if (!carried) {
                    carry.resize(mid.size());
                    GR32Rows::VertSmallWeights(rows.data(), w, half, mid.size(), carry.data(), 0);
                }
                const int8_t* next = shares ? small.Weight.data() + vy.First[vi + 1] : nullptr;
                GR32Rows::VertSmallWeightsCarried(rows.data() + half, w + half, next, half, mid.size(), carry.data(),
                                                  mid.data(), small.Shift);
                carried = shares;
            } else if (smallWeights)
                GR32Rows::VertSmallWeights(rows.data(), w, vy.Count[vi], mid.size(), mid.data(), small.Shift);
            else
                GR32Rows::VertBytesToShorts(rows.data(), vWeight.data() + vy.First[vi], vy.Count[vi], mid.size(),
                                            mid.data(), vShift);
            GR32Rows::HorzShortsToBytes(mid.data(), packed, reinterpret_cast<uint8_t*>(Dst.ScanLine(y) + clip.Left),
                                        WeightBits + MidBits);
        }
        return;
    }

    std::vector<int32_t> mid(static_cast<size_t>(cols) * 4);
    for (int y = clip.Top; y < clip.Bottom; ++y) {
        // Vertical pass over the columns this clip needs, kept with MidBits of fraction.
        const int vi = y - clip.Top;
        std::fill(mid.begin(), mid.end(), 0);
        for (int t = 0; t < vy.Count[vi]; ++t) {
            const int32_t w = vy.Weight[vy.First[vi] + t];
            // The row as bytes (blue, green, red, alpha per pixel) matches mid's channel order;
            // one flat loop lets the compiler use vector instructions.
            const auto* row = reinterpret_cast<const uint8_t*>(Src.ScanLine(vy.Index[vy.First[vi] + t]) + colFrom);
            int32_t* m = mid.data();
            const size_t n = mid.size();  // four channels per column, counted in 64 bits where pointers are
            for (size_t i = 0; i < n; ++i)
                m[i] += w * static_cast<int32_t>(row[i]);
        }
        for (int32_t& v : mid)
            v = (v + (1 << (vShift - 1))) >> vShift;
        // Horizontal pass into the destination row.
        TColor32* out = Dst.ScanLine(y) + clip.Left;
        for (int x = 0; x < clip.Width(); ++x) {
            int32_t acc[4] = {0, 0, 0, 0};
            const int first = hx.First[x];
            for (int t = 0; t < hx.Count[x]; ++t) {
                const int32_t w = hx.Weight[first + t];
                const int32_t* m = &mid[static_cast<size_t>(hx.Index[first + t] - colFrom) * 4];
                acc[0] += w * m[0];
                acc[1] += w * m[1];
                acc[2] += w * m[2];
                acc[3] += w * m[3];
            }
            out[x] = PackClamped(acc, WeightBits + MidBits);
        }
    }
}

}  // namespace GR32Resample

using namespace GR32Resample;

std::unique_ptr<TCustomResampler> TNearestResampler::Clone() const
{
    return std::make_unique<TNearestResampler>(*this);
}

void TNearestResampler::Resample(TBitmap32& Dst, const TRect& DstRect, const TRect& DstClip, const TBitmap32& Src,
                                 const TRect& SrcRect) const
{
    const TRect clip = ClipDestination(Dst, DstRect, DstClip, Src, SrcRect);
    if (clip.IsEmpty() || TryCopyUnscaled(Dst, DstRect, clip, Src, SrcRect))
        return;
    const TSourceSpan spanX = SpanOf(SrcRect.Left, SrcRect.Right, Src.Width());
    const TSourceSpan spanY = SpanOf(SrcRect.Top, SrcRect.Bottom, Src.Height());
    std::vector<int> column(clip.Width());
    for (int x = clip.Left; x < clip.Right; ++x)
        column[x - clip.Left] = NearestIndex(x, DstRect.Left, DstRect.Width(), SrcRect.Left, SrcRect.Width(), spanX);
    int lastRow = -1;
    for (int y = clip.Top; y < clip.Bottom; ++y) {
        const int sy = NearestIndex(y, DstRect.Top, DstRect.Height(), SrcRect.Top, SrcRect.Height(), spanY);
        TColor32* out = Dst.ScanLine(y) + clip.Left;
        if (sy == lastRow) {  // enlarged: the row above is the same
            std::memcpy(out, Dst.ScanLine(y - 1) + clip.Left, column.size() * sizeof(TColor32));
            continue;
        }
        const TColor32* in = Src.ScanLine(sy);
        for (size_t i = 0; i < column.size(); ++i)
            out[i] = in[column[i]];
        lastRow = sy;
    }
}

namespace {
float LinearKernel(float x)
{
    x = std::fabs(x);
    return x < 1.0f ? 1.0f - x : 0.0f;
}
}  // namespace

std::unique_ptr<TCustomResampler> TLinearResampler::Clone() const
{
    return std::make_unique<TLinearResampler>(*this);
}

void TLinearResampler::Resample(TBitmap32& Dst, const TRect& DstRect, const TRect& DstClip, const TBitmap32& Src,
                                const TRect& SrcRect) const
{
    StretchSeparable(Dst, DstRect, DstClip, Src, SrcRect, LinearKernel, 1.0f);
}

std::unique_ptr<TCustomResampler> TDraftResampler::Clone() const
{
    return std::make_unique<TDraftResampler>(*this);
}

void TDraftResampler::Resample(TBitmap32& Dst, const TRect& DstRect, const TRect& DstClip, const TBitmap32& Src,
                               const TRect& SrcRect) const
{
    const bool shrinking = DstRect.Width() < SrcRect.Width() || DstRect.Height() < SrcRect.Height();
    if (!shrinking) {
        TLinearResampler::Resample(Dst, DstRect, DstClip, Src, SrcRect);
        return;
    }
    const TRect clip = ClipDestination(Dst, DstRect, DstClip, Src, SrcRect);
    if (clip.IsEmpty())
        return;
    const TSourceSpan spanX = SpanOf(SrcRect.Left, SrcRect.Right, Src.Width());
    const TSourceSpan spanY = SpanOf(SrcRect.Top, SrcRect.Bottom, Src.Height());

    // Each destination pixel averages the source pixels of its box [x0, x1) x [y0, y1); an enlarged
    // axis gets a box one pixel wide (its nearest source pixel).
    auto boxOf = [](int d, int dstOrigin, int dstSize, int srcOrigin, int srcSize, TSourceSpan span) {
        int lo = BoxEdge(d, dstOrigin, dstSize, srcOrigin, srcSize);
        int hi = BoxEdge(d + 1, dstOrigin, dstSize, srcOrigin, srcSize);
        if (hi <= lo) {
            lo = NearestIndex(d, dstOrigin, dstSize, srcOrigin, srcSize, span);
            hi = lo + 1;
        }
        lo = std::clamp(lo, span.Lo, span.Hi);
        hi = std::clamp(hi, lo + 1, span.Hi + 1);
        return std::pair<int, int>(lo, hi);
    };
    std::vector<std::pair<int, int>> colBox(clip.Width());
    for (int x = clip.Left; x < clip.Right; ++x)
        colBox[x - clip.Left] = boxOf(x, DstRect.Left, DstRect.Width(), SrcRect.Left, SrcRect.Width(), spanX);
    const int colFrom = colBox.front().first;
    const int cols = colBox.back().second - colFrom;
    int widest = 1;
    for (const auto& [x0, x1] : colBox)
        widest = std::max(widest, x1 - x0);

    if (GR32Rows::ActiveSimdLevel() != GR32Rows::TSimdLevel::Plain) {
        // Column sums in 16 bits and the averages in the vector kernels, when the boxes allow it.
        std::vector<uint16_t> sums16(static_cast<size_t>(cols) * 4);
        std::vector<int> from(colBox.size()), to(colBox.size());
        for (size_t i = 0; i < colBox.size(); ++i) {
            from[i] = colBox[i].first - colFrom;
            to[i] = colBox[i].second - colFrom;
        }
        // Boxes of one power-of-two width side by side: whole rows of them at once (level Avx2).
        const int boxWidth = colBox.front().second - colBox.front().first;
        bool uniform = GR32Rows::ActiveSimdLevel() == GR32Rows::TSimdLevel::Avx2 && Log2Exact(boxWidth) >= 0;
        for (size_t i = 0; i < colBox.size() && uniform; ++i)
            uniform = from[i] == static_cast<int>(i) * boxWidth && to[i] == from[i] + boxWidth;
        std::vector<int> area(colBox.size());
        std::vector<float> inverse(colBox.size());
        int areaRows = 0;  // the box height that area and inverse are made for
        std::vector<const uint8_t*> rows;
        bool done = true;
        for (int y = clip.Top; y < clip.Bottom && done; ++y) {
            const auto [y0, y1] = boxOf(y, DstRect.Top, DstRect.Height(), SrcRect.Top, SrcRect.Height(), spanY);
            if (y1 - y0 > 257 || static_cast<int64_t>(y1 - y0) * widest > GR32Rows::MaxBoxArea) {
                done = false;  // boxes too large for the vector kernels: the plain loops below
                break;
            }
            const int areaShift = Log2Exact((y1 - y0) * boxWidth);
            if (uniform && areaShift >= 0 && areaShift <= 8) {
                rows.clear();
                for (int sy = y0; sy < y1; ++sy)
                    rows.push_back(reinterpret_cast<const uint8_t*>(Src.ScanLine(sy) + colFrom));
                GR32Rows::AddRows(rows.data(), y1 - y0, sums16.size(), sums16.data());
                GR32Rows::BoxAveragesUniform(sums16.data(), Log2Exact(boxWidth), areaShift, colBox.size(),
                                             Dst.ScanLine(y) + clip.Left);
                continue;
            }
            if (y1 - y0 != areaRows) {
                areaRows = y1 - y0;
                for (size_t i = 0; i < colBox.size(); ++i) {
                    area[i] = (to[i] - from[i]) * areaRows;
                    inverse[i] = 1.0f / static_cast<float>(area[i]);
                }
            }
            rows.clear();
            for (int sy = y0; sy < y1; ++sy)
                rows.push_back(reinterpret_cast<const uint8_t*>(Src.ScanLine(sy) + colFrom));
            GR32Rows::AddRows(rows.data(), y1 - y0, sums16.size(), sums16.data());
            GR32Rows::BoxAverages(sums16.data(), from.data(), to.data(), area.data(), inverse.data(), colBox.size(),
                                  Dst.ScanLine(y) + clip.Left);
        }
        if (done)
            return;
    }

    std::vector<uint32_t> sums(static_cast<size_t>(cols) * 4);
    for (int y = clip.Top; y < clip.Bottom; ++y) {
        const auto [y0, y1] = boxOf(y, DstRect.Top, DstRect.Height(), SrcRect.Top, SrcRect.Height(), spanY);
        std::fill(sums.begin(), sums.end(), 0u);
        for (int sy = y0; sy < y1; ++sy) {
            const auto* row = reinterpret_cast<const uint8_t*>(Src.ScanLine(sy) + colFrom);
            uint32_t* s = sums.data();
            const size_t n = sums.size();   // four channels per column, counted in 64 bits where pointers are
            for (size_t i = 0; i < n; ++i)  // channel by channel in byte order, vectorised
                s[i] += row[i];
        }
        TColor32* out = Dst.ScanLine(y) + clip.Left;
        for (size_t i = 0; i < colBox.size(); ++i) {
            const auto [x0, x1] = colBox[i];
            uint32_t acc[4] = {0, 0, 0, 0};
            for (int c = x0; c < x1; ++c) {
                const uint32_t* s = &sums[static_cast<size_t>(c - colFrom) * 4];
                acc[0] += s[0];
                acc[1] += s[1];
                acc[2] += s[2];
                acc[3] += s[3];
            }
            const uint32_t area = static_cast<uint32_t>(x1 - x0) * static_cast<uint32_t>(y1 - y0);
            TColor32 p = 0;
            for (int ch = 0; ch < 4; ++ch)
                p |= ((acc[ch] + area / 2) / area) << (8 * ch);
            out[i] = p;
        }
    }
}
