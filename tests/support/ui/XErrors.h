#pragma once

namespace zorel::test
{
// Xlib's default error handler ends the process, and bare Xvfb has no window
// manager to answer the requests JUCE sends for its atoms; outside a
// JUCEApplication JUCE installs no handler of its own. Idempotent.
void tolerateXErrors();
} // namespace zorel::test
