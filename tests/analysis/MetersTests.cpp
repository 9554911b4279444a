/*
 * Tests qv::Meters, which takes stereo sample blocks through process (left, right, count,
 * sampleRate) and keeps, per channel, a peak and RMS reading in dB and a smoothed mean square,
 * plus a cross product, a correlation and a flag saying whether that correlation holds. The
 * helpers build constant or sine sample vectors and feed them in 1600-sample batches, one 30 Hz
 * tick at 48 kHz. The expected values are traced from the smoothing and fall rates, so the tests
 * pin down those constants as well as the behaviour. The limit tests write the public sums
 * directly, then push one sample so the readings are worked out again from those sums.
 */
#include "analysis/Meters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
using qv::Meters;

constexpr double sampleRate = 48000.0;
constexpr int batch = 1600; // one 30 Hz tick at 48000 Hz
constexpr auto minusInfinity = -std::numeric_limits<float>::infinity();

std::vector<float> constant (float value, int n = batch)
{
    return std::vector<float> ((size_t) n, value);
}

std::vector<float> sine (float amplitude, int n = batch)
{
    std::vector<float> s ((size_t) n);

    for (int i = 0; i < n; ++i)
        s[(size_t) i] = amplitude * (float) std::sin (0.05 * i);

    return s;
}

// Takes the vector by value, so the caller's copy stays as it was.
std::vector<float> negated (std::vector<float> s)
{
    for (auto& x : s)
        x = -x;

    return s;
}

// The count comes from left alone, so right must hold at least as many samples.
void feed (Meters& meters, const std::vector<float>& left, const std::vector<float>& right)
{
    meters.process (left.data(), right.data(), (std::int32_t) left.size(), sampleRate);
}

void feed (Meters& meters, const std::vector<float>& both)
{
    feed (meters, both, both);
}

TEST (Meters, StartWithoutReadings)
{
    const Meters meters;

    for (int c = 0; c < 2; ++c)
    {
        EXPECT_EQ (meters.peakDb[c], minusInfinity);
        EXPECT_EQ (meters.rmsDb[c], minusInfinity);
        EXPECT_EQ (meters.meanSquare[c], 0.0);
    }

    EXPECT_EQ (meters.correlation, 0.0f);
    EXPECT_FALSE (meters.correlationValid);
    EXPECT_EQ (meters.crossProduct, 0.0);
}

TEST (Meters, ConstantHalfScaleOneTick)
{
    Meters meters;
    feed (meters, constant (0.5f));

    // a is the share of the old mean square kept after one tick: exp (-(1600 / 48000) / 0.15) =
    // exp (-0.2222) = 0.8007374, with the 0.15 s time constant that the batch-size test shows.
    const auto a = 1.0 - meters.meanSquare[0] / 0.25;
    EXPECT_NEAR (a, 0.8007374, 5.0e-8);

    for (int c = 0; c < 2; ++c)
    {
        // 0.25 * (1 - 0.8007374) = 0.0498156, which is -13.0263 dB, while the peak is already at
        // 20 * log10 (0.5) = -6.0206 dB.
        EXPECT_NEAR (meters.meanSquare[c], 0.0498156, 5.0e-8);
        EXPECT_NEAR (meters.rmsDb[c], -13.0263f, 5.0e-5f);
        EXPECT_NEAR (meters.peakDb[c], -6.0206f, 5.0e-5f);
    }

    EXPECT_TRUE (meters.correlationValid);
    EXPECT_EQ (meters.correlation, 1.0f);
}

TEST (Meters, ConstantHalfScaleOneSecondApproachesItsLevel)
{
    Meters meters;

    for (int tick = 0; tick < 30; ++tick)
        feed (meters, constant (0.5f));

    // After one second, exp (-1 / 0.15) ≈ 0.00127 of the start is left, so the mean square is 0.25
    // * 0.99873 and reads -6.0206 - 0.0055 = -6.0261 dB.
    EXPECT_NEAR (meters.rmsDb[0], -6.0261f, 5.0e-5f);
    EXPECT_NEAR (meters.rmsDb[1], -6.0261f, 5.0e-5f);
}

TEST (Meters, RmsSmoothingDoesNotDependOnTheBatchSize)
{
    Meters oneBatch, manyBatches;
    feed (oneBatch, constant (0.5f, 4800));

    for (int i = 0; i < 3; ++i)
        feed (manyBatches, constant (0.5f, 1600));

    EXPECT_NEAR (oneBatch.meanSquare[0], manyBatches.meanSquare[0], 1.0e-12);
    // 4800 samples at 48 kHz are 0.1 s, and the same smoothing over three 1600-sample batches
    // lands on the same value to 1e-12.
    EXPECT_NEAR (oneBatch.meanSquare[0], (1.0 - std::exp (-0.1 / 0.15)) * 0.25, 1.0e-12);
}

TEST (Meters, PeakFallsTwentyDbPerSecondAndAHigherBlockPeakReplacesItAtOnce)
{
    Meters meters;
    auto fullScale = constant (0.0f);
    // The peak goes by magnitude, so a single -1 reads 0 dB.
    fullScale[10] = -1.0f;
    feed (meters, fullScale);
    ASSERT_EQ (meters.peakDb[0], 0.0f);

    for (int tick = 1; tick <= 30; ++tick)
    {
        const auto previous = meters.peakDb[0];
        feed (meters, constant (0.0f));
        // 20 dB per second over a 1/30 s tick is 0.6667 dB per tick, so after 30 ticks the peak
        // sits at -20 dB.
        ASSERT_NEAR (previous - meters.peakDb[0], 0.6666667f, 3.0e-6f) << "tick " << tick;
        ASSERT_EQ (meters.peakDb[1], meters.peakDb[0]);
    }

    EXPECT_NEAR (meters.peakDb[0], -20.0f, 5.0e-5f);

    // A block peak below the lowered value leaves the fall going...
    feed (meters, constant (0.01f)); // -40 dBFS
    // -40 dB is below the falling -20 dB, so the fall goes on by one more tick: -20 - 0.6667.
    EXPECT_NEAR (meters.peakDb[0], -20.6666667f, 5.0e-5f);

    // ...one above it replaces it at once.
    feed (meters, constant (0.5f));
    EXPECT_NEAR (meters.peakDb[0], -6.0206f, 5.0e-5f);
}

struct CorrelationCase
{
    // Becomes the test's name suffix through the instantiation's name generator.
    const char* name;
    bool rightIsNegated;
    float expected;
};

class MetersCorrelation : public testing::TestWithParam<CorrelationCase>
{
};

TEST_P (MetersCorrelation, IsExactlyPlusOrMinusOne)
{
    Meters meters;
    const auto left = sine (0.7f);

    for (int tick = 0; tick < 5; ++tick)
        feed (meters, left, GetParam().rightIsNegated ? negated (left) : left);

    EXPECT_TRUE (meters.correlationValid);
    EXPECT_EQ (meters.correlation, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P (Channels, MetersCorrelation,
                          testing::Values (CorrelationCase { "identical", false, 1.0f },
                                           CorrelationCase { "inverted", true, -1.0f }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (Meters, SilentChannelKeepsTheCorrelationInvalid)
{
    Meters meters;

    // The silent right channel keeps its mean square at zero, which is below the correlation
    // floor, so no correlation is reported.
    for (int tick = 0; tick < 5; ++tick)
        feed (meters, sine (0.7f), constant (0.0f));

    EXPECT_FALSE (meters.correlationValid);
    EXPECT_EQ (meters.correlation, 0.0f);
    EXPECT_EQ (meters.rmsDb[1], minusInfinity);
    EXPECT_EQ (meters.peakDb[1], minusInfinity);
}

// At an absurdly high sample rate one sample leaves the smoothed values as they
// are, so the limits can be met exactly.
class MetersAtLimits : public testing::Test
{
protected:
    // A sample rate of 1e300 makes one sample's weight vanish, so the sums set by the test stay as
    // they are while the readings are worked out from them again.
    void holdOneSample()
    {
        const float zero = 0.0f;
        meters.process (&zero, &zero, 1, 1.0e300);
    }

    Meters meters;
};

TEST_F (MetersAtLimits, RmsReadsMinusInfinityAtAndBelowTheFloor)
{
    // A mean square exactly at 1e-12 reads -infinity, while the next double above it reads 10 *
    // log10 (1e-12) = -120 dB.
    meters.meanSquare[0] = 1.0e-12;
    meters.meanSquare[1] = std::nextafter (1.0e-12, 1.0);
    holdOneSample();

    EXPECT_EQ (meters.meanSquare[0], 1.0e-12);
    EXPECT_EQ (meters.rmsDb[0], minusInfinity);
    EXPECT_NEAR (meters.rmsDb[1], -120.0f, 1.0e-4f);
}

TEST_F (MetersAtLimits, CorrelationNeedsBothMeanSquaresAboveTheFloor)
{
    // Each channel in turn sits exactly at the 1e-8 floor while the other is just above it, and
    // both cases must leave the correlation invalid.
    const auto justAbove = std::nextafter (1.0e-8, 1.0);

    for (int quiet = 0; quiet < 2; ++quiet)
    {
        meters.meanSquare[quiet] = 1.0e-8;
        meters.meanSquare[1 - quiet] = justAbove;
        meters.crossProduct = 1.0e-8;
        holdOneSample();
        EXPECT_FALSE (meters.correlationValid) << "channel " << quiet;
        EXPECT_EQ (meters.correlation, 0.0f) << "channel " << quiet;
    }

    // With both mean squares and the cross product equal, the correlation comes out as exactly 1.
    meters.meanSquare[0] = meters.meanSquare[1] = meters.crossProduct = justAbove;
    holdOneSample();
    EXPECT_TRUE (meters.correlationValid);
    EXPECT_EQ (meters.correlation, 1.0f);
}

class MetersEmptyBatch : public testing::TestWithParam<int>
{
};

TEST_P (MetersEmptyBatch, ChangesNothing)
{
    Meters meters;
    feed (meters, sine (0.5f), sine (0.25f));
    // A copy of the whole meter state to compare against after the call.
    const auto before = meters;
    const auto samples = sine (1.0f);

    meters.process (samples.data(), samples.data(), GetParam(), sampleRate);

    for (int c = 0; c < 2; ++c)
    {
        EXPECT_EQ (meters.peakDb[c], before.peakDb[c]);
        EXPECT_EQ (meters.rmsDb[c], before.rmsDb[c]);
        EXPECT_EQ (meters.meanSquare[c], before.meanSquare[c]);
    }

    EXPECT_EQ (meters.correlation, before.correlation);
    EXPECT_EQ (meters.correlationValid, before.correlationValid);
    EXPECT_EQ (meters.crossProduct, before.crossProduct);
}

// A zero count and negative counts must each leave every field unchanged.
INSTANTIATE_TEST_SUITE_P (Counts, MetersEmptyBatch, testing::Values (0, -1, -1600));

TEST (Meters, InfinitePeakFallsBackToTheNextBlockPeak)
{
    Meters meters;
    auto left = constant (0.5f);
    left[10] = std::numeric_limits<float>::infinity();
    feed (meters, left, constant (0.5f));
    // A +infinity sample gives a +infinity peak; its fall stays at infinity, so the next finite
    // block peak takes over, as the checks below show.
    ASSERT_EQ (meters.peakDb[0], std::numeric_limits<float>::infinity());
    EXPECT_FALSE (meters.correlationValid) << "an infinite mean square gives no correlation";

    feed (meters, constant (0.5f));

    EXPECT_NEAR (meters.peakDb[0], -6.0206f, 5.0e-5f);
}

TEST (Meters, NaNSampleIsIgnoredByThePeakButSpoilsTheSumsForGood)
{
    Meters meters;
    auto left = constant (0.5f);
    left[200] = 0.75f;
    left[1500] = std::numeric_limits<float>::quiet_NaN();
    feed (meters, left, constant (0.5f));

    // The peak skips the NaN, so 0.75 is the highest value it sees.
    EXPECT_NEAR (meters.peakDb[0], 20.0f * std::log10 (0.75f), 1.0e-5f);
    EXPECT_EQ (meters.rmsDb[0], minusInfinity);
    EXPECT_NEAR (meters.rmsDb[1], -13.0263f, 5.0e-5f);
    EXPECT_FALSE (meters.correlationValid);
    EXPECT_EQ (meters.correlation, 0.0f);

    for (int tick = 1; tick < 30; ++tick)
        feed (meters, constant (0.5f));

    // Each update mixes in the old mean square, so the NaN stays in it and channel 0 still reads
    // -infinity a second later, while its peak recovers.
    EXPECT_EQ (meters.rmsDb[0], minusInfinity);
    EXPECT_NEAR (meters.rmsDb[1], -6.0261f, 5.0e-5f);
    EXPECT_FALSE (meters.correlationValid);
    EXPECT_NEAR (meters.peakDb[0], -6.0206f, 5.0e-5f);
}
} // namespace
