// The host's process call allocates nothing: a minimal host on the raw VST3
// interfaces drives the built module as a host's audio thread does, while every
// heap allocation on that thread is counted. The same host checks the flags with
// which the parameters reach it.

#include "RawInstance.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
using namespace Steinberg;

using qv::test::RawInstance;

// Changing sizes, among them the empty block with which a host may flush parameters.
const int32 blockSizes[] { 1, 17, 64, 441, 512, 1000, 2048, 4096, 0, 3, 256 };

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
            EXPECT_EQ (instance.process (numSamples, &changes), kResultTrue);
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
