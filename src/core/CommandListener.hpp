// Receiver of the player's abstract commands; scenes and actors both listen.
#pragma once

// The seven commands a step can deliver. Every one does nothing unless overridden.
class CommandListener {
public:
    virtual ~CommandListener() = default;

    virtual void onUp() {}      ///< up held (W, Up arrow, d-pad up)
    virtual void onLeft() {}    ///< left held
    virtual void onRight() {}   ///< right held
    virtual void onDown() {}    ///< down held
    virtual void onIdle() {}    ///< no direction held in this step
    virtual void onAction() {}  ///< Space, Enter, a shoulder button or the left stick held
    virtual void onBack() {}    ///< Escape went down since the last step
};
