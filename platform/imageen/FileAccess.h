// Whole-file reading and crash-safe writing for the image-file component.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ImageFiles {

// The file's bytes; throws Exception with the system's reason when it cannot be read.
[[nodiscard]] std::vector<uint8_t> ReadWholeFile(const std::string& fileName);

// Writes the bytes to a temporary file beside fileName and then moves it over fileName, so a
// write that fails leaves an existing file of that name as it was. Throws Exception on failure.
void WriteFileReplacing(const std::string& fileName, const void* data, size_t size);

// The system's text for a Win32 error code, without the trailing line break.
[[nodiscard]] std::string SystemErrorText(unsigned long code);

}  // namespace ImageFiles
