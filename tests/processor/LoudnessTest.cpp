/*
 * Tests the processor's loudness meter mostly by driving its state directly: filter coefficients
 * and block length after prepare, when momentary and short-term readings appear, which values
 * enter the histogram, integrated gating, resets and non-finite input. The helpers either finish
 * whole blocks of a chosen mean square through finishBlock or write straight into histogram bins,
 * so most cases need no audio. The rest meter sine waves, either through the meter itself or
 * through a Processor.
 */
#include "ProcessorFixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace qv;
using Loudness = Processor::Loudness;
using qv::test::process;

namespace
{
constexpr auto minusInf = -std::numeric_limits<float>::infinity();

// Inverts loudness = -0.691 + 10 log10 (mean square). For example, -23 LUFS gives 10^(-2.2309),
// about 0.005875.
double meanSquareOf (double lufs)
{
    return std::pow (10.0, (lufs + 0.691) / 10.0);
}

/** Finishes count blocks of one mean square each through the meter's own block end. */
void finishBlocksOf (Loudness& meter, double meanSquare, int count)
{
    for (int i = 0; i < count; ++i)
    {
        // The block sum is set to meanSquare times blockSize, so averaging it over the block's
        // samples gives back meanSquare.
        meter.blockSum = meanSquare * meter.blockSize;
        meter.finishBlock();
    }
}

std::uint64_t totalCount (const Loudness& meter)
{
    std::uint64_t n = 0;

    for (const auto& count : meter.histogramCounts)
        n += count.load();

    return n;
}

/** Puts count momentary values of the given loudness into the histogram bin that holds
    them; a value above the histogram's range goes into the top bin with its energy. */
void addToHistogram (Loudness& meter, double lufs, std::uint32_t count)
{
    // The bins are 0.1 LU wide and start at -70 LUFS. -20 goes to bin 500, and -30.32 gives 396.8,
    // which is floored to bin 396. +25 would give 950, so it is capped to the top bin, 799.
    const auto k = (size_t) std::min (std::floor ((lufs + 70.0) * 10.0), 799.0);
    // This is a load followed by a store rather than an atomic add; the meter here is used from
    // one thread only.
    meter.histogramCounts[k] = meter.histogramCounts[k].load() + count;
    // The bin's energy grows by count times the value's mean square, so energy divided by count
    // gives that mean square back.
    meter.histogramEnergy[k] = meter.histogramEnergy[k].load() + count * meanSquareOf (lufs);
}

std::vector<float> sine (double hz, double rate, int samples)
{
    std::vector<float> out ((size_t) samples);

    for (int i = 0; i < samples; ++i)
        out[(size_t) i] = (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate);

    return out;
}
} // namespace

TEST (Loudness, ANewMeterHasNoReadings)
{
    Loudness meter;
    meter.prepare (48000.0);
    EXPECT_EQ (meter.momentary.load(), minusInf);
    EXPECT_EQ (meter.shortTerm.load(), minusInf);
    EXPECT_EQ (meter.getIntegrated(), minusInf);
    // At 48 kHz a block is 4800 samples, one tenth of the rate.
    EXPECT_EQ (meter.blockSize, 4800);
}

TEST (Loudness, KWeightingCoefficientsAt48k)
{
    Loudness meter;
    meter.prepare (48000.0);

    // Both channels' filters must carry the same coefficients. The high-pass numerator is exactly
    // 1, -2, 1, so those are compared for equality.
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_NEAR (meter.shelf[c].b0, 1.53512485958697, 1e-14);
        EXPECT_NEAR (meter.shelf[c].b1, -2.69169618940638, 1e-14);
        EXPECT_NEAR (meter.shelf[c].b2, 1.19839281085285, 1e-14);
        EXPECT_NEAR (meter.shelf[c].a1, -1.69065929318241, 1e-14);
        EXPECT_NEAR (meter.shelf[c].a2, 0.73248077421585, 1e-14);
        EXPECT_EQ (meter.highPass[c].b0, 1.0);
        EXPECT_EQ (meter.highPass[c].b1, -2.0);
        EXPECT_EQ (meter.highPass[c].b2, 1.0);
        EXPECT_NEAR (meter.highPass[c].a1, -1.99004745483398, 1e-14);
        EXPECT_NEAR (meter.highPass[c].a2, 0.99007225036621, 1e-14);
    }
}

TEST (Loudness, BlockLengthFollowsTheRate)
{
    // A block is the rate divided by ten, rounded. At 11025 Hz, 1102.5 rounds up to 1103, and 5 Hz
    // gives 0.5, which comes out as 1.
    const std::pair<double, int> cases[] = { { 48000.0, 4800 }, { 44100.0, 4410 }, { 96000.0, 9600 },
                                             { 8000.0, 800 },   { 5.0, 1 },        { 11025.0, 1103 } };

    for (const auto& [rate, expected] : cases)
    {
        Loudness meter;
        meter.prepare (rate);
        EXPECT_EQ (meter.blockSize, expected) << rate;
    }
}

TEST (Loudness, BlockTimingWith512SampleHostBlocks)
{
    // A default processor's meter, which is already prepared at 48 kHz with 4800-sample blocks.
    Processor p;
    const auto signal = sine (997.0, 48000.0, 512);
    int firstBlockCall = 0, firstMomentaryAt = 0, firstShortTermAt = 0;

    for (int call = 1; call <= 300; ++call)
    {
        p.loudness.process (signal.data(), nullptr, 512);

        // A positive ring fill shows that the first 4800-sample block has finished. Nine calls
        // give 4608 samples, too few, and the tenth gives 5120.
        if (firstBlockCall == 0 && p.loudness.ringFill > 0)
            firstBlockCall = call;

        if (firstMomentaryAt == 0 && p.loudness.momentary.load() > minusInf)
            firstMomentaryAt = call * 512;

        if (firstShortTermAt == 0 && p.loudness.shortTerm.load() > minusInf)
            firstShortTermAt = call * 512;
    }

    EXPECT_EQ (firstBlockCall, 10);
    // the call that crosses 19200 and 144000 samples stores the first values
    EXPECT_EQ (firstMomentaryAt, 19456);
    // Four blocks make 19200 samples, first reached on call 38 (38 × 512 = 19456). Thirty blocks
    // make 144000 samples, first reached on call 282 (282 × 512 = 144384).
    EXPECT_EQ (firstShortTermAt, 144384);
}

TEST (Loudness, SineOf997HzAtFullScale)
{
    struct Case
    {
        const char* name;
        bool stereo;
        float expected;
    };
    // One channel of mean square 0.5 reads about -3.01 LUFS. The same signal on both channels sums
    // to 1.0 and reads about 0, because at 997 Hz the weighting's gain offsets the -0.691.
    const Case cases[] = { { "one channel", false, -3.01f }, { "both channels", true, 0.0f } };

    for (const auto& c : cases)
    {
        Loudness meter;
        meter.prepare (48000.0);
        const auto signal = sine (997.0, 48000.0, 48000 * 4);
        float lowest = 100.0f, highest = -100.0f;

        for (int offset = 0; offset < (int) signal.size(); offset += 512)
        {
            const auto n = std::min (512, (int) signal.size() - offset);
            // A null second channel meters the first channel alone.
            meter.process (signal.data() + offset, c.stereo ? signal.data() + offset : nullptr, n);

            if (offset > 48000) // after the filters have settled
            {
                lowest = std::min (lowest, meter.momentary.load());
                highest = std::max (highest, meter.momentary.load());
            }
        }

        const auto shortTerm = meter.shortTerm.load();
        EXPECT_NEAR (shortTerm, c.expected, 0.005f) << c.name;
        // For a steady sine every momentary reading after the first second must stay within 0.01
        // LU of the short-term value.
        EXPECT_LE (highest - shortTerm, 0.01f) << c.name;
        EXPECT_LE (shortTerm - lowest, 0.01f) << c.name;
        EXPECT_NEAR (meter.getIntegrated(), c.expected, 0.01f) << c.name;
    }
}

TEST (Loudness, HistogramTakesOnlyValuesAboveTheAbsoluteGate)
{
    // the largest mean square whose loudness is still at or below -70 LUFS
    auto atGate = meanSquareOf (-70.0);
    // Steps down one representable double at a time until the loudness is no longer above -70.
    // This gives the exact boundary value, which must stay out because only values above -70
    // enter.
    while (10.0 * std::log10 (atGate) - 0.691 > -70.0)
        atGate = std::nextafter (atGate, 0.0);

    struct Case
    {
        const char* name;
        double meanSquare;
        int bin; // -1: nothing enters
    };
    // -69.999 gives floor(0.01) = bin 0, and +9.9 gives floor(799) = 799. +25 and +inf are above
    // the range and land in 799. Silence, NaN and values at or below -70 leave the histogram
    // empty.
    const Case cases[] = {
        { "at -70", atGate, -1 },
        { "below -70", meanSquareOf (-80.0), -1 },
        { "silence", 0.0, -1 },
        { "just above -70", meanSquareOf (-69.999), 0 },
        { "-20.00", meanSquareOf (-20.0), 500 },
        { "-30.32", meanSquareOf (-30.32), 396 },
        { "+9.9", meanSquareOf (9.9), 799 },
        { "+25", meanSquareOf (25.0), 799 },
        { "+inf", std::numeric_limits<double>::infinity(), 799 },
        { "NaN", std::numeric_limits<double>::quiet_NaN(), -1 },
    };

    for (const auto& c : cases)
    {
        Loudness meter;
        meter.prepare (48000.0);
        // Four blocks fill the momentary window once, so at most one value can enter the
        // histogram.
        finishBlocksOf (meter, c.meanSquare, 4);

        if (c.bin < 0)
        {
            EXPECT_EQ (totalCount (meter), 0u) << c.name;
        }
        else
        {
            EXPECT_EQ (meter.histogramCounts[(size_t) c.bin].load(), 1u) << c.name;
            EXPECT_EQ (totalCount (meter), 1u) << c.name;
        }
    }
}

TEST (Loudness, MomentaryAndShortTermFromTheBlockRing)
{
    Loudness meter;
    meter.prepare (48000.0);
    // Three blocks are not enough for a momentary value. The fourth gives one, and 26 more, thirty
    // in all, give the first short-term value.
    finishBlocksOf (meter, meanSquareOf (-23.0), 3);
    EXPECT_EQ (meter.momentary.load(), minusInf);
    finishBlocksOf (meter, meanSquareOf (-23.0), 1);
    EXPECT_NEAR (meter.momentary.load(), -23.0f, 1e-4f);
    EXPECT_EQ (meter.shortTerm.load(), minusInf);
    finishBlocksOf (meter, meanSquareOf (-23.0), 26);
    EXPECT_NEAR (meter.shortTerm.load(), -23.0f, 1e-4f);

    // once the last four blocks are digital silence: no reading, nothing enters the histogram
    finishBlocksOf (meter, 0.0, 4);
    // Four silent blocks fill the momentary window with zeros, so the reading goes back to minus
    // infinity.
    EXPECT_EQ (meter.momentary.load(), minusInf);
    const auto before = totalCount (meter);
    finishBlocksOf (meter, 0.0, 10);
    // Ten more silent blocks add nothing, because a zero mean square is not above the absolute
    // gate.
    EXPECT_EQ (totalCount (meter), before);
}

TEST (Loudness, IntegratedGating)
{
    struct Value
    {
        double lufs;
        std::uint32_t count;
    };
    struct Case
    {
        const char* name;
        std::vector<Value> values;
        float expected; // minus infinity: no reading
    };
    // In the second case the ungated mean is about -20.37 LUFS, so the relative gate is about
    // -30.37. The value at -30.32 lies above it, but its bin 396 starts at -30.4, below the gate.
    // That bin is left out and the reading stays -20. In the first case the -40 values fall below
    // a gate near -33.
    const Case cases[] = {
        { "ten at -20 and ten at -40", { { -20.0, 10 }, { -40.0, 10 } }, -20.0f },
        { "ten at -20 and one at -30.32", { { -20.0, 10 }, { -30.32, 1 } }, -20.0f },
        { "a single value", { { -14.0, 3 } }, -14.0f },
        { "all at +25", { { 25.0, 5 } }, minusInf },
        { "empty", {}, minusInf },
    };

    for (const auto& c : cases)
    {
        Loudness meter;
        meter.prepare (48000.0);

        for (const auto& v : c.values)
            addToHistogram (meter, v.lufs, v.count);

        const auto integrated = meter.getIntegrated();

        if (std::isinf (c.expected))
            EXPECT_EQ (integrated, c.expected) << c.name;
        else
            EXPECT_NEAR (integrated, c.expected, 0.005f) << c.name;
    }
}

TEST (Loudness, AGateOnABinEdgeKeepsThatBin)
{
    // Two values whose ungated loudness is -59.8 LUFS, so the relative gate is -69.8 LUFS,
    // the lower edge of bin 2, which holds one of them. In double arithmetic the gate's
    // bin position comes out a hair above 2 (2.0000000000000284): only the margin keeps
    // bin 2, and without bin 2 the reading would be the louder value alone, -57.0 LUFS.
    Loudness meter;
    meter.prepare (48000.0);
    const auto inGateBin = meanSquareOf (-69.75);
    // The louder value is chosen so the two mean squares average to -59.8 LUFS. It comes out at
    // about -57.01 LUFS, bin position 129.85, so it belongs to bin 129.
    const auto louder = 2.0 * meanSquareOf (-59.8) - inGateBin;
    // The bins are written directly so that each holds exactly the energy the case needs.
    meter.histogramCounts[2] = 1;
    meter.histogramEnergy[2] = inGateBin;
    meter.histogramCounts[129] = 1;
    meter.histogramEnergy[129] = louder;

    EXPECT_NEAR (meter.getIntegrated(), -59.8f, 1e-3f) << "bin 2 must count";
}

TEST (Loudness, AMonoProcessorMetersItsOneChannelOnce)
{
    Processor p;
    qv::test::setLayout (p, juce::AudioChannelSet::mono());
    p.prepareToPlay (48000.0, 512);
    const auto signal = sine (997.0, 48000.0, 48000 * 4);

    // 48000 × 4 samples divide into exactly 375 blocks of 512.
    for (int offset = 0; offset + 512 <= (int) signal.size(); offset += 512)
    {
        juce::AudioBuffer<float> block (1, 512);
        block.copyFrom (0, 0, signal.data() + offset, 512);
        process (p, block);
    }

    // A mono processor must read -3.01, the value for one channel. Counting its channel on both
    // sides would give about 0.
    EXPECT_NEAR (p.loudness.shortTerm.load(), -3.01f, 0.005f);
}

TEST (Loudness, ResetRequests)
{
    const auto signal = sine (997.0, 48000.0, 48000);

    // taken with n = 0
    {
        // A meter used on its own takes a reset request even on a zero-length call, clearing its
        // histogram and readings.
        Loudness meter;
        meter.prepare (48000.0);
        meter.process (signal.data(), nullptr, 48000);
        ASSERT_GT (totalCount (meter), 0u);
        meter.resetRequested = true;
        meter.process (signal.data(), nullptr, 0);
        EXPECT_FALSE (meter.resetRequested.load());
        EXPECT_EQ (totalCount (meter), 0u);
        EXPECT_EQ (meter.momentary.load(), minusInf);
        EXPECT_EQ (meter.getIntegrated(), minusInf);
    }

    // a request stays pending over an empty block; the next block is metered on an empty meter
    {
        // Through the processor, ten 4800-sample blocks give finite momentary readings before the
        // request is made.
        Processor p;
        juce::AudioBuffer<float> block (2, 4800);
        block.copyFrom (0, 0, signal.data(), 4800);
        block.copyFrom (1, 0, signal.data(), 4800);

        for (int i = 0; i < 10; ++i)
            process (p, block);

        // Two requests in a row still amount to a single pending reset.
        p.loudness.resetRequested.exchange (true);
        p.loudness.resetRequested.exchange (true);
        EXPECT_TRUE (std::isfinite (p.loudness.momentary.load())) << "pending until the next block";

        juce::AudioBuffer<float> empty (2, 0);
        process (p, empty);
        EXPECT_TRUE (p.loudness.resetRequested.load());

        process (p, block);
        EXPECT_FALSE (p.loudness.resetRequested.load());
        // The 4800-sample block after the reset fills exactly one meter block, so the ring holds
        // one and no momentary reading exists yet.
        EXPECT_EQ (p.loudness.ringFill, 1) << "the block after the request is metered on an empty meter";
        EXPECT_EQ (p.loudness.momentary.load(), minusInf);
    }
}

TEST (Loudness, NonFiniteInputStaysUntilAReset)
{
    Loudness meter;
    meter.prepare (48000.0);
    std::vector<float> block (4800, 0.5f);
    // A single NaN sample is enough.
    block[10] = std::numeric_limits<float>::quiet_NaN();

    for (int i = 0; i < 40; ++i)
        meter.process (block.data(), block.data(), 4800);

    // Once NaN has entered, 40 blocks later there is still no reading and the histogram is empty.
    EXPECT_EQ (meter.momentary.load(), minusInf);
    EXPECT_EQ (meter.shortTerm.load(), minusInf);
    EXPECT_EQ (totalCount (meter), 0u);

    std::vector<float> infinite (4800, std::numeric_limits<float>::infinity());
    Loudness second;
    second.prepare (48000.0);

    for (int i = 0; i < 40; ++i)
        second.process (infinite.data(), nullptr, 4800);

    // Infinite input gives no integrated reading either.
    EXPECT_EQ (second.getIntegrated(), minusInf);

    // After the reset, finite input gives finite readings again on the same meter.
    meter.resetRequested = true;
    std::fill (block.begin(), block.end(), 0.5f);

    for (int i = 0; i < 40; ++i)
        meter.process (block.data(), block.data(), 4800);

    EXPECT_TRUE (std::isfinite (meter.momentary.load()));
    EXPECT_TRUE (std::isfinite (meter.getIntegrated()));
}
