// Loads an installed Quillscope.vst3 the way a VST3 host does and prints what
// the host sees. Usage: qv_hostinfo [path/to/Quillscope.vst3]
// (default: ~/.vst3/Quillscope.vst3).

#include "HostReport.h"

#include <iostream>

int main (int argc, char* argv[])
{
    const juce::ScopedJuceInitialiser_GUI juce;

    const auto bundle = argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[1])
                                 : juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                                       .getChildFile (".vst3/Quillscope.vst3");

    const qv::HostedPlugin plugin (bundle, 48000.0, 512);

    if (plugin.getInstance() == nullptr)
    {
        std::cerr << "cannot load " << bundle.getFullPathName() << ": " << plugin.getError() << "\n";
        return 1;
    }

    std::cout << qv::makeHostReport (plugin);
    return 0;
}
