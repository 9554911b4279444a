/*
 * Loads a VST3 bundle: the constructor lists its plug-in types, keeps the first description and
 * creates that instance, leaving error set when loading fails.
 */
#include "HostedPlugin.h"

namespace qv
{
HostedPlugin::HostedPlugin (const juce::File& bundle, double sampleRate, int blockSize)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle.getFullPathName());

    if (found.isEmpty())
    {
        error = "no VST3 plug-in found in " + bundle.getFullPathName();
        return;
    }

    description = *found.getFirst();
    instance = format.createInstanceFromDescription (description, sampleRate, blockSize, error);
}
} // namespace qv
