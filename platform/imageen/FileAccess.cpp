#include "imageen/FileAccess.h"

#include "sysutils/SysUtils.h"

#include <windows.h>

#include <limits>

namespace ImageFiles {
namespace {

class THandle {
public:
    explicit THandle(HANDLE h) : FHandle(h) {}
    THandle(const THandle&) = delete;
    THandle& operator=(const THandle&) = delete;
    ~THandle() { Close(); }
    [[nodiscard]] HANDLE Get() const { return FHandle; }
    [[nodiscard]] bool Valid() const { return FHandle != INVALID_HANDLE_VALUE; }
    bool Close()
    {
        if (!Valid())
            return true;
        const bool ok = CloseHandle(FHandle) != 0;
        FHandle = INVALID_HANDLE_VALUE;
        return ok;
    }

private:
    HANDLE FHandle;
};

std::string FolderOf(const std::string& fileName)
{
    const size_t slash = fileName.find_last_of("\\/:");
    if (slash == std::string::npos)
        return ".";
    if (fileName[slash] == ':')
        return fileName.substr(0, slash + 1);
    return slash == 0 ? fileName.substr(0, 1) : fileName.substr(0, slash);
}

[[noreturn]] void RaiseLastError(const char* what, const std::string& name)
{
    const DWORD code = GetLastError();
    throw Exception(Format("%s \"%s\": %s", what, name.c_str(), SystemErrorText(code).c_str()));
}

}  // namespace

std::string SystemErrorText(unsigned long code)
{
    char buffer[512] = {};
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buffer,
                             sizeof buffer, nullptr);
    while (n > 0 && (buffer[n - 1] == '\n' || buffer[n - 1] == '\r' || buffer[n - 1] == ' ' || buffer[n - 1] == '.'))
        buffer[--n] = '\0';
    if (n == 0)
        return Format("system error %lu", code);
    return buffer;
}

std::vector<uint8_t> ReadWholeFile(const std::string& fileName)
{
    THandle file(CreateFileA(fileName.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.Valid())
        RaiseLastError("cannot open", fileName);
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.Get(), &size))
        RaiseLastError("cannot read the size of", fileName);
    if (size.QuadPart > static_cast<LONGLONG>(std::numeric_limits<size_t>::max() / 2))
        throw Exception(Format("\"%s\" is too large to load", fileName.c_str()));
    std::vector<uint8_t> data(static_cast<size_t>(size.QuadPart));
    size_t done = 0;
    while (done < data.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(data.size() - done, 1u << 30));
        DWORD got = 0;
        if (!ReadFile(file.Get(), data.data() + done, chunk, &got, nullptr))
            RaiseLastError("cannot read", fileName);
        if (got == 0)
            break;  // the file shrank while being read
        done += got;
    }
    data.resize(done);
    return data;
}

void WriteFileReplacing(const std::string& fileName, const void* data, size_t size)
{
    char temp[MAX_PATH + 1] = {};
    const std::string folder = FolderOf(fileName);
    if (GetTempFileNameA(folder.c_str(), "orv", 0, temp) == 0)
        RaiseLastError("cannot create a temporary file in", folder);
    const std::string tempName = temp;
    try {
        THandle file(CreateFileA(tempName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                 nullptr));
        if (!file.Valid())
            RaiseLastError("cannot write", tempName);
        const auto* bytes = static_cast<const uint8_t*>(data);
        size_t done = 0;
        while (done < size) {
            const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size - done, 1u << 30));
            DWORD wrote = 0;
            if (!WriteFile(file.Get(), bytes + done, chunk, &wrote, nullptr) || wrote == 0)
                RaiseLastError("cannot write", tempName);
            done += wrote;
        }
        if (!file.Close())
            RaiseLastError("cannot write", tempName);
        if (!MoveFileExA(tempName.c_str(), fileName.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            RaiseLastError("cannot replace", fileName);
    } catch (...) {
        DeleteFileA(tempName.c_str());
        throw;
    }
}

}  // namespace ImageFiles
