// SDL calls that can fail, checked in one place: each kind of failure is logged once, with SDL's reason.
#pragma once

#include <set>
#include <string>

namespace engine::detail {

// What went wrong in SDL's hands while the window is open. A failure is logged the first time
// its kind comes up, with SDL's own reason; any failure is kept until asked for, so that the frame
// it may have spoiled is not trusted and the next one is drawn whole.
class SdlFailures {
public:
    /// `ok` says whether SDL did `what` ("draw the frame"); if not, logs "WINDOW: Could not <what>:
    /// <SDL's reason>" the first time for `what`. Returns `ok`.
    bool check(bool ok, const char* what) { return ok || fail(what); }
    bool takeAny();  ///< whether anything failed since the last time this was asked

private:
    bool fail(const char* what);

    std::set<std::string> logged_;  ///< the kinds of failure logged already
    bool any_ = false;              ///< something failed since takeAny
};

}  // namespace engine::detail
