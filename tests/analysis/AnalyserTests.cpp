/*
 * Unit tests for Analyser that hold each stage to numbers worked out by hand: the stereo ring
 * write, the periodic Hann window and buffers built by prepare, the resets, the power spectrum's
 * scaling, the three modes, the time ballistics, and the mapping from FFT bins to log-spaced
 * display points. Most tests write bin-centred sines, which under the Hann window put 1.0 on their
 * bin and 0.25 on each neighbour, so the bins a point reads can be traced exactly. The last tests
 * count heap allocations in a steady frame and follow a NaN sample through the frames.
 */
#include "analysis/Analyser.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <vector>

namespace
{
using qv::Analyser;
using Settings = qv::Processor::Settings;

constexpr int defaultN = 8192; // the default snapshot's order 13
constexpr int displayPoints = 380;
constexpr float tickSeconds = 1.0f / 30.0f;
constexpr double twoPi = 6.283185307179586;

// Exactly bin cycles fit in n samples, so the sine falls on the centre of FFT bin bin when n is
// the transform size and leaks into no bins but its two neighbours.
std::vector<float> binSine (int bin, int n, double phase = 0.0)
{
    std::vector<float> s ((size_t) n);

    for (int i = 0; i < n; ++i)
        s[(size_t) i] = (float) std::sin (twoPi * bin * i / n + phase);

    return s;
}

std::vector<float> constant (float value, int n)
{
    return std::vector<float> ((size_t) n, value);
}

void write (Analyser& analyser, const std::vector<float>& left, const std::vector<float>& right)
{
    analyser.write (left.data(), right.data(), (std::int32_t) left.size());
}

void write (Analyser& analyser, const std::vector<float>& both)
{
    write (analyser, both, both);
}

Settings withMode (int mode)
{
    Settings s;
    s.mode = mode;
    return s;
}

Settings withSmoothing (float octaves)
{
    Settings s;
    s.smoothingOctaves = octaves;
    return s;
}

Settings withSpeed (float speedMs)
{
    Settings s;
    s.speedMs = speedMs;
    return s;
}

bool allEqual (const std::vector<float>& values, float expected)
{
    for (auto v : values)
        if (v != expected)
            return false;

    return true;
}

//==============================================================================
// Construction and the ring write

TEST (AnalyserState, NewAnalyserIsUnpreparedAndItsResetsChangeNothing)
{
    Analyser analyser;

    analyser.resetSmoothing();
    analyser.clearPeakHold();

    // Each ring holds 32768 samples, enough for the largest clamped order, 15.
    EXPECT_EQ (analyser.ringLeft, std::vector<float> (32768, 0.0f));
    EXPECT_EQ (analyser.ringRight, std::vector<float> (32768, 0.0f));
    EXPECT_EQ (analyser.writePos, 0);
    EXPECT_EQ (analyser.numFilled, 0);
    EXPECT_EQ (analyser.fftOrder, 0);
    EXPECT_EQ (analyser.fft.get(), nullptr);
    // Before any prepare, the window sum is 1.0, the order is 0 and no FFT engine exists; the
    // resets must cope with empty vectors.
    EXPECT_EQ (analyser.windowSum, 1.0);
    EXPECT_TRUE (analyser.window.empty());
    EXPECT_TRUE (analyser.fftBuffer.empty());
    EXPECT_EQ (analyser.numCurves, 1);

    for (int c = 0; c < 2; ++c)
    {
        EXPECT_TRUE (analyser.frames[(size_t) c].empty());
        EXPECT_TRUE (analyser.windowed[(size_t) c].empty());
        EXPECT_TRUE (analyser.power[(size_t) c].empty());
        EXPECT_TRUE (analyser.curves[(size_t) c].levelDb.empty());
        EXPECT_TRUE (analyser.curves[(size_t) c].smoothedPower.empty());
        EXPECT_TRUE (analyser.curves[(size_t) c].peakHoldDb.empty());
    }
}

TEST (AnalyserRingWrite, WrapsAtTheEndOfTheRing)
{
    Analyser analyser;
    // Starting two samples before the end, five samples fill 32766 and 32767, then wrap to 0, 1
    // and 2, leaving writePos at 3.
    analyser.writePos = 32766;
    const std::vector<float> left { 1, 2, 3, 4, 5 };
    const std::vector<float> right { -1, -2, -3, -4, -5 };

    write (analyser, left, right);

    const int positions[] { 32766, 32767, 0, 1, 2 };

    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ (analyser.ringLeft[(size_t) positions[i]], left[i]) << "position " << positions[i];
        EXPECT_EQ (analyser.ringRight[(size_t) positions[i]], right[i]) << "position " << positions[i];
    }

    EXPECT_EQ (analyser.ringLeft[3], 0.0f);
    EXPECT_EQ (analyser.ringLeft[32765], 0.0f);
    EXPECT_EQ (analyser.writePos, 3);
    EXPECT_EQ (analyser.numFilled, 5);
}

TEST (AnalyserRingWrite, FirstBlockLongerThanTheRingKeepsItsLastSamples)
{
    Analyser analyser;
    std::vector<float> left (40000), right (40000);

    for (int i = 0; i < 40000; ++i)
    {
        left[(size_t) i] = (float) i;
        right[(size_t) i] = (float) -i;
    }

    write (analyser, left, right);

    // 40000 samples wrap once: 40000 - 32768 = 7232, so positions below 7232 hold samples 32768 to
    // 39999 and the rest still hold the first pass's samples.
    EXPECT_EQ (analyser.writePos, 7232);
    EXPECT_EQ (analyser.numFilled, 32768);

    for (int pos = 0; pos < 32768; ++pos)
    {
        const auto sample = pos < 7232 ? 32768 + pos : pos;
        ASSERT_EQ (analyser.ringLeft[(size_t) pos], (float) sample) << "position " << pos;
        ASSERT_EQ (analyser.ringRight[(size_t) pos], (float) -sample) << "position " << pos;
    }
}

TEST (AnalyserRingWrite, FilledCountIsCappedAndNeverDecreases)
{
    Analyser analyser;
    const auto block = constant (0.25f, 20000);

    write (analyser, block);
    EXPECT_EQ (analyser.numFilled, 20000);

    write (analyser, block);
    // 20000 + 20000 samples exceed the ring, so the filled count stops at 32768.
    EXPECT_EQ (analyser.numFilled, 32768);

    // Zero and negative counts must write nothing and move neither count nor position.
    analyser.write (block.data(), block.data(), 0);
    analyser.write (block.data(), block.data(), -5);
    EXPECT_EQ (analyser.numFilled, 32768);
    // After two writes of 20000 samples, the position is 40000 mod 32768 = 7232.
    EXPECT_EQ (analyser.writePos, 40000 % 32768);
}

//==============================================================================
// The window, for every order the analyser accepts and the two clamped ones

struct WindowCase
{
    int requestedOrder;
    int n;
};

void PrintTo (const WindowCase& c, std::ostream* os)
{
    *os << "order " << c.requestedOrder << " -> N " << c.n;
}

class AnalyserWindow : public testing::TestWithParam<WindowCase>
{
};

TEST_P (AnalyserWindow, IsAPeriodicHannWindowOfTheClampedSize)
{
    const auto [requestedOrder, n] = GetParam();
    Settings settings;
    settings.fftOrder = requestedOrder;
    Analyser analyser;

    analyser.prepare (settings, displayPoints);

    ASSERT_NE (analyser.fft, nullptr);
    EXPECT_EQ (analyser.fft->getSize(), n);
    EXPECT_EQ (1 << analyser.fftOrder, n);
    ASSERT_EQ (analyser.window.size(), (size_t) n);
    EXPECT_EQ (analyser.window[0], 0.0f);
    // A periodic Hann window, 0.5 - 0.5 cos(2 pi k / N), is 0 at k = 0, 0.5 at N/4 and exactly 1
    // at N/2, and it sums to N/2.
    EXPECT_FLOAT_EQ (analyser.window[(size_t) n / 4], 0.5f);
    EXPECT_EQ (analyser.window[(size_t) n / 2], 1.0f);
    EXPECT_NEAR (analyser.windowSum, n / 2.0, 0.001);

    for (int c = 0; c < 2; ++c)
    {
        EXPECT_EQ (analyser.frames[(size_t) c].size(), (size_t) n);
        // Two frames of N each feed the real-only transform, which works in place in a buffer of
        // 2N floats.
        EXPECT_EQ (analyser.windowed[(size_t) c].size(), (size_t) (2 * n));
        // N/2 + 1 power bins run from DC to Nyquist inclusive; for N 8192 that is 4097.
        EXPECT_EQ (analyser.power[(size_t) c].size(), (size_t) (n / 2 + 1));
    }

    EXPECT_EQ (analyser.fftBuffer.size(), (size_t) (2 * n));
}

// Orders below 10 and above 15 are clamped, so 9 builds 1024 points and 16 builds 32768.
INSTANTIATE_TEST_SUITE_P (Orders, AnalyserWindow,
                          testing::Values (WindowCase { 9, 1024 }, WindowCase { 10, 1024 },
                                           WindowCase { 11, 2048 }, WindowCase { 12, 4096 },
                                           WindowCase { 13, 8192 }, WindowCase { 14, 16384 },
                                           WindowCase { 15, 32768 }, WindowCase { 16, 32768 }));

//==============================================================================
// prepare and the resets, after a few frames of a signal

class AnalyserAfterFrames : public testing::Test
{
protected:
    void SetUp() override
    {
        // Left carries a sine on bin 100 and right one on bin 300, in Left/Right mode, so each
        // curve gets its own spectrum.
        write (analyser, binSine (100, defaultN), binSine (300, defaultN));
        settings.mode = 2;

        for (int frame = 0; frame < 3; ++frame)
            analyser.process (settings, displayPoints, tickSeconds);

        // A full frame of zeros at the default order 8192 pushes the sines out of the frame, so
        // the fourth frame sees only silence while the peak hold still remembers them.
        write (analyser, constant (0.0f, defaultN));
        analyser.process (settings, displayPoints, tickSeconds);
        before = analyser.curves;
    }

    Settings settings;
    Analyser analyser;
    std::array<Analyser::ChannelCurves, 2> before;
};

TEST_F (AnalyserAfterFrames, PrepareWithUnchangedOrderAndPointsChangesNothingAndAllocatesNothing)
{
    const auto* engine = analyser.fft.get();
    const auto* window = analyser.window.data();
    qv::test::AllocationCounter allocations;

    // The same order and point count must reuse the engine and window and leave every curve as it
    // was.
    analyser.prepare (settings, displayPoints);

    EXPECT_EQ (allocations.count(), 0);
    EXPECT_EQ (analyser.fft.get(), engine);
    EXPECT_EQ (analyser.window.data(), window);

    for (size_t c = 0; c < 2; ++c)
    {
        EXPECT_EQ (analyser.curves[c].levelDb, before[c].levelDb);
        EXPECT_EQ (analyser.curves[c].smoothedPower, before[c].smoothedPower);
        EXPECT_EQ (analyser.curves[c].peakHoldDb, before[c].peakHoldDb);
    }
}

TEST_F (AnalyserAfterFrames, PrepareWithANewOrderRebuildsAndRestartsOnlyTheBallistics)
{
    const auto* oldEngine = analyser.fft.get();
    settings.fftOrder = 14;

    analyser.prepare (settings, displayPoints);

    EXPECT_NE (analyser.fft.get(), oldEngine);
    EXPECT_EQ (analyser.fft->getSize(), 16384);
    EXPECT_EQ (analyser.window.size(), 16384u);
    EXPECT_EQ (analyser.window[8192], 1.0f);

    for (size_t c = 0; c < 2; ++c)
    {
        EXPECT_EQ (analyser.curves[c].smoothedPower.size(), (size_t) displayPoints);
        // -1 marks a smoothed power as unset, so the next frame stores its band power without
        // blending; the levels and peak hold survive a change of order.
        EXPECT_TRUE (allEqual (analyser.curves[c].smoothedPower, -1.0f)) << "curve " << c;
        EXPECT_EQ (analyser.curves[c].levelDb, before[c].levelDb);
        EXPECT_EQ (analyser.curves[c].peakHoldDb, before[c].peakHoldDb);
    }
}

TEST_F (AnalyserAfterFrames, PrepareWithANewPointCountClearsBothCurvesEvenInStereo)
{
    const auto* engine = analyser.fft.get();
    settings.mode = 0;

    // A new point count resizes and clears both curves, even though stereo mode computes only
    // curve 0.
    analyser.prepare (settings, 400);

    EXPECT_EQ (analyser.fft.get(), engine);

    for (size_t c = 0; c < 2; ++c)
    {
        // -200 dB is the level floor that a cleared level and peak hold start from.
        EXPECT_EQ (analyser.curves[c].levelDb, std::vector<float> (400, -200.0f)) << "curve " << c;
        EXPECT_EQ (analyser.curves[c].smoothedPower, std::vector<float> (400, -1.0f)) << "curve " << c;
        EXPECT_EQ (analyser.curves[c].peakHoldDb, std::vector<float> (400, -200.0f)) << "curve " << c;
    }
}

TEST_F (AnalyserAfterFrames, ResetSmoothingUnsetsTheBallisticsAndClearsThePeakHold)
{
    analyser.resetSmoothing();

    for (size_t c = 0; c < 2; ++c)
    {
        EXPECT_EQ (analyser.curves[c].smoothedPower, std::vector<float> (displayPoints, -1.0f));
        EXPECT_EQ (analyser.curves[c].peakHoldDb, std::vector<float> (displayPoints, -200.0f));
        EXPECT_EQ (analyser.curves[c].levelDb, before[c].levelDb);
    }
}

TEST_F (AnalyserAfterFrames, ClearPeakHoldTouchesOnlyThePeakHold)
{
    analyser.clearPeakHold();

    for (size_t c = 0; c < 2; ++c)
    {
        EXPECT_EQ (analyser.curves[c].peakHoldDb, std::vector<float> (displayPoints, -200.0f));
        EXPECT_EQ (analyser.curves[c].smoothedPower, before[c].smoothedPower);
        EXPECT_EQ (analyser.curves[c].levelDb, before[c].levelDb);
    }
}

TEST_F (AnalyserAfterFrames, PeakHoldKeepsTheHighestLevelWhileTheLevelFalls)
{
    // SetUp ended with one frame of silence after the signal; point 185
    // (583 Hz) covers the left channel's sine of bin 100 (586 Hz).
    const auto point = 185;
    const auto& curve = analyser.curves[0];

    // The silent frame lowered the level, but the peak hold still carries the sine's level.
    EXPECT_LT (curve.levelDb[point], curve.peakHoldDb[point]);

    const auto held = curve.peakHoldDb[point];
    analyser.process (settings, displayPoints, tickSeconds);
    EXPECT_LT (curve.levelDb[point], before[0].levelDb[point]);
    EXPECT_EQ (curve.peakHoldDb[point], held);
}

//==============================================================================
// Frames: power spectrum

struct SineCase
{
    int bin;
    double phase;
};

void PrintTo (const SineCase& c, std::ostream* os)
{
    *os << "bin " << c.bin << ", phase " << c.phase;
}

class AnalyserBinCentredSine : public testing::TestWithParam<SineCase>
{
};

TEST_P (AnalyserBinCentredSine, ReadsUnitPowerAtItsBinAndAQuarterBeside)
{
    const auto [bin, phase] = GetParam();
    Analyser analyser;
    write (analyser, binSine (bin, defaultN, phase), constant (0.0f, defaultN));

    analyser.process (withMode (2), displayPoints, tickSeconds);

    const auto& power = analyser.power[0];
    // The power is scaled so that an amplitude-1 sine reads 1.0 at any phase, and the Hann
    // window's neighbours carry half its magnitude, which squares to 0.25.
    EXPECT_NEAR (power[(size_t) bin], 1.0, 1.0e-4);
    EXPECT_NEAR (power[(size_t) bin - 1], 0.25, 1.0e-4);
    EXPECT_NEAR (power[(size_t) bin + 1], 0.25, 1.0e-4);
    EXPECT_NEAR (power[(size_t) bin + 2], 0.0, 1.0e-6);
    EXPECT_NEAR (power[0], 0.0, 1.0e-6);
}

INSTANTIATE_TEST_SUITE_P (BinsAndPhases, AnalyserBinCentredSine,
                          testing::Values (SineCase { 2, 0.0 }, SineCase { 100, 0.0 }, SineCase { 100, 0.7 },
                                           SineCase { 100, 1.5707963 }, SineCase { 1000, 2.5 },
                                           SineCase { 4000, 4.0 }));

TEST (AnalyserPower, ConstantReadsFourAtBinZero)
{
    Analyser analyser;
    write (analyser, constant (1.0f, defaultN));

    analyser.process (withMode (2), displayPoints, tickSeconds);

    for (size_t c = 0; c < 2; ++c)
    {
        // A constant of 1 puts its whole magnitude on DC rather than splitting it between positive
        // and negative frequencies as a sine does, so it reads 2 squared = 4. The neighbouring bin
        // 1 gets half of that magnitude, which squares to 1.
        EXPECT_NEAR (analyser.power[c][0], 4.0, 1.0e-4);
        EXPECT_NEAR (analyser.power[c][1], 1.0, 1.0e-4);
        EXPECT_NEAR (analyser.power[c][2], 0.0, 1.0e-6);
    }
}

TEST (AnalyserPower, StereoCurveIsTheMeanOfBothChannelsPower)
{
    Analyser analyser;
    write (analyser, binSine (100, defaultN), binSine (200, defaultN));

    analyser.process (withMode (0), displayPoints, tickSeconds);

    // Stereo averages the two channels' power: bin 100 holds 1 on the left and 0 on the right,
    // giving 0.5, and its neighbour 99 gives (0.25 + 0) / 2 = 0.125.
    EXPECT_NEAR (analyser.power[0][100], 0.5, 1.0e-4);
    EXPECT_NEAR (analyser.power[0][200], 0.5, 1.0e-4);
    EXPECT_NEAR (analyser.power[0][99], 0.125, 1.0e-4);
    EXPECT_EQ (analyser.numCurves, 1);
}

//==============================================================================
// Frames: levels

TEST (AnalyserLevels, SilenceReadsTheFloorTiltedBySlope)
{
    Analyser analyser;
    analyser.process (Settings(), displayPoints, tickSeconds);

    // The -200 dB floor is tilted by 4.5 dB per octave about 1 kHz. At 20 Hz, 5.644 octaves below,
    // it reads -200 - 25.40. At 20 kHz, 4.322 octaves above, it reads -200 + 19.45.
    EXPECT_NEAR (analyser.curves[0].levelDb.front(), -225.40f, 0.005f);
    EXPECT_NEAR (analyser.curves[0].levelDb.back(), -180.55f, 0.005f);

    Settings flat;
    flat.slopeDbPerOctave = 0.0f;
    analyser.process (flat, displayPoints, tickSeconds);

    for (auto level : analyser.curves[0].levelDb)
        ASSERT_FLOAT_EQ (level, -200.0f);
}

TEST (AnalyserLevels, OnePointIsTreatedAsTwoAtTheFrequencyLimits)
{
    Analyser analyser;
    analyser.process (Settings(), 1, tickSeconds);

    // A single point is raised to two, one at each frequency limit, so both ends of the tilted
    // floor appear.
    ASSERT_EQ (analyser.curves[0].levelDb.size(), 2u);
    ASSERT_EQ (analyser.curves[1].levelDb.size(), 2u);
    EXPECT_NEAR (analyser.curves[0].levelDb[0], -225.40f, 0.005f);
    EXPECT_NEAR (analyser.curves[0].levelDb[1], -180.55f, 0.005f);
}

TEST (AnalyserLevels, MidSideOfIdenticalChannelsIsTheChannelAndSilentSide)
{
    std::vector<float> signal ((size_t) defaultN);

    for (int i = 0; i < defaultN; ++i)
        signal[(size_t) i] = 0.3f * (float) std::sin (0.05 * i) + 0.1f * (float) std::sin (1.3 * i);

    Analyser midSide, leftRight, silent;
    write (midSide, signal);
    write (leftRight, signal);

    midSide.process (withMode (1), displayPoints, tickSeconds);
    leftRight.process (withMode (2), displayPoints, tickSeconds);
    silent.process (withMode (2), displayPoints, tickSeconds);

    EXPECT_EQ (midSide.numCurves, 2);
    // With identical channels the mid curve equals the left channel and the side's power is zero
    // in all 4097 bins.
    EXPECT_EQ (midSide.power[0], leftRight.power[0]);
    EXPECT_EQ (midSide.curves[0].levelDb, leftRight.curves[0].levelDb);
    EXPECT_EQ (midSide.power[1], std::vector<double> ((size_t) defaultN / 2 + 1, 0.0));
    EXPECT_EQ (midSide.curves[1].levelDb, silent.curves[1].levelDb);
}

TEST (AnalyserLevels, StereoLeavesCurveOneAloneAndLeftRightTakesItBack)
{
    // Ballistics off, so that every frame shows its own spectrum.
    const auto frameOf = [] (int mode)
    {
        auto s = withSpeed (0.0f);
        s.mode = mode;
        return s;
    };

    Analyser analyser, reference;
    write (analyser, binSine (100, defaultN), binSine (300, defaultN));
    analyser.process (frameOf (2), displayPoints, tickSeconds);
    const auto rightCurve = analyser.curves[1];

    write (analyser, binSine (500, defaultN), binSine (700, defaultN));
    // Stereo mode writes only curve 0, so curve 1 must keep the left/right frame's values
    // untouched.
    analyser.process (frameOf (0), displayPoints, tickSeconds);

    EXPECT_EQ (analyser.numCurves, 1);
    EXPECT_EQ (analyser.curves[1].levelDb, rightCurve.levelDb);
    EXPECT_EQ (analyser.curves[1].smoothedPower, rightCurve.smoothedPower);
    EXPECT_EQ (analyser.curves[1].peakHoldDb, rightCurve.peakHoldDb);

    // With the ballistics off, the next Left/Right frame must fully replace both curves, matching
    // a fresh analyser that saw only the second signal.
    analyser.process (frameOf (2), displayPoints, tickSeconds);
    write (reference, binSine (500, defaultN), binSine (700, defaultN));
    reference.process (frameOf (2), displayPoints, tickSeconds);

    EXPECT_EQ (analyser.numCurves, 2);
    EXPECT_EQ (analyser.curves[0].levelDb, reference.curves[0].levelDb);
    EXPECT_EQ (analyser.curves[1].levelDb, reference.curves[1].levelDb);
}

//==============================================================================
// Frames: ballistics

struct SpeedCase
{
    float speedMs;
    float alpha;
};

void PrintTo (const SpeedCase& c, std::ostream* os)
{
    *os << c.speedMs << " ms -> alpha " << c.alpha;
}

class AnalyserBallistics : public testing::TestWithParam<SpeedCase>
{
};

// After a frame of a sine, a frame of silence keeps alpha times the smoothed power.
TEST_P (AnalyserBallistics, SilenceAfterASignalDecaysByAlphaPerTick)
{
    const auto [speedMs, alpha] = GetParam();
    Analyser analyser;
    write (analyser, binSine (4, defaultN));
    analyser.process (withSpeed (speedMs), displayPoints, tickSeconds);
    const auto first = analyser.curves[0].smoothedPower[0];

    write (analyser, constant (0.0f, defaultN));
    analyser.process (withSpeed (speedMs), displayPoints, tickSeconds);

    // The ratio of the two frames' smoothed power at point 0 gives the per-tick decay factor
    // directly.
    EXPECT_NEAR (analyser.curves[0].smoothedPower[0] / first, alpha, 5.0e-5f);
}

// The decay follows alpha = exp(-tick / speed). For 80 ms, exp(-0.03333 / 0.08) = 0.6592, and for
// 3000 ms, exp(-0.01111) = 0.9890. A zero or negative speed gives 0, so there is no smoothing.
INSTANTIATE_TEST_SUITE_P (Speeds, AnalyserBallistics,
                          testing::Values (SpeedCase { 80.0f, 0.6592f }, SpeedCase { 300.0f, 0.8948f },
                                           SpeedCase { 1000.0f, 0.9672f }, SpeedCase { 3000.0f, 0.9890f },
                                           SpeedCase { 0.0f, 0.0f }, SpeedCase { -5.0f, 0.0f }));

TEST (AnalyserBallisticsReset, FirstFrameAfterResetStoresTheBandPowerAndTheSecondBlends)
{
    const auto slow = withSpeed (3000.0f);
    Analyser analyser, unsmoothed;
    write (analyser, binSine (700, defaultN));
    analyser.process (slow, displayPoints, tickSeconds);
    // Two slow frames of bin 700 build up a smoothed state that the reset must discard.
    analyser.process (slow, displayPoints, tickSeconds);

    write (analyser, binSine (40, defaultN));
    write (unsmoothed, binSine (40, defaultN));
    analyser.resetSmoothing();
    analyser.process (slow, displayPoints, tickSeconds);
    unsmoothed.process (withSpeed (0.0f), displayPoints, tickSeconds);

    const auto first = analyser.curves[0].smoothedPower;
    // After the reset, the first frame must store the band power exactly as an unsmoothed analyser
    // does, with no trace of the earlier sine.
    EXPECT_EQ (first, unsmoothed.curves[0].smoothedPower);
    EXPECT_EQ (analyser.curves[0].levelDb, unsmoothed.curves[0].levelDb);

    write (analyser, constant (0.0f, defaultN));
    analyser.process (slow, displayPoints, tickSeconds);

    // The second frame blends silence at the 3000 ms factor, so every point keeps 0.9890 of its
    // first value.
    for (size_t i = 0; i < first.size(); ++i)
        ASSERT_NEAR (analyser.curves[0].smoothedPower[i], first[i] * 0.9890f, first[i] * 1.0e-4f)
            << "point " << i;
}

//==============================================================================
// Frames: from bins to display points, at 48000 Hz, N 8192 (5.859375 Hz per bin)
// and 380 points from 20 Hz to 20 kHz

constexpr double binHz = 48000.0 / defaultN;
constexpr int highestBin = defaultN / 2;
constexpr int lastPoint = displayPoints - 1;

// Returns the lowest point that reads a band of bins rather than interpolating, or -1 if every
// point interpolates.
int firstBandPoint (const Settings& settings)
{
    for (int i = 0; i < displayPoints; ++i)
        if (!Analyser::pointBand (settings, displayPoints, i, binHz, highestBin).interpolated)
            return i;

    return -1;
}

TEST (AnalyserPointBands, LowestPointInterpolatesAtEverySmoothingWidth)
{
    for (auto octaves : { 0.0f, 1.0f / 12.0f, 1.0f / 6.0f, 1.0f / 3.0f })
    {
        const auto band = Analyser::pointBand (withSmoothing (octaves), displayPoints, 0, binHz, highestBin);
        EXPECT_TRUE (band.interpolated) << octaves;
        // The display points run log-spaced from 20 Hz to 20 kHz, and point 0 sits at 20 /
        // 5.859375 = 3.41333 bins whatever the smoothing width.
        EXPECT_NEAR (band.binPosition, 3.41333, 1.0e-5) << octaves;
        EXPECT_DOUBLE_EQ (band.frequency, 20.0);
    }
}

TEST (AnalyserPointBands, SixthOctaveBandsAverageFromPoint52)
{
    const auto sixth = withSmoothing (1.0f / 6.0f);
    // Point 52 lies at 20 x 1000^(52/379) = 51.60 Hz. A sixth-octave band spans 1/12 octave each
    // side, 48.71 to 54.67 Hz, or bins 8.31 to 9.33, so only bin 9 falls inside.
    ASSERT_EQ (firstBandPoint (sixth), 52);

    const auto first = Analyser::pointBand (sixth, displayPoints, 52, binHz, highestBin);
    EXPECT_NEAR (first.frequency, 51.60, 0.005);
    EXPECT_EQ (first.firstBin, 9);
    EXPECT_EQ (first.lastBin, 9);

    const auto top = Analyser::pointBand (sixth, displayPoints, lastPoint, binHz, highestBin);
    EXPECT_NEAR (top.frequency, 20000.0, 1.0e-6);
    // At 20 kHz the band runs from 18877 to 21189 Hz, bins 3221.8 to 3616.3, so bins 3222 to 3616
    // are included.
    EXPECT_EQ (top.firstBin, 3222);
    EXPECT_EQ (top.lastBin, 3616);
}

TEST (AnalyserPointBands, UnsmoothedBandsAreThePointCellsFromPoint153)
{
    const auto off = withSmoothing (0.0f);
    // Without smoothing, each point's cell reaches halfway in log frequency to its neighbours, a
    // factor of 1.009155 each way. For point 153 at 325.17 Hz that is 322.22 to 328.15 Hz, bins
    // 54.99 to 56.01, hence bins 55 and 56.
    ASSERT_EQ (firstBandPoint (off), 153);

    const auto first = Analyser::pointBand (off, displayPoints, 153, binHz, highestBin);
    EXPECT_NEAR (first.frequency, 325.17, 0.005);
    EXPECT_EQ (first.firstBin, 55);
    EXPECT_EQ (first.lastBin, 56);

    const auto top = Analyser::pointBand (off, displayPoints, lastPoint, binHz, highestBin);
    // The top cell spans 19818.6 to 20183.1 Hz, bins 3382.4 to 3444.6, hence bins 3383 to 3444.
    EXPECT_EQ (top.firstBin, 3383);
    EXPECT_EQ (top.lastBin, 3444);
}

TEST (AnalyserPointBands, BandsNeverReachBeyondTheHighestBin)
{
    // 40 kHz: the top point's cell reaches above the 20 kHz Nyquist frequency.
    const auto top = Analyser::pointBand (withSmoothing (1.0f / 3.0f), displayPoints, lastPoint,
                                          40000.0 / defaultN, highestBin);
    // At 40 kHz the bins are 4.883 Hz apart, and the third-octave band's top, 22449 Hz, would be
    // bin 4597; it is clamped to bin 4096.
    EXPECT_EQ (top.lastBin, highestBin);
}

// The bins a frame reads are visible through bin-centred sines: a sine puts 1.0
// on its bin and 0.25 on each neighbour.
struct BandReadCase
{
    float octaves;
    int sineBin;
    int point;
    double expectedPower;
};

void PrintTo (const BandReadCase& c, std::ostream* os)
{
    *os << c.octaves << " octave, sine at bin " << c.sineBin << ", point " << c.point << " -> "
        << c.expectedPower;
}

class AnalyserBandRead : public testing::TestWithParam<BandReadCase>
{
};

TEST_P (AnalyserBandRead, PointReadsTheBinsOfItsBand)
{
    const auto c = GetParam();
    Analyser analyser;
    write (analyser, binSine (c.sineBin, defaultN));

    analyser.process (withSmoothing (c.octaves), displayPoints, tickSeconds);

    // The tolerance is relative, so the small 0.25/395 cases are checked as tightly as the unit
    // ones.
    EXPECT_NEAR (analyser.curves[0].smoothedPower[(size_t) c.point], c.expectedPower,
                 1.0e-4 * c.expectedPower);
}

constexpr float sixth = 1.0f / 6.0f;

INSTANTIATE_TEST_SUITE_P (
    Bands, AnalyserBandRead,
    testing::Values (
        // point 0 interpolates at 3.41333: 0.58667 x bin 3 + 0.41333 x bin 4
        BandReadCase { 0.0f, 3, 0, 0.58667 + 0.41333 * 0.25 },
        BandReadCase { 0.0f, 4, 0, 0.58667 * 0.25 + 0.41333 },
        BandReadCase { 1.0f / 3.0f, 3, 0, 0.58667 + 0.41333 * 0.25 },
        BandReadCase { 1.0f / 12.0f, 4, 0, 0.58667 * 0.25 + 0.41333 },
        // 1/6 octave: point 52 averages bin 9 alone, point 379 bins 3222 to 3616
        BandReadCase { sixth, 9, 52, 1.0 }, BandReadCase { sixth, 3222, lastPoint, 1.25 / 395.0 },
        BandReadCase { sixth, 3616, lastPoint, 1.25 / 395.0 },
        BandReadCase { sixth, 3221, lastPoint, 0.25 / 395.0 },
        BandReadCase { sixth, 3617, lastPoint, 0.25 / 395.0 },
        // Off: point 153 takes the larger of bins 55 and 56, point 379 of bins 3383 to 3444
        BandReadCase { 0.0f, 55, 153, 1.0 }, BandReadCase { 0.0f, 56, 153, 1.0 },
        BandReadCase { 0.0f, 54, 153, 0.25 }, BandReadCase { 0.0f, 57, 153, 0.25 },
        BandReadCase { 0.0f, 3383, lastPoint, 1.0 }, BandReadCase { 0.0f, 3444, lastPoint, 1.0 },
        BandReadCase { 0.0f, 3382, lastPoint, 0.25 }, BandReadCase { 0.0f, 3445, lastPoint, 0.25 }));

//==============================================================================
// Frames: allocation and bad input

struct FrameCase
{
    int order;
    int mode;
};

void PrintTo (const FrameCase& c, std::ostream* os)
{
    *os << "order " << c.order << ", mode " << c.mode;
}

class AnalyserSteadyFrame : public testing::TestWithParam<FrameCase>
{
};

// Up to 16384 points: above that JUCE's portable FFT engine takes its scratch
// space from the heap inside the transform, which is none of the analyser's own.
TEST_P (AnalyserSteadyFrame, AllocatesNothing)
{
    auto settings = withMode (GetParam().mode);
    settings.fftOrder = GetParam().order;
    Analyser analyser;
    // The first frame prepares the buffers, so only the second, steady frame is counted.
    write (analyser, binSine (50, 1 << settings.fftOrder));
    analyser.process (settings, displayPoints, tickSeconds);

    qv::test::AllocationCounter allocations;
    analyser.process (settings, displayPoints, tickSeconds);

    EXPECT_EQ (allocations.count(), 0);
}

INSTANTIATE_TEST_SUITE_P (OrdersAndModes, AnalyserSteadyFrame,
                          testing::Values (FrameCase { 11, 0 }, FrameCase { 13, 0 }, FrameCase { 13, 1 },
                                           FrameCase { 13, 2 }, FrameCase { 14, 2 }));

TEST (AnalyserBadInput, NaNSampleSpoilsTheCurvesOnlyWhileItIsInTheFrame)
{
    Analyser analyser;
    auto signal = binSine (100, defaultN);
    // The NaN sits inside the 8192-sample frame, which all three modes read from the same ring.
    signal[1234] = std::numeric_limits<float>::quiet_NaN();
    write (analyser, signal);

    for (auto mode : { 0, 1, 2 })
    {
        analyser.process (withMode (mode), displayPoints, tickSeconds);

        // While the NaN is in the frame, a NaN power lies on the floor: every level is a number.
        for (size_t c = 0; c < (size_t) analyser.numCurves; ++c)
            for (size_t i = 0; i < (size_t) displayPoints; ++i)
                ASSERT_FALSE (std::isnan (analyser.curves[c].levelDb[i]))
                    << "mode " << mode << " point " << i;
    }

    // A full frame of fresh samples pushes the NaN out of the frame. The smoothed power and peak
    // hold must then be finite again, so no NaN may have been carried over from the spoiled
    // frames.
    write (analyser, binSine (100, defaultN));
    analyser.process (withMode (2), displayPoints, tickSeconds);

    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < (size_t) displayPoints; ++i)
        {
            ASSERT_TRUE (std::isfinite (analyser.curves[c].levelDb[i])) << "curve " << c << " point " << i;
            ASSERT_TRUE (std::isfinite (analyser.curves[c].smoothedPower[i]))
                << "curve " << c << " point " << i;
            ASSERT_TRUE (std::isfinite (analyser.curves[c].peakHoldDb[i])) << "curve " << c << " point " << i;
        }
}
} // namespace
