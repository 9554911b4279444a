#include "FuzzTarget.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t*, std::size_t);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // JUCE (the parameter state needs its message manager) is started and shut down
    // with every input: nothing of one input reaches the next, and nothing of JUCE is
    // left for its leak detector when the fuzzer exits.
    const juce::ScopedJuceInitialiser_GUI initialiser;
    qv::fuzz::testOneInput (data, size);
    return 0;
}

namespace qv::fuzz
{
void check (bool condition, const char* what)
{
    if (!condition)
    {
        fprintf (stderr, "fuzz target: %s\n", what);
        std::abort();
    }
}
} // namespace qv::fuzz
