/*
 * Turns the exception being handled into text and shows it in a message box with only an OK
 * button. showExceptionBox gets the text from currentExceptionText first and builds the caption
 * after that, so a caption that cannot be built still leaves the text to show.
 */
#include "ExceptionBox.h"

#include <exception>

#include "TextError.h"

std::string currentExceptionText() noexcept {
    try {
        try {
            // Outside a catch block there is nothing to rethrow, and std::terminate is called.
            throw;
        } catch (const TextError& e) {
            return e.text();
        } catch (const char* text) {
            return text ? std::string(text) : std::string();
        } catch (const std::exception& e) {
            return e.what();
        } catch (...) {
            return "Unknown exception type";
        }
    } catch (...) {
        // Copying the text itself failed (out of memory).
        return std::string();
    }
}

void showExceptionBox(const char* operation, HWND owner) noexcept {
    static constexpr char kPrefix[] = "C++ Exception: ";
    const std::string text = currentExceptionText();
    try {
        const std::string caption = std::string(kPrefix) + (operation ? operation : "");
        MessageBoxA(owner, text.c_str(), caption.c_str(), MB_OK);
    } catch (...) {
        // No memory left for the caption: still tell the user something.
        MessageBoxA(owner, text.c_str(), kPrefix, MB_OK);
    }
}
