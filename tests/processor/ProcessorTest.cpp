/*
 * Tests the processor as a host and the editor see it: its name and program stubs, the bus layouts
 * it accepts, bit-exact pass-through, and the queue that carries samples to the editor. The queue
 * checks cover its capacity, overflow and wrap, plus the paths that queue and meter nothing. It
 * also checks what stopping and preparing do to the queue and the meter. drainQueue reads
 * everything ready, as the editor does, so each check sees only what was queued since the last
 * drain.
 */
#include "ProcessorFixture.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace qv;
using namespace qv::test;

TEST (ProcessorIdentity, NameProgramsAndMidi)
{
    Processor p;
    EXPECT_EQ (p.getName(), "Quillscope");
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);

    // Any index, even one out of range, is named "Default".
    for (int index : { -1, 0, 5 })
        EXPECT_EQ (p.getProgramName (index), "Default") << index;

    // Choosing another program and renaming one both leave the single program as it was.
    p.setCurrentProgram (3);
    p.changeProgramName (0, "Other");
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "Default");

    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (p.getLatencySamples(), 0);
    EXPECT_TRUE (p.hasEditor());
    EXPECT_FALSE (p.supportsDoublePrecisionProcessing());
}

TEST (ProcessorLayouts, OnlyMatchingMonoOrStereo)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set in, out;
        bool accepted;
    };
    // Only matching mono-in/mono-out or stereo-in/stereo-out layouts are accepted. Mixed pairs,
    // disabled buses and larger sets are refused.
    const Case cases[] = {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::disabled(), Set::disabled(), false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::quadraphonic(), Set::quadraphonic(), false },
        { Set::createLCR(), Set::createLCR(), false },
    };

    Processor p;

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }

    juce::AudioProcessor::BusesLayout noBuses;
    EXPECT_FALSE (p.checkBusesLayoutSupported (noBuses));
    // A fresh processor starts with two channels in and two out.
    EXPECT_EQ (p.getTotalNumInputChannels(), 2);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
}

TEST (ProcessorAudio, PassesEverySampleUnchanged)
{
    Processor p;
    juce::Random random (7);

    for (const auto& set : { juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo() })
    {
        setLayout (p, set);

        // 70000 is more than the queue's 65535 ready samples, so pass-through must hold even while
        // the queue drops samples.
        for (int size : { 1, 17, 512, 4800, 70000 })
        {
            juce::AudioBuffer<float> buffer (set.size(), size);

            for (int c = 0; c < buffer.getNumChannels(); ++c)
                for (int i = 0; i < size; ++i)
                    buffer.setSample (c, i, (random.nextFloat() - 0.5f) * 8.0f);

            // 1e-40 is below the smallest normal float, so any flush to zero would change it.
            // memcmp compares the bits exactly.
            buffer.setSample (0, 0, 1.0e-40f); // a denormal must pass unflushed
            juce::AudioBuffer<float> copy (buffer);
            process (p, buffer);

            for (int c = 0; c < buffer.getNumChannels(); ++c)
                EXPECT_EQ (std::memcmp (buffer.getReadPointer (c), copy.getReadPointer (c),
                                        sizeof (float) * (size_t) size),
                           0)
                    << "channel " << c << " size " << size;
        }
    }
}

TEST (ProcessorQueue, StereoQueuesEachChannelAndMonoQueuesItsChannelTwice)
{
    Processor p;
    // Each numbered sample shows its channel and position, so the queued order can be checked
    // value by value.
    auto stereo = numberedBuffer (2, 300);
    process (p, stereo);
    auto drained = drainQueue (p);
    ASSERT_EQ (drained.left.size(), 300u);

    for (int i = 0; i < 300; ++i)
    {
        EXPECT_EQ (drained.left[(size_t) i], stereo.getSample (0, i));
        EXPECT_EQ (drained.right[(size_t) i], stereo.getSample (1, i));
    }

    setLayout (p, juce::AudioChannelSet::mono());
    auto mono = numberedBuffer (1, 200, 0.5f);
    process (p, mono);
    drained = drainQueue (p);
    ASSERT_EQ (drained.left.size(), 200u);
    // A mono block is queued on both sides, so left and right must match.
    EXPECT_EQ (drained.left, drained.right);
    EXPECT_EQ (drained.left[199], mono.getSample (0, 199));
}

TEST (ProcessorQueue, GrantsWhatFitsAndDropsTheNewest)
{
    struct Case
    {
        int queued, blockSize, expectedQueued;
    };
    // At most 65535 samples are ready at once. For example, 1000 queued plus a block of 65000
    // keeps 64535 of the block and drops the rest, while 30000 plus 20000 fits whole at 50000.
    const Case cases[] = {
        { 0, 70000, 65535 },    { 0, 65535, 65535 }, { 0, 65536, 65535 },
        { 1000, 65000, 65535 }, { 65535, 1, 65535 }, { 30000, 20000, 50000 },
    };

    for (const auto& c : cases)
    {
        Processor p;

        if (c.queued > 0)
        {
            auto first = numberedBuffer (2, c.queued);
            process (p, first);
        }

        auto block = numberedBuffer (2, c.blockSize, 0.25f);
        process (p, block);
        const auto drained = drainQueue (p);
        ASSERT_EQ ((int) drained.left.size(), c.expectedQueued) << c.queued << " + " << c.blockSize;

        // The number of samples this block added to the queue.
        const auto taken = c.expectedQueued - c.queued;

        if (taken > 0) // the oldest samples of the block are kept, in order
        {
            // The first kept sample follows the earlier queue directly. The last kept one is block
            // sample taken - 1, so it is the newest samples that are dropped.
            EXPECT_EQ (drained.left[(size_t) c.queued], block.getSample (0, 0));
            EXPECT_EQ (drained.right.back(), block.getSample (1, taken - 1));
        }
    }
}

TEST (ProcessorQueue, AGrantAcrossTheRingEndArrivesInOrder)
{
    Processor p;
    auto fill = numberedBuffer (2, 65000);
    process (p, fill);
    // After 65000 samples are written and read, the next write starts at slot 65000.
    drainQueue (p); // both positions now stand at 65000

    auto block = numberedBuffer (2, 1000, 0.5f);
    process (p, block);

    // 536 samples at the end of the ring, 464 from slot 0
    EXPECT_EQ (p.fifoLeft[65535], block.getSample (0, 535));
    // Slots 65000 to 65535 take block samples 0 to 535, so slot 0 takes 536 and slot 463 takes
    // 999.
    EXPECT_EQ (p.fifoRight[0], block.getSample (1, 536));
    EXPECT_EQ (p.fifoLeft[463], block.getSample (0, 999));

    const auto drained = drainQueue (p);
    ASSERT_EQ (drained.left.size(), 1000u);

    for (int i = 0; i < 1000; ++i)
    {
        ASSERT_EQ (drained.left[(size_t) i], block.getSample (0, i));
        ASSERT_EQ (drained.right[(size_t) i], block.getSample (1, i));
    }
}

TEST (ProcessorQueue, WithoutAReaderItStopsAt65535UntilARead)
{
    Processor p;

    // 200 blocks of 512 make 102400 samples, far more than fits, so the queue stays full.
    for (int i = 0; i < 200; ++i)
    {
        auto block = numberedBuffer (2, 512);
        process (p, block);
    }

    EXPECT_EQ (p.fifo.getNumReady(), 65535);
    drainQueue (p);
    auto block = numberedBuffer (2, 512, 3.0f);
    process (p, block);
    const auto drained = drainQueue (p);
    ASSERT_EQ (drained.left.size(), 512u);
    // After a read, the next block enters from its first sample, whose value is 3.0 + 0.
    EXPECT_EQ (drained.left[0], 3.0f);
}

namespace
{
/** A processor that lets its input bus be disabled, to reach the no-input path. */
struct ProcessorWithoutInput : Processor
{
    // Accepting every layout lets the input bus be disabled.
    bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }
};
} // namespace

TEST (ProcessorQueue, EmptyBlocksAndNoInputQueueAndMeterNothing)
{
    ProcessorWithoutInput p;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::disabled());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    ASSERT_TRUE (p.setBusesLayout (layout));
    ASSERT_EQ (p.getTotalNumInputChannels(), 0);

    p.loudness.resetRequested = true;
    auto block = numberedBuffer (2, 4800, 1.0f);
    process (p, block);

    EXPECT_EQ (p.fifo.getNumReady(), 0);
    // A block count of zero shows that the meter received no samples.
    EXPECT_EQ (p.loudness.blockCount, 0);
    EXPECT_TRUE (p.loudness.resetRequested) << "the reset waits for a metered block";
    // Sample 10 held 11 before processing, so 0 shows the output channel without an input was
    // cleared.
    EXPECT_EQ (block.getSample (0, 10), 0.0f) << "surplus outputs are cleared";

    Processor stereo;
    stereo.loudness.resetRequested = true;
    juce::AudioBuffer<float> empty (2, 0);
    process (stereo, empty);
    EXPECT_EQ (stereo.fifo.getNumReady(), 0);
    // A zero-length block neither queues samples nor takes the pending reset.
    EXPECT_TRUE (stereo.loudness.resetRequested);
}

TEST (ProcessorQueue, BypassedBlocksPassUnchangedAndQueueAndMeterNothing)
{
    // What JUCE's VST3 client calls while its "Bypass" switch is on.
    Processor p;
    auto block = numberedBuffer (2, 4800, 1.0f);
    const auto input = block;
    juce::MidiBuffer midi;
    // The bypass path must leave samples, queue and meter untouched.
    p.processBlockBypassed (block, midi);

    EXPECT_EQ (p.fifo.getNumReady(), 0);
    EXPECT_EQ (p.loudness.blockCount, 0);
    EXPECT_EQ (p.loudness.ringFill, 0);

    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (std::memcmp (block.getReadPointer (c), input.getReadPointer (c), sizeof (float) * 4800), 0)
            << "channel " << c;
}

TEST (ProcessorLifecycle, PrepareStoresTheRateResetsTheMeterAndEmptiesTheQueue)
{
    Processor p;
    EXPECT_EQ (p.sampleRate.load(), 48000.0);
    EXPECT_EQ (p.loudness.blockSize, 4800);

    // Twenty blocks of 4800 samples fill the queue to its limit and give enough meter blocks for a
    // momentary reading.
    for (int i = 0; i < 20; ++i)
    {
        auto block = numberedBuffer (2, 4800, 0.1f);
        block.applyGain (1.0e-5f);
        process (p, block);
    }

    ASSERT_GT (p.fifo.getNumReady(), 0);
    ASSERT_TRUE (std::isfinite (p.loudness.momentary.load()));

    // Releasing and resetting keep both the queued samples and the readings.
    p.releaseResources();
    p.reset();
    EXPECT_GT (p.fifo.getNumReady(), 0) << "stopping keeps the queue";
    EXPECT_TRUE (std::isfinite (p.loudness.momentary.load())) << "stopping keeps the readings";

    // Preparing at 44100 Hz stores the rate, sizes meter blocks at 4410, empties the queue and
    // clears the readings.
    p.prepareToPlay (44100.0, 333);
    EXPECT_EQ (p.sampleRate.load(), 44100.0);
    EXPECT_EQ (p.loudness.blockSize, 4410);
    EXPECT_EQ (p.fifo.getNumReady(), 0);
    EXPECT_EQ (p.loudness.momentary.load(), -std::numeric_limits<float>::infinity());
    EXPECT_EQ (p.getSettings().sampleRate, 44100.0);

    auto block = numberedBuffer (2, 10, 7.0f);
    process (p, block);
    const auto drained = drainQueue (p);
    // Only the 10 samples written after preparing are read, so nothing from before the prepare
    // remains visible.
    ASSERT_EQ (drained.left.size(), 10u) << "old ring contents are not visible";
    EXPECT_EQ (drained.left[0], 7.0f);
}
