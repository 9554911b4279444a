#include "processor/Processor.h"

// JUCE's plug-in client calls this once for every plug-in instance.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new qv::Processor();
}
