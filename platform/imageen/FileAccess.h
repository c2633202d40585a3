// File access for the image-file component: a sequential reader, and a writer that replaces the
// target only once the new file is complete.
#pragma once

#include "imageen/ByteStream.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ImageFiles {

// The system's text for a Win32 error code, without the trailing line break and full stop.
[[nodiscard]] std::string SystemErrorText(unsigned long code);

// Reads a file from the start; every failure throws Exception with the system's reason.
class TInputFile final : public TByteSource {
public:
    explicit TInputFile(const std::string& fileName);
    TInputFile(const TInputFile&) = delete;
    TInputFile& operator=(const TInputFile&) = delete;
    ~TInputFile();

    // Up to count bytes; fewer only at the end of the file (0 there).
    size_t Read(void* buffer, size_t count) override;
    [[nodiscard]] uint64_t Length() const override { return FLength; }
    // Everything from the current position to the end.
    [[nodiscard]] std::vector<uint8_t> ReadRest();
    [[nodiscard]] const std::string& FileName() const { return FName; }

private:
    std::string FName;
    HANDLE FHandle = INVALID_HANDLE_VALUE;
    uint64_t FLength = 0;
};

// Writes a new file; every failure throws Exception with the system's reason.
class TOutputFile final : public TByteSink {
public:
    void Write(const void* data, size_t count) override;
    // Moves to a byte position from the start; writing beyond the end fills the gap with zeros.
    void Seek(uint64_t position) override;

private:
    friend void WriteFileReplacing(const std::string&, const std::function<void(TOutputFile&)>&);
    explicit TOutputFile(HANDLE handle, std::string name) : FHandle(handle), FName(std::move(name)) {}
    HANDLE FHandle;
    std::string FName;
};

// Lets produce write a temporary file beside fileName, then moves it over fileName. Whatever fails
// (produce throwing included), the temporary file is removed and an existing file of that name is
// left as it was.
void WriteFileReplacing(const std::string& fileName, const std::function<void(TOutputFile&)>& produce);

}  // namespace ImageFiles
