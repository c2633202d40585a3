// The fuzzers' seed files, made in code: image_seeds writes them, and each decoder's target
// checks at start that no cut of its seeds decodes as an image.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

struct TSeed {
    const char* Format;  // the fuzz target's name without "_fuzz"
    const char* Name;
    std::function<std::vector<uint8_t>()> Make;
};

const std::vector<TSeed>& Seeds();
