#pragma once
// Test harness that drives Tarnwick.dll the way an NSIS installer does: the
// library is loaded with LoadLibraryA, every export is found by its exported
// name, and the string stack is a chain of GlobalAlloc blocks owned by the
// "installer" (this harness) except while the library holds them.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>
#include <windows.h>

namespace nsis {

// NSIS's stack entry: next pointer, then the text.
struct stack_t {
    stack_t* next;
    char text[1];
};

inline constexpr int kStringSize = 1024;  // NSIS's usual NSIS_MAX_STRLEN

class Stack {
public:
    Stack() = default;
    Stack(const Stack&) = delete;
    Stack& operator=(const Stack&) = delete;
    ~Stack() { clear(); }

    // Pushes a GlobalAlloc'ed entry the way the installer does.
    void push(const std::string& text, int stringSize = kStringSize);
    // Takes the top entry off and frees it; nullopt when empty.
    std::optional<std::string> pop();
    [[nodiscard]] std::size_t size() const;
    [[nodiscard]] stack_t** head() { return &top_; }
    void clear();

private:
    stack_t* top_ = nullptr;
};

// Path of the built Tarnwick.dll, as a Windows path.
[[nodiscard]] std::string tarnwickPath();

class Tarnwick {
public:
    using ExportFn = void(__cdecl*)(HWND, int, char*, stack_t**, void*);

    Tarnwick() { load(); }
    Tarnwick(const Tarnwick&) = delete;
    Tarnwick& operator=(const Tarnwick&) = delete;
    ~Tarnwick() { unload(); }

    void load();
    void unload();
    [[nodiscard]] HMODULE module() const { return module_; }
    [[nodiscard]] ExportFn exportNamed(const char* name) const;

    // Calls an export with the given stack head (may be null), a variables
    // block as large as NSIS gives, and no extra parameters.
    void call(const char* name, stack_t** stacktop, int stringSize = kStringSize, HWND owner = nullptr);

    // Calls an export as an installer script does: pushes `args` so that the
    // export pops them in the given order, over a sentinel entry; expects
    // exactly `pushes` results on top of the untouched sentinel and returns
    // them top first. Records a test failure when the stack is unbalanced.
    std::vector<std::string> callStack(const char* name, const std::vector<std::string>& args,
                                       std::size_t pushes, int stringSize = kStringSize,
                                       HWND owner = nullptr);
    // Calls an export on an empty stack; gives what it pushed, top first.
    std::vector<std::string> callOnEmptyStack(const char* name, int stringSize = kStringSize);
    // callStack for an export that pushes one text.
    std::string callForText(const char* name, const std::vector<std::string>& args,
                            int stringSize = kStringSize, HWND owner = nullptr);

private:
    HMODULE module_ = nullptr;
};

}  // namespace nsis
