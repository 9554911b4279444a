// Hosts whose channel buffers disagree with the bus arrangement they set: some set
// a mono arrangement and then pass two buffers for that bus in every process call,
// the second being the host's scratch; others pass fewer buffers than arranged, or
// none. Each case is driven through the raw VST3 interfaces, since JUCE's own
// hosting always passes matching counts.
//
// Where both buses have at least the arranged channels, every output buffer leaves
// as the input buffer of the same index came, the unarranged ones included, and an
// output buffer without an input of its index is silent. Where a bus has fewer, the
// outputs are silent. In every case nothing is written beyond the buffers the host
// gave (guard samples behind each buffer show it), nothing is read beyond them (each
// buffer and pointer array is a heap block of its own, which the sanitizer build
// watches), and nothing is allocated.

#include "RawInstance.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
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
                    if (!inPlace || std::min (inputs, outputs) > 0) // else the same as separate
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
// Host calls that go further astray: buses without a pointer array or without any
// input bus, null pointers among the buffers, buffers shared across indices, and an
// input bus that the host has switched off.

// What an output buffer holds after the call, where not the input buffer of an index.
constexpr int silence = -1;
constexpr int untouched = -2;

struct FaultCase
{
    const char* name;
    int arranged, inputs, outputs;
    std::function<void (HostBlock&)> fault; // done to the block before the call
    std::vector<int> expected;              // per output buffer: an input index, silence or untouched
    bool withInputBus = true;
    bool inputBusOn = true;
};

void PrintTo (const FaultCase& c, std::ostream* stream)
{
    *stream << c.name;
}

const auto noFault = [] (HostBlock&) {};

// clang-format off
const FaultCase faultCases[] {
    { "MonoInputWithoutChannelArray",    1, 1, 1, [] (HostBlock& b) { b.inputBus.channelBuffers32 = nullptr; },  { silence } },
    { "StereoInputWithoutChannelArray",  2, 2, 2, [] (HostBlock& b) { b.inputBus.channelBuffers32 = nullptr; },  { silence, silence } },
    { "MonoOutputWithoutChannelArray",   1, 1, 1, [] (HostBlock& b) { b.outputBus.channelBuffers32 = nullptr; }, { untouched } },
    { "StereoOutputWithoutChannelArray", 2, 2, 2, [] (HostBlock& b) { b.outputBus.channelBuffers32 = nullptr; }, { untouched, untouched } },
    { "MonoWithoutInputBuses",           1, 1, 1, noFault, { silence }, false },
    { "StereoWithoutInputBuses",         2, 2, 2, noFault, { silence, silence }, false },
    { "MonoScratchInputIsNull",          1, 2, 2, [] (HostBlock& b) { b.inputs.pointers[1] = nullptr; },  { 0, silence } },
    { "MonoScratchOutputIsNull",         1, 2, 2, [] (HostBlock& b) { b.outputs.pointers[1] = nullptr; }, { 0, untouched } },
    { "StereoArrangedInputIsNull",       2, 3, 3, [] (HostBlock& b) { b.inputs.pointers[1] = nullptr; },  { silence, silence, silence } },
    // The output of index 0 is the input buffer of index 1.
    { "MonoBuffersSharedAcrossIndices",  1, 2, 2, [] (HostBlock& b) { b.outputs.pointers[0] = b.inputs.pointers[1]; }, { 0, 1 } },
    { "MonoInputBusSwitchedOff",         1, 2, 2, noFault, { silence, silence }, true, false },
};
// clang-format on

class HostFaults : public RawHost, public ::testing::WithParamInterface<FaultCase>
{
};

TEST_P (HostFaults, LeaveEachOutputAsDefinedAndTouchNothingElse)
{
    const auto& c = GetParam();
    RawInstance instance (module, c.arranged);

    if (!c.inputBusOn)
        instance.setInputBusActive (false);

    for (const auto n : oddBlockSizes)
    {
        SCOPED_TRACE ("block of " + std::to_string (n));
        HostBlock block (c.inputs, c.outputs, n, random);
        c.fault (block);

        const auto& outputPointers = block.outputs.pointers;
        const auto writesAnInput =
            std::any_of (outputPointers.begin(), outputPointers.end(),
                         [&] (float* p)
                         {
                             const auto& in = block.inputs.pointers;
                             return p != nullptr && std::find (in.begin(), in.end(), p) != in.end();
                         });
        const auto allocated = block.process (instance, c.withInputBus);

        EXPECT_EQ (block.result, kResultTrue);
        if (!mayAllocate (true))
        {
            EXPECT_EQ (allocated, 0);
        }
        EXPECT_TRUE (block.inputs.guardsIntact (n));
        EXPECT_TRUE (block.outputs.guardsIntact (n));

        if (!writesAnInput)
        {
            EXPECT_TRUE (block.inputsUnchanged()) << "the input buffers were written";
        }

        for (int channel = 0; channel < c.outputs; ++channel)
        {
            SCOPED_TRACE ("output channel " + std::to_string (channel));
            const auto expected = c.expected[(size_t) channel];
            const auto* output = outputPointers[(size_t) channel];
            const auto& ownBlock = block.outputs.blocks[(size_t) channel];

            if (expected == untouched)
            {
                EXPECT_TRUE (std::all_of (ownBlock.begin(), ownBlock.begin() + n,
                                          [] (float s) { return s == staleValue; }));
            }
            else if (expected == silence)
            {
                EXPECT_TRUE (silent (output, n));
            }
            else
            {
                EXPECT_TRUE (samplesEqual (output, block.sentInputs[(size_t) expected].data(), n))
                    << "not bit for bit the input of index " << expected;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P (RawHost, HostFaults, ::testing::ValuesIn (faultCases),
                          [] (const auto& testParam) { return std::string (testParam.param.name); });
} // namespace
