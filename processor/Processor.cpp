#include "processor/Processor.h"

#include "editor/Editor.h"

namespace qv
{
namespace
{
/** Whether text, up to its end or its first zero byte, is UTF-8 in the strict
    sense: no overlong forms, no surrogates, nothing above U+10FFFF. JUCE's own
    check lets overlong forms through, and its parser then reads a name that
    holds one differently from one parse to the next. */
bool isStrictUtf8 (const char* text, int length)
{
    for (int i = 0; i < length && text[i] != 0;)
    {
        const auto lead = static_cast<unsigned char> (text[i]);
        const auto trailing = lead < 0x80                    ? 0
                              : lead >= 0xc2 && lead <= 0xdf ? 1
                              : (lead & 0xf0) == 0xe0        ? 2
                              : lead >= 0xf0 && lead <= 0xf4 ? 3
                                                             : -1;

        if (trailing < 0 || i + trailing >= length)
            return false;

        const juce::uint32 smallest[] { 0, 0x80, 0x800, 0x10000 };
        juce::uint32 c = lead & (0x7fu >> trailing);

        for (int k = 1; k <= trailing; ++k)
        {
            const auto next = static_cast<unsigned char> (text[i + k]);

            if ((next & 0xc0) != 0x80)
                return false;

            c = (c << 6) | (next & 0x3fu);
        }

        if (c < smallest[trailing] || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff))
            return false;

        i += trailing + 1;
    }

    return true;
}

/** Whether JUCE's XML parser can safely read a state's text. It reads past the
    end of text that is not valid UTF-8, and it (like the tree made from its
    result) recurses once per level of nesting, so text nested a few thousand
    deep overflows the stack. A saved state is a root and one element per
    parameter; text with more than a thousand elements is no state of ours. */
bool isReadableStateText (const char* text, int length)
{
    constexpr int maxElements = 1024;

    if (!isStrictUtf8 (text, length))
        return false;

    int elements = 0;

    for (int i = 0; i + 1 < length; ++i)
        if (text[i] == '<' && text[i + 1] != '/' && text[i + 1] != '?' && text[i + 1] != '!' &&
            ++elements > maxElements)
            return false;

    return true;
}
} // namespace

Processor::Processor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "Quillscope", createParameterLayout())
{
    loudness.prepare (48000.0);
}

Processor::~Processor() = default;

const juce::String Processor::getName() const
{
    return "Quillscope";
}

void Processor::prepareToPlay (double newSampleRate, int)
{
    sampleRate.exchange (newSampleRate);
    loudness.prepare (newSampleRate);

    // An editor may be reading the queue; VST3 hosts activate a plug-in on the
    // message thread, the editor's own, so the reset never overlaps a read.
    fifo.reset();
}

void Processor::releaseResources() {}

void Processor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const auto ins = getTotalNumInputChannels();
    const auto outs = getTotalNumOutputChannels();
    const auto n = buffer.getNumSamples();

    for (auto channel = ins; channel < outs; ++channel)
        buffer.clear (channel, 0, n);

    if (ins == 0 || n == 0)
        return;

    const float* left = buffer.getReadPointer (0);
    const float* right = buffer.getReadPointer (ins > 1 ? 1 : 0);

    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    fifo.prepareToWrite (n, start1, size1, start2, size2);

    const auto copyRegion = [this, left, right] (int source, int size, int start)
    {
        std::copy_n (left + source, size, fifoLeft.begin() + start);
        std::copy_n (right + source, size, fifoRight.begin() + start);
    };

    copyRegion (0, size1, start1);
    copyRegion (size1, size2, start2);
    fifo.finishedWrite (size1 + size2);

    loudness.process (left, ins > 1 ? right : nullptr, n);
}

double Processor::getTailLengthSeconds() const
{
    return 0.0;
}
bool Processor::acceptsMidi() const
{
    return false;
}
bool Processor::producesMidi() const
{
    return false;
}

juce::AudioProcessorEditor* Processor::createEditor()
{
    return new Editor (*this);
}
bool Processor::hasEditor() const
{
    return true;
}

int Processor::getNumPrograms()
{
    return 1;
}
int Processor::getCurrentProgram()
{
    return 0;
}
void Processor::setCurrentProgram (int) {}
const juce::String Processor::getProgramName (int)
{
    return "Default";
}
void Processor::changeProgramName (int, const juce::String&) {}

void Processor::getStateInformation (juce::MemoryBlock& destData)
{
    if (const auto xml = apvts.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void Processor::setStateInformation (const void* data, int sizeInBytes)
{
    // Only the text is checked; the bytes behind it are ignored, as on restoring.
    if (sizeInBytes > 8)
    {
        const auto* bytes = static_cast<const char*> (data);
        const auto textLength =
            std::min (sizeInBytes - 8, (int) juce::ByteOrder::littleEndianInt (bytes + 4));

        if (textLength > 0 && !isReadableStateText (bytes + 8, textLength))
            return;
    }

    const auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || !xml->hasTagName (apvts.state.getType()))
        return;

    auto tree = juce::ValueTree::fromXml (*xml);
    keepUnnamedParameters (tree);
    apvts.replaceState (tree);
}

void Processor::keepUnnamedParameters (juce::ValueTree& tree) const
{
    // A state that does not name a parameter (one saved before it existed, say)
    // leaves it as it is. Left alone, the parameter tree would give such a
    // parameter its default, so it is written in with its current value.
    for (auto* parameter : getParameters())
    {
        const auto& id = static_cast<juce::RangedAudioParameter*> (parameter)->getParameterID();

        if (!tree.getChildWithProperty ("id", id).isValid())
            tree.appendChild (
                juce::ValueTree ("PARAM",
                                 { { "id", id }, { "value", apvts.getRawParameterValue (id)->load() } }),
                nullptr);
    }
}

bool Processor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in =
        layouts.inputBuses.isEmpty() ? juce::AudioChannelSet::disabled() : layouts.getMainInputChannelSet();
    const auto out =
        layouts.outputBuses.isEmpty() ? juce::AudioChannelSet::disabled() : layouts.getMainOutputChannelSet();

    return in == out && (out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo());
}
} // namespace qv
