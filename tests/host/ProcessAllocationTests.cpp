// The host's process call allocates nothing: a minimal host on the raw VST3
// interfaces drives the built module as a host's audio thread does, while every
// heap allocation on that thread is counted. The same host checks the flags with
// which the parameters reach it.

#include "ParameterChanges.h"
#include "VstModule.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
using namespace Steinberg;

constexpr int32 maxBlockSize = 4096;
// Changing sizes, among them the empty block with which a host may flush parameters.
const int32 blockSizes[] { 1, 17, 64, 441, 512, 1000, 2048, 4096, 0, 3, 256 };

/** The processor and controller of one plug-in instance, connected, with the
    buses set to one layout, active and processing. */
class RawInstance
{
public:
    RawInstance (const qv::test::VstModule& module, int numChannels)
        : channels (numChannels), samples ((size_t) numChannels, std::vector<float> ((size_t) maxBlockSize))
    {
        component = module.createInstance<Vst::IComponent> (qv::test::componentClassId.data());
        EXPECT_NE (component, nullptr);
        EXPECT_EQ (component->initialize (nullptr), kResultOk);

        TUID controllerId {};
        component->getControllerClassId (controllerId);
        controller = module.createInstance<Vst::IEditController> (controllerId);
        EXPECT_NE (controller, nullptr);
        EXPECT_EQ (controller->initialize (nullptr), kResultOk);

        componentConnection = component;
        controllerConnection = controller;
        componentConnection->connect (controllerConnection);
        controllerConnection->connect (componentConnection);

        processor = component;
        EXPECT_NE (processor, nullptr);

        auto arrangement = numChannels == 1 ? Vst::SpeakerArr::kMono : Vst::SpeakerArr::kStereo;
        EXPECT_EQ (processor->setBusArrangements (&arrangement, 1, &arrangement, 1), kResultTrue);
        component->activateBus (Vst::kAudio, Vst::kInput, 0, true);
        component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);

        Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, maxBlockSize, 48000.0 };
        EXPECT_EQ (processor->setupProcessing (setup), kResultOk);
        EXPECT_EQ (component->setActive (true), kResultOk);
        processor->setProcessing (true);

        for (int32 i = 0; i < controller->getParameterCount(); ++i)
        {
            Vst::ParameterInfo info {};
            controller->getParameterInfo (i, info);
            parameters.push_back (info);

            if ((info.flags & Vst::ParameterInfo::kIsBypass) != 0)
                bypassId = info.id;
            else
                parameterIds.push_back (info.id);
        }

        for (auto& channel : samples)
        {
            inputPointers.push_back (channel.data());
            outputPointers.push_back (channel.data());
        }
    }

    ~RawInstance()
    {
        processor->setProcessing (false);
        component->setActive (false);
        componentConnection->disconnect (controllerConnection);
        controllerConnection->disconnect (componentConnection);
        controller->terminate();
        controller->release();
        component->terminate();
        component->release();
    }

    /** One process call as a host's audio thread makes it. */
    void process (int32 numSamples, Vst::IParameterChanges* changes)
    {
        Vst::AudioBusBuffers input {};
        input.numChannels = channels;
        input.channelBuffers32 = inputPointers.data();

        Vst::AudioBusBuffers output {};
        output.numChannels = channels;
        output.channelBuffers32 = outputPointers.data();

        outputChanges.clear();
        context.projectTimeSamples += numSamples;

        Vst::ProcessData data {};
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = numSamples;
        data.numInputs = 1;
        data.numOutputs = 1;
        data.inputs = &input;
        data.outputs = &output;
        data.inputParameterChanges = changes;
        data.outputParameterChanges = &outputChanges;
        data.processContext = &context;

        EXPECT_EQ (processor->process (data), kResultTrue);
    }

    /** The processor's state, as a host would save it. */
    juce::MemoryBlock getState()
    {
        MemoryStream stream;
        component->getState (&stream);
        return { stream.getData(), (size_t) stream.getSize() };
    }

    std::vector<Vst::ParameterInfo> parameters; // as the controller lists them
    std::vector<Vst::ParamID> parameterIds;     // the plug-in's own, in host order
    Vst::ParamID bypassId = 0;

private:
    int channels;
    Vst::IComponent* component = nullptr;
    Vst::IEditController* controller = nullptr;
    // Queried from the component and the controller when assigned; released on destruction.
    FUnknownPtr<Vst::IAudioProcessor> processor;
    FUnknownPtr<Vst::IConnectionPoint> componentConnection, controllerConnection;

    std::vector<std::vector<float>> samples;
    std::vector<float*> inputPointers, outputPointers;
    qv::test::ParameterChanges outputChanges;
    Vst::ProcessContext context = []
    {
        Vst::ProcessContext playing {};
        playing.state = Vst::ProcessContext::kPlaying | Vst::ProcessContext::kTempoValid;
        playing.sampleRate = 48000.0;
        playing.tempo = 120.0;
        return playing;
    }();
};

struct ProcessCase
{
    const char* name;
    int numChannels;
    bool changeParameters;
    bool switchBypass;
};

const ProcessCase processCases[] {
    { "Mono", 1, false, false },
    { "Stereo", 2, false, false },
    { "MonoWithParameterChanges", 1, true, false },
    { "StereoWithParameterChanges", 2, true, false },
    { "MonoSwitchingBypass", 1, false, true },
    { "StereoSwitchingBypass", 2, false, true },
    { "StereoWithEverything", 2, true, true },
};

void PrintTo (const ProcessCase& processCase, std::ostream* stream)
{
    *stream << processCase.name;
}

class ProcessCall : public ::testing::TestWithParam<ProcessCase>
{
protected:
    void SetUp() override { ASSERT_NE (module.getFactory(), nullptr) << module.getError(); }

    /** The changes a host sends with block number `block`: every parameter of
        the plug-in moved and the bypass switched, as the case asks. */
    void fillChanges (RawInstance& instance, int block, int32 numSamples)
    {
        changes.clear();

        if (GetParam().changeParameters)
            for (auto id : instance.parameterIds)
            {
                changes.add (id, 0, random.nextDouble());
                changes.add (id, std::max (0, numSamples - 1), random.nextDouble());
            }

        if (GetParam().switchBypass)
            changes.add (instance.bypassId, numSamples / 2, (block / 3) % 2 == 0 ? 1.0 : 0.0);
    }

    void processBlocks (RawInstance& instance, int numBlocks)
    {
        for (int block = 0; block < numBlocks; ++block)
        {
            const auto numSamples = blockSizes[(std::size_t) block % std::size (blockSizes)];
            fillChanges (instance, block, numSamples);
            instance.process (numSamples, &changes);
        }
    }

    qv::test::VstModule module { juce::File (QV_BUNDLE_PATH) };
    qv::test::ParameterChanges changes;
    juce::Random random { 0x5eed };
};

TEST_P (ProcessCall, AllocatesNothingAfterTheFirstBlocks)
{
    RawInstance instance (module, GetParam().numChannels);
    ASSERT_EQ (instance.parameterIds.size(), 7u);
    ASSERT_NE (instance.bypassId, 0u);

    const auto stateBefore = instance.getState();
    processBlocks (instance, 8);

    const qv::test::AllocationCounter allocations;
    processBlocks (instance, 400);
    EXPECT_EQ (allocations.heapCount(), 0);

    if (GetParam().changeParameters)
        EXPECT_NE (instance.getState(), stateBefore) << "the changes never reached the processor";
}

INSTANTIATE_TEST_SUITE_P (HostAudioThread, ProcessCall, ::testing::ValuesIn (processCases),
                          [] (const auto& testParam) { return std::string (testParam.param.name); });

// The host sees the seven parameters with no flags at all (no automation, not
// read-only, not a bypass), then JUCE's own bypass switch.
TEST (HostParameterList, TheSevenCarryNoFlagsAndJucesBypassFollowsThem)
{
    const qv::test::VstModule module { juce::File (QV_BUNDLE_PATH) };
    ASSERT_NE (module.getFactory(), nullptr) << module.getError();

    const RawInstance instance (module, 2);
    const auto& parameters = instance.parameters;
    ASSERT_EQ (parameters.size(), 8u);

    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ (parameters[i].flags, 0) << "parameter " << i + 1;

    EXPECT_NE (parameters[7].flags & Vst::ParameterInfo::kIsBypass, 0);
    EXPECT_EQ (parameters[7].id, instance.bypassId);
}

// The counter must reach into the module, or a count of zero would prove nothing.
TEST (AllocationCounterReach, SeesTheAllocationsOfThePlugInItself)
{
    const qv::test::VstModule module { juce::File (QV_BUNDLE_PATH) };
    ASSERT_NE (module.getFactory(), nullptr) << module.getError();

    const qv::test::AllocationCounter allocations;
    auto* component = module.createInstance<Vst::IComponent> (qv::test::componentClassId.data());
    const auto count = allocations.heapCount();

    ASSERT_NE (component, nullptr);
    component->release();
    EXPECT_GT (count, 0);
}
} // namespace
