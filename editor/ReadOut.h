#pragma once

#include <juce_core/juce_core.h>

namespace qv
{
/** A frequency as the read-outs show it: "440 Hz", or "1.00 kHz" from 1000 Hz up. */
juce::String frequencyText (double hz);

/** The nearest equal-tempered note (A4 = 440 Hz, sharps only) with its deviation
    in cents when that is not zero, such as "A4 +20 ct"; empty for 0 Hz or below. */
juce::String noteName (double hz);
} // namespace qv
