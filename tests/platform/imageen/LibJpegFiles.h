// JPEG files made by libjpeg itself, for the layouts our encoder does not write: progressive scan
// scripts, restart intervals, arithmetic coding, grey, RGB and CMYK.
#pragma once

#include <cstdio>
#include <jpeglib.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

struct TLibJpegFile {
    int Width = 16, Height = 16;
    int Components = 1;  // 1 grey, 3 RGB, 4 CMYK
    // Replaces the default scan script when not empty; Progressive takes libjpeg's own progression.
    std::vector<jpeg_scan_info> Scans;
    bool Progressive = false;
    int RestartRows = 0;
    bool Arithmetic = false;
    // The sample at Index of row Row (Index counts the row's samples, all components together).
    std::function<JSAMPLE(size_t Index, JDIMENSION Row)> Sample = [](size_t, JDIMENSION) { return JSAMPLE(128); };
};

inline std::vector<uint8_t> LibJpeg(const TLibJpegFile& file)
{
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr error{};
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(file.Width);
    cinfo.image_height = static_cast<JDIMENSION>(file.Height);
    cinfo.input_components = file.Components;
    cinfo.in_color_space = file.Components == 1 ? JCS_GRAYSCALE : file.Components == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&cinfo);  // quality 75, baseline tables, no restarts, Huffman coding
    if (file.Progressive)
        jpeg_simple_progression(&cinfo);
    if (!file.Scans.empty()) {
        cinfo.scan_info = file.Scans.data();
        cinfo.num_scans = static_cast<int>(file.Scans.size());
    }
    cinfo.restart_in_rows = file.RestartRows;
    cinfo.arith_code = file.Arithmetic ? TRUE : FALSE;
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(static_cast<size_t>(file.Width) * static_cast<size_t>(file.Components));
    while (cinfo.next_scanline < cinfo.image_height) {
        for (size_t i = 0; i < row.size(); ++i)
            row[i] = file.Sample(i, cinfo.next_scanline);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::vector<uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return out;
}
