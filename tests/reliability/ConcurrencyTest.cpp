// The plug-in's three kinds of thread at once, for a few seconds, as a host runs them:
// - an audio thread calls processBlock with blocks of 1 to 70000 samples;
// - the message thread runs the editor (offscreen): its own timer, extra ticks that
//   check what they drain, paints, Reset, Freeze, and once a new editor;
// - a host thread changes parameters and saves and restores the state.
// Between phases the host stops the audio, switches between mono and stereo and
// activates the plug-in at another rate, since a layout changes only while audio is
// stopped. In the ThreadSanitizer build this shows that the threads share only what
// they may; in every build it checks that the audio passes unchanged and that the
// editor receives the samples in order with left and right paired.

#include "editor/Editor.h"
#include "support/AudioThread.h"
#include "support/HostCalls.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

namespace
{
using namespace std::chrono_literals;
using qv::test::AudioThread;

constexpr auto rampPeriod = AudioThread::rampPeriod;

struct Phase
{
    int numChannels;
    double sampleRate;
};

const Phase phases[] { { 2, 48000.0 }, { 1, 44100.0 },  { 2, 96000.0 },
                       { 1, 8000.0 },  { 2, 192000.0 }, { 1, 48000.0 } };

/** A phase lasts this long, and at least until the message thread has done this much
    in it, however slow a sanitizer makes it. */
constexpr auto phaseLength = 500ms;
constexpr int ticksPerPhase = 6;

/** Changes parameters and saves and restores the state, as a host's other threads do. */
class HostThread
{
public:
    explicit HostThread (qv::Processor& p) : processor (p) {}

    ~HostThread()
    {
        quit = true;
        thread.join();
    }

    std::atomic<int> changes { 0 }, restores { 0 };

private:
    void run()
    {
        juce::Random random (2);
        juce::MemoryBlock saved;
        processor.getStateInformation (saved);

        while (!quit)
        {
            auto& parameters = processor.getParameters();
            parameters[random.nextInt (parameters.size())]->setValueNotifyingHost (random.nextFloat());
            ++changes;

            if (changes % 8 == 0)
            {
                juce::MemoryBlock now;
                processor.getStateInformation (now);
                processor.setStateInformation (saved.getData(), (int) saved.getSize());
                saved = now;
                ++restores;
            }

            std::this_thread::sleep_for (std::chrono::microseconds (random.nextInt (1000)));
        }
    }

    qv::Processor& processor;
    std::atomic<bool> quit { false };
    std::thread thread { [this] { run(); } };
};

/** The message thread's part: runs the phases, ticks and paints the editor, and checks
    every batch of samples that its own ticks drain. */
class MessageThreadDriver : private juce::Timer
{
public:
    MessageThreadDriver (qv::Processor& p, AudioThread& a) : processor (p), audio (a)
    {
        startPhase (0);
        startTimer (5);
    }

    int ticks = 0, paints = 0, samplesChecked = 0, samplesOutOfOrder = 0, samplesUnpaired = 0;
    int monoBlocks = 0, stereoBlocks = 0;

private:
    void timerCallback() override
    {
        if (std::chrono::steady_clock::now() - phaseStart > phaseLength &&
            ticks - ticksAtPhaseStart >= ticksPerPhase)
        {
            countBlocks();

            if (++phase == (int) std::size (phases))
            {
                stopTimer();
                editor.reset();
                juce::MessageManager::getInstance()->stopDispatchLoop();
                return;
            }

            startPhase (phase);
        }

        checkedTick();

        // Once in every phase: Reset, Freeze switched, and in one phase a host closing
        // and reopening the window while audio runs.
        switch (ticks - ticksAtPhaseStart)
        {
            case 1:
                editor->resetButton.onClick();
                break;
            case 2:
                editor->freezeButton.setToggleState (!editor->freezeButton.getToggleState(),
                                                     juce::sendNotificationSync);
                break;
            case 3:
                if (phase == 2)
                    editor = std::make_unique<qv::Editor> (processor);
                break;
            default:
                break;
        }

        if (ticks % 3 == 0)
        {
            editor->createComponentSnapshot (editor->getLocalBounds());
            ++paints;
        }
    }

    /** One of the editor's update cycles; the scratch buffers that it reads into are
        marked beforehand, so that the samples of this read can be told apart. */
    void checkedTick()
    {
        auto& left = editor->scratchLeft;
        auto& right = editor->scratchRight;
        std::fill (left.begin(), left.end(), -1.0f);

        editor->update (1.0f / 30.0f);
        ++ticks;

        const auto mono = phases[phase].numChannels == 1;

        for (size_t i = 0; i < left.size() && left[i] >= 0.0f; ++i)
        {
            ++samplesChecked;

            if (right[i] != (mono ? left[i] : -left[i]))
                ++samplesUnpaired;

            // Dropped samples leave gaps, but a later slot never holds an earlier sample.
            if (i > 0 && ((int) left[i] - (int) left[i - 1] + rampPeriod) % rampPeriod >= rampPeriod / 2)
                ++samplesOutOfOrder;
        }
    }

    void startPhase (int index)
    {
        audio.pause();

        EXPECT_TRUE (qv::test::setLayout (
            processor, juce::AudioChannelSet::canonicalChannelSet (phases[index].numChannels)));
        processor.prepareToPlay (phases[index].sampleRate, 512);

        if (editor == nullptr)
        {
            editor = std::make_unique<qv::Editor> (processor);
            editor->setSize (1000, 580);
        }

        blocksAtPhaseStart = audio.getBlocksProcessed();
        ticksAtPhaseStart = ticks;
        phaseStart = std::chrono::steady_clock::now();
        audio.resume();
    }

    void countBlocks()
    {
        const auto blocks = audio.getBlocksProcessed() - blocksAtPhaseStart;
        (phases[phase].numChannels == 1 ? monoBlocks : stereoBlocks) += blocks;
    }

    qv::Processor& processor;
    AudioThread& audio;
    std::unique_ptr<qv::Editor> editor;
    int phase = 0, blocksAtPhaseStart = 0, ticksAtPhaseStart = 0;
    std::chrono::steady_clock::time_point phaseStart;
};

TEST (Concurrency, AudioMessageAndHostThreadsShareOnlyWhatTheyMay)
{
    qv::Processor processor;
    // Blocks of 1 to 70000 samples of the ramp, one after the other.
    AudioThread audio (processor, { AudioThread::ramp, 70000, true, 0ms });
    HostThread host (processor);
    MessageThreadDriver driver (processor, audio);

    juce::MessageManager::getInstance()->runDispatchLoop();

    printf ("%d mono and %d stereo blocks, %d ticks checking %d samples, %d paints, %d parameter changes, "
            "%d restores\n",
            driver.monoBlocks, driver.stereoBlocks, driver.ticks, driver.samplesChecked, driver.paints,
            host.changes.load(), host.restores.load());

    EXPECT_EQ (audio.getBlocksChanged(), 0) << "the audio left as it came";
    EXPECT_EQ (driver.samplesUnpaired, 0) << "left and right of one instant travel together";
    EXPECT_EQ (driver.samplesOutOfOrder, 0) << "samples arrive in the order they were played";

    // The run did what it is for: every thread was busy in every kind of phase.
    EXPECT_GT (driver.monoBlocks, 0);
    EXPECT_GT (driver.stereoBlocks, 0);
    EXPECT_GT (driver.samplesChecked, 0);
    EXPECT_GE (driver.paints, (int) std::size (phases) * ticksPerPhase / 3);
    EXPECT_GT (host.restores, 0);
}
} // namespace
