#pragma once

#include <juce_core/juce_core.h>

namespace qv
{
/** The texts of the six choice parameters, shared by the parameter layout and the
    editor's drop-down lists, so that a list position and a parameter index agree. */
extern const juce::StringArray modeChoices;
extern const juce::StringArray resolutionChoices;
extern const juce::StringArray smoothingChoices;
extern const juce::StringArray slopeChoices;
extern const juce::StringArray speedChoices;
extern const juce::StringArray rangeChoices;
} // namespace qv
