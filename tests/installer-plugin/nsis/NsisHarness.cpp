/*
 * Drives the library as an installer would. Stack keeps a chain of GlobalAlloc entries whose head
 * address is handed to an export. Tarnwick loads the library once, finds exports by name, and
 * calls them with that head and a zeroed variables block. callStack pushes the arguments over a
 * sentinel, makes the call, then checks the number of results and the sentinel.
 */
#include "NsisHarness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace nsis {

void Stack::push(const std::string& text, int stringSize) {
    // sizeof(stack_t) already counts one text byte, so each entry holds stringSize characters with
    // one to spare. GPTR also zeroes the block.
    auto* entry = static_cast<stack_t*>(GlobalAlloc(GPTR, sizeof(stack_t) + stringSize));
    ASSERT_NE(entry, nullptr);
    // lstrcpynA keeps at most stringSize - 1 characters and always writes a terminator, so a long
    // argument is cut as the installer would cut it; with stringSize 4, "abcdef" is stored as
    // "abc".
    lstrcpynA(entry->text, text.c_str(), stringSize);
    entry->next = top_;
    top_ = entry;
}

// Returning nullopt on an empty chain lets clear() and callOnEmptyStack loop until nothing is
// left.
std::optional<std::string> Stack::pop() {
    if (top_ == nullptr) return std::nullopt;
    stack_t* entry = top_;
    std::string text = entry->text;
    top_ = entry->next;
    GlobalFree(entry);
    return text;
}

std::size_t Stack::size() const {
    std::size_t n = 0;
    for (const stack_t* e = top_; e != nullptr; e = e->next) ++n;
    return n;
}

void Stack::clear() {
    while (pop()) {
    }
}

std::string tarnwickPath() {
    std::string path = TARNWICK_DLL_PATH;
    for (char& c : path)
        if (c == '/') c = '\\';
    // A Unix path such as "/build/Tarnwick.dll" becomes "Z:\build\Tarnwick.dll", the drive that
    // maps to the Unix root.
    if (!path.empty() && path[0] == '\\') path = "Z:" + path;
    return path;
}

void Tarnwick::load() {
    if (module_ == nullptr) module_ = LoadLibraryA(tarnwickPath().c_str());
    ASSERT_NE(module_, nullptr) << "cannot load " << tarnwickPath() << ", error " << GetLastError();
}

void Tarnwick::unload() {
    if (module_ != nullptr) FreeLibrary(module_);
    module_ = nullptr;
}

Tarnwick::ExportFn Tarnwick::exportNamed(const char* name) const {
    // A missing name gives null, which call() turns into a fatal assertion.
    return reinterpret_cast<ExportFn>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
}

void Tarnwick::call(const char* name, stack_t** stacktop, int stringSize, HWND owner) {
    const ExportFn fn = exportNamed(name);
    ASSERT_NE(fn, nullptr) << name << " is not exported";
    // NSIS hands over its block of installer variables ($0..$9, $R0..$R9, ...).
    std::vector<char> variables(static_cast<std::size_t>(stringSize > 0 ? stringSize : 1) * 25, '\0');
    fn(owner, stringSize, variables.data(), stacktop, nullptr);
}

std::vector<std::string> Tarnwick::callStack(const char* name, const std::vector<std::string>& args,
                                             std::size_t pushes, int stringSize, HWND owner) {
    // The entry below the arguments, as it reads after the push (cut to stringSize - 1).
    const std::string sentinel = std::string("<bottom>").substr(0, stringSize > 1 ? stringSize - 1 : 0);
    Stack stack;
    stack.push(sentinel, stringSize);
    // Pushing in reverse leaves args[0] on top, so the export pops the arguments in the given
    // order.
    for (auto it = args.rbegin(); it != args.rend(); ++it) stack.push(*it, stringSize);

    call(name, stack.head(), stringSize, owner);

    std::vector<std::string> results;
    // Results are read top first; the one entry left afterwards must still be the sentinel.
    EXPECT_EQ(stack.size(), pushes + 1) << name << " left the stack unbalanced";
    while (stack.size() > 1) results.push_back(*stack.pop());
    EXPECT_EQ(stack.pop(), sentinel) << name << " touched the entry below its arguments";
    return results;
}

std::vector<std::string> Tarnwick::callOnEmptyStack(const char* name, int stringSize) {
    Stack stack;
    call(name, stack.head(), stringSize);
    std::vector<std::string> results;
    while (auto text = stack.pop()) results.push_back(*text);
    return results;
}

std::string Tarnwick::callForText(const char* name, const std::vector<std::string>& args, int stringSize,
                                  HWND owner) {
    const std::vector<std::string> results = callStack(name, args, 1, stringSize, owner);
    // This marker tells "nothing was pushed" apart from a pushed empty text.
    return results.empty() ? std::string("<nothing pushed>") : results.front();
}

}  // namespace nsis
