// The one routine through which every caught exception reaches the user.
#include <functional>
#include <stdexcept>

#include "ExceptionBox.h"
#include "SearchSupport.h"
#include "TextError.h"

namespace {

// label names the instance, raise throws the value under test, and text is the box text expected
// for it.
struct ThrownCase {
    const char* label;
    std::function<void()> raise;
    std::string text;
};

class ExceptionBoxTest : public SearchTest, public testing::WithParamInterface<ThrownCase> {};

TEST_P(ExceptionBoxTest, ShowsTheClassifiedTextUnderTheOperationsCaption) {
    try {
        // The exception is caught with catch (...), so showExceptionBox has to classify it from
        // the exception in flight, not from a parameter.
        GetParam().raise();
    } catch (...) {
        showExceptionBox("SomeOperation");
    }
    expectBox("SomeOperation", GetParam().text);
}

// A non-const array is needed to throw a char*; a string literal would be thrown as const char*.
char mutableText[] = "a mutable text";

// An int carries no text of its own, so it falls through to the fixed unknown-type text.
INSTANTIATE_TEST_SUITE_P(
    Thrown, ExceptionBoxTest,
    testing::Values(ThrownCase{"ConstText", [] { throw "a thrown text"; }, "a thrown text"},
                    ThrownCase{"MutableText", [] { throw static_cast<char*>(mutableText); },
                               "a mutable text"},
                    ThrownCase{"TextError", [] { throw TextError("walk failed"); }, "walk failed"},
                    ThrownCase{"StdException", [] { throw std::out_of_range("invalid string position"); },
                               "invalid string position"},
                    ThrownCase{"Integer", [] { throw 42; }, "Unknown exception type"}),
    [](const testing::TestParamInfo<ThrownCase>& info) { return std::string(info.param.label); });

}  // namespace
