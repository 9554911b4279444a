/*
 * Turns a loaded plug-in into a plain-text report. makeHostReport writes the description fields,
 * then appends the helpers' texts for input buses, output buses, accepted main-bus layouts and
 * parameters, in that order. Only describeAcceptedLayouts hands the processor a changed layout;
 * the other helpers read its current state.
 */
#include "HostReport.h"

namespace qv
{
namespace
{
juce::String describeBuses (juce::AudioProcessor& processor, bool isInput)
{
    juce::String text;

    for (int i = 0; i < processor.getBusCount (isInput); ++i)
    {
        const auto* bus = processor.getBus (isInput, i);
        // One line per bus: index, quoted name padded to at least 10 characters, layout, channel
        // count, and flags only when the bus is disabled or auxiliary.
        text << "  " << (isInput ? "input  " : "output ") << i << "  "
             << bus->getName().quoted().paddedRight (' ', 10) << bus->getCurrentLayout().getDescription()
             << " (" << bus->getNumberOfChannels() << " channels)" << (bus->isEnabled() ? "" : ", disabled")
             << (bus->isMain() ? "" : ", auxiliary") << "\n";
    }

    return text;
}

// Main-bus layouts a host commonly offers, each tried as input and as output.
juce::String describeAcceptedLayouts (juce::AudioProcessor& processor)
{
    using Set = juce::AudioChannelSet;
    // Six candidates, each tried as input and as output, give 36 pairs to check.
    const Set candidates[] { Set::mono(),         Set::stereo(),        Set::createLCR(),
                             Set::quadraphonic(), Set::create5point1(), Set::create7point1() };

    juce::StringArray accepted;

    for (const auto& in : candidates)
        for (const auto& out : candidates)
        {
            // Each pair starts from the current layout, so only bus 0 on each side differs from
            // it.
            auto layout = processor.getBusesLayout();
            layout.inputBuses.getReference (0) = in;
            layout.outputBuses.getReference (0) = out;

            if (processor.checkBusesLayoutSupported (layout))
                accepted.add (in.getDescription() + " -> " + out.getDescription());
        }

    // With no accepted pair, the line reads "none" after the indent.
    return "  " + (accepted.isEmpty() ? juce::String ("none") : accepted.joinIntoString (", ")) + "\n";
}

juce::String describeParameters (juce::AudioProcessor& processor)
{
    juce::String text;
    int number = 1;

    for (auto* parameter : processor.getParameters())
    {
        juce::String line;
        line << juce::String (number++).paddedLeft (' ', 4) << "  "
             << parameter->getName (64).paddedRight (' ', 14)
             << parameter->getCurrentValueAsText().paddedRight (' ', 14)
             << (parameter->isAutomatable() ? "automatable" : "");
        // trimEnd drops the padding left over when the parameter is not automatable.
        text << line.trimEnd() << "\n";
    }

    return text;
}
} // namespace

juce::String makeHostReport (const HostedPlugin& plugin)
{
    const auto& description = plugin.getDescription();
    // The instance is dereferenced without a check, so callers must first see getInstance return
    // non-null.
    auto& processor = *plugin.getInstance();

    juce::String text;
    text << "Bundle:    " << description.fileOrIdentifier << "\n"
         << "Name:      " << description.name << "\n"
         << "Vendor:    " << description.manufacturerName << "\n"
         << "Category:  " << description.category << "\n"
         << "Version:   " << description.version << "\n"
         << "Buses:\n"
         << describeBuses (processor, true) << describeBuses (processor, false)
         << "Accepted main-bus layouts:\n"
         << describeAcceptedLayouts (processor) << "Parameters:\n"
         << describeParameters (processor);
    return text;
}
} // namespace qv
