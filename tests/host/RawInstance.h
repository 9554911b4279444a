#pragma once

#include "ParameterChanges.h"
#include "VstModule.h"

#include <vector>

namespace qv::test
{
/** One process call of 32-bit samples with the host's own bus buffers, as given. */
Steinberg::tresult processBuses (Steinberg::Vst::IAudioProcessor& processor, Steinberg::int32 numSamples,
                                 Steinberg::Vst::AudioBusBuffers* inputs, Steinberg::int32 numInputs,
                                 Steinberg::Vst::AudioBusBuffers* outputs, Steinberg::int32 numOutputs,
                                 Steinberg::Vst::IParameterChanges* changes = nullptr,
                                 Steinberg::Vst::IParameterChanges* outputChanges = nullptr,
                                 Steinberg::Vst::ProcessContext* context = nullptr);

/** One plug-in instance driven through the raw VST3 interfaces, as a host drives
    it: the processor and controller created from the module and connected, the
    main buses set to mono or stereo, set up for 32-bit samples at 48000 Hz,
    active and processing. The destructor undoes it all in a host's order.
*/
class RawInstance
{
public:
    static constexpr Steinberg::int32 maxBlockSize = 4096;

    RawInstance (const VstModule& module, int numChannels);
    ~RawInstance();

    /** One process call with the host's own bus buffers, as given; the call's result. */
    Steinberg::tresult process (Steinberg::int32 numSamples, Steinberg::Vst::AudioBusBuffers* inputs,
                                Steinberg::int32 numInputs, Steinberg::Vst::AudioBusBuffers* outputs,
                                Steinberg::int32 numOutputs,
                                Steinberg::Vst::IParameterChanges* changes = nullptr);

    /** One process call in place on buffers of the arrangement's channel count. */
    Steinberg::tresult process (Steinberg::int32 numSamples, Steinberg::Vst::IParameterChanges* changes);

    /** Switches the main input bus on or off, as a host does it: with processing
        stopped and the processor inactive in between. */
    void setInputBusActive (bool active);

    /** The processor's state, as a host would save it. */
    juce::MemoryBlock getState();

    std::vector<Steinberg::Vst::ParameterInfo> parameters; // as the controller lists them
    std::vector<Steinberg::Vst::ParamID> parameterIds;     // the plug-in's own, in host order
    Steinberg::Vst::ParamID bypassId = 0;

private:
    int channels;
    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IEditController* controller = nullptr;
    // Queried from the component and the controller when assigned; released on destruction.
    Steinberg::FUnknownPtr<Steinberg::Vst::IAudioProcessor> processor;
    Steinberg::FUnknownPtr<Steinberg::Vst::IConnectionPoint> componentConnection, controllerConnection;

    std::vector<std::vector<float>> samples;
    std::vector<float*> pointers;
    ParameterChanges outputChanges;
    Steinberg::Vst::ProcessContext context {};

    JUCE_DECLARE_NON_COPYABLE (RawInstance)
};
} // namespace qv::test
