#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zorel::zorelui
{
// Takes out of the clip of `root`'s paint every pixel that an opaque descendant
// covers whole, so what `root` draws beneath them is not drawn only to be covered.
// The framework does this itself only for descendants it reaches without a
// transform; this also reaches them through one (a scaled panel), taking the
// whole device pixels inside each descendant's mapped bounds, cut to every
// ancestor's bounds, since a child shows only within its parents.
void excludeOpaqueDescendants (juce::Graphics& g, const juce::Component& root);
} // namespace zorel::zorelui
