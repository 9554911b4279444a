#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace qv::test
{
/** A host's audio thread: calls a processor's processBlock from a thread of its own
    until destroyed, while the test's thread goes on as the message thread.

    Each block is filled from a signal that runs on across blocks, on as many channels
    as the processor's current layout has (one or two), and what comes back is compared
    with what went in: the plug-in never changes the audio.
*/
class AudioThread
{
public:
    /** The sample of one channel at a position counted from the thread's first sample. */
    using Signal = float (*) (std::int64_t position, int channel);

    /** A 997 Hz sine at half of full scale on every channel, at 48 kHz. */
    static float sine (std::int64_t position, int channel);

    /** Whole numbers counting up from 0, exact in a float, wrapping at rampPeriod;
        the second channel carries their negatives. */
    static float ramp (std::int64_t position, int channel);
    static constexpr int rampPeriod = 1 << 24;

    struct Options
    {
        Signal signal = sine;
        /** Every block has this many samples, or with randomBlockSizes 1 to this many. */
        int blockSize = 480;
        bool randomBlockSizes = false;
        /** The wait after each call, as a host's audio thread waits for its device. */
        std::chrono::microseconds gap = std::chrono::milliseconds (10);
    };

    AudioThread (juce::AudioProcessor& processorToRun, Options options);
    ~AudioThread();

    /** Returns once the thread waits outside processBlock, as a host stops its audio
        around a change of layout or activation. */
    void pause();
    /** Lets a paused thread go on. */
    void resume();

    int getBlocksProcessed() const noexcept { return blocksProcessed; }
    /** Blocks that came back other than they went in. */
    int getBlocksChanged() const noexcept { return blocksChanged; }

private:
    static constexpr int maxChannels = 2;

    void run();
    void processOneBlock (juce::AudioBuffer<float>& block, juce::AudioBuffer<float>& copy);
    void waitWhilePaused();

    juce::AudioProcessor& processor;
    const Options options;
    juce::Random random { 1 };
    std::int64_t position = 0;
    std::atomic<int> blocksProcessed { 0 }, blocksChanged { 0 };
    std::atomic<bool> quit { false }, pauseRequested { false }, paused { false };
    std::thread thread { [this] { run(); } };
};
} // namespace qv::test
