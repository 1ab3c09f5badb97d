// Reading the message of the exception a piece of code throws, for tests that check its text.
#pragma once

#include <exception>
#include <string>
#include <utility>

namespace testing_support {

inline const std::string kNoException = "(no exception)";  ///< what thrownMessage says when nothing was thrown

// The what() of the exception of type E that `action` throws, or kNoException when it returns
// normally. Exceptions of other types pass through.
template <typename E = std::exception, typename Action>
std::string thrownMessage(Action&& action) {
    try {
        std::forward<Action>(action)();
    } catch (const E& error) {
        return error.what();
    }
    return kNoException;
}

}  // namespace testing_support
