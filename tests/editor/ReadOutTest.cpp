#include "editor/ReadOut.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
struct ReadOutCase
{
    double hz;
    const char* frequency;
    const char* note;
};

// Worked values first, then the edges: the unit chosen on the unrounded value, halfway cases
// of both roundings, a deviation that rounds to nothing, note numbers below 0.
const ReadOutCase readOutCases[] {
    { 20.0, "20 Hz", "D#0 +49 ct" },
    { 27.5, "28 Hz", "A0" },
    { 261.6256, "262 Hz", "C4" },
    { 435.0, "435 Hz", "A4 -20 ct" },
    { 440.0, "440 Hz", "A4" },
    { 445.0, "445 Hz", "A4 +20 ct" },
    { 1000.0, "1.00 kHz", "B5 +21 ct" },
    { 12345.6, "12.35 kHz", "G9 -28 ct" },
    { 19999.9, "20.00 kHz", "D#10 +8 ct" },
    { 999.7, "1000 Hz", "B5 +21 ct" },
    { 999.5, "1000 Hz", "B5 +20 ct" },
    { 998.5, "998 Hz", "B5 +19 ct" },
    { 440.1, "440 Hz", "A4" },
    { 452.8929841231365, "453 Hz", "A#4 -50 ct" }, // a note number of exactly 69.5
    { 8.1758, "8 Hz", "C-1" },
    { 7.72, "8 Hz", "B-1 +1 ct" },
    { 0.0, "0 Hz", "" },
    { -5.0, "-5 Hz", "" },
};

TEST (ReadOut, TextsOfFrequencyAndNote)
{
    for (const auto& c : readOutCases)
    {
        SCOPED_TRACE (c.hz);
        EXPECT_EQ (qv::frequencyText (c.hz), juce::String (c.frequency));
        EXPECT_EQ (qv::noteName (c.hz), juce::String (c.note));
    }
}

TEST (ReadOut, NoNoteForValuesThatAreNotFinite)
{
    EXPECT_EQ (qv::noteName (std::numeric_limits<double>::infinity()), juce::String());
    EXPECT_EQ (qv::noteName (std::numeric_limits<double>::quiet_NaN()), juce::String());
}
} // namespace
