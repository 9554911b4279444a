#include "support/AudioThread.h"

#include <cmath>
#include <cstring>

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
    juce::AudioBuffer<float> block (maxChannels, options.blockSize), input (maxChannels, options.blockSize);

    while (!quit)
    {
        if (pauseRequested)
        {
            waitWhilePaused();
            continue;
        }

        processOneBlock (block, input);
        std::this_thread::sleep_for (options.gap);
    }
}

void AudioThread::processOneBlock (juce::AudioBuffer<float>& block, juce::AudioBuffer<float>& input)
{
    const auto channels =
        juce::jlimit (1, maxChannels,
                      std::max (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels()));
    const auto n = options.randomBlockSizes ? 1 + random.nextInt (options.blockSize) : options.blockSize;
    block.setSize (channels, n, false, false, true);
    input.setSize (channels, n, false, false, true);

    for (int i = 0; i < n; ++i, ++position)
        for (int c = 0; c < channels; ++c)
            input.setSample (c, i, options.signal (position, c));

    for (int c = 0; c < channels; ++c)
        block.copyFrom (c, 0, input, c, 0, n);

    juce::MidiBuffer midi;
    processor.processBlock (block, midi);

    for (int c = 0; c < channels; ++c)
        if (std::memcmp (block.getReadPointer (c), input.getReadPointer (c), sizeof (float) * (size_t) n) !=
            0)
        {
            ++blocksChanged;
            break;
        }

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
