/*
 * Draws the ribbon's pictures in software. Each picture is a series of Painter::Shape calls, and
 * each shape pairs an inside-test closure (Polygon, Circle, Ring, Arc, Line, RoundRect, Head) with
 * a fill, which is a flat colour or a Vertical gradient. Shapes are composited in call order, so
 * later shapes cover earlier ones. PaintRibbonImage picks a routine by index, draws it on a 32 x
 * 32 painter and writes straight-alpha BGRA into the caller's buffer. OrbPicture draws at any size
 * into a new top-down DIB with premultiplied alpha. Coordinates are pixels with y growing down,
 * and pixel (x, y) covers x..x+1.
 */
#include "RibbonImages.h"

#include "win32/Dib.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

struct RGBA {
    float R, G, B, A;
};

RGBA Hex(uint32_t rgb, float a = 1.0f)
{
    return {((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, a};
}

// Linear interpolation of all four channels: t = 0 gives a and t = 1 gives b. Values of t outside
// 0..1 would extrapolate, which is why Vertical clamps t first.
RGBA Mix(RGBA a, RGBA b, float t)
{
    return {a.R + (b.R - a.R) * t, a.G + (b.G - a.G) * t, a.B + (b.B - a.B) * t, a.A + (b.A - a.A) * t};
}

struct P {
    float X, Y;
};

// A small anti-aliased painter: shapes are inside-tests, sampled 4 x 4 per pixel and laid "over"
// the canvas; the fill may vary with the position (gradients).
class Painter {
public:
    // The canvas starts fully transparent, and FPix is row-major with index y * size + x.
    explicit Painter(int size) : FSize(size), FPix(static_cast<size_t>(size * size), RGBA{0, 0, 0, 0}) {}

    using Inside = std::function<bool(float, float)>;
    using Fill = std::function<RGBA(float, float)>;

    // For each pixel, counts how many of 16 sub-sample points lie inside the shape; the points sit
    // at quarter-pixel centres, x + 0.125, 0.375 and so on. The coverage, hits / 16, scales the
    // fill's alpha. For example, an edge running down the middle of a pixel column gives 8 hits,
    // so an opaque fill is laid with alpha 0.5. Every shape costs 16 inside-tests for each pixel
    // of the whole canvas.
    void Shape(const Inside& inside, const Fill& fill)
    {
        for (int y = 0; y < FSize; ++y)
            for (int x = 0; x < FSize; ++x) {
                int hits = 0;
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx)
                        hits += inside(x + (sx + 0.5f) / 4, y + (sy + 0.5f) / 4);
                if (!hits)
                    continue;
                // The fill is sampled once, at the pixel centre, not once per sub-sample.
                RGBA c = fill(x + 0.5f, y + 0.5f);
                Over(FPix[static_cast<size_t>(y * FSize + x)], c, c.A * hits / 16.0f);
            }
    }
    void Shape(const Inside& inside, RGBA color)
    {
        Shape(inside, [color](float, float) { return color; });
    }

    [[nodiscard]] const std::vector<RGBA>& Pixels() const { return FPix; }
    [[nodiscard]] int Size() const { return FSize; }

private:
    // Straight-alpha "source over" compositing. The new alpha is a + dA(1 − a), and the colour is
    // the alpha-weighted blend divided by that alpha. For example, a = 0.5 over an empty pixel
    // gives alpha 0.5 with the source colour unchanged; over an opaque pixel it gives alpha 1 and
    // a plain 50/50 mix. Alpha out ≤ 0 happens only when both are transparent, and returning then
    // avoids a division by zero.
    static void Over(RGBA& d, RGBA s, float a)
    {
        const float out = a + d.A * (1 - a);
        if (out <= 0)
            return;
        d.R = (s.R * a + d.R * d.A * (1 - a)) / out;
        d.G = (s.G * a + d.G * d.A * (1 - a)) / out;
        d.B = (s.B * a + d.B * d.A * (1 - a)) / out;
        d.A = out;
    }
    int FSize;
    std::vector<RGBA> FPix;
};

// ---- inside-tests ----

Painter::Inside Polygon(std::vector<P> pts)
{
    // Even-odd rule by ray casting. Each edge (j, i) that straddles the horizontal line through y
    // toggles the result when it crosses that line to the right of x. The half-open test (Y > y)
    // counts a vertex shared by two edges only once.
    return [pts](float x, float y) {
        bool in = false;
        for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
            if ((pts[i].Y > y) != (pts[j].Y > y) &&
                x < (pts[j].X - pts[i].X) * (y - pts[i].Y) / (pts[j].Y - pts[i].Y) + pts[i].X)
                in = !in;
        }
        return in;
    };
}

Painter::Inside Circle(float cx, float cy, float r)
{
    // A point exactly on the circle counts as inside.
    return [=](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
}

Painter::Inside Ring(float cx, float cy, float r1, float r2)
{
    // A point is inside the annulus when its squared distance lies between r1² and r2², with both
    // bounds included.
    return [=](float x, float y) {
        const float d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        return d >= r1 * r1 && d <= r2 * r2;
    };
}

// Part of a ring between two angles (degrees, counter-clockwise from the right, y down on screen).
Painter::Inside Arc(float cx, float cy, float r1, float r2, float from, float to)
{
    return [=](float x, float y) {
        const float d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        if (d < r1 * r1 || d > r2 * r2)
            return false;
        // The angle is measured with y flipped (cy - y) so that it grows counter-clockwise on
        // screen; it is then brought into 0..360.
        float a = std::atan2(cy - y, x - cx) * 180.0f / 3.14159265f;
        if (a < 0)
            a += 360;
        // When from > to, the range wraps through 0. For example, Help's 300..180 keeps a ≥ 300 or
        // a ≤ 180, which is 240 degrees, and leaves out 180..300, the lower-left part.
        return from <= to ? (a >= from && a <= to) : (a >= from || a <= to);
    };
}

Painter::Inside Line(P a, P b, float width)
{
    return [=](float x, float y) {
        const float dx = b.X - a.X, dy = b.Y - a.Y;
        // Projects the point onto the segment and clamps t to 0..1, which makes the ends round
        // like a capsule. The point is inside when its distance to the nearest segment point is at
        // most width / 2, compared squared.
        float t = ((x - a.X) * dx + (y - a.Y) * dy) / (dx * dx + dy * dy);
        t = std::clamp(t, 0.0f, 1.0f);
        const float px = a.X + t * dx - x, py = a.Y + t * dy - y;
        return px * px + py * py <= width * width / 4;
    };
}

Painter::Inside RoundRect(float l, float t, float r, float b, float radius)
{
    return [=](float x, float y) {
        if (x < l || x > r || y < t || y > b)
            return false;
        // Clamping the point into the rectangle shrunk by radius gives its nearest core point, so
        // the distance is 0 along straight edges and matters only near corners. For example, in
        // RoundRect(4, 3, 20, 23, 1.5) the point (4.2, 3.2) clamps to (5.5, 4.5); its squared
        // distance is 3.38, which exceeds 2.25, so that corner is cut.
        const float cx = std::clamp(x, l + radius, r - radius), cy = std::clamp(y, t + radius, b - radius);
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
    };
}

Painter::Fill Vertical(RGBA top, RGBA bottom, float y0, float y1)
{
    // The gradient depends on y only: y0 gives top, y1 gives bottom, and values beyond are
    // clamped. For example, Vertical(LightBlue, Blue, 6, 26) at y = 16 gives t = 0.5.
    return [=](float, float y) { return Mix(top, bottom, std::clamp((y - y0) / (y1 - y0), 0.0f, 1.0f)); };
}

// An arrow head: a triangle with its tip at Tip, pointing along (dx, dy).
Painter::Inside Head(P tip, float dx, float dy, float length, float half)
{
    // Normalises the direction so that length and half are in pixels. The two base corners lie
    // half to each side along the perpendicular (-dy, dx). For example, Resize's Head({26, 6}, 1,
    // -1, 7, 4.5) has its base near (21.05, 10.95).
    const float n = std::sqrt(dx * dx + dy * dy);
    dx /= n;
    dy /= n;
    const P base{tip.X - dx * length, tip.Y - dy * length};
    return Polygon({tip, {base.X - dy * half, base.Y + dx * half}, {base.X + dy * half, base.Y - dx * half}});
}

const RGBA Outline = Hex(0x2B4F81);
const RGBA Blue = Hex(0x3A78C9);
const RGBA LightBlue = Hex(0x8DBAF0);

void Page(Painter& p, float l, float t, float r, float b)
{
    // Draws a dark rounded border, then a gradient face inset by one pixel. Text lines follow
    // every 3.5 pixels, starting 5 below the top, while y stays below b - 3. For Copy's first page
    // (t 3, b 23) this gives lines at 8, 11.5, 15 and 18.5.
    p.Shape(RoundRect(l, t, r, b, 1.5f), Hex(0x4F6584));
    p.Shape(RoundRect(l + 1, t + 1, r - 1, b - 1, 1), Vertical(Hex(0xFFFFFF), Hex(0xDDE7F4), t, b));
    for (float y = t + 5; y < b - 3; y += 3.5f)
        p.Shape(Line({l + 3.5f, y}, {r - 3.5f, y}, 1.3f), Hex(0x5F8FD0));
}

void Magnifier(Painter& p)
{
    // The handle is drawn first so that the translucent lens and the rim paint over its upper end.
    p.Shape(Line({19, 19}, {28, 28}, 5.5f), Hex(0x5A4632));
    p.Shape(Circle(13, 13, 10), Hex(0xDDEBFA, 0.85f));
    p.Shape(Ring(13, 13, 8.5f, 11), Vertical(Hex(0x7A8DA8), Hex(0x3F5070), 2, 24));
}

void Open(Painter& p)
{
    p.Shape(Polygon({{3, 7}, {12, 7}, {14, 10}, {27, 10}, {27, 26}, {3, 26}}),
            Vertical(Hex(0xD9A92E), Hex(0xB9861A), 7, 26));
    p.Shape(Polygon({{8, 14}, {31, 14}, {26, 27}, {3, 27}}), Vertical(Hex(0xFFE08A), Hex(0xF2BC3F), 14, 27));
    p.Shape(Line({8, 14}, {31, 14}, 1), Hex(0xFFF3C8));
}

void SaveAs(Painter& p)
{
    p.Shape(RoundRect(4, 4, 28, 28, 3), Vertical(Hex(0x4A86D4), Hex(0x2A5AA0), 4, 28));
    p.Shape(RoundRect(8, 5, 24, 15, 1), Hex(0xF4F7FB));
    p.Shape(Line({10, 8}, {22, 8}, 1.2f), Hex(0x9DB0C8));
    p.Shape(Line({10, 11}, {22, 11}, 1.2f), Hex(0x9DB0C8));
    p.Shape(RoundRect(10, 19, 22, 28, 1), Hex(0x1E3F70));
    p.Shape(RoundRect(17, 21, 20, 26, 0.5f), Hex(0xC9D6E8));
}

void UndoRedo(Painter& p, bool redo)
{
    // Redo mirrors x about the canvas (x → 32 − x) in both the arc-and-stem test and the head tip,
    // so redo is undo flipped horizontally.
    auto mx = [redo](float x) { return redo ? 32 - x : x; };
    // A half ring over the top, ending in a head that points back down-left (undo) or down-right (redo).
    p.Shape(
        [redo](float x, float y) {
            const float fx = redo ? 32 - x : x;
            return Arc(17, 18, 6, 11, 0, 160)(fx, y) || Line({26.5f, 18}, {26.5f, 25}, 5)(fx, y);
        },
        Vertical(LightBlue, Blue, 6, 26));
    // The head's x direction is negated together with its tip, so it still points away from the
    // stem's side.
    p.Shape(Head({mx(3), 22}, redo ? 0.6f : -0.6f, 1, 9, 7), Blue);
}

void Copy(Painter& p)
{
    Page(p, 4, 3, 20, 23);
    // The second page is drawn later and covers the lower right of the first.
    Page(p, 12, 9, 28, 29);
}

void Paste(Painter& p)
{
    p.Shape(RoundRect(5, 5, 25, 29, 2.5f), Vertical(Hex(0xB98A52), Hex(0x8C6232), 5, 29));
    p.Shape(RoundRect(11, 2, 19, 8, 2), Hex(0x8C9AAE));
    Page(p, 13, 11, 29, 30);
}

void ZoomInOut(Painter& p, bool in)
{
    Magnifier(p);
    p.Shape(Line({8.5f, 13}, {17.5f, 13}, 2.6f), Hex(0x1F4C8F));
    // The horizontal bar alone reads as minus; adding the vertical bar makes it a plus.
    if (in)
        p.Shape(Line({13, 8.5f}, {13, 17.5f}, 2.6f), Hex(0x1F4C8F));
}

void Resize(Painter& p)
{
    p.Shape(RoundRect(3, 3, 29, 29, 2), Hex(0x6F7F95));
    p.Shape(RoundRect(4.5f, 4.5f, 27.5f, 27.5f, 1.5f), Vertical(Hex(0xFFFFFF), Hex(0xDCE6F3), 4, 28));
    p.Shape(RoundRect(6, 14, 18, 26, 1), Vertical(LightBlue, Blue, 14, 26));
    p.Shape(Line({15, 17}, {24, 8}, 2.4f), Hex(0x1F4C8F));
    p.Shape(Head({26, 6}, 1, -1, 7, 4.5f), Hex(0x1F4C8F));
}

void Filters(Painter& p)
{
    p.Shape(Line({5, 28}, {20, 13}, 4), Vertical(Hex(0x4B4B4B), Hex(0x1E1E1E), 13, 28));
    p.Shape(Line({18, 15}, {21, 12}, 4.2f), Hex(0xF4F4F4));
    auto star = [](float cx, float cy, float r) {
        std::vector<P> pts;
        // Eight points at 45-degree steps alternate between radius r and 0.38 r, giving a
        // four-pointed star.
        for (int i = 0; i < 8; ++i) {
            const float a = i * 3.14159265f / 4;
            const float rr = i % 2 ? r * 0.38f : r;
            pts.push_back({cx + rr * std::cos(a), cy + rr * std::sin(a)});
        }
        return Polygon(pts);
    };
    p.Shape(star(24, 8, 7), Hex(0xF5B921));
    p.Shape(star(12, 6, 3.5f), Hex(0x7EC4F2));
    p.Shape(star(27, 20, 3.5f), Hex(0xE86FB0));
}

void Help(Painter& p)
{
    p.Shape(Circle(16, 16, 14), Vertical(Hex(0x6FA6E8), Hex(0x1F5BB0), 2, 30));
    p.Shape(Arc(16, 12, 3.2f, 6.2f, 300, 180), Hex(0xFFFFFF));  // the hook of the question mark
    p.Shape(Line({18.5f, 15.5f}, {16, 18.5f}, 3), Hex(0xFFFFFF));
    p.Shape(Line({16, 18.5f}, {16, 20}, 3), Hex(0xFFFFFF));
    p.Shape(Circle(16, 24.5f, 1.9f), Hex(0xFFFFFF));
}

void Rotate(Painter& p)
{
    p.Shape(RoundRect(10, 10, 22, 22, 1.5f), Vertical(Hex(0xFFFFFF), Hex(0xD6E2F1), 10, 22));
    // Three quarters of a ring, clockwise from the top, with the head at its end on the left.
    p.Shape(Arc(16, 16, 9.5f, 13, 190, 90), Vertical(Hex(0x6CC06A), Hex(0x2F8A3B), 3, 29));
    p.Shape(Head({5, 11}, -0.25f, -1, 8, 6.5f), Hex(0x2F8A3B));
}

uint32_t ToBGRA(RGBA c, bool premultiply)
{
    // With premultiply, the colour channels are scaled by alpha first. For example, white at alpha
    // 0.5 gives 0x80808080 (lround(127.5) is 128), while straight alpha gives 0x80FFFFFF.
    const float a = std::clamp(c.A, 0.0f, 1.0f);
    const float k = premultiply ? a : 1.0f;
    auto ch = [](float v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    // Packs alpha into bits 24–31, then R, G and B; each channel is clamped to 0..1 and rounded to
    // 0..255.
    return (ch(a) << 24) | (ch(c.R * k) << 16) | (ch(c.G * k) << 8) | ch(c.B * k);
}

}  // namespace

void PaintRibbonImage(int Index, uint32_t* Pixels)
{
    Painter p(32);
    // Pixels must hold 32 x 32 = 1024 values. An index outside 0..11 leaves the canvas empty, so
    // all 1024 values become 0, which is transparent.
    switch (Index) {
    case 0: Open(p); break;
    case 1: SaveAs(p); break;
    case 2: UndoRedo(p, false); break;
    case 3: UndoRedo(p, true); break;
    case 4: Copy(p); break;
    case 5: Paste(p); break;
    case 6: ZoomInOut(p, true); break;
    case 7: ZoomInOut(p, false); break;
    case 8: Resize(p); break;
    case 9: Filters(p); break;
    case 10: Help(p); break;
    case 11: Rotate(p); break;
    default: break;
    }
    const auto& px = p.Pixels();
    for (size_t i = 0; i < px.size(); ++i)
        Pixels[i] = ToBGRA(px[i], false);
}

win32::Bitmap OrbPicture(int Size)
{
    Painter p(Size);
    // The radius is half the size less 0.5, so the edge anti-aliasing stays inside the picture.
    const float c = Size / 2.0f, r = Size / 2.0f - 0.5f;
    p.Shape(Circle(c, c, r), Vertical(Hex(0x5C8FD6), Hex(0x0E2F66), 0, static_cast<float>(Size)));
    p.Shape(Ring(c, c, r - 1.6f, r), Hex(0x0A2350, 0.9f));
    // A gloss over the upper half.
    p.Shape([=](float x, float y) { return Circle(c, c * 0.62f, r * 0.78f)(x, y) && y < c; },
            Vertical(Hex(0xFFFFFF, 0.55f), Hex(0xFFFFFF, 0.05f), c * 0.1f, c));
    // The product's initial: a broad V.
    const float s = Size / 45.0f;
    p.Shape(Polygon({{12 * s, 13 * s},
                     {17.5f * s, 13 * s},
                     {22.5f * s, 27 * s},
                     {27.5f * s, 13 * s},
                     {33 * s, 13 * s},
                     {25.5f * s, 33 * s},
                     {19.5f * s, 33 * s}}),
            Vertical(Hex(0xFFFFFF), Hex(0xD7E6FA), 13 * s, 33 * s));

    void* bits = nullptr;
    win32::Bitmap bmp(win32::createTopDownDib32(Size, Size, &bits));
    // When the DIB cannot be made, the empty bitmap is returned and no pixels are written.
    if (!bmp)
        return bmp;
    auto* out = static_cast<uint32_t*>(bits);
    const auto& px = p.Pixels();
    // The DIB is top-down, so its rows follow the same order as FPix.
    for (size_t i = 0; i < px.size(); ++i)
        out[i] = ToBGRA(px[i], true);
    return bmp;
}
