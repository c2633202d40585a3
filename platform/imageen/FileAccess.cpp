/*
 * Opens image files for reading and writes new ones so that they replace their target only once
 * complete, turning every Win32 failure into an Exception that carries the system's text.
 * TInputFile opens a file for shared sequential reading and records its length. Read and Write
 * loop in chunks of at most MaxChunk. WriteFileReplacing makes a temporary file in the target's
 * folder and lets produce write it through a TOutputFile. It then closes that file and moves it
 * over the target; a scope guard removes the temporary file on every path that does not reach the
 * end.
 */
#include "imageen/FileAccess.h"

#include "sysutils/SysUtils.h"
#include "win32/ScopeExit.h"

#include <algorithm>

namespace ImageFiles {
namespace {

// Folder for GetTempFileNameA: "a.png" gives ".", "C:a.png" gives "C:" (the colon kept), "\a.png"
// gives "\" and "D:\x\a.png" gives "D:\x".
std::string FolderOf(const std::string& fileName)
{
    const size_t slash = fileName.find_last_of("\\/:");
    if (slash == std::string::npos)
        return ".";
    if (fileName[slash] == ':')
        return fileName.substr(0, slash + 1);
    return slash == 0 ? fileName.substr(0, 1) : fileName.substr(0, slash);
}

// Reads GetLastError at once, so callers that make other API calls first must save the code and
// restore it with SetLastError.
[[noreturn]] void RaiseLastError(const char* what, const std::string& name)
{
    const DWORD code = GetLastError();
    throw Exception(Format("%s \"%s\": %s", what, name.c_str(), SystemErrorText(code).c_str()));
}

// ReadFile and WriteFile take a 32-bit count; at 1 GiB per call, a 3 GiB request takes three
// calls.
constexpr size_t MaxChunk = size_t(1) << 30;

}  // namespace

std::string SystemErrorText(unsigned long code)
{
    char buffer[512] = {};
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buffer,
                             sizeof buffer, nullptr);
    // Strips the trailing line break, spaces and full stop; when FormatMessageA finds no text (n
    // is 0), the result is "system error <code>".
    while (n > 0 && (buffer[n - 1] == '\n' || buffer[n - 1] == '\r' || buffer[n - 1] == ' ' || buffer[n - 1] == '.'))
        buffer[--n] = '\0';
    if (n == 0)
        return Format("system error %lu", code);
    return buffer;
}

TInputFile::TInputFile(const std::string& fileName) : FName(fileName)
{
    FHandle = CreateFileA(fileName.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (FHandle == INVALID_HANDLE_VALUE)
        RaiseLastError("cannot open", fileName);
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(FHandle, &size)) {
        // CloseHandle may overwrite the last error, so the code from GetFileSizeEx is saved and
        // put back before it is reported.
        const DWORD code = GetLastError();
        CloseHandle(FHandle);
        SetLastError(code);
        RaiseLastError("cannot read", fileName);
    }
    FLength = static_cast<uint64_t>(size.QuadPart);
}

TInputFile::~TInputFile()
{
    CloseHandle(FHandle);
}

size_t TInputFile::Read(void* buffer, size_t count)
{
    size_t done = 0;
    while (done < count) {
        const auto chunk = static_cast<DWORD>(std::min(count - done, MaxChunk));
        DWORD got = 0;
        if (!ReadFile(FHandle, static_cast<uint8_t*>(buffer) + done, chunk, &got, nullptr))
            RaiseLastError("cannot read", FName);
        // ReadFile succeeding with 0 bytes means end of file; this is the only way Read returns
        // fewer than count bytes.
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

std::vector<uint8_t> TInputFile::ReadRest()
{
    LARGE_INTEGER size{}, position{}, zero{};
    if (!GetFileSizeEx(FHandle, &size) || !SetFilePointerEx(FHandle, zero, &position, FILE_CURRENT))
        RaiseLastError("cannot read", FName);
    // A position past the end clamps the rest to 0, giving an empty vector. The SIZE_MAX / 2 bound
    // refuses sizes that size_t or the vector cannot hold.
    const LONGLONG rest = std::max<LONGLONG>(0, size.QuadPart - position.QuadPart);
    if (static_cast<unsigned long long>(rest) > SIZE_MAX / 2)
        throw Exception(Format("\"%s\" is too large to load", FName.c_str()));
    std::vector<uint8_t> data(static_cast<size_t>(rest));
    // Shrinks to the bytes actually read, in case the file got shorter after its size was taken.
    data.resize(Read(data.data(), data.size()));
    return data;
}

void TOutputFile::Write(const void* data, size_t count)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    size_t done = 0;
    while (done < count) {
        const auto chunk = static_cast<DWORD>(std::min(count - done, MaxChunk));
        DWORD wrote = 0;
        // A write that reports 0 bytes counts as a failure; otherwise the loop would never end.
        if (!WriteFile(FHandle, bytes + done, chunk, &wrote, nullptr) || wrote == 0)
            RaiseLastError("cannot write", FName);
        done += wrote;
    }
}

void TOutputFile::Seek(uint64_t position)
{
    LARGE_INTEGER to{};
    to.QuadPart = static_cast<LONGLONG>(position);
    // LARGE_INTEGER is signed, so positions above INT64_MAX are refused rather than turned
    // negative.
    if (position > static_cast<uint64_t>(INT64_MAX) || !SetFilePointerEx(FHandle, to, nullptr, FILE_BEGIN))
        RaiseLastError("cannot write", FName);
}

void WriteFileReplacing(const std::string& fileName, const std::function<void(TOutputFile&)>& produce)
{
    char temp[MAX_PATH + 1] = {};
    const std::string folder = FolderOf(fileName);
    // With unique 0, GetTempFileNameA creates an empty file under a new name. Being in the
    // target's folder, the final MoveFileExA stays on the same volume.
    if (GetTempFileNameA(folder.c_str(), "orv", 0, temp) == 0)
        RaiseLastError("cannot create a temporary file in", folder);
    const std::string tempName = temp;
    // CREATE_ALWAYS reopens the empty file just made; share mode 0 keeps anyone else out while
    // produce writes.
    HANDLE handle = CreateFileA(tempName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        DeleteFileA(tempName.c_str());
        SetLastError(code);
        RaiseLastError("cannot write", tempName);
    }
    // Until dismissed, the guard closes the handle if it is still held here and deletes the
    // temporary file, including when produce throws.
    win32::ScopeExit discard([&handle, &tempName]() noexcept {
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
        DeleteFileA(tempName.c_str());
    });
    TOutputFile out(handle, tempName);
    produce(out);
    const HANDLE closing = handle;
    // The handle is cleared before CloseHandle, so the guard never closes it a second time, even
    // when closing fails.
    handle = INVALID_HANDLE_VALUE;
    if (!CloseHandle(closing))
        RaiseLastError("cannot write", tempName);
    // MOVEFILE_WRITE_THROUGH makes the call return only once the move has been written to disk.
    if (!MoveFileExA(tempName.c_str(), fileName.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        RaiseLastError("cannot replace", fileName);
    // Reached only after the move succeeds; the guard then does nothing.
    discard.dismiss();
}

}  // namespace ImageFiles
