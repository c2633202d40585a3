// JPEG 2000 and Windows bitmap files of a large image: save and open times, and the memory the
// loader needs beyond the image itself, against a bare whole-image decode with OpenJPEG of the
// same file in the same run (the way the loader decoded before it went tile by tile).
//
// Each opening runs in a child process of its own, which reports its peak working set.
#include "BenchTiming.h"
#include "imageen/ImageEnIO.h"

#include <openjpeg.h>
#include <psapi.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

// 6000 x 4000 pixels at 4 bytes each is 96,000,000 bytes, about 92 MiB. Both imageMb and PeakMb
// divide by 1 << 20.
constexpr int W = 6000;
constexpr int H = 4000;

// The peak working set never falls. Child therefore subtracts the peak read before the open, so
// only the growth during the open counts.
double PeakMb()
{
    PROCESS_MEMORY_COUNTERS c{};
    GetProcessMemoryInfo(GetCurrentProcess(), &c, sizeof c);
    return static_cast<double>(c.PeakWorkingSetSize) / (1 << 20);
}

TBitmap32 Photo()
{
    TBitmap32 b(W, H);
    std::mt19937 rng(3);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const int n = static_cast<int>(rng() % 9) - 4;
            // Three ramps with noise from -4 to +4. Blue runs along the diagonal, reaching 254 at
            // the far corner ((5999+3999)*255/10000 = 254).
            b.SetPixel(x, y,
                       Color32(static_cast<uint8_t>(std::clamp((x * 255) / W + n, 0, 255)),
                               static_cast<uint8_t>(std::clamp((y * 255) / H + n, 0, 255)),
                               static_cast<uint8_t>(std::clamp(((x + y) * 255) / (W + H) + n, 0, 255))));
        }
    return b;
}

// Read cursor for the stream callbacks below: Position is the offset of the next byte of Data to
// hand to OpenJPEG.
struct TMemory {
    const std::vector<uint8_t>* Data;
    size_t Position = 0;
};

// The whole image through opj_decode, from the file's bytes in memory.
void BareDecode(const std::vector<uint8_t>& bytes)
{
    TMemory m{&bytes};
    opj_codec_t* codec = opj_create_decompress(OPJ_CODEC_JP2);
    opj_dparameters_t p;
    opj_set_default_decoder_parameters(&p);
    opj_setup_decoder(codec, &p);
    opj_stream_t* s = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
    // No free function is passed, because m lives on this function's stack and outlasts the
    // stream, which is destroyed before the function returns.
    opj_stream_set_user_data(s, &m, nullptr);
    opj_stream_set_user_data_length(s, bytes.size());
    opj_stream_set_read_function(s, [](void* buffer, OPJ_SIZE_T n, void* user) -> OPJ_SIZE_T {
        auto* mem = static_cast<TMemory*>(user);
        const size_t left = mem->Data->size() - mem->Position;
        // Returning (OPJ_SIZE_T)-1 is how OpenJPEG's read callback signals the end of the stream.
        if (left == 0)
            return static_cast<OPJ_SIZE_T>(-1);
        n = std::min(n, left);
        std::memcpy(buffer, mem->Data->data() + mem->Position, n);
        mem->Position += n;
        return n;
    });
    opj_stream_set_skip_function(s, [](OPJ_OFF_T n, void* user) -> OPJ_OFF_T {
        static_cast<TMemory*>(user)->Position += static_cast<size_t>(n);
        return n;
    });
    opj_stream_set_seek_function(s, [](OPJ_OFF_T to, void* user) -> OPJ_BOOL {
        static_cast<TMemory*>(user)->Position = static_cast<size_t>(to);
        return OPJ_TRUE;
    });
    opj_image_t* image = nullptr;
    // Short-circuiting means the decode runs only after the header is read, and the end step runs
    // only after a successful decode.
    if (!opj_read_header(s, codec, &image) || !opj_decode(codec, s, image) || !opj_end_decompress(codec, s))
        std::printf("bare decode failed\n");
    opj_image_destroy(image);
    opj_stream_destroy(s);
    opj_destroy_codec(codec);
}

// Runs this program with the arguments and returns what it prints.
std::string RunChild(const std::string& arguments)
{
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE read = nullptr, write = nullptr;
    // Both pipe ends start out inheritable. The read end is then made non-inheritable, so the
    // child holds only the write end.
    CreatePipe(&read, &write, &sa, 0);
    SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = write;
    si.hStdError = write;
    PROCESS_INFORMATION pi{};
    // The program's own path is quoted in case it contains spaces. CreateProcessA may modify its
    // command line, so it gets the string's writable buffer.
    std::string command = std::string("\"") + self + "\" " + arguments;
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi))
        return "cannot start the child process\n";
    // The parent's copy of the write end is closed here. Once the child exits, ReadFile then fails
    // or returns 0 bytes; while any write end stays open, the loop would keep waiting.
    CloseHandle(write);
    std::string out;
    char buffer[512];
    DWORD got = 0;
    // All of the output is drained before waiting on the process, so the child can never block on
    // a full pipe.
    while (ReadFile(read, buffer, sizeof buffer, &got, nullptr) && got > 0)
        out.append(buffer, got);
    WaitForSingleObject(pi.hProcess, INFINITE);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    CloseHandle(read);
    return out;
}

// Child: opens the file one way and prints "seconds peak-MB-above-start".
int Child(const std::string& how, const std::string& file)
{
    // The baseline is taken before the bare branch reads the file, so the bare peak includes the
    // file's bytes held in memory. The bare time, however, covers only BareDecode. The loader's
    // time includes its own file reading.
    const double start = PeakMb();
    double t = 0;
    if (how == "loader") {
        TBitmap32 loaded;
        TImageEnIO io;
        io.SetAttachedBitmap(&loaded);
        t = Seconds([&] { io.LoadFromFile(file); });
    } else {
        std::ifstream in(file, std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        t = Seconds([&] { BareDecode(bytes); });
    }
    // Prints seconds and then megabytes, the two numbers that main's sscanf reads back.
    std::printf("%.2f %.0f\n", t, PeakMb() - start);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // Exactly two arguments selects the child mode: argv[1] is the way to open ("loader", or
    // anything else for the bare decode) and argv[2] is the file.
    if (argc == 3)
        return Child(argv[1], argv[2]);
    char base[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, base);
    const std::string jp2 = std::string(base) + "orv_bench_j2k.jp2";
    const std::string bmp = std::string(base) + "orv_bench_j2k.bmp";
    const double imageMb = double(W) * H * 4 / (1 << 20);
    std::printf("image %d x %d (%.0f MB as 32-bit pixels)\n", W, H, imageMb);
    {
        // The block frees the photo and its writer before the child processes start.
        TBitmap32 photo = Photo();
        TImageEnIO io;
        io.SetAttachedBitmap(&photo);
        std::printf("save JP2: %.2f s\n", Seconds([&] { io.SaveToFile(jp2); }));
        std::printf("save BMP: %.2f s\n", Seconds([&] { io.SaveToFile(bmp); }));
    }
    double loaderS = 0, loaderMb = 0, bareS = 0, bareMb = 0;
    // If a child's output does not start with two numbers, its values stay 0.
    std::sscanf(RunChild("loader \"" + jp2 + "\"").c_str(), "%lf %lf", &loaderS, &loaderMb);
    std::sscanf(RunChild("bare \"" + jp2 + "\"").c_str(), "%lf %lf", &bareS, &bareMb);
    // The peak is also given as a multiple of the image: for example, +183 MB against about 92 MB
    // prints as 2.00 x.
    std::printf("open JP2 through the loader: %.2f s, peak +%.0f MB (%.2f x the image)\n", loaderS, loaderMb,
                loaderMb / imageMb);
    std::printf("bare whole-image decode (no conversion): %.2f s, peak +%.0f MB (%.2f x the image)\n", bareS, bareMb,
                bareMb / imageMb);
    std::printf("loader / bare: time %.2f, peak memory %.2f\n", loaderS / bareS, loaderMb / bareMb);
    DeleteFileA(jp2.c_str());
    DeleteFileA(bmp.c_str());
    return 0;
}
