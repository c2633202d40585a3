// The installer plug-in's interface: the seven exports an NSIS installer
// calls, the NSIS string stack operations and the host list that lives in the
// library between calls.
//
// Every export records the stack context of its call, pops its arguments,
// does its work and pushes its result. No exception may leave an export into
// the installer: every argument is taken off the stack first, without
// allocating, and the work runs inside a handler that shows a failure
// ("C++ Exception: " and the export's name); the export then pushes what it
// always pushes, so the installer's stack stays balanced.

#include "Tarnwick.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <windows.h>

#include "ExceptionBox.h"
#include "FolderProposal.h"
#include "PreviousInstall.h"
#include "SearchDriver.h"

int g_stringsize = 0;
stack_t** g_stacktop = nullptr;
HINSTANCE g_hInstance = nullptr;

// Host installations found by the populate exports; addressed from position 1.
PSPlugDirs g_plugDirs;

namespace {

void recordCallContext(int stringSize, stack_t** stackTop) {
    g_stringsize = stringSize;
    g_stacktop = stackTop;
}

// Runs one export's work; a failure is shown and goes no further.
template <class Work>
void guarded(const char* exportName, HWND owner, Work&& work) noexcept {
    try {
        work();
    } catch (...) {
        showExceptionBox(exportName, owner);
    }
}

// Position text read like atoi: leading white space, optional sign, digits.
// Out-of-range numbers saturate instead of overflowing.
std::int32_t positionFromText(const std::string& text) {
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<std::int32_t>(value);
}

// Index of a 1-based position in a list of `size` entries, or -1. Taking the
// position minus one as unsigned sends 0 and every negative position past the end.
std::ptrdiff_t indexOfPosition(const std::string& positionText, std::size_t size) {
    const std::uint32_t index = static_cast<std::uint32_t>(positionFromText(positionText)) - 1u;
    if (size == 0 || index >= size) return -1;
    return static_cast<std::ptrdiff_t>(index);
}

using PopulateWork = void (*)(HINSTANCE, HWND, PSPlugDirs&);

// One of the exports that fill the folder list from a search.
void populateExport(const char* exportName, PopulateWork populate, HWND parent, int stringSize,
                    stack_t** stackTop) noexcept {
    recordCallContext(stringSize, stackTop);
    guarded(exportName, nullptr, [&] { populate(g_hInstance, parent, g_plugDirs); });
}

template <class Read>
std::string readEntryAt(const char* operation, const PSPlugDirs& dirs, const std::string& positionText,
                        Read read) {
    try {
        const std::ptrdiff_t index = indexOfPosition(positionText, dirs.size());
        if (index < 0) return {};
        return read(dirs[static_cast<std::size_t>(index)]);
    } catch (...) {
        showExceptionBox(operation);
        return {};
    }
}

}  // namespace

void popString(char (&buffer)[kPopBufferSize]) noexcept {
    buffer[0] = '\0';
    if (g_stacktop == nullptr || *g_stacktop == nullptr) return;
    stack_t* top = *g_stacktop;
    lstrcpynA(buffer, top->text, kPopBufferSize);
    *g_stacktop = top->next;
    GlobalFree(top);
}

std::string popString() {
    char buffer[kPopBufferSize];
    popString(buffer);
    return buffer;
}

// Nothing happens without a stack or when no memory is given.
void pushString(const std::string& text) noexcept {
    if (g_stacktop == nullptr) return;
    // A string_size below 1 leaves room for the terminating NUL only.
    const int capacity = g_stringsize > 0 ? g_stringsize : 1;
    const SIZE_T bytes = static_cast<SIZE_T>(capacity) + 8;
    auto* entry = static_cast<stack_t*>(GlobalAlloc(GPTR, bytes));
    if (entry == nullptr) return;
    lstrcpynA(entry->text, text.c_str(), capacity);
    entry->next = *g_stacktop;
    *g_stacktop = entry;
}

std::string GetDisplayName(const PSPlugDirs& dirs, const std::string& positionText) {
    return readEntryAt("GetDisplayName", dirs, positionText,
                       [](const PSPlugDir& entry) { return entry.getDisplayName(); });
}

std::string GetPluginFolder(const PSPlugDirs& dirs, const std::string& positionText) {
    // Reports under the same caption as GetDisplayName.
    return readEntryAt("GetDisplayName", dirs, positionText,
                       [](const PSPlugDir& entry) { return entry.getDirectory(); });
}

extern "C" {

BOOL WINAPI DllMain(HINSTANCE module, DWORD, LPVOID) {
    g_hInstance = module;
    return TRUE;
}

__declspec(dllexport) void __cdecl NSISPopulateDirectoriesSingle(HWND hwndParent, int string_size, char*,
                                                                 stack_t** stacktop, void*) {
    populateExport("NSISPopulateDirectoriesSingle", PopulateDirectoriesSingle, hwndParent, string_size,
                   stacktop);
}

__declspec(dllexport) void __cdecl NSISPopulateDirectoriesSingle64(HWND hwndParent, int string_size, char*,
                                                                   stack_t** stacktop, void*) {
    populateExport("NSISPopulateDirectoriesSingle64", PopulateDirectoriesSingle64, hwndParent, string_size,
                   stacktop);
}

__declspec(dllexport) void __cdecl NSISPopulateDirectoriesMultiple(HWND hwndParent, int string_size, char*,
                                                                   stack_t** stacktop, void*) {
    populateExport("NSISPopulateDirectoriesMultiple", PopulateDirectoriesMultiple, hwndParent, string_size,
                   stacktop);
}

// Pops the key path, the value name and the product name; pushes the stored value or "".
__declspec(dllexport) void __cdecl NSISDetectPreviousInstall(HWND hwndParent, int string_size, char*,
                                                             stack_t** stacktop, void*) {
    recordCallContext(string_size, stacktop);
    char keyPath[kPopBufferSize], valueName[kPopBufferSize], productName[kPopBufferSize];
    popString(keyPath);
    popString(valueName);
    popString(productName);
    std::string result;
    guarded("NSISDetectPreviousInstall", hwndParent,
            [&] { result = DetectPreviousInstall(hwndParent, keyPath, valueName, productName); });
    pushString(result);
}

// Pops the default folder and the suffix; pushes the proposed folder followed by the suffix.
__declspec(dllexport) void __cdecl NSISDetectPhotoshopDirectory(HWND hwndParent, int string_size, char*,
                                                                stack_t** stacktop, void*) {
    recordCallContext(string_size, stacktop);
    char defaultFolder[kPopBufferSize], suffix[kPopBufferSize];
    popString(defaultFolder);
    popString(suffix);
    std::string result;
    guarded("NSISDetectPhotoshopDirectory", hwndParent, [&] {
        result = suffix;  // what stays when the proposal fails
        result = DetectInstallDir(g_hInstance, hwndParent, defaultFolder) + suffix;
    });
    pushString(result);
}

// Pop a 1-based position; push that entry's display name or "".
__declspec(dllexport) void __cdecl NSISGetDisplayName(HWND, int string_size, char*, stack_t** stacktop,
                                                      void*) {
    recordCallContext(string_size, stacktop);
    char position[kPopBufferSize];
    popString(position);
    std::string result;
    guarded("NSISGetDisplayName", nullptr, [&] { result = GetDisplayName(g_plugDirs, position); });
    pushString(result);
}

// Pop a 1-based position; push that entry's plug-in folder or "".
__declspec(dllexport) void __cdecl NSISGetPluginFolder(HWND, int string_size, char*, stack_t** stacktop,
                                                       void*) {
    recordCallContext(string_size, stacktop);
    char position[kPopBufferSize];
    popString(position);
    std::string result;
    guarded("NSISGetPluginFolder", nullptr, [&] { result = GetPluginFolder(g_plugDirs, position); });
    pushString(result);
}

}  // extern "C"
