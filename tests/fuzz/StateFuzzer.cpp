// Restoring a saved state from any blob, as a host does when it reopens a project
// whose data may be damaged. Whatever the blob:
// - nothing crashes, leaks or trips a sanitizer;
// - a blob without the magic (or of 8 bytes or less) changes no parameter;
// - every parameter holds one of its own steps;
// - the state saved afterwards gives a fresh instance the same values, unless an
//   element of the blob repeats an attribute: that is not well-formed XML, yet
//   JUCE's parser takes it, its value tree keeps both values, the parameter takes
//   the first and a save writes the last.

#include "FuzzTarget.h"
#include "processor/Processor.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

using qv::fuzz::check;

namespace
{
std::vector<float> rawValues (const qv::Processor& processor)
{
    std::vector<float> values;

    for (auto* parameter : processor.getParameters())
    {
        const auto& ranged = *static_cast<juce::RangedAudioParameter*> (parameter);
        values.push_back (processor.apvts.getRawParameterValue (ranged.getParameterID())->load());
    }

    return values;
}

/** Whether an element names one attribute twice. */
bool repeatsAnAttribute (const juce::XmlElement& element)
{
    juce::StringArray names;

    for (int i = 0; i < element.getNumAttributes(); ++i)
    {
        if (names.contains (element.getAttributeName (i)))
            return true;

        names.add (element.getAttributeName (i));
    }

    for (auto* child : element.getChildIterator())
        if (repeatsAnAttribute (*child))
            return true;

    return false;
}

/** A parameter value the host could have set: a whole step of the parameter's range. */
bool isOneOfItsSteps (const juce::RangedAudioParameter& parameter, float raw)
{
    const auto& range = parameter.getNormalisableRange();
    return raw >= range.start && raw <= range.end && raw == std::floor (raw);
}
} // namespace

void qv::fuzz::testOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > (std::size_t) std::numeric_limits<int>::max())
        return;

    qv::Processor processor;
    const auto defaults = rawValues (processor);

    processor.setStateInformation (data, (int) size);
    const auto restored = rawValues (processor);

    if (size <= 8 || std::memcmp (data, "VC2!", 4) != 0)
        check (restored == defaults, "a blob without the magic changed a parameter");

    for (size_t i = 0; i < restored.size(); ++i)
        check (
            isOneOfItsSteps (*static_cast<juce::RangedAudioParameter*> (processor.getParameters()[(int) i]),
                             restored[i]),
            "a parameter holds a value outside its steps");

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    qv::Processor reopened;
    reopened.setStateInformation (saved.getData(), (int) saved.getSize());

    // The blob was accepted, so its text is valid UTF-8 and safe to parse here.
    if (rawValues (reopened) != restored)
        check (repeatsAnAttribute (*juce::AudioProcessor::getXmlFromBinary (data, (int) size)),
               "the saved state restores other values");
}
