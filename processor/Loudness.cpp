#include "processor/Processor.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace qv
{
namespace
{
constexpr auto minusInfinity = -std::numeric_limits<float>::infinity();

double loudnessOf (double meanSquare) noexcept
{
    return meanSquare > 0.0 ? 10.0 * std::log10 (meanSquare) - 0.691
                            : -std::numeric_limits<double>::infinity();
}

/** Runs n samples of one channel, or of two when right is given, through their
    K-weighting stages and adds each sample's squares to sum, in the meter's order.
    The stages are copied for the run and stored back after it, so that their
    states stay in registers instead of going through memory at every sample. */
double addWeightedSquares (Processor::Loudness::Biquad (&shelf)[2],
                           Processor::Loudness::Biquad (&highPass)[2], const float* left, const float* right,
                           std::int32_t n, double sum) noexcept
{
    auto shelfL = shelf[0];
    auto highPassL = highPass[0];

    if (right == nullptr)
    {
        for (std::int32_t i = 0; i < n; ++i)
        {
            const auto yL = highPassL.process (shelfL.process (static_cast<double> (left[i])));
            sum = yL * yL + sum;
        }
    }
    else
    {
        auto shelfR = shelf[1];
        auto highPassR = highPass[1];

        for (std::int32_t i = 0; i < n; ++i)
        {
            const auto yL = highPassL.process (shelfL.process (static_cast<double> (left[i])));
            const auto yR = highPassR.process (shelfR.process (static_cast<double> (right[i])));
            sum = (yL * yL + yR * yR) + sum;
        }

        shelf[1] = shelfR;
        highPass[1] = highPassR;
    }

    shelf[0] = shelfL;
    highPass[0] = highPassL;
    return sum;
}

/** Clamps a bin position in double before it becomes an integer, so that no
    infinite or out-of-range value is ever converted. */
std::int32_t toBinIndex (double position, double highest) noexcept
{
    return static_cast<std::int32_t> (std::clamp (position, 0.0, highest));
}
} // namespace

void Processor::Loudness::prepare (double fs)
{
    // Limited in double first, so that no rate a host could send (NaN, or one of
    // 10^12 Hz) gives a block size out of the integer's range.
    const auto samples = fs * 0.1;
    blockSize = samples >= 1.0 ? static_cast<std::int32_t> (std::lround (
                                     std::min (samples, (double) std::numeric_limits<std::int32_t>::max())))
                               : 1;

    {
        const auto K = std::tan (5284.078578647628 / fs);
        const auto Vh = std::pow (10.0, 0.19999219269866736);
        const auto Vb = std::pow (Vh, 0.4996667741545416);
        const auto Q = 0.7071752369554196;
        const auto a0 = 1.0 + K / Q + K * K;

        for (auto& stage : shelf)
        {
            stage.b0 = (Vh + Vb * K / Q + K * K) / a0;
            stage.b1 = 2.0 * (K * K - Vh) / a0;
            stage.b2 = (Vh - Vb * K / Q + K * K) / a0;
            stage.a1 = 2.0 * (K * K - 1.0) / a0;
            stage.a2 = (1.0 - K / Q + K * K) / a0;
        }
    }

    {
        const auto K = std::tan (119.8061151453059 / fs);
        const auto Q = 0.5003270373238773;
        const auto a0 = 1.0 + K / Q + K * K;

        for (auto& stage : highPass)
        {
            stage.b0 = 1.0;
            stage.b1 = -2.0;
            stage.b2 = 1.0;
            stage.a1 = 2.0 * (K * K - 1.0) / a0;
            stage.a2 = (1.0 - K / Q + K * K) / a0;
        }
    }

    reset();
}

void Processor::Loudness::process (const float* left, const float* right, std::int32_t n) noexcept
{
    if (resetRequested.exchange (false))
        reset();

    if (n <= 0)
        return;

    // The samples go in runs that end where a 100 ms block is complete.
    for (std::int32_t done = 0; done < n;)
    {
        const auto run = std::min (n - done, blockSize - blockCount);
        blockSum = addWeightedSquares (shelf, highPass, left + done,
                                       right != nullptr ? right + done : nullptr, run, blockSum);
        blockCount += run;
        done += run;

        if (blockCount == blockSize)
            finishBlock();
    }
}

void Processor::Loudness::finishBlock() noexcept
{
    blockPower[ringIndex] = blockSum / static_cast<double> (blockSize);
    blockSum = 0.0;
    blockCount = 0;
    ringIndex = (ringIndex + 1) % numBlocks;
    ringFill = std::min (ringFill + 1, numBlocks);

    if (ringFill >= 4)
    {
        const auto w = ringIndex;
        auto s = 0.0;
        s += blockPower[(w + 29) % numBlocks];
        s += blockPower[(w + 28) % numBlocks];
        s += blockPower[(w + 27) % numBlocks];
        s += blockPower[(w + 26) % numBlocks];
        const auto m = s * 0.25;
        const auto L = loudnessOf (m);
        momentary.store (static_cast<float> (L));

        if (L > -70.0)
        {
            // +inf loudness (an infinite input) lands in the top bin.
            const auto k = toBinIndex (std::floor ((L + 70.0) * 10.0), numBins - 1);
            histogramCounts[(size_t) k].store (
                histogramCounts[(size_t) k].load (std::memory_order_relaxed) + 1, std::memory_order_relaxed);
            histogramEnergy[(size_t) k].store (
                histogramEnergy[(size_t) k].load (std::memory_order_relaxed) + m, std::memory_order_relaxed);
        }
    }

    if (ringFill == numBlocks)
    {
        auto s = 0.0;

        for (const auto power : blockPower)
            s += power;

        shortTerm.store (static_cast<float> (loudnessOf (s / 30.0)));
    }
}

void Processor::Loudness::reset() noexcept
{
    for (auto* stage : { &shelf[0], &shelf[1], &highPass[0], &highPass[1] })
        stage->s1 = stage->s2 = 0.0;

    blockSum = 0.0;
    blockCount = 0;
    ringFill = 0;
    ringIndex = 0;

    std::fill (std::begin (blockPower), std::end (blockPower), 0.0);

    for (auto& count : histogramCounts)
        count.store (0, std::memory_order_relaxed);

    for (auto& energy : histogramEnergy)
        energy.store (0.0, std::memory_order_relaxed);

    momentary.store (minusInfinity);
    shortTerm.store (minusInfinity);
}

float Processor::Loudness::getIntegrated() const noexcept
{
    // The counts and the energy sums of the bins first to 799, each summed from the bottom up.
    const auto sumFrom = [this] (int first)
    {
        std::pair<std::uint64_t, double> sums { 0, 0.0 };

        for (auto k = first; k < numBins; ++k)
        {
            sums.first += histogramCounts[(size_t) k].load (std::memory_order_relaxed);
            sums.second += histogramEnergy[(size_t) k].load (std::memory_order_relaxed);
        }

        return sums;
    };

    const auto [N, E] = sumFrom (0);

    if (N == 0 || !(E / static_cast<double> (N) > 0.0))
        return minusInfinity;

    const auto L0 = loudnessOf (E / static_cast<double> (N));

    // An infinite L0 puts the gate above every bin (start 800): no reading.
    const auto start = toBinIndex (std::ceil (((L0 - 10.0) + 70.0) * 10.0 - 1e-9), numBins);

    if (start == numBins)
        return minusInfinity;

    const auto [Ng, Eg] = sumFrom (start);

    if (Ng == 0)
        return minusInfinity;

    return static_cast<float> (loudnessOf (Eg / static_cast<double> (Ng)));
}
} // namespace qv
