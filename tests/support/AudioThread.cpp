/*
 * Calls a processor's processBlock on a thread of its own until destroyed, filling each block from
 * the chosen signal at a position that runs on across blocks and counting the blocks that come
 * back changed. pause and resume hand over through pauseRequested and paused; the thread parks
 * only between blocks, so a pause never cuts into a processBlock call.
 */
#include "support/AudioThread.h"
#include "support/HostCalls.h"

#include <cmath>

namespace qv::test
{
using namespace std::chrono_literals;

float AudioThread::sine (std::int64_t position, int)
{
    return 0.5f *
           (float) std::sin (2.0 * juce::MathConstants<double>::pi * 997.0 * (double) position / 48000.0);
}

float AudioThread::ramp (std::int64_t position, int channel)
{
    const auto value = (float) (position % rampPeriod);
    return channel == 0 ? value : -value;
}

AudioThread::AudioThread (juce::AudioProcessor& processorToRun, Options optionsToUse)
    : processor (processorToRun), options (optionsToUse)
{
}

AudioThread::~AudioThread()
{
    // Also wakes a paused thread, whose wait checks quit, so the join cannot hang.
    quit = true;
    thread.join();
}

void AudioThread::pause()
{
    pauseRequested = true;

    while (!paused)
        std::this_thread::sleep_for (100us);
}

void AudioThread::resume()
{
    pauseRequested = false;

    while (paused)
        std::this_thread::sleep_for (100us);
}

void AudioThread::run()
{
    // Sized for the largest block up front, so that later setSize calls only shrink and never
    // allocate.
    juce::AudioBuffer<float> block (maxChannels, options.blockSize), copy (maxChannels, options.blockSize);

    while (!quit)
    {
        if (pauseRequested)
        {
            waitWhilePaused();
            continue;
        }

        processOneBlock (block, copy);
        std::this_thread::sleep_for (options.gap);
    }
}

void AudioThread::processOneBlock (juce::AudioBuffer<float>& block, juce::AudioBuffer<float>& copy)
{
    const auto channels =
        juce::jlimit (1, maxChannels,
                      std::max (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels()));
    // With random sizes, nextInt gives 0 to blockSize - 1, so n runs from 1 to blockSize.
    const auto n = options.randomBlockSizes ? 1 + random.nextInt (options.blockSize) : options.blockSize;
    block.setSize (channels, n, false, false, true);

    for (int i = 0; i < n; ++i, ++position)
        for (int c = 0; c < channels; ++c)
            block.setSample (c, i, options.signal (position, c));

    if (!processUnchanged (processor, block, copy))
        ++blocksChanged;

    ++blocksProcessed;
}

void AudioThread::waitWhilePaused()
{
    paused = true;

    while (pauseRequested && !quit)
        std::this_thread::sleep_for (100us);

    paused = false;
}
} // namespace qv::test
