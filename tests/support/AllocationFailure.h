#pragma once
// Makes one chosen allocation of the calling thread fail with std::bad_alloc,
// so that the handlers of the code under test can be reached for real.

#include <cstddef>

namespace alloc_failure {

// The n-th operator new call (1 = the next one) on this thread throws. With MinBytes, only calls
// for at least that many bytes count (and fail): the large blocks, such as an image's pixels.
void failNth(int n, std::size_t MinBytes = 0);
// The n-th operator new call and every later one on this thread throw: memory that stays short.
void failFrom(int n);
// No allocation fails any more.
void disarm();
// Whether the armed failure has happened since the last failNth.
[[nodiscard]] bool fired();

enum class Mode { Once, FromThenOn };

// failNth or failFrom, as Mode says.
void arm(int n, Mode m);

// Arms for the scope of one call.
class Scope {
public:
    explicit Scope(int n, Mode m = Mode::Once) { arm(n, m); }
    // The n-th block of at least MinBytes bytes fails.
    Scope(int n, std::size_t MinBytes) { failNth(n, MinBytes); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    ~Scope() { disarm(); }
};

}  // namespace alloc_failure
