#pragma once

namespace zorel_render
{
// Runs the message loop for about `milliseconds`, asleep in poll() on the loop's
// descriptors whenever nothing is pending, as a desktop host's loop is. The
// framework's timed loop instead wakes every millisecond to look, which on an
// idle editor costs more than the editor itself and would be counted as the
// plug-in's.
void pumpMessagesFor (int milliseconds);
} // namespace zorel_render
