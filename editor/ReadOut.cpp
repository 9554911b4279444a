#include "editor/ReadOut.h"

#include <cmath>
#include <cstdint>

namespace qv
{
namespace
{
const char* const noteNames[] { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
} // namespace

juce::String frequencyText (double hz)
{
    // The unit follows the unrounded value, so 999.7 Hz reads "1000 Hz", not "1.00 kHz".
    if (hz >= 1000.0)
        return juce::String (hz / 1000.0, 2) + " kHz";

    return juce::String (juce::roundToInt (hz)) + " Hz";
}

juce::String noteName (double hz)
{
    // Infinity and NaN have no note; rounding them to a note number would give garbage.
    if (!(hz > 0.0) || !std::isfinite (hz))
        return {};

    const auto noteNumber = 12.0 * std::log2 (hz / 440.0) + 69.0;
    const auto note = static_cast<std::int32_t> (std::lround (noteNumber));
    const auto cents = static_cast<std::int32_t> (std::lround ((noteNumber - note) * 100.0));
    const auto octave = note / 12 - 1;
    const auto pitchClass = ((note % 12) + 12) % 12;

    auto text = juce::String (noteNames[pitchClass]) + juce::String (octave);

    if (cents != 0)
        text << (cents > 0 ? " +" : " ") << cents << " ct";

    return text;
}
} // namespace qv
