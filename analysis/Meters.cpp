#include "analysis/Meters.h"

#include <algorithm>
#include <cmath>

namespace qv
{
namespace
{
constexpr double rmsTimeConstantSeconds = 0.15;
constexpr float peakFallDbPerSecond = 20.0f;
constexpr double rmsFloor = 1.0e-12;        // -120 dBFS
constexpr double correlationFloor = 1.0e-8; // -80 dBFS
constexpr auto minusInfinity = -std::numeric_limits<float>::infinity();

float peakLevelDb (float peak) noexcept
{
    return peak > 0.0f ? 20.0f * std::log10 (peak) : minusInfinity;
}

float rmsLevelDb (double meanSquare) noexcept
{
    return meanSquare > rmsFloor ? (float) (10.0 * std::log10 (meanSquare)) : minusInfinity;
}

/** The previous peak lowered by the fall, unless the block's own peak is higher. */
float fallingPeakDb (float previousDb, float fallDb, float blockPeakDb) noexcept
{
    const auto lowered = std::isfinite (previousDb) ? previousDb - fallDb : minusInfinity;
    return std::max (lowered, blockPeakDb);
}
} // namespace

void Meters::process (const float* left, const float* right, std::int32_t n, double sampleRate) noexcept
{
    if (n < 1)
        return;

    // NaN samples enter the sums but never replace a peak.
    double sumLL = 0.0, sumRR = 0.0, sumLR = 0.0;
    float peakL = 0.0f, peakR = 0.0f;

    for (std::int32_t i = 0; i < n; ++i)
    {
        const auto l = (double) left[i];
        const auto r = (double) right[i];
        sumLL += l * l;
        sumRR += r * r;
        sumLR += r * l;

        if (std::abs (left[i]) > peakL)
            peakL = std::abs (left[i]);

        if (std::abs (right[i]) > peakR)
            peakR = std::abs (right[i]);
    }

    // One smoothing step for the whole batch.
    const auto a = std::exp (-(double) n / (sampleRate * rmsTimeConstantSeconds));
    meanSquare[0] = (1.0 - a) * sumLL / n + a * meanSquare[0];
    meanSquare[1] = (1.0 - a) * sumRR / n + a * meanSquare[1];
    crossProduct = (1.0 - a) * sumLR / n + a * crossProduct;

    rmsDb[0] = rmsLevelDb (meanSquare[0]);
    rmsDb[1] = rmsLevelDb (meanSquare[1]);

    const auto fallDb = (float) ((double) n / sampleRate) * peakFallDbPerSecond;
    peakDb[0] = fallingPeakDb (peakDb[0], fallDb, peakLevelDb (peakL));
    peakDb[1] = fallingPeakDb (peakDb[1], fallDb, peakLevelDb (peakR));

    // An infinite sample, like a NaN one, stays in its mean square for good: no correlation then.
    correlationValid = meanSquare[0] > correlationFloor && meanSquare[1] > correlationFloor &&
                       std::isfinite (meanSquare[0] + meanSquare[1]);
    correlation =
        correlationValid
            ? (float) std::clamp (crossProduct / std::sqrt (meanSquare[1] * meanSquare[0]), -1.0, 1.0)
            : 0.0f;
}
} // namespace qv
