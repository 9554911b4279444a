#pragma once

#include "Vst3Interfaces.h"

#include <array>

namespace qv::test
{
/** The plug-in's class IDs as they reach a host on Linux: each 32-bit part in
    big-endian order, followed by the manufacturer code and the plug-in code as
    characters. */
using ClassId = std::array<unsigned char, 16>;
inline constexpr ClassId componentClassId { 0xAB, 0xCD, 0xEF, 0x01, 0x91, 0x82, 0xFA, 0xEB,
                                            'Z',  'v',  'k',  'r',  'Q',  'v',  'R',  't' };
inline constexpr ClassId controllerClassId { 0xAB, 0xCD, 0xEF, 0x01, 0x12, 0x34, 0xAB, 0xCD,
                                             'Z',  'v',  'k',  'r',  'Q',  'v',  'R',  't' };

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
