// A clean-up run at scope end. Plain C++ with no Windows in it: it is the one part of the handle kit
// that the portable code (built natively as well) uses too.
#pragma once

#include <type_traits>
#include <utility>

namespace win32 {

// Runs a clean-up at scope end unless dismissed. For clean-up needed only when a step fails, dismiss
// it once the last step has succeeded. The clean-up must not throw.
template <class F>
class ScopeExit {
public:
    explicit ScopeExit(F cleanup) noexcept(std::is_nothrow_move_constructible_v<F>)
        : cleanup_(std::move(cleanup)) {}
    ScopeExit(ScopeExit&& other) noexcept(std::is_nothrow_move_constructible_v<F>)
        : cleanup_(std::move(other.cleanup_)), armed_(std::exchange(other.armed_, false)) {}
    ScopeExit& operator=(ScopeExit&&) = delete;
    ~ScopeExit() {
        if (armed_) cleanup_();
    }

    void dismiss() noexcept { armed_ = false; }

private:
    F cleanup_;
    bool armed_ = true;
};

}  // namespace win32
