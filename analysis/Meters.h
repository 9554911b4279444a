#pragma once

#include <cstdint>
#include <limits>

namespace qv
{
/** Level meters of the drained samples: a peak falling by 20 dB per second, an
    RMS level with a 150 ms time constant, and the stereo correlation.

    Message thread only; allocation-free.
*/
struct Meters
{
    /** Updates every reading from one batch of n sample pairs. */
    void process (const float* left, const float* right, std::int32_t n, double sampleRate) noexcept;

    float peakDb[2] { -std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() };
    float rmsDb[2] { -std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() };
    float correlation = 0.0f;
    bool correlationValid = false;
    double meanSquare[2] { 0.0, 0.0 };
    double crossProduct = 0.0;
};
} // namespace qv
