// Sequential byte sources and sinks the codecs read from and write to: files in the program,
// memory in tests and fuzzers. Nothing here depends on the Windows API.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace ImageFiles {

class TByteSource {
public:
    virtual ~TByteSource() = default;
    // Up to count bytes; fewer only at the end of the data (0 there). Failures throw Exception.
    virtual size_t Read(void* buffer, size_t count) = 0;
    // Length of the whole data in bytes: what a decoder may expect to read at most.
    [[nodiscard]] virtual uint64_t Length() const = 0;
};

class TByteSink {
public:
    virtual ~TByteSink() = default;
    // Writes all count bytes at the current position or throws Exception.
    virtual void Write(const void* data, size_t count) = 0;
    // Moves to a byte position from the start; writing beyond the end fills the gap with zeros.
    virtual void Seek(uint64_t position) = 0;
};

// Reads bytes held elsewhere; they must outlive the source.
class TMemorySource final : public TByteSource {
public:
    TMemorySource(const uint8_t* data, size_t size) : FData(data), FSize(size) {}
    size_t Read(void* buffer, size_t count) override
    {
        const size_t n = std::min(count, FSize - FPosition);
        if (n > 0)
            std::memcpy(buffer, FData + FPosition, n);
        FPosition += n;
        return n;
    }
    [[nodiscard]] uint64_t Length() const override { return FSize; }

private:
    const uint8_t* FData;
    size_t FSize;
    size_t FPosition = 0;
};

class TMemorySink final : public TByteSink {
public:
    void Write(const void* data, size_t count) override
    {
        if (count == 0)
            return;
        if (Bytes.size() < FPosition + count)
            Bytes.resize(FPosition + count);
        std::memcpy(Bytes.data() + FPosition, data, count);
        FPosition += count;
    }
    void Seek(uint64_t position) override { FPosition = static_cast<size_t>(position); }

    std::vector<uint8_t> Bytes;

private:
    size_t FPosition = 0;
};

}  // namespace ImageFiles
