/*
 * Replaces Xlib's process-wide error handler with one that discards every error.
 */
#include "support/ui/XErrors.h"

#include <X11/Xlib.h>

namespace zorel::test
{
namespace
{
int ignore (Display*, XErrorEvent*) { return 0; }
} // namespace

void tolerateXErrors()
{
    XSetErrorHandler (ignore);
}
} // namespace zorel::test
