#include "analysis/Analyser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

// A frame reuses each display point's band while the frequency limits, the
// smoothing width, the bin spacing, the FFT size and the point count stay the
// same. These tests hold it to the levels worked out from scratch.

namespace
{
using qv::Analyser;
using Settings = qv::Processor::Settings;

constexpr float tickSeconds = 1.0f / 30.0f;

/** A tone over a broad spectrum, so that every band has power of its own. */
void writeProgramme (Analyser& analyser)
{
    std::vector<float> left (Analyser::ringSize), right (Analyser::ringSize);
    unsigned state = 12345u;

    for (size_t i = 0; i < left.size(); ++i)
    {
        state = state * 1664525u + 1013904223u;
        const auto noise = (float) (state >> 8) / 16777216.0f - 0.5f;
        left[i] = 0.5f * (float) std::sin (0.05 * (double) i) + 0.2f * noise;
        right[i] = 0.3f * noise;
    }

    analyser.write (left.data(), right.data(), Analyser::ringSize);
}

/** Left / Right without ballistics: a frame's levels depend on nothing but the
    rings, the settings and the point count. The display reaches half the sample
    rate, so that the top bands are cut at the highest bin. */
Settings unsmoothedInTime()
{
    Settings s;
    s.mode = 2;
    s.speedMs = 0.0f;
    s.maxFrequency = 24000.0f;
    return s;
}

struct SettingsChange
{
    const char* name;
    void (*change) (Settings&);
};

void PrintTo (const SettingsChange& c, std::ostream* os)
{
    *os << c.name;
}

class AnalyserAfterASettingsChange : public testing::TestWithParam<SettingsChange>
{
};

TEST_P (AnalyserAfterASettingsChange, ReadsWhatAFreshAnalyserReads)
{
    const auto before = unsmoothedInTime();
    auto after = before;
    GetParam().change (after);

    Analyser running, fresh;
    writeProgramme (running);
    writeProgramme (fresh);

    running.process (before, 380, tickSeconds);
    running.process (after, 380, tickSeconds);
    fresh.process (after, 380, tickSeconds);

    for (size_t c = 0; c < 2; ++c)
        EXPECT_EQ (running.curves[c].levelDb, fresh.curves[c].levelDb) << "curve " << c;
}

INSTANTIATE_TEST_SUITE_P (
    Changes, AnalyserAfterASettingsChange,
    testing::Values (SettingsChange { "sample rate", [] (Settings& s) { s.sampleRate = 44100.0; } },
                     SettingsChange { "wider smoothing",
                                      [] (Settings& s) { s.smoothingOctaves = 1.0f / 3.0f; } },
                     SettingsChange { "smoothing off", [] (Settings& s) { s.smoothingOctaves = 0.0f; } },
                     SettingsChange { "lowest frequency", [] (Settings& s) { s.minFrequency = 40.0f; } },
                     SettingsChange { "highest frequency", [] (Settings& s) { s.maxFrequency = 16000.0f; } },
                     // the same bin spacing over twice the bins, no longer cut at the top
                     SettingsChange { "FFT size and sample rate", [] (Settings& s)
                                      {
                                          s.fftOrder = 14;
                                          s.sampleRate = 96000.0;
                                      } }));

struct BandCase
{
    float octaves;
    int order;
    int points;
};

void PrintTo (const BandCase& c, std::ostream* os)
{
    *os << c.octaves << " octave, order " << c.order << ", " << c.points << " points";
}

class AnalyserBandPower : public testing::TestWithParam<BandCase>
{
};

// The first frame stores each point's band power as it is: with smoothing the
// mean of the band's bins, summed in index order, without it the largest bin.
TEST_P (AnalyserBandPower, IsTheMeanOrTheLargestOfItsBins)
{
    const auto c = GetParam();
    auto settings = unsmoothedInTime();
    settings.smoothingOctaves = c.octaves;
    settings.fftOrder = c.order;

    Analyser analyser;
    writeProgramme (analyser);
    analyser.process (settings, c.points, tickSeconds);

    const auto highestBin = (1 << c.order) / 2;
    const auto binHz = settings.sampleRate / (1 << c.order);

    for (size_t curve = 0; curve < 2; ++curve)
    {
        const auto& power = analyser.power[curve];

        for (int i = 0; i < c.points; ++i)
        {
            const auto band = Analyser::pointBand (settings, c.points, i, binHz, highestBin);

            if (band.interpolated || band.firstBin > band.lastBin)
                continue;

            double expected = 0.0;

            for (auto j = band.firstBin; j <= band.lastBin; ++j)
                expected =
                    c.octaves > 0.0f ? expected + power[(size_t) j] : std::max (expected, power[(size_t) j]);

            if (c.octaves > 0.0f)
                expected /= band.lastBin - band.firstBin + 1;

            ASSERT_EQ (analyser.curves[curve].smoothedPower[(size_t) i], (float) expected)
                << "curve " << curve << ", point " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (WidthsAndSizes, AnalyserBandPower,
                          testing::Values (BandCase { 1.0f / 3.0f, 15, 880 },
                                           BandCase { 1.0f / 12.0f, 13, 380 },
                                           BandCase { 1.0f / 3.0f, 11, 260 }, BandCase { 0.0f, 15, 880 },
                                           BandCase { 0.0f, 11, 260 }));
} // namespace
