// Catching the exception a piece of code throws, for tests that check its text.
#pragma once

#include <exception>
#include <optional>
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

// A copy of the exception of type E that `action` throws, or nothing when it returns normally;
// for errors that carry more than their what(). Exceptions of other types pass through.
template <typename E, typename Action>
std::optional<E> thrownError(Action&& action) {
    try {
        std::forward<Action>(action)();
    } catch (const E& error) {
        return error;
    }
    return std::nullopt;
}

}  // namespace testing_support
