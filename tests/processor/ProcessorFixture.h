#pragma once

#include "processor/Processor.h"
#include "support/HostCalls.h"

#include <vector>

namespace qv::test
{
/** Reads everything queued, as the editor's update does. */
struct Drained
{
    std::vector<float> left, right;
};

inline Drained drainQueue (Processor& processor)
{
    Drained out;
    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    processor.fifo.prepareToRead (Processor::fifoSize, start1, size1, start2, size2);

    for (auto [start, size] : { std::pair { start1, size1 }, std::pair { start2, size2 } })
    {
        out.left.insert (out.left.end(), processor.fifoLeft.begin() + start,
                         processor.fifoLeft.begin() + start + size);
        out.right.insert (out.right.end(), processor.fifoRight.begin() + start,
                          processor.fifoRight.begin() + start + size);
    }

    processor.fifo.finishedRead (size1 + size2);
    return out;
}

/** A buffer whose channel c holds first + c * 100000 + i at sample i, so every
    sample names its channel and position. */
inline juce::AudioBuffer<float> numberedBuffer (int channels, int samples, float first = 0.0f)
{
    juce::AudioBuffer<float> buffer (channels, samples);

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (c, i, first + (float) (c * 100000 + i));

    return buffer;
}

inline void process (Processor& processor, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
}
} // namespace qv::test
