#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qv
{
/** Every font of the plug-in's own drawing: the default typeface at a height in
    pixels, plain or bold. This JUCE has no font-options type, so fonts are made
    here and nowhere else. */
inline juce::Font makeFont (float heightInPixels, bool bold = false)
{
    return juce::Font (heightInPixels, bold ? juce::Font::bold : juce::Font::plain);
}
} // namespace qv
