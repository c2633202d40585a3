/*
 * Builds printf-style strings in two passes: measure the output, then format into a buffer of that
 * size.
 */
#include "sysutils/SysUtils.h"

#include <cstdio>

std::string FormatV(const char* fmt, va_list args)
{
    va_list copy;
    // vsnprintf consumes a va_list, so measuring uses a copy and leaves args for the second pass.
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (length <= 0)
        return {};
    // The extra byte holds vsnprintf's terminating null, which the resize drops: length 5
    // allocates 6, keeps 5.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), fmt, args);
    text.resize(static_cast<size_t>(length));
    return text;
}

std::string Format(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::string text = FormatV(fmt, args);
    va_end(args);
    return text;
}
