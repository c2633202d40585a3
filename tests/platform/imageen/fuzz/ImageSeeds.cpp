// Writes the fuzzers' seed files. Usage: image_seeds DIR (files go to DIR/<format>/, <format>
// being the fuzz target's name without "_fuzz").
#include "Seeds.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: image_seeds DIR\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    for (const TSeed& seed : Seeds()) {
        const std::filesystem::path folder = root / seed.Format;
        std::filesystem::create_directories(folder);
        const std::vector<uint8_t> bytes = seed.Make();
        std::ofstream(folder / seed.Name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    return 0;
}
