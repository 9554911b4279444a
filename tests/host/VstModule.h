#pragma once

#include "Vst3Interfaces.h"

namespace qv::test
{
/** The bundle's module opened the way a VST3 host on Linux opens it: the shared
    library Contents/<machine>-linux/<name>.so is loaded, ModuleEntry is called
    with its handle and GetPluginFactory gives the factory. The destructor releases
    the factory, calls ModuleExit and unloads the library.
*/
class VstModule
{
public:
    explicit VstModule (const juce::File& bundle);
    ~VstModule();

    /** The factory, or null when the module could not be opened or entered. */
    Steinberg::IPluginFactory* getFactory() const noexcept { return factory; }

    /** Why the module is not usable; empty once the factory exists. */
    const juce::String& getError() const noexcept { return error; }

    /** Creates an instance of a class through the factory, or null. */
    template <typename Interface>
    Interface* createInstance (const void* classId) const
    {
        void* object = nullptr;

        if (factory == nullptr || factory->createInstance (static_cast<Steinberg::FIDString> (classId),
                                                           Interface::iid, &object) != Steinberg::kResultOk)
            return nullptr;

        return static_cast<Interface*> (object);
    }

private:
    void* library = nullptr;
    bool entered = false;
    Steinberg::IPluginFactory* factory = nullptr;
    juce::String error;

    JUCE_DECLARE_NON_COPYABLE (VstModule)
};
} // namespace qv::test
