#include "analysis/Analyser.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qv
{
namespace
{
constexpr int ringMask = Analyser::ringSize - 1;
constexpr int minOrder = 10;
constexpr int maxOrder = 15;
constexpr float unsetPower = -1.0f;
constexpr float floorDb = -200.0f;

/** The band power of one point: interpolated, the mean of its bins (with
    smoothing on) or their maximum. A band without bins has no power. */
double bandPower (const std::vector<double>& power, const Analyser::PointBand& band, bool average) noexcept
{
    const auto highestBin = (int) power.size() - 1;

    if (band.interpolated)
    {
        const auto j = (int) band.binPosition;
        const auto t = band.binPosition - j;
        return (1.0 - t) * power[(size_t) j] + t * power[(size_t) std::min (j + 1, highestBin)];
    }

    if (band.firstBin > band.lastBin)
        return 0.0;

    if (average)
    {
        double sum = 0.0;

        for (auto j = band.firstBin; j <= band.lastBin; ++j)
            sum += power[(size_t) j];

        return sum / (band.lastBin - band.firstBin + 1);
    }

    // The largest value does not depend on the order of the comparisons (a NaN
    // never wins one), so four running maxima share the bins.
    double largest[4] = {};
    auto j = band.firstBin;

    for (; j + 3 <= band.lastBin; j += 4)
        for (int k = 0; k < 4; ++k)
            largest[k] = std::max (largest[k], power[(size_t) (j + k)]);

    for (; j <= band.lastBin; ++j)
        largest[0] = std::max (largest[0], power[(size_t) j]);

    return std::max (std::max (largest[0], largest[1]), std::max (largest[2], largest[3]));
}

/** One-pole smoothing in the power domain. A previous value that is negative
    (unset) or not finite restarts the smoothing from the band power, so that
    a non-finite input sample spoils the curve only while it is in the frame. */
float ballistics (float previous, double bandPowerNow, float alpha, float beta) noexcept
{
    if (!(std::isfinite (previous) && previous >= 0.0f))
        return (float) bandPowerNow;

    return (float) ((double) beta * bandPowerNow + (double) (previous * alpha));
}

/** The displayed level of a smoothed power, floored at 1e-20, tilted by the slope
    about 1 kHz. The floor comes first in the maximum so that a NaN power (a NaN
    sample in the frame) also lies on it. */
float tiltedLevelDb (float octavesFromKilohertz, float smoothedPower, float slopeDbPerOctave) noexcept
{
    const auto tilt = octavesFromKilohertz * slopeDbPerOctave;
    return tilt + 10.0f * std::log10 (std::max (1.0e-20f, smoothedPower));
}

/** The number of neighbouring band means that bandMeans sums side by side. */
constexpr int bandsAtOnce = 8;

bool averagesBins (const Analyser::PointBand& band) noexcept
{
    return !band.interpolated && band.firstBin <= band.lastBin;
}

/** The means of bandsAtOnce bands that average their bins, as bandPower gives
    them: each band is summed over its own bins in index order, but the sums run
    side by side, so that the additions of one band need not wait for those of
    the band before. */
void bandMeans (const std::vector<double>& power, const Analyser::PointBand* bands, double* means) noexcept
{
    const double* bins[bandsAtOnce];
    int lengths[bandsAtOnce];
    double sums[bandsAtOnce];
    auto common = std::numeric_limits<int>::max();

    for (int b = 0; b < bandsAtOnce; ++b)
    {
        bins[b] = power.data() + bands[b].firstBin;
        lengths[b] = bands[b].lastBin - bands[b].firstBin + 1;
        sums[b] = 0.0;
        common = std::min (common, lengths[b]);
    }

    for (int j = 0; j < common; ++j)
        for (int b = 0; b < bandsAtOnce; ++b)
            sums[b] += bins[b][j];

    for (int b = 0; b < bandsAtOnce; ++b)
    {
        for (auto j = common; j < lengths[b]; ++j)
            sums[b] += bins[b][j];

        means[b] = sums[b] / lengths[b];
    }
}

/** A bin position limited to lowest..highest, NaN taken as lowest. At a sample
    rate of 0 the positions are infinite or NaN, and none may become an integer
    out of range; within the limits the position is unchanged. */
double clampedBinPosition (double position, double lowest, int highest) noexcept
{
    return position >= lowest ? std::min (position, (double) highest) : lowest;
}

/** juce::dsp::FFT opens the FFTW library for each engine it builds and closes it
    with the last one, and every unload throws FFTW's planner memory away. Held
    open for the module's lifetime, one planner serves every engine. Where the
    library is missing this does nothing and JUCE's own engine is used. The
    Windows module never uses FFTW (see the root CMakeLists.txt). */
void keepFftLibraryLoaded()
{
#if !JUCE_WINDOWS
    static const juce::DynamicLibrary library ("libfftw3f.so");
    juce::ignoreUnused (library);
#endif
}
} // namespace

Analyser::ChannelCurves::ChannelCurves() = default;
Analyser::ChannelCurves::~ChannelCurves() = default;

Analyser::Analyser() : ringLeft ((size_t) ringSize, 0.0f), ringRight ((size_t) ringSize, 0.0f) {}

Analyser::~Analyser() = default;

void Analyser::write (const float* left, const float* right, std::int32_t n) noexcept
{
    // A count below 1 is no block; it must not lower numFilled.
    if (n < 1)
        return;

    for (std::int32_t i = 0; i < n; ++i)
    {
        ringLeft[(size_t) writePos] = left[i];
        ringRight[(size_t) writePos] = right[i];
        writePos = (writePos + 1) & ringMask;
    }

    numFilled = std::min (numFilled + (std::int64_t) n, (std::int64_t) ringSize);
}

void Analyser::prepare (const Processor::Settings& settings, std::int32_t numPoints)
{
    const auto order = std::clamp ((int) settings.fftOrder, minOrder, maxOrder);

    if (order != fftOrder || fft == nullptr)
        rebuildForOrder (order);

    for (auto& curve : curves)
    {
        if (curve.levelDb.size() != (size_t) numPoints)
        {
            curve.levelDb.assign ((size_t) numPoints, floorDb);
            curve.smoothedPower.assign ((size_t) numPoints, unsetPower);
            curve.peakHoldDb.assign ((size_t) numPoints, floorDb);
        }
    }
}

void Analyser::rebuildForOrder (int order)
{
    fftOrder = order;
    const auto n = 1 << order;
    const auto size = (size_t) n;

    keepFftLibraryLoaded();
    fft = std::make_unique<juce::dsp::FFT> (order);

    // A periodic Hann window: dividing by N rather than N - 1 puts 1.0 at N / 2.
    window.assign (size, 0.0f);
    windowSum = 0.0;

    for (int i = 0; i < n; ++i)
    {
        const auto theta = ((float) i * 6.2831855f) / (float) n;
        const auto w = 0.5f - 0.5f * std::cos (theta);
        window[(size_t) i] = w;
        windowSum += (double) w;
    }

    for (auto& frame : frames)
        frame.assign (size, 0.0f);

    for (auto& signal : windowed)
        signal.assign (2 * size, 0.0f);

    fftBuffer.assign (2 * size, 0.0f);

    for (auto& spectrum : power)
        spectrum.assign (size / 2 + 1, 0.0);

    // A new resolution restarts the ballistics; the levels and the peak hold
    // stay on screen until the next frame.
    for (auto& curve : curves)
        std::fill (curve.smoothedPower.begin(), curve.smoothedPower.end(), unsetPower);
}

void Analyser::process (const Processor::Settings& settings, std::int32_t numPoints, float elapsedSeconds)
{
    const auto numPointsUsed = std::max (numPoints, (std::int32_t) 2);
    prepare (settings, numPointsUsed);

    readFrames();
    applyChannelMatrixAndWindow (settings.mode);
    transformToPower();

    const auto isStereo = settings.mode == 0;

    if (isStereo)
        stereoMean();

    const auto numCurvesNow = isStereo ? 1 : 2;

    const auto alpha =
        settings.speedMs > 0.0f ? std::exp (((-elapsedSeconds) * 1000.0f) / settings.speedMs) : 0.0f;
    const auto binHz = settings.sampleRate / (double) window.size();

    if (!layout.fits (settings, numPointsUsed, binHz, (int) window.size() / 2))
        layOutPoints (settings, numPointsUsed, binHz);

    for (int c = 0; c < numCurvesNow; ++c)
        updateCurve (curves[(size_t) c], power[(size_t) c], settings, alpha);

    numCurves = numCurvesNow;
}

void Analyser::readFrames() noexcept
{
    // The newest n samples, oldest first: from (writePos - n) mod ringSize up to
    // the end of the ring, then from its start up to writePos.
    const auto n = (std::ptrdiff_t) window.size();
    const auto start = (std::ptrdiff_t) ((writePos - (std::int32_t) n) & ringMask);
    const auto firstPart = std::min (n, (std::ptrdiff_t) ringSize - start);

    const std::vector<float>* rings[] = { &ringLeft, &ringRight };

    for (size_t c = 0; c < 2; ++c)
    {
        const auto& ring = *rings[c];
        std::copy (ring.begin() + start, ring.begin() + start + firstPart, frames[c].begin());
        std::copy (ring.begin(), ring.begin() + (n - firstPart), frames[c].begin() + firstPart);
    }
}

void Analyser::applyChannelMatrixAndWindow (std::int32_t mode) noexcept
{
    const auto n = window.size();
    const auto midSide = mode == 1;

    for (size_t i = 0; i < n; ++i)
    {
        const auto a = frames[0][i];
        const auto b = frames[1][i];
        const auto x0 = midSide ? (a + b) * 0.5f : a;
        const auto x1 = midSide ? (a - b) * 0.5f : b;
        windowed[0][i] = x0 * window[i];
        windowed[1][i] = x1 * window[i];
    }

    // Elements N to 2N - 1 stay the zeros that rebuildForOrder put there: nothing
    // else writes them.
}

void Analyser::transformToPower() noexcept
{
    // Scaled so that a full-scale sine centred on a bin reads 1.0 (0 dB).
    const auto scale = 2.0 / windowSum;

    for (size_t c = 0; c < 2; ++c)
    {
        // The transform reads the first N floats only. Of the rest, what the
        // transform does not overwrite are the zeros that rebuildForOrder put there.
        const auto n = (std::ptrdiff_t) window.size();
        std::copy (windowed[c].begin(), windowed[c].begin() + n, fftBuffer.begin());
        fft->performRealOnlyForwardTransform (fftBuffer.data(), true);

        auto& spectrum = power[c];

        for (size_t k = 0; k < spectrum.size(); ++k)
        {
            const auto re = (double) fftBuffer[2 * k];
            const auto im = (double) fftBuffer[2 * k + 1];
            spectrum[k] = ((im * im + re * re) * scale) * scale;
        }
    }
}

void Analyser::stereoMean() noexcept
{
    for (size_t k = 0; k < power[0].size(); ++k)
        power[0][k] = (power[0][k] + power[1][k]) * 0.5;
}

Analyser::PointBand Analyser::pointBand (const Processor::Settings& settings, int numPoints, int point,
                                         double binHz, int highestBin) noexcept
{
    const auto minFrequency = (double) settings.minFrequency;
    const auto ratio = (double) settings.maxFrequency / minFrequency;
    const auto last = (double) (numPoints - 1);

    PointBand band;
    band.frequency = std::pow (ratio, point / last) * minFrequency;

    // The point's cell reaches the geometric midpoints to its neighbours.
    auto lo = std::pow (ratio, (point - 0.5) / last) * minFrequency;
    auto hi = std::pow (ratio, (point + 0.5) / last) * minFrequency;

    if (settings.smoothingOctaves > 0.0f)
    {
        const auto g = std::pow (2.0, (double) settings.smoothingOctaves * 0.5);
        lo = std::min (lo, band.frequency / g);
        hi = std::max (hi, band.frequency * g);
    }

    const auto binLo = lo / binHz;
    const auto binHi = hi / binHz;

    if (binHi - binLo < 1.0)
    {
        const auto x = band.frequency / binHz;
        band.interpolated = true;
        band.binPosition = clampedBinPosition (x, 0.0, highestBin);
        return band;
    }

    band.firstBin = (int) clampedBinPosition (std::ceil (binLo), 0.0, highestBin + 1);
    band.lastBin = (int) clampedBinPosition (std::floor (binHi), -1.0, highestBin);
    return band;
}

bool Analyser::PointLayout::fits (const Processor::Settings& settings, int numPoints, double spacing,
                                  int highest) const noexcept
{
    return bands.size() == (size_t) numPoints && binHz == spacing && highestBin == highest &&
           minFrequency == settings.minFrequency && maxFrequency == settings.maxFrequency &&
           smoothingOctaves == settings.smoothingOctaves;
}

void Analyser::layOutPoints (const Processor::Settings& settings, int numPoints, double binHz)
{
    const auto highestBin = (int) window.size() / 2;

    layout.minFrequency = settings.minFrequency;
    layout.maxFrequency = settings.maxFrequency;
    layout.smoothingOctaves = settings.smoothingOctaves;
    layout.binHz = binHz;
    layout.highestBin = highestBin;
    layout.bands.resize ((size_t) numPoints);
    layout.octavesFromKilohertz.resize ((size_t) numPoints);
    bandPowers.resize ((size_t) numPoints);

    for (int i = 0; i < numPoints; ++i)
    {
        const auto band = pointBand (settings, numPoints, i, binHz, highestBin);
        layout.bands[(size_t) i] = band;
        layout.octavesFromKilohertz[(size_t) i] = (float) std::log2 (band.frequency / 1000.0);
    }
}

void Analyser::measureBands (const std::vector<double>& curvePower, bool average) noexcept
{
    const auto& bands = layout.bands;
    const auto numPoints = bands.size();

    for (size_t i = 0; i < numPoints;)
    {
        const auto group = bands.begin() + (std::ptrdiff_t) i;

        if (average && i + bandsAtOnce <= numPoints && std::all_of (group, group + bandsAtOnce, averagesBins))
        {
            bandMeans (curvePower, &bands[i], &bandPowers[i]);
            i += bandsAtOnce;
        }
        else
        {
            bandPowers[i] = bandPower (curvePower, bands[i], average);
            ++i;
        }
    }
}

void Analyser::updateCurve (ChannelCurves& curve, const std::vector<double>& curvePower,
                            const Processor::Settings& settings, float alpha) noexcept
{
    measureBands (curvePower, settings.smoothingOctaves > 0.0f);

    const auto beta = 1.0f - alpha;

    for (size_t point = 0; point < bandPowers.size(); ++point)
    {
        const auto q = ballistics (curve.smoothedPower[point], bandPowers[point], alpha, beta);
        curve.smoothedPower[point] = q;

        const auto level = tiltedLevelDb (layout.octavesFromKilohertz[point], q, settings.slopeDbPerOctave);
        curve.levelDb[point] = level;

        if (level > curve.peakHoldDb[point])
            curve.peakHoldDb[point] = level;
    }
}

void Analyser::resetSmoothing() noexcept
{
    for (auto& curve : curves)
        std::fill (curve.smoothedPower.begin(), curve.smoothedPower.end(), unsetPower);

    clearPeakHold();
}

void Analyser::clearPeakHold() noexcept
{
    for (auto& curve : curves)
        std::fill (curve.peakHoldDb.begin(), curve.peakHoldDb.end(), floorDb);
}
} // namespace qv
