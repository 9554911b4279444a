/*
 * Builds the same samples on every run: a fixed-seed generator adds independent uniform noise of
 * ±0.3 to a 997 Hz sine of amplitude 0.25 on the left and 0.125 on the right.
 */
#include "TestSignal.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace qv::bench
{
TestSignal::TestSignal (int numFrames) : left ((size_t) numFrames), right ((size_t) numFrames)
{
    juce::Random random (20240601);
    const auto step = 2.0 * juce::MathConstants<double>::pi * 997.0 / 48000.0;

    for (int i = 0; i < numFrames; ++i)
    {
        const auto tone = 0.25f * (float) std::sin (step * i);
        left[(size_t) i] = tone + 0.3f * (random.nextFloat() * 2.0f - 1.0f);
        right[(size_t) i] = 0.5f * tone + 0.3f * (random.nextFloat() * 2.0f - 1.0f);
    }
}
} // namespace qv::bench
