#pragma once

#include <vector>

namespace qv::bench
{
/** A deterministic stereo programme for every benchmark: a 997 Hz tone in
    uncorrelated noise on each channel, about -10 dBFS RMS, never silent (so no
    code path sees denormals or an idle meter). */
struct TestSignal
{
    explicit TestSignal (int numFrames);

    std::vector<float> left;
    std::vector<float> right;
};
} // namespace qv::bench
