#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zorel
{
// A control that keeps a host gesture, a model edit, a preview or a drag open
// between the events of one press. Message thread only.
class OpenGestureHolder
{
public:
    virtual ~OpenGestureHolder() = default;

    // Ends what the press holds open, keeps what it has written so far, drops
    // any preview not yet stored, and lets the rest of that press write nothing.
    virtual void endOpenGestures() = 0;

    // A preset or a restored state is about to replace the instance's state. The
    // press ends as at an undo unless the holder can tell, once the new state is
    // in, whether it still stands on what the press began from.
    virtual void stateReplacementBegins() { endOpenGestures(); }
};

// What ends the open gestures: the window closing or an undo or redo ends every
// one; a preset or a restored state replacing the instance's state ends every
// one except those its holder keeps through a state that leaves them standing.
enum class GestureEnd
{
    closeOrHistoryStep,
    stateReplacement
};

// Ends the open gestures of `root` and of every component below it, visible or
// not: holders end their own, a slider held by the pointer is released as a
// mouse-up would release it, and a modulation drag is cancelled. The editor runs
// this before it closes, and before an undo, a redo or a state replacement acts,
// so no gesture outlives its window and no drag writes over what they set.
void endOpenGesturesIn (juce::Component& root, GestureEnd why);
} // namespace zorel
