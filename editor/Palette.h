/*
 * Declares the colour constants, defined once in Palette.cpp, so every file that includes this
 * header draws with the same values.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>

/** The twelve colours of the editor. */
namespace qv::palette
{
extern const juce::Colour background;
extern const juce::Colour backgroundTop;
extern const juce::Colour surface;
extern const juce::Colour panel;
extern const juce::Colour outline;
extern const juce::Colour text;
extern const juce::Colour textSecondary;
extern const juce::Colour textDim;
extern const juce::Colour mint;
extern const juce::Colour amber;
extern const juce::Colour scarlet;
extern const juce::Colour lilac;
} // namespace qv::palette
