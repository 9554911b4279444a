/*
 * Loads a VST3 bundle's Linux shared library and takes it through entry to a factory. The
 * constructor stops at the first step that fails and leaves its reason in error. The destructor
 * undoes only the steps that succeeded, in reverse order.
 */
#include "VstModule.h"

#include <dlfcn.h>
#include <sys/utsname.h>

namespace qv::test
{
namespace
{
// A Linux host picks the module for its own machine, as uname names it.
juce::String machineFolder()
{
    utsname names {};
    uname (&names);
    // A machine reported as x86_64, for example, gives the folder x86_64-linux.
    return juce::String (names.machine) + "-linux";
}
} // namespace

VstModule::VstModule (const juce::File& bundle)
{
    const auto file = bundle.getChildFile ("Contents")
                          .getChildFile (machineFolder())
                          .getChildFile (bundle.getFileNameWithoutExtension() + ".so");

    // RTLD_NOW resolves every symbol at load, so a missing one fails here rather than on a later
    // call; RTLD_LOCAL keeps the plug-in's symbols out of the global namespace.
    library = dlopen (file.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);

    if (library == nullptr)
    {
        error = dlerror();
        return;
    }

    using EntryFunction = bool (*) (void*);
    using FactoryFunction = Steinberg::IPluginFactory* (*) ();

    const auto moduleEntry = reinterpret_cast<EntryFunction> (dlsym (library, "ModuleEntry"));
    const auto getPluginFactory = reinterpret_cast<FactoryFunction> (dlsym (library, "GetPluginFactory"));

    if (moduleEntry == nullptr || getPluginFactory == nullptr)
    {
        error = "ModuleEntry or GetPluginFactory is not exported";
        return;
    }

    // Recorded so that ModuleExit is called only after a successful ModuleEntry.
    entered = moduleEntry (library);

    if (!entered)
    {
        error = "ModuleEntry failed";
        return;
    }

    factory = getPluginFactory();

    if (factory == nullptr)
        error = "GetPluginFactory gave no factory";
}

VstModule::~VstModule()
{
    // Released before ModuleExit and dlclose, because the factory's code lives in the library.
    if (factory != nullptr)
        factory->release();

    if (entered)
        if (const auto moduleExit = reinterpret_cast<bool (*)()> (dlsym (library, "ModuleExit")))
            moduleExit();

    if (library != nullptr)
        dlclose (library);
}
} // namespace qv::test
