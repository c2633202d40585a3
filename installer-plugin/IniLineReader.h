#pragma once
// Reads a text file line by line the way a text-mode stream does: a line
// ends at a line feed, which is consumed; a carriage return right before the
// line feed is dropped; a Ctrl+Z ends the file. The file is opened for
// shared reading and never written.

#include <string>
#include <vector>
#include <windows.h>

class IniLineReader {
public:
    enum class Result {
        Line,     // `line` holds the next line
        End,      // nothing more to read
        TooLong,  // the next line is longer than the limit; reading stops
    };

    IniLineReader(const std::string& path, std::size_t maxLineLength);
    IniLineReader(const IniLineReader&) = delete;
    IniLineReader& operator=(const IniLineReader&) = delete;
    ~IniLineReader();

    [[nodiscard]] bool isOpen() const { return file_ != INVALID_HANDLE_VALUE; }

    // Once End or TooLong has been returned, every later call returns End.
    // The last line of the file counts even without a closing line feed.
    [[nodiscard]] Result next(std::string& line);

private:
    // Next byte of the file, or -1 at its end (or on a read error).
    int nextByte();

    HANDLE file_ = INVALID_HANDLE_VALUE;
    std::size_t maxLineLength_;
    std::vector<char> chunk_;
    std::size_t chunkPos_ = 0;
    std::size_t chunkSize_ = 0;
    bool finished_ = false;
};
