// The real-time paths allocate nothing: the host's process call on every path it
// can take, and the editor's tick while its settings stay as they are.

#include "editor/Editor.h"
#include "support/AllocationCounter.h"
#include "support/HostCalls.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

using qv::test::AllocationCounter;
using qv::test::setRawParameter;

namespace
{
/** Where the test's own allocations go, so that the optimiser cannot remove them. */
void* volatile escaped = nullptr;

// The counter must see every kind of allocation, or the counts of zero below would
// prove nothing; and it must see only the calling thread's.
TEST (AllocationCounter, SeesNewMallocAndReallocOfItsOwnThread)
{
    const auto liveBefore = AllocationCounter::liveBlocks();
    AllocationCounter allocations;

    auto* object = new int (1);
    escaped = object;
    EXPECT_EQ (allocations.count(), 1) << "operator new";
    EXPECT_EQ (allocations.heapCount(), 1) << "operator new";

    escaped = std::malloc (32);
    EXPECT_EQ (allocations.count(), 1) << "malloc is not operator new";
    EXPECT_EQ (allocations.heapCount(), 2) << "malloc";

    escaped = std::realloc (escaped, 1 << 20);
    EXPECT_EQ (allocations.heapCount(), 3) << "a realloc that grows the block";

    EXPECT_EQ (AllocationCounter::liveBlocks() - liveBefore, 2);
    std::free (escaped);
    delete object;
    EXPECT_EQ (AllocationCounter::liveBlocks() - liveBefore, 0);
}

TEST (AllocationCounter, IgnoresOtherThreads)
{
    std::atomic<bool> go { false }, done { false };
    std::thread other (
        [&]
        {
            while (!go)
                std::this_thread::yield();

            escaped = std::malloc (64);
            std::free (escaped);
            done = true;
        });

    {
        AllocationCounter allocations;
        go = true;

        while (!done)
            std::this_thread::yield();

        EXPECT_EQ (allocations.heapCount(), 0);
    }

    other.join();
}

const int blockSizes[] { 1, 17, 480, 512, 4096, 4800, 65535, 70000 };
constexpr int callsPerSize = 10;
constexpr int longestBlock = 70000;

/** Host blocks of every size in blockSizes over one set of channels, made before
    anything is counted, as a host allocates its buffers up front. */
class HostBlocks
{
public:
    explicit HostBlocks (int numChannels)
        : samples ((size_t) numChannels, std::vector<float> ((size_t) longestBlock))
    {
        for (auto& channel : samples)
            for (size_t i = 0; i < channel.size(); ++i)
                channel[i] = 0.5f * std::sin (0.13f * (float) i);

        for (auto& channel : samples)
            pointers.push_back (channel.data());
    }

    /** One process call with a block of n samples that refers to the host's memory. */
    void process (qv::Processor& processor, int n)
    {
        juce::AudioBuffer<float> block (pointers.data(), (int) pointers.size(), n);
        processor.processBlock (block, midi);
    }

    void processEverySize (qv::Processor& processor)
    {
        for (const auto n : blockSizes)
            process (processor, n);
    }

private:
    std::vector<std::vector<float>> samples;
    std::vector<float*> pointers;
    juce::MidiBuffer midi;
};

struct ProcessPath
{
    const char* name;
    int numChannels;
    /** Brings the processor onto the path; its allocations are not counted. */
    std::function<void (qv::Processor&, HostBlocks&)> setUp;
    /** Runs before every counted process call, as part of the path. */
    std::function<void (qv::Processor&)> beforeEachBlock;
};

const auto nothing = [] (qv::Processor&) {};
const auto prepared = [] (qv::Processor& p, HostBlocks&) { p.prepareToPlay (48000.0, 512); };
const auto fillTheQueue = [] (qv::Processor& p, HostBlocks& blocks)
{
    p.prepareToPlay (48000.0, 512);
    blocks.process (p, longestBlock);
};
const auto prepareAgainAt = [] (double rate)
{
    return [rate] (qv::Processor& p, HostBlocks& blocks)
    {
        p.prepareToPlay (48000.0, 512);
        blocks.processEverySize (p);
        p.prepareToPlay (rate, 64);
    };
};
const auto requestAReset = [] (qv::Processor& p) { p.loudness.resetRequested.exchange (true); };

const ProcessPath processPaths[] {
    { "Stereo", 2, prepared, nothing },
    { "Mono", 1, prepared, nothing },
    { "StereoIntoAFullQueue", 2, fillTheQueue, nothing },
    { "MonoIntoAFullQueue", 1, fillTheQueue, nothing },
    { "StereoWithAResetPending", 2, prepared, requestAReset },
    { "MonoWithAResetPending", 1, prepared, requestAReset },
    { "StereoAfterPreparingAt44100", 2, prepareAgainAt (44100.0), nothing },
    { "MonoAfterPreparingAt44100", 1, prepareAgainAt (44100.0), nothing },
    { "MonoAfterPreparingAt192000", 1, prepareAgainAt (192000.0), nothing },
    { "StereoAfterPreparingAt8000", 2, prepareAgainAt (8000.0), nothing },
};

class ProcessBlockPath : public ::testing::TestWithParam<ProcessPath>
{
};

TEST_P (ProcessBlockPath, AllocatesNothingAtAnyBlockSize)
{
    const auto& path = GetParam();
    qv::Processor processor;
    ASSERT_TRUE (
        qv::test::setLayout (processor, juce::AudioChannelSet::canonicalChannelSet (path.numChannels)));
    HostBlocks blocks (path.numChannels);
    path.setUp (processor, blocks);

    // A run of calls at each size, as a host makes them one after the other.
    for (const auto n : blockSizes)
        for (int call = 0; call < callsPerSize; ++call)
        {
            path.beforeEachBlock (processor);
            AllocationCounter allocations;
            blocks.process (processor, n);
            EXPECT_EQ (allocations.heapCount(), 0) << n << " samples, call " << call;
        }
}

INSTANTIATE_TEST_SUITE_P (RealTime, ProcessBlockPath, ::testing::ValuesIn (processPaths),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

struct EditorState
{
    const char* name;
    std::function<void (qv::Processor&, qv::Editor&)> setUp;
    /** Samples waiting in the queue at the counted tick. */
    int samplesWaiting;
};

const EditorState editorStates[] {
    { "Defaults", [] (qv::Processor&, qv::Editor&) {}, 1600 },
    { "NothingWaiting", [] (qv::Processor&, qv::Editor&) {}, 0 },
    { "FullQueue", [] (qv::Processor&, qv::Editor&) {}, 65535 },
    { "Frozen",
      [] (qv::Processor&, qv::Editor& e)
      { e.freezeButton.setToggleState (true, juce::sendNotificationSync); },
      1600 },
    { "MidSideAt32768Points",
      [] (qv::Processor& p, qv::Editor&)
      {
          setRawParameter (p.apvts, "qvMode", 1.0f);
          setRawParameter (p.apvts, "qvResolution", 4.0f);
      },
      1600 },
    { "LeftRightAt2048PointsWithoutSmoothing",
      [] (qv::Processor& p, qv::Editor&)
      {
          setRawParameter (p.apvts, "qvMode", 2.0f);
          setRawParameter (p.apvts, "qvResolution", 0.0f);
          setRawParameter (p.apvts, "qvSmoothing", 0.0f);
      },
      1600 },
    { "PeakHoldOff", [] (qv::Processor& p, qv::Editor&) { setRawParameter (p.apvts, "qvPeakHold", 0.0f); },
      1600 },
    { "SmallestWindow", [] (qv::Processor&, qv::Editor& e) { e.setSize (760, 440); }, 1600 },
    { "LargestWindow", [] (qv::Processor&, qv::Editor& e) { e.setSize (2000, 1200); }, 1600 },
    { "At192000Hz", [] (qv::Processor& p, qv::Editor&) { p.prepareToPlay (192000.0, 512); }, 1600 },
};

class EditorTick : public ::testing::TestWithParam<EditorState>
{
};

TEST_P (EditorTick, AllocatesNothingWhileTheSettingsStayAsTheyAre)
{
    qv::Processor processor;
    qv::Editor editor (processor);
    HostBlocks blocks (2);

    GetParam().setUp (processor, editor);

    // The first ticks after a change build the analyser for the new settings.
    for (int i = 0; i < 3; ++i)
    {
        blocks.process (processor, 1600);
        editor.update (1.0f / 30.0f);
    }

    blocks.process (processor, GetParam().samplesWaiting);
    ASSERT_EQ (processor.fifo.getNumReady(), GetParam().samplesWaiting);

    // The tick's own allocations: the FFT engine beneath the analyser may take scratch
    // memory during a transform (FFTW does at every size, JUCE's own engine at 32768).
    AllocationCounter allocations;
    editor.update (1.0f / 30.0f);
    EXPECT_EQ (allocations.count(), 0);
    EXPECT_EQ (processor.fifo.getNumReady(), 0);
}

INSTANTIATE_TEST_SUITE_P (RealTime, EditorTick, ::testing::ValuesIn (editorStates),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });
} // namespace
