#pragma once
// The error of the plug-in counting walk: nothing but a message text.
// It deliberately does not derive from std::exception, so handlers can tell
// it apart from the standard library's errors (which get no prefix).

#include <string>
#include <utility>

class TextError {
public:
    explicit TextError(std::string text) : text_(std::move(text)) {}
    [[nodiscard]] const std::string& text() const noexcept { return text_; }

private:
    std::string text_;
};
