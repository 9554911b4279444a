/*
 * Defines the choice texts declared in Choices.h. Each position is a parameter index, so inserting
 * or reordering an entry changes which setting every stored index means.
 */
#include "processor/Choices.h"

namespace qv
{
const juce::StringArray modeChoices{ "Stereo", "Mid / Side", "Left / Right" };
const juce::StringArray resolutionChoices{ "2048", "4096", "8192", "16384", "32768" };
const juce::StringArray smoothingChoices{ "Off", "1/12 octave", "1/6 octave", "1/3 octave" };
const juce::StringArray slopeChoices{ "0 dB/oct", "3 dB/oct", "4.5 dB/oct", "6 dB/oct" };
const juce::StringArray speedChoices{ "Fast", "Medium", "Slow", "Very slow" };
// The order matches the 60, 90 and 120 dB spans that readRangeDb in Graph.cpp selects by index.
const juce::StringArray rangeChoices{ "60 dB", "90 dB", "120 dB" };
} // namespace qv
