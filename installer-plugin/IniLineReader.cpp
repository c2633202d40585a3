#include "IniLineReader.h"

#include <cstring>

namespace {
constexpr std::size_t kChunkSize = 4096;
constexpr int kEndOfFileMark = 0x1A;  // Ctrl+Z ends a text-mode file
}  // namespace

IniLineReader::IniLineReader(const std::string& path, std::size_t maxLineLength)
    : maxLineLength_(maxLineLength), chunk_(kChunkSize) {
    file_ = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

IniLineReader::~IniLineReader() {
    if (isOpen()) CloseHandle(file_);
}

int IniLineReader::nextByte() {
    if (chunkPos_ == chunkSize_) {
        DWORD got = 0;
        if (!isOpen() || !ReadFile(file_, chunk_.data(), static_cast<DWORD>(chunk_.size()), &got, nullptr) ||
            got == 0)
            return -1;
        chunkPos_ = 0;
        chunkSize_ = got;
    }
    const int byte = static_cast<unsigned char>(chunk_[chunkPos_++]);
    return byte == kEndOfFileMark ? -1 : byte;
}

IniLineReader::Result IniLineReader::next(std::string& line) {
    line.clear();
    if (finished_) return Result::End;
    // Keep at most two characters beyond the limit: enough to tell a line of
    // exactly the limit plus its carriage return from a longer one.
    const std::size_t keep = maxLineLength_ + 2;
    bool overflow = false;
    bool sawLineFeed = false;
    for (int byte = nextByte(); byte != -1; byte = nextByte()) {
        if (byte == '\n') {
            sawLineFeed = true;
            break;
        }
        if (line.size() < keep)
            line.push_back(static_cast<char>(byte));
        else
            overflow = true;
    }
    if (!sawLineFeed) {
        finished_ = true;
        if (line.empty()) return Result::End;
    } else if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    if (overflow || line.size() > maxLineLength_) {
        finished_ = true;
        line.clear();
        return Result::TooLong;
    }
    // The line is used as a C text: anything after a zero byte is not part of it.
    line.resize(strnlen(line.c_str(), line.size()));
    return Result::Line;
}
