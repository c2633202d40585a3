// Image-file component against the bare libraries, and view repaint speed.
//
// Open and save of a 4000 x 3000 JPEG and PNG through TImageEnIO, each compared in the same run
// with a bare libjpeg / libpng loop over the same file (stdio source and destination, RGB rows):
// the ratio is component time / bare time (best of several runs). Then the repaint of that image
// in a 1600 x 1000 view at scales 1/4, 1 and 3 with each resampler, as output megapixels per second.
#include "BenchTiming.h"
#include "gr32/GR32_Image.h"
#include "gr32/GR32_Resamplers.h"
#include "imageen/ImageEnIO.h"

#include <jpeglib.h>
#include <png.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Every loop and buffer below uses W and H rather than the bitmap's own size, so any bitmap passed
// to RgbRows or the bare encoders must be exactly W x H.
constexpr int W = 4000;
constexpr int H = 3000;

// A photo-like test image: smooth gradients, some texture and noise.
TBitmap32 Photo()
{
    TBitmap32 b(W, H);
    // The fixed seed makes each run build the same pixels, so the file sizes and codec work stay
    // the same from run to run.
    std::mt19937 rng(3);
    for (int y = 0; y < H; ++y) {
        TColor32* row = b.ScanLine(y);
        for (int x = 0; x < W; ++x) {
            // rng() % 9 gives 0..8, so n is noise from -4 to +4. The clamps keep each channel in
            // 0..255. For example, green at y = 2999 is 2999*255/3000 = 254; on a checkerboard
            // square it gets another 20, and the clamp brings it back to 255.
            const int n = static_cast<int>(rng() % 9) - 4;
            const int r = std::clamp((x * 255) / W + n, 0, 255);
            // (x / 40 + y / 40) % 2 switches every 40 pixels, which adds a 20-level checkerboard
            // of edges for the codecs to encode.
            const int g = std::clamp((y * 255) / H + ((x / 40 + y / 40) % 2) * 20 + n, 0, 255);
            const int bl = std::clamp(128 + static_cast<int>(60 * std::sin(x * 0.01) * std::cos(y * 0.013)) + n, 0,
                                      255);
            row[x] = Color32(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(bl));
        }
    }
    return b;
}

// Packs the bitmap top-down as 3 bytes per pixel in R, G, B order with a row stride of W*3, with
// no alpha. This is the layout that JCS_RGB and PNG_COLOR_TYPE_RGB rows expect. For example, pixel
// (1, 2) starts at byte (2*4000+1)*3 = 24003. main builds it once, so the conversion is never part
// of a bare timing.
std::vector<uint8_t> RgbRows(const TBitmap32& b)
{
    std::vector<uint8_t> rgb(static_cast<size_t>(W) * H * 3);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const TColor32 c = b.Pixel(x, y);
            uint8_t* p = &rgb[(static_cast<size_t>(y) * W + x) * 3];
            p[0] = RedComponent(c);
            p[1] = GreenComponent(c);
            p[2] = BlueComponent(c);
        }
    return rgb;
}

void BareJpegEncode(const std::vector<uint8_t>& rgb, const std::string& name)
{
    FILE* f = std::fopen(name.c_str(), "wb");
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = W;
    c.image_height = H;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    // libjpeg picks its defaults from in_color_space, so that must be set first. jpeg_set_quality
    // must come after jpeg_set_defaults, which would otherwise reset the quality.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 90, TRUE);
    jpeg_start_compress(&c, TRUE);
    // Each jpeg_write_scanlines call writes one row and moves next_scanline on by one, so the row
    // pointer follows the encoder's position.
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(&rgb[static_cast<size_t>(c.next_scanline) * W * 3]);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(f);
}

void BareJpegDecode(const std::string& name, std::vector<uint8_t>& rgb)
{
    FILE* f = std::fopen(name.c_str(), "rb");
    jpeg_decompress_struct d{};
    jpeg_error_mgr err{};
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_stdio_src(&d, f);
    jpeg_read_header(&d, TRUE);
    // jpeg_read_header fills in a default output colour space, so the RGB request has to come
    // after it and before jpeg_start_decompress.
    d.out_color_space = JCS_RGB;
    jpeg_start_decompress(&d);
    rgb.resize(static_cast<size_t>(d.output_width) * d.output_height * 3);
    while (d.output_scanline < d.output_height) {
        JSAMPROW row = &rgb[static_cast<size_t>(d.output_scanline) * d.output_width * 3];
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    std::fclose(f);
}

void BarePngEncode(const std::vector<uint8_t>& rgb, const std::string& name)
{
    FILE* f = std::fopen(name.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, W, H, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < H; ++y)
        png_write_row(png, &rgb[static_cast<size_t>(y) * W * 3]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

// No libpng transforms are set, so the rows come out as stored. This matches the 8-bit RGB files
// that BarePngEncode writes.
void BarePngDecode(const std::string& name, std::vector<uint8_t>& rgb)
{
    FILE* f = std::fopen(name.c_str(), "rb");
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    rgb.resize(static_cast<size_t>(w) * h * 3);
    for (png_uint_32 y = 0; y < h; ++y)
        png_read_row(png, &rgb[static_cast<size_t>(y) * w * 3], nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
}

std::string TempName(const char* name)
{
    char base[MAX_PATH] = {};
    // GetTempPathA returns the folder with a trailing backslash, so the name can be appended
    // directly.
    GetTempPathA(MAX_PATH, base);
    return std::string(base) + name;
}

// Each side writes its own file and later opens that same file. The open times therefore compare
// each side reading its own output, even if the two files differ. The saves run first because the
// opens need the files. A ratio above 1 means the component is slower.
void CompareFormat(const char* label, const std::string& ext, int runs, const TBitmap32& image,
                   const std::vector<uint8_t>& rgb,
                   const std::function<void(const std::vector<uint8_t>&, const std::string&)>& bareEncode,
                   const std::function<void(const std::string&, std::vector<uint8_t>&)>& bareDecode)
{
    const std::string ours = TempName(("orv_bench_ours." + ext).c_str());
    const std::string bare = TempName(("orv_bench_bare." + ext).c_str());
    // The writer gets its own copy, because the caller's image is const.
    TBitmap32 source(image);
    TBitmap32 loaded;
    std::vector<uint8_t> decoded;
    TImageEnIO writer, reader;
    writer.SetAttachedBitmap(&source);
    reader.SetAttachedBitmap(&loaded);
    // The machine is shared: runs of the two sides alternate, and the best of each counts.
    double saveOurs = 1e30, saveBare = 1e30, openOurs = 1e30, openBare = 1e30;
    for (int i = 0; i < runs; ++i) {
        saveOurs = std::min(saveOurs, Seconds([&] { writer.SaveToFile(ours); }));
        saveBare = std::min(saveBare, Seconds([&] { bareEncode(rgb, bare); }));
    }
    // There are twice as many opens as saves: with runs = 7 for JPEG that is 14 opens, and with
    // runs = 2 for PNG it is 4.
    for (int i = 0; i < 2 * runs; ++i) {
        openOurs = std::min(openOurs, Seconds([&] { reader.LoadFromFile(ours); }));
        openBare = std::min(openBare, Seconds([&] { bareDecode(bare, decoded); }));
    }
    std::printf("%-5s open: component %7.1f ms, bare library %7.1f ms, ratio %.3f\n", label, openOurs * 1e3,
                openBare * 1e3, openOurs / openBare);
    std::printf("%-5s save: component %7.1f ms, bare library %7.1f ms, ratio %.3f\n", label, saveOurs * 1e3,
                saveBare * 1e3, saveOurs / saveBare);
    DeleteFileA(ours.c_str());
    DeleteFileA(bare.c_str());
}

void Repaint(TBitmap32& image)
{
    // The parent has no WS_VISIBLE, so it is never shown. It exists only to give the view a window
    // handle.
    HWND parent = CreateWindowExA(0, "STATIC", "bench", WS_OVERLAPPEDWINDOW, 0, 0, 1700, 1100, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    TImgView32 view;
    // The scroll bar widths are added so that the viewport left inside them can be 1600 x 1000.
    // The printed size comes from GetViewportRect, so it shows what was actually obtained.
    const int vw = 1600 + GetSystemMetrics(SM_CXVSCROLL);
    const int vh = 1000 + GetSystemMetrics(SM_CYHSCROLL);
    view.CreateHandle(parent, Bounds(0, 0, vw, vh));
    view.Bitmap().Assign(image);
    view.Bitmap().Changed();
    const TRect viewport = view.GetViewportRect();
    TBitmap32 target;
    struct TCase {
        float Scale;
        std::unique_ptr<TCustomResampler> Resampler;
    };
    std::vector<TCase> cases;
    // Nine cases in all: three scales, each with the nearest, draft and linear resamplers.
    for (float s : {0.25f, 1.0f, 3.0f}) {
        cases.push_back({s, std::make_unique<TNearestResampler>()});
        cases.push_back({s, std::make_unique<TDraftResampler>()});
        cases.push_back({s, std::make_unique<TLinearResampler>()});
    }
    std::printf("repaint of %d x %d in a %d x %d view:\n", W, H, viewport.Width(), viewport.Height());
    for (TCase& c : cases) {
        // The view gets a clone, so c.Resampler stays owned by the case and is still there to give
        // its ClassName in the printout.
        view.Bitmap().SetResampler(c.Resampler->Clone());
        view.SetScale(c.Scale);
        view.ScrollToCenter(W / 2, H / 2);
        TRect shown;
        // Only the output pixels the image actually covers count. At scale 1/4 the image is 1000 x
        // 750, so 0.75 MP. At scales 1 and 3 it fills the whole 1600 x 1000 viewport, so 1.6 MP.
        IntersectRect(shown, view.GetBitmapRect(), viewport);
        const double t = BestSeconds(5, [&] { view.PaintTo(target, viewport); });
        const double mp = static_cast<double>(shown.Width()) * shown.Height() / 1e6;
        std::printf("  scale %-5g %-18s %6.1f ms for %.2f MP of image: %7.1f MP/s\n", c.Scale, c.Resampler->ClassName(),
                    t * 1e3, mp, mp / t);
    }
    DestroyWindow(parent);
}

}  // namespace

int main()
{
    TBitmap32 image = Photo();
    const std::vector<uint8_t> rgb = RgbRows(image);
    std::printf("image %d x %d; best of alternating runs (JPEG 7 saves, 14 opens; PNG 2 saves, 4 opens)\n", W, H);
    CompareFormat("JPEG", "jpg", 7, image, rgb, BareJpegEncode, BareJpegDecode);
    CompareFormat("PNG", "png", 2, image, rgb, BarePngEncode, BarePngDecode);
    Repaint(image);
    return 0;
}
