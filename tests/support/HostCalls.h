#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <cstring>
#include <optional>

/** What a host does to a plug-in, in the few shapes the tests share: set the bus
    layout, set a parameter, hand over a saved state and call process. Header only:
    the unit tests, the host-level tests and the fuzz targets each build it with
    their own JUCE.
*/
namespace qv::test
{
/** The same channel set on the main input and the main output; false when refused. */
inline bool setLayout (juce::AudioProcessor& processor, const juce::AudioChannelSet& set)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    return processor.setBusesLayout (layout);
}

/** Sets a parameter to a raw (plain) value, as a host sets it. */
inline void setRawParameter (juce::AudioProcessorValueTreeState& state, const juce::String& id, float raw)
{
    auto* parameter = state.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (raw));
}

/** A saved-state block around any bytes of text: the magic "VC2!", the length field
    (given, or the text's size), the text and its terminating zero. */
inline juce::MemoryBlock stateBlock (const juce::MemoryBlock& text,
                                     std::optional<std::uint32_t> lengthField = {})
{
    juce::MemoryOutputStream out;
    out.write ("VC2!", 4);
    out.writeInt ((int) lengthField.value_or ((std::uint32_t) text.getSize()));
    out << text;
    out.writeByte (0);
    return out.getMemoryBlock();
}

/** The same around a text in UTF-8. */
inline juce::MemoryBlock stateBlock (const juce::String& text, std::optional<std::uint32_t> lengthField = {})
{
    const auto utf8 = text.toUTF8();
    return stateBlock (juce::MemoryBlock (utf8.getAddress(), std::strlen (utf8)), lengthField);
}

/** One host process call on `block`; true when every sample came back bit for bit.
    `copy` keeps the input meanwhile: a copy that is large enough already is reused
    without allocating, as on a host's audio thread. */
inline bool processUnchanged (juce::AudioProcessor& processor, juce::AudioBuffer<float>& block,
                              juce::AudioBuffer<float>& copy)
{
    const auto channels = block.getNumChannels();
    const auto n = block.getNumSamples();
    copy.setSize (channels, n, false, false, true);

    for (int c = 0; c < channels; ++c)
        copy.copyFrom (c, 0, block, c, 0, n);

    juce::MidiBuffer midi;
    processor.processBlock (block, midi);

    for (int c = 0; c < channels; ++c)
        if (std::memcmp (block.getReadPointer (c), copy.getReadPointer (c), sizeof (float) * (size_t) n) != 0)
            return false;

    return true;
}

/** The same with a copy of its own. */
inline bool processUnchanged (juce::AudioProcessor& processor, juce::AudioBuffer<float>& block)
{
    juce::AudioBuffer<float> copy;
    return processUnchanged (processor, block, copy);
}
} // namespace qv::test
