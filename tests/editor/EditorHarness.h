#pragma once

#include "editor/Editor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace qv::test
{
/** A processor with an editor open on it, as a host holds them: the editor goes first.
    The timer never fires here (nothing runs the message loop), so every update is the
    test's own call. */
struct EditorHarness
{
    /** Runs n samples through the processor's audio callback in host blocks, as the audio
        thread would: each sample pair is (left (i), right (i)) for i counted from 0. */
    void feed (int n, const std::function<float (int)>& left, const std::function<float (int)>& right,
               int blockSize = 512)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        for (int done = 0; done < n; done += blockSize)
        {
            const auto size = std::min (blockSize, n - done);
            buffer.setSize (2, size, false, false, true);

            for (int i = 0; i < size; ++i)
            {
                buffer.setSample (0, i, left (done + i));
                buffer.setSample (1, i, right (done + i));
            }

            processor.processBlock (buffer, midi);
        }
    }

    /** A 1 kHz sine of the given amplitude on both channels, at 48 kHz. */
    void feedSine (int n, float amplitude)
    {
        const auto sine = [amplitude] (int i)
        {
            return amplitude * static_cast<float> (
                                   std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / 48000.0));
        };
        feed (n, sine, sine);
    }

    /** Sets a parameter's raw value as a host does, from the message thread. */
    void setParameter (const char* id, float rawValue)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (rawValue));
    }

    static constexpr float tick = 1.0f / 30.0f;

    Processor processor;
    Editor editor { processor };
};

/** Records the areas of a component that are marked for repainting. */
struct RepaintRecorder : public juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        areas.push_back (wholeComponent);
        return true;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.push_back (area);
        return true;
    }
    void releaseResources() override {}

    static inline const juce::Rectangle<int> wholeComponent { -1, -1, 0, 0 };
    std::vector<juce::Rectangle<int>> areas;
};
} // namespace qv::test
