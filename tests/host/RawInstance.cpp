/*
 * Drives one processor and controller pair through the raw VST3 interfaces in the order a host
 * uses. The constructor creates and initializes the component, asks it for its controller class,
 * creates and initializes that controller, and connects the two. It then sets a mono or stereo bus
 * layout, prepares 32-bit realtime processing at 48 kHz, and activates. Finally it records the
 * parameter list, keeping the bypass id apart. process runs blocks in place over buffers owned by
 * the instance and advances project time. The destructor undoes the setup in reverse order.
 */
#include "RawInstance.h"

#include <gtest/gtest.h>

namespace qv::test
{
using namespace Steinberg;

// Each channel gets a buffer of maxBlockSize floats, so a block larger than maxBlockSize must not
// be passed to process.
RawInstance::RawInstance (const VstModule& module, int numChannels)
    : channels (numChannels), samples ((size_t) numChannels, std::vector<float> ((size_t) maxBlockSize))
{
    component = module.createInstance<Vst::IComponent> (componentClassId.data());
    EXPECT_NE (component, nullptr);
    EXPECT_EQ (component->initialize (nullptr), kResultOk);

    TUID controllerId {};
    // The controller class comes from the processor rather than from a fixed id.
    component->getControllerClassId (controllerId);
    controller = module.createInstance<Vst::IEditController> (controllerId);
    EXPECT_NE (controller, nullptr);
    EXPECT_EQ (controller->initialize (nullptr), kResultOk);

    componentConnection = component;
    controllerConnection = controller;
    // Connecting in both directions lets each side send messages to the other.
    componentConnection->connect (controllerConnection);
    controllerConnection->connect (componentConnection);

    processor = component;
    EXPECT_NE (processor, nullptr);

    auto arrangement = numChannels == 1 ? Vst::SpeakerArr::kMono : Vst::SpeakerArr::kStereo;
    // Input and output use the same arrangement, with one bus on each side.
    EXPECT_EQ (processor->setBusArrangements (&arrangement, 1, &arrangement, 1), kResultTrue);
    component->activateBus (Vst::kAudio, Vst::kInput, 0, true);
    component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);

    // setupProcessing follows the bus setup and comes before setActive and setProcessing.
    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, maxBlockSize, 48000.0 };
    EXPECT_EQ (processor->setupProcessing (setup), kResultOk);
    EXPECT_EQ (component->setActive (true), kResultOk);
    processor->setProcessing (true);

    for (int32 i = 0; i < controller->getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};
        controller->getParameterInfo (i, info);
        parameters.push_back (info);

        // The bypass id is kept apart from parameterIds, which keeps the other ids in controller
        // order. With several bypass parameters, the last one wins.
        if ((info.flags & Vst::ParameterInfo::kIsBypass) != 0)
            bypassId = info.id;
        else
            parameterIds.push_back (info.id);
    }

    // Pointers are taken once the buffers have their final size. No code in this file resizes
    // samples later, so the pointers stay valid.
    for (auto& channel : samples)
        pointers.push_back (channel.data());

    // The transport reports playing at 120 bpm, and tempo is flagged as valid.
    context.state = Vst::ProcessContext::kPlaying | Vst::ProcessContext::kTempoValid;
    context.sampleRate = 48000.0;
    context.tempo = 120.0;
}

RawInstance::~RawInstance()
{
    // Teardown reverses the constructor: stop processing, deactivate, disconnect, then terminate
    // and release each side.
    processor->setProcessing (false);
    component->setActive (false);
    componentConnection->disconnect (controllerConnection);
    controllerConnection->disconnect (componentConnection);
    controller->terminate();
    controller->release();
    component->terminate();
    component->release();
}

tresult processBuses (Vst::IAudioProcessor& processor, int32 numSamples, Vst::AudioBusBuffers* inputs,
                      int32 numInputs, Vst::AudioBusBuffers* outputs, int32 numOutputs,
                      Vst::IParameterChanges* changes, Vst::IParameterChanges* outputChanges,
                      Vst::ProcessContext* context)
{
    // Value-initialization leaves every field not set below zero or null.
    Vst::ProcessData data {};
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = numSamples;
    data.numInputs = numInputs;
    data.numOutputs = numOutputs;
    data.inputs = inputs;
    data.outputs = outputs;
    data.inputParameterChanges = changes;
    data.outputParameterChanges = outputChanges;
    data.processContext = context;

    return processor.process (data);
}

tresult RawInstance::process (int32 numSamples, Vst::AudioBusBuffers* inputs, int32 numInputs,
                              Vst::AudioBusBuffers* outputs, int32 numOutputs,
                              Vst::IParameterChanges* changes)
{
    // Cleared before every block, so the plug-in's output changes cannot fill its 16 queues across
    // blocks.
    outputChanges.clear();
    // Time advances before the call. Blocks of 64 and then 512 samples report 64 and then 576.
    context.projectTimeSamples += numSamples;
    return processBuses (*processor, numSamples, inputs, numInputs, outputs, numOutputs, changes,
                         &outputChanges, &context);
}

tresult RawInstance::process (int32 numSamples, Vst::IParameterChanges* changes)
{
    // Input and output share the same channel pointers, so processing runs in place.
    Vst::AudioBusBuffers input {};
    input.numChannels = channels;
    input.channelBuffers32 = pointers.data();
    auto output = input;

    return process (numSamples, &input, 1, &output, 1, changes);
}

void RawInstance::setInputBusActive (bool active)
{
    // The input bus is switched only while the component is inactive and not processing, and then
    // processing is restored.
    processor->setProcessing (false);
    component->setActive (false);
    component->activateBus (Vst::kAudio, Vst::kInput, 0, active);
    component->setActive (true);
    processor->setProcessing (true);
}

juce::MemoryBlock RawInstance::getState()
{
    // The component writes its state into the stream. The bytes are then copied out into the
    // returned block.
    MemoryStream stream;
    component->getState (&stream);
    return { stream.getData(), (size_t) stream.getSize() };
}
} // namespace qv::test
