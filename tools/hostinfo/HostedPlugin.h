#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace qv
{
/** A VST3 bundle loaded the way a host loads it: JUCE's VST3 hosting reads the
    bundle's factory and creates an instance of its first plug-in.
*/
class HostedPlugin
{
public:
    /** Loads the first plug-in of the bundle; on failure getInstance gives null
        and getError says why. */
    HostedPlugin (const juce::File& bundle, double sampleRate, int blockSize);

    juce::AudioPluginInstance* getInstance() const noexcept { return instance.get(); }
    const juce::PluginDescription& getDescription() const noexcept { return description; }
    const juce::String& getError() const noexcept { return error; }

private:
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::String error;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HostedPlugin)
};
} // namespace qv
