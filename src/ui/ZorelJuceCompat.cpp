/*
 * Starts a per-blank callback on the owner's display, passing the given clock's time or, without
 * one, the editor's.
 */
#include "ui/ZorelJuceCompat.h"

#include "ui/UiEnvironment.h"

namespace zorel::compat
{
FrameClock::FrameClock (juce::Component& owner, Callback onFrame, std::function<double()> clock)
    : callback (std::move (onFrame)),
      now (std::move (clock)),
      attachment (&owner, [this] {
          if (callback)
              callback (now ? now() : zorelui::environment::nowSeconds());
      })
{
}
} // namespace zorel::compat
