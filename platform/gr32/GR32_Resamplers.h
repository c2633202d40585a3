// Resamplers: how a TBitmap32 is drawn when it is stretched or shrunk.
//
// A resampler maps a source rectangle onto a destination rectangle of any size and writes only the
// destination pixels inside a clip rectangle, so a view can redraw just the part of a zoomed image
// that is visible. All four channels (alpha included) are filtered alike.
#pragma once

#include "gr32/GR32.h"

#include <functional>
#include <memory>

class TCustomResampler {
public:
    TCustomResampler() = default;
    TCustomResampler(const TCustomResampler&) = default;
    TCustomResampler& operator=(const TCustomResampler&) = default;
    virtual ~TCustomResampler() = default;

    [[nodiscard]] virtual const char* ClassName() const = 0;
    [[nodiscard]] virtual std::unique_ptr<TCustomResampler> Clone() const = 0;

    // Draws SrcRect of Src stretched onto DstRect of Dst. DstRect may reach outside Dst; only the
    // pixels inside DstClip, DstRect and Dst's bounds are written. Source samples outside
    // SrcRect (or outside Src) are taken from its nearest edge pixel.
    virtual void Resample(TBitmap32& Dst, const TRect& DstRect, const TRect& DstClip, const TBitmap32& Src,
                          const TRect& SrcRect) const = 0;
};

// Nearest neighbour: each destination pixel takes the source pixel under its centre.
class TNearestResampler : public TCustomResampler {
public:
    [[nodiscard]] const char* ClassName() const override { return "TNearestResampler"; }
    [[nodiscard]] std::unique_ptr<TCustomResampler> Clone() const override;
    void Resample(TBitmap32& Dst, const TRect& DstRect, const TRect& DstClip, const TBitmap32& Src,
                  const TRect& SrcRect) const override;
};

// Bilinear when enlarging; a triangle filter as wide as the reduction when shrinking.
class TLinearResampler : public TCustomResampler {
public:
    [[nodiscard]] const char* ClassName() const override { return "TLinearResampler"; }
    [[nodiscard]] std::unique_ptr<TCustomResampler> Clone() const override;
    void Resample(TBitmap32& Dst, const TRect& DstRect, const TRect& DstClip, const TBitmap32& Src,
                  const TRect& SrcRect) const override;
};

// Draft quality: a plain box average when shrinking (fast, each source pixel read once), bilinear
// when enlarging.
class TDraftResampler : public TLinearResampler {
public:
    [[nodiscard]] const char* ClassName() const override { return "TDraftResampler"; }
    [[nodiscard]] std::unique_ptr<TCustomResampler> Clone() const override;
    void Resample(TBitmap32& Dst, const TRect& DstRect, const TRect& DstClip, const TBitmap32& Src,
                  const TRect& SrcRect) const override;
};

// Building blocks shared with kernel-based resamplers.
namespace GR32Resample {

// A symmetric filter kernel: weight at distance x, measured in source pixels at 1:1; zero for |x| >= Width.
using TKernel = std::function<float(float x)>;

// Separable convolution with Kernel (widened by the reduction factor when shrinking). Coefficient
// tables are built once per call; negative lobes are allowed, results are clamped to 0..255.
void StretchSeparable(TBitmap32& Dst, const TRect& DstRect, const TRect& DstClip, const TBitmap32& Src,
                      const TRect& SrcRect, const TKernel& Kernel, float Width);

// The part of DstRect that Resample writes: DstRect ∩ DstClip ∩ Dst's bounds (empty when nothing is drawn).
[[nodiscard]] TRect ClipDestination(const TBitmap32& Dst, const TRect& DstRect, const TRect& DstClip,
                                    const TBitmap32& Src, const TRect& SrcRect);

// Copies pixels 1:1 when no scaling is involved; returns false (and does nothing) otherwise.
bool TryCopyUnscaled(TBitmap32& Dst, const TRect& DstRect, const TRect& Clip, const TBitmap32& Src,
                     const TRect& SrcRect);

}  // namespace GR32Resample
