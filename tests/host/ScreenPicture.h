#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qv::test
{
/** What the display shows of an area of a component's window, in the window's own
    pixels: the plug-in windows embedded in it included, as they were last drawn.
    An invalid image when the window is not on the display. Needs an X display. */
juce::Image screenPictureOf (juce::Component& windowContent, juce::Rectangle<int> area);
} // namespace qv::test
