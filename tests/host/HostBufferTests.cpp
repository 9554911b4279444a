// Hosts whose channel buffers disagree with the bus arrangement they set: some set
// a mono arrangement and then pass two buffers for that bus in every process call,
// the second being the host's scratch; others pass fewer buffers than arranged, or
// none. Each case is driven through the raw VST3 interfaces, since JUCE's own
// hosting always passes matching counts.
//
// Where both buses have at least the arranged channels, every output buffer leaves
// as the input buffer of the same index came, the unarranged ones included, and an
// output buffer without an input of its index is silent. Where a bus has fewer, the
// outputs are silent. In every case nothing is read or written beyond the buffers
// the host gave, and nothing is allocated.

#include "RawInstance.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using namespace Steinberg;
using qv::test::RawInstance;

const int32 oddBlockSizes[] { 1, 17, 441, 1031, 4093 };

/** Whether a call may allocate: only where the bundle has JUCE's assertions on (the
    sanitizer build) and the client asserts that the host ignores the bus layout,
    since an assertion's report allocates. */
bool mayAllocate (bool layoutIgnored)
{
    return QV_BUNDLE_HAS_JUCE_ASSERTIONS && layoutIgnored;
}

// Written behind each buffer's samples, and into output buffers before the call.
constexpr float guardValue = -12345.0f;
constexpr float staleValue = 7.0f;
constexpr int guardSamples = 8;

/** The channel buffers of one direction as a host hands them over: each channel a
    heap block of its own, with guard samples behind the block's samples, and a
    pointer array of exactly as many channels (or no array at all). */
struct HostChannels
{
    std::vector<std::vector<float>> blocks;
    std::vector<float*> pointers;

    float** array() { return pointers.empty() ? nullptr : pointers.data(); }

    bool guardsIntact (int numSamples) const
    {
        return std::all_of (blocks.begin(), blocks.end(),
                            [numSamples] (const auto& block) {
                                return std::all_of (block.begin() + numSamples, block.end(),
                                                    [] (float s) { return s == guardValue; });
                            });
    }
};

HostChannels makeChannels (int count, int numSamples, float fill, juce::Random* random = nullptr)
{
    HostChannels channels;

    for (int c = 0; c < count; ++c)
    {
        std::vector<float> block ((size_t) (numSamples + guardSamples), guardValue);

        for (int i = 0; i < numSamples; ++i)
            block[(size_t) i] = random != nullptr ? random->nextFloat() * 2.0f - 1.0f : fill;

        channels.blocks.push_back (std::move (block));
    }

    for (auto& block : channels.blocks)
        channels.pointers.push_back (block.data());

    return channels;
}

/** One block as a host hands it over: noise in the input buffers, stale samples in
    the output buffers, and the two buses pointing at them. A test may change the
    buses before the call (in place, no pointer array). */
struct HostBlock
{
    HostBlock (int numInputs, int numOutputs, int numSamplesIn, juce::Random& random)
        : numSamples (numSamplesIn), inputs (makeChannels (numInputs, numSamples, 0.0f, &random)),
          outputs (makeChannels (numOutputs, numSamples, staleValue)), sentInputs (inputs.blocks)
    {
        inputBus.numChannels = numInputs;
        inputBus.channelBuffers32 = inputs.array();
        outputBus.numChannels = numOutputs;
        outputBus.channelBuffers32 = outputs.array();
    }

    /** The process call, with the input bus or none; the heap allocations it made. */
    std::int64_t process (RawInstance& instance, bool withInputBus = true)
    {
        const qv::test::AllocationCounter allocations;
        result = instance.process (numSamples, withInputBus ? &inputBus : nullptr, withInputBus ? 1 : 0,
                                   &outputBus, 1);
        return allocations.heapCount();
    }

    bool inputsUnchanged() const { return inputs.blocks == sentInputs; }

    int numSamples;
    HostChannels inputs, outputs;
    const std::vector<std::vector<float>> sentInputs;
    Vst::AudioBusBuffers inputBus {}, outputBus {};
    tresult result = kResultFalse;
};

bool samplesEqual (const float* a, const float* b, int numSamples)
{
    return std::memcmp (a, b, sizeof (float) * (size_t) numSamples) == 0;
}

bool silent (const float* samples, int numSamples)
{
    return std::all_of (samples, samples + numSamples, [] (float s) { return s == 0.0f; });
}

//==============================================================================
struct BufferCase
{
    int arranged; // channels of the arrangement set on both buses
    int inputs, outputs;
    bool inPlace;
};

std::string caseName (const BufferCase& c)
{
    return std::string (c.arranged == 1 ? "Mono" : "Stereo") + "_In" + std::to_string (c.inputs) + "_Out" +
           std::to_string (c.outputs) + (c.inPlace ? "_InPlace" : "_Separate");
}

void PrintTo (const BufferCase& c, std::ostream* stream)
{
    *stream << caseName (c);
}

std::vector<BufferCase> allBufferCases()
{
    std::vector<BufferCase> cases;

    for (int arranged : { 1, 2 })
        for (int inputs = 0; inputs <= 3; ++inputs)
            for (int outputs = 0; outputs <= 3; ++outputs)
                for (bool inPlace : { false, true })
                    cases.push_back ({ arranged, inputs, outputs, inPlace });

    return cases;
}

class RawHost : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NE (module.getFactory(), nullptr) << module.getError(); }

    qv::test::VstModule module { juce::File (QV_BUNDLE_PATH) };
    juce::Random random { 0xb0f5 };
};

class HostBuffers : public RawHost, public ::testing::WithParamInterface<BufferCase>
{
};

TEST_P (HostBuffers, OutputsLeaveAsTheInputsCameOrSilentNothingTouchedBeyondWhatTheHostGave)
{
    const auto& c = GetParam();
    const auto arrangementMet = c.inputs >= c.arranged && c.outputs >= c.arranged;
    RawInstance instance (module, c.arranged);

    for (const auto n : oddBlockSizes)
    {
        SCOPED_TRACE ("block of " + std::to_string (n));
        HostBlock block (c.inputs, c.outputs, n, random);

        if (c.inPlace)
            for (int channel = 0; channel < std::min (c.inputs, c.outputs); ++channel)
                block.outputs.pointers[(size_t) channel] = block.inputs.pointers[(size_t) channel];

        const auto allocated = block.process (instance);

        EXPECT_EQ (block.result, kResultTrue);
        if (!mayAllocate (!arrangementMet))
        {
            EXPECT_EQ (allocated, 0);
        }
        EXPECT_TRUE (block.inputs.guardsIntact (n));
        EXPECT_TRUE (block.outputs.guardsIntact (n));

        if (!c.inPlace)
        {
            EXPECT_TRUE (block.inputsUnchanged()) << "the input buffers were written";
        }

        for (int channel = 0; channel < c.outputs; ++channel)
        {
            SCOPED_TRACE ("output channel " + std::to_string (channel));
            const auto* output = block.outputs.pointers[(size_t) channel];

            if (arrangementMet && channel < c.inputs)
            {
                EXPECT_TRUE (samplesEqual (output, block.sentInputs[(size_t) channel].data(), n))
                    << "not bit for bit the input of its index";
            }
            else
            {
                EXPECT_TRUE (silent (output, n)) << "not silent";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P (RawHost, HostBuffers, ::testing::ValuesIn (allBufferCases()),
                          [] (const auto& testParam) { return caseName (testParam.param); });

//==============================================================================
// Buses whose buffers are missing altogether: an arranged bus with no pointer array,
// or no input bus at all beside a given output bus.
struct MissingCase
{
    const char* name;
    int arranged;
    bool inputArray, outputArray, inputBus;
};

const MissingCase missingCases[] {
    { "MonoInputWithoutChannelArray", 1, false, true, true },
    { "StereoInputWithoutChannelArray", 2, false, true, true },
    { "MonoOutputWithoutChannelArray", 1, true, false, true },
    { "StereoOutputWithoutChannelArray", 2, true, false, true },
    { "MonoWithoutInputBuses", 1, true, true, false },
    { "StereoWithoutInputBuses", 2, true, true, false },
};

class MissingHostBuffers : public RawHost, public ::testing::WithParamInterface<MissingCase>
{
};

TEST_P (MissingHostBuffers, SilenceTheOutputsGivenAndReadNothingElse)
{
    const auto& c = GetParam();
    RawInstance instance (module, c.arranged);

    for (const auto n : oddBlockSizes)
    {
        SCOPED_TRACE ("block of " + std::to_string (n));
        HostBlock block (c.arranged, c.arranged, n, random);

        if (!c.inputArray)
            block.inputBus.channelBuffers32 = nullptr;

        if (!c.outputArray)
            block.outputBus.channelBuffers32 = nullptr;

        const auto allocated = block.process (instance, c.inputBus);

        EXPECT_EQ (block.result, kResultTrue);
        if (!mayAllocate (true))
        {
            EXPECT_EQ (allocated, 0);
        }
        EXPECT_TRUE (block.inputsUnchanged()) << "the input buffers were written";
        EXPECT_TRUE (block.outputs.guardsIntact (n));

        for (int channel = 0; channel < c.arranged; ++channel)
        {
            const auto& samples = block.outputs.blocks[(size_t) channel];
            EXPECT_TRUE (c.outputArray ? silent (samples.data(), n)
                                       : std::all_of (samples.begin(), samples.begin() + n,
                                                      [] (float s) { return s == staleValue; }))
                << "output channel " << channel;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (RawHost, MissingHostBuffers, ::testing::ValuesIn (missingCases),
                          [] (const auto& testParam) { return std::string (testParam.param.name); });
} // namespace
