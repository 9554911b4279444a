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

HostChannels makeChannels (int count, int numSamples, const std::function<float()>& nextSample)
{
    HostChannels channels;

    for (int c = 0; c < count; ++c)
    {
        std::vector<float> block ((size_t) (numSamples + guardSamples), guardValue);
        std::generate_n (block.begin(), numSamples, nextSample);
        channels.blocks.push_back (std::move (block));
    }

    for (auto& block : channels.blocks)
        channels.pointers.push_back (block.data());

    return channels;
}

bool allAre (const float* samples, int numSamples, float value)
{
    return std::all_of (samples, samples + numSamples, [value] (float s) { return s == value; });
}

// What an output buffer holds after the call, where not the input buffer of an index.
constexpr int silence = -1;
constexpr int untouched = -2;

/** One block as a host hands it over: noise in the input buffers, stale samples in
    the output buffers, and the two buses pointing at them. A test may change the
    buses before the call (in place, no pointer array). */
struct HostBlock
{
    HostBlock (int numInputs, int numOutputs, int numSamplesIn, juce::Random& random)
        : numSamples (numSamplesIn),
          inputs (
              makeChannels (numInputs, numSamples, [&random] { return random.nextFloat() * 2.0f - 1.0f; })),
          outputs (makeChannels (numOutputs, numSamples, [] { return staleValue; })),
          sentInputs (inputs.blocks)
    {
        inputBus.numChannels = numInputs;
        inputBus.channelBuffers32 = inputs.array();
        outputBus.numChannels = numOutputs;
        outputBus.channelBuffers32 = outputs.array();
    }

    /** Makes the process call, with the input bus or none, and expects it to leave
        output buffer i as expected[i] says (an input index, silence or untouched)
        and to touch nothing else. Allocating is allowed only where `mayAllocate`. */
    void expectCallLeaves (RawInstance& instance, const std::vector<int>& expected, bool withInputBus,
                           bool mayAllocate)
    {
        const auto writesAnInput =
            std::any_of (outputs.pointers.begin(), outputs.pointers.end(),
                         [this] (float* p)
                         {
                             const auto& in = inputs.pointers;
                             return p != nullptr && std::find (in.begin(), in.end(), p) != in.end();
                         });

        const qv::test::AllocationCounter allocations;
        const auto result = instance.process (numSamples, withInputBus ? &inputBus : nullptr,
                                              withInputBus ? 1 : 0, &outputBus, 1);
        const auto allocated = allocations.heapCount();

        EXPECT_EQ (result, kResultTrue);
        if (!mayAllocate)
        {
            EXPECT_EQ (allocated, 0);
        }
        EXPECT_TRUE (inputs.guardsIntact (numSamples));
        EXPECT_TRUE (outputs.guardsIntact (numSamples));

        if (!writesAnInput)
        {
            EXPECT_EQ (inputs.blocks, sentInputs) << "the input buffers were written";
        }

        for (size_t channel = 0; channel < outputs.blocks.size(); ++channel)
        {
            SCOPED_TRACE ("output channel " + std::to_string (channel));
            const auto what = expected[channel];
            const auto* output = outputs.pointers[channel];

            if (what == untouched)
            {
                EXPECT_TRUE (allAre (outputs.blocks[channel].data(), numSamples, staleValue)) << "written";
            }
            else if (what == silence)
            {
                EXPECT_TRUE (allAre (output, numSamples, 0.0f)) << "not silent";
            }
            else
            {
                EXPECT_EQ (std::memcmp (output, sentInputs[(size_t) what].data(),
                                        sizeof (float) * (size_t) numSamples),
                           0)
                    << "not bit for bit the input of index " << what;
            }
        }
    }

    int numSamples;
    HostChannels inputs, outputs;
    const std::vector<std::vector<float>> sentInputs;
    Vst::AudioBusBuffers inputBus {}, outputBus {};
};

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

    std::vector<int> expected;
    for (int channel = 0; channel < c.outputs; ++channel)
        expected.push_back (arrangementMet && channel < c.inputs ? channel : silence);

    for (const auto n : oddBlockSizes)
    {
        SCOPED_TRACE ("block of " + std::to_string (n));
        HostBlock block (c.inputs, c.outputs, n, random);

        if (c.inPlace)
            for (int channel = 0; channel < std::min (c.inputs, c.outputs); ++channel)
                block.outputs.pointers[(size_t) channel] = block.inputs.pointers[(size_t) channel];

        block.expectCallLeaves (instance, expected, true, mayAllocate (!arrangementMet));
    }
}

INSTANTIATE_TEST_SUITE_P (RawHost, HostBuffers, ::testing::ValuesIn (allBufferCases()),
                          [] (const auto& testParam) { return caseName (testParam.param); });

//==============================================================================
// Host calls that go further astray: buses without a pointer array or without any
// input bus, null pointers among the buffers, buffers shared across indices, and an
// input bus that the host has switched off.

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
        block.expectCallLeaves (instance, c.expected, c.withInputBus, mayAllocate (true));
    }
}

INSTANTIATE_TEST_SUITE_P (RawHost, HostFaults, ::testing::ValuesIn (faultCases),
                          [] (const auto& testParam) { return std::string (testParam.param.name); });
} // namespace
