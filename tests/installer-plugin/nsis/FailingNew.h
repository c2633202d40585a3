#pragma once
// Makes one chosen allocation of the calling thread fail with std::bad_alloc,
// so the handlers of the exports can be reached for real. The replacement
// operator new is linked only into the test that includes FailingNew.cpp.

namespace failing_new {

// While alive, the n-th operator new of this thread (1 = the next) throws.
class Armed {
public:
    explicit Armed(int n);
    Armed(const Armed&) = delete;
    Armed& operator=(const Armed&) = delete;
    ~Armed();
    [[nodiscard]] bool fired() const;
};

}  // namespace failing_new
