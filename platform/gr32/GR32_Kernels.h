// Filter kernels and the kernel resampler.
//
// TKernelResampler draws a bitmap stretched or shrunk through a separable convolution with its
// kernel: first along the rows, then down the columns. When shrinking, the kernel is widened by
// the reduction so that every source pixel contributes (no aliasing). All four channels, alpha
// included, are filtered alike; source samples beyond the source rectangle repeat its edge pixel;
// results are clamped to 0..255 (negative lobes may overshoot).
//
// The weights of each axis are computed once per call from the kernel into a table of fixed-point
// coefficients (14 fraction bits) over a contiguous run of source pixels; every row and column then
// only multiplies and adds integers. The same code serves 32-bit bitmaps and byte maps.
#pragma once

#include "gr32/GR32.h"
#include "gr32/GR32_Resamplers.h"

#include <memory>

class TCustomKernel {
public:
    TCustomKernel() = default;
    TCustomKernel(const TCustomKernel&) = default;
    TCustomKernel& operator=(const TCustomKernel&) = default;
    virtual ~TCustomKernel() = default;

    [[nodiscard]] virtual const char* ClassName() const = 0;
    [[nodiscard]] virtual std::unique_ptr<TCustomKernel> Clone() const = 0;
    // Weight at distance Value, measured in source pixels at 1:1; symmetric.
    [[nodiscard]] virtual float Filter(float Value) const = 0;
    // Support radius: the weight is zero at and beyond it.
    [[nodiscard]] virtual float GetWidth() const = 0;
};

// A box one pixel wide: nearest neighbour when enlarging, a plain average when shrinking.
class TBoxKernel : public TCustomKernel {
public:
    [[nodiscard]] const char* ClassName() const override { return "TBoxKernel"; }
    [[nodiscard]] std::unique_ptr<TCustomKernel> Clone() const override;
    [[nodiscard]] float Filter(float Value) const override;
    [[nodiscard]] float GetWidth() const override { return 0.5f; }
};

// Lanczos window: sinc(x) * sinc(x / Width) for |x| < Width.
class TLanczosKernel : public TCustomKernel {
public:
    static constexpr float DefaultWidth = 3.0f;
    TLanczosKernel() = default;
    explicit TLanczosKernel(float Width) { SetWidth(Width); }

    [[nodiscard]] const char* ClassName() const override { return "TLanczosKernel"; }
    [[nodiscard]] std::unique_ptr<TCustomKernel> Clone() const override;
    [[nodiscard]] float Filter(float Value) const override;
    [[nodiscard]] float GetWidth() const override { return FWidth; }
    // Limited to 1..16 lobes.
    void SetWidth(float Value);

private:
    float FWidth = DefaultWidth;
};

class TKernelResampler : public TCustomResampler {
public:
    // With a box kernel until another is given.
    TKernelResampler();
    explicit TKernelResampler(std::unique_ptr<TCustomKernel> Kernel);
    TKernelResampler(const TKernelResampler& Other);
    TKernelResampler& operator=(const TKernelResampler& Other);

    [[nodiscard]] const char* ClassName() const override { return "TKernelResampler"; }
    [[nodiscard]] std::unique_ptr<TCustomResampler> Clone() const override;

    [[nodiscard]] const TCustomKernel& Kernel() const { return *FKernel; }
    // Takes ownership; null puts the box kernel back.
    void SetKernel(std::unique_ptr<TCustomKernel> Kernel);

    void Resample(TBitmap32& Dst, const TRect& DstRect, const TRect& DstClip, const TBitmap32& Src,
                  const TRect& SrcRect) const override;
    // The same for byte maps (one channel).
    void Resample(TByteMap& Dst, const TRect& DstRect, const TRect& DstClip, const TByteMap& Src,
                  const TRect& SrcRect) const;

private:
    std::unique_ptr<TCustomKernel> FKernel;
};
