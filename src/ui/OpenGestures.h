#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zorel
{
// A control that keeps a host gesture, a model edit or a preview open between
// the events of one press. Message thread only.
class OpenGestureHolder
{
public:
    virtual ~OpenGestureHolder() = default;

    // Ends what the press holds open, keeps what it has written so far, drops
    // any preview not yet stored, and lets the rest of that press write nothing.
    virtual void endOpenGestures() = 0;
};

// Ends every open gesture of `root` and of every component below it, visible or
// not: holders end their own, a slider held by the pointer is released as a
// mouse-up would release it, and a modulation drag is cancelled. The editor runs
// this before it closes, and before an undo, a redo or a state replacement acts,
// so no gesture outlives its window and no drag writes over what they set.
void endOpenGesturesIn (juce::Component& root);
} // namespace zorel
