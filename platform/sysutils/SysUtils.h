// Exception classes of the class library, as our code raises and reports them.
#pragma once

#include <cstdarg>
#include <exception>
#include <string>

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : FMessage(std::move(message)) {}
    [[nodiscard]] const std::string& Message() const noexcept { return FMessage; }
    [[nodiscard]] const char* what() const noexcept override { return FMessage.c_str(); }

private:
    std::string FMessage;
};

// A silent cancel: handlers that catch everything let it pass without a message.
class EAbort : public Exception {
public:
    EAbort() : Exception("Operation aborted") {}
};

class ERangeError : public Exception {
public:
    ERangeError() : Exception("Range check error") {}
};

class EIntOverflow : public Exception {
public:
    EIntOverflow() : Exception("Integer overflow") {}
};

class EOutOfMemory : public Exception {
public:
    EOutOfMemory() : Exception("Out of memory") {}
};

class EListError : public Exception {
public:
    using Exception::Exception;
};

// printf-style formatting into a std::string.
[[nodiscard]] std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
[[nodiscard]] std::string FormatV(const char* fmt, va_list args);
