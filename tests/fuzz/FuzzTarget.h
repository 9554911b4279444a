#pragma once

#include <cstddef>
#include <cstdint>

/** What the fuzz targets share: libFuzzer's entry point (FuzzTarget.cpp) starts JUCE
    for each input and hands the input to the target's own testOneInput.
*/
namespace qv::fuzz
{
/** One input; each fuzz target defines it. JUCE's message manager runs meanwhile. */
void testOneInput (const std::uint8_t* data, std::size_t size);

/** Ends the run as a crash does, so that the fuzzer keeps the input, when a
    property of the target does not hold. */
void check (bool condition, const char* what);
} // namespace qv::fuzz
