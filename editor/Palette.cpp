/*
 * Defines the shared colour constants declared in Palette.h, given in 0xAARRGGBB form and all
 * fully opaque, for the graph, the widget look and the meter panel.
 */
#include "editor/Palette.h"

namespace qv::palette
{
const juce::Colour background { 0xff080c10 };
const juce::Colour backgroundTop { 0xff0e151b };
const juce::Colour surface { 0xff141d24 };
const juce::Colour panel { 0xff10181e };
const juce::Colour outline { 0xff26333d };
const juce::Colour text { 0xffe9eef2 };
const juce::Colour textSecondary { 0xff8a9aa6 };
const juce::Colour textDim { 0xff5b6b77 };
const juce::Colour mint { 0xff3ee0d0 };
const juce::Colour amber { 0xffffb547 };
const juce::Colour scarlet { 0xffff5a4f };
const juce::Colour lilac { 0xffb98cff };
} // namespace qv::palette
