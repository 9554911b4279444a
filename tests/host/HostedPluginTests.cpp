// The built bundle as a host meets it through JUCE's VST3 hosting: identity,
// parameters, bus layouts, audio and saved state.

#include "HostReport.h"
#include "support/HostCalls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
// Used as both the prepared maximum and the largest block the pass-through test sends.
constexpr double sampleRate = 48000.0;
constexpr int maxBlockSize = 70000;

// Loads the bundle at 48 kHz with 512-sample blocks; SetUp stops a test, printing the loader's
// error, when there is no instance.
class HostedPlugin : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NE (plugin.getInstance(), nullptr) << plugin.getError(); }

    juce::AudioPluginInstance& instance() { return *plugin.getInstance(); }

    // The index is not checked, so callers pass 0 to 7, the order of parameterCases.
    juce::AudioProcessorParameter& parameter (int index) { return *instance().getParameters()[index]; }

    // Normalised values, 0 to 1, in the host's parameter order; tests compare whole vectors of
    // them.
    std::vector<float> parameterValues()
    {
        std::vector<float> values;

        for (auto* p : instance().getParameters())
            values.push_back (p->getValue());

        return values;
    }

    juce::MemoryBlock saveState()
    {
        juce::MemoryBlock state;
        instance().getStateInformation (state);
        return state;
    }

    void restoreState (const juce::MemoryBlock& state)
    {
        instance().setStateInformation (state.getData(), (int) state.getSize());
    }

    qv::HostedPlugin plugin { juce::File (QV_BUNDLE_PATH), sampleRate, 512 };
};

//==============================================================================
TEST_F (HostedPlugin, IdentifiesItselfToTheHost)
{
    const auto& description = plugin.getDescription();

    EXPECT_EQ (description.pluginFormatName, "VST3");
    EXPECT_EQ (description.name, "Quillscope");
    EXPECT_EQ (description.manufacturerName, "Quillmere");
    EXPECT_EQ (description.category, "Fx|Analyzer");
    EXPECT_EQ (description.version, "1.0.0");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (instance().getName(), "Quillscope");
    EXPECT_EQ (instance().getLatencySamples(), 0);
    EXPECT_EQ (instance().getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (instance().acceptsMidi());
    EXPECT_FALSE (instance().producesMidi());
}

TEST_F (HostedPlugin, HostInfoReportsWhatTheHostSees)
{
    // The first line carries the bundle's path, which depends on the build, so it is compared on
    // its own and removed before the rest is compared.
    auto lines = juce::StringArray::fromLines (qv::makeHostReport (plugin).trimEnd());
    EXPECT_EQ (lines[0], "Bundle:    " + juce::File (QV_BUNDLE_PATH).getFullPathName());
    lines.remove (0);

    EXPECT_EQ (lines.joinIntoString ("\n"), "Name:      Quillscope\n"
                                            "Vendor:    Quillmere\n"
                                            "Category:  Fx|Analyzer\n"
                                            "Version:   1.0.0\n"
                                            "Buses:\n"
                                            "  input  0  \"Input\"   Stereo (2 channels)\n"
                                            "  output 0  \"Output\"  Stereo (2 channels)\n"
                                            "Accepted main-bus layouts:\n"
                                            "  Mono -> Mono, Stereo -> Stereo\n"
                                            "Parameters:\n"
                                            "   1  Mode          Stereo\n"
                                            "   2  Resolution    8192\n"
                                            "   3  Smoothing     1/6 octave\n"
                                            "   4  Slope         4.5 dB/oct\n"
                                            "   5  Speed         Medium\n"
                                            "   6  Range         90 dB\n"
                                            "   7  Peak hold     On\n"
                                            "   8  Bypass        Off           automatable");
}

//==============================================================================
struct ParameterCase
{
    const char* name;
    std::vector<const char*> valueTexts; // by step, from normalised 0 to 1
    const char* defaultText;
    bool automatable;
};

const ParameterCase parameterCases[] {
    { "Mode", { "Stereo", "Mid / Side", "Left / Right" }, "Stereo", false },
    { "Resolution", { "2048", "4096", "8192", "16384", "32768" }, "8192", false },
    { "Smoothing", { "Off", "1/12 octave", "1/6 octave", "1/3 octave" }, "1/6 octave", false },
    { "Slope", { "0 dB/oct", "3 dB/oct", "4.5 dB/oct", "6 dB/oct" }, "4.5 dB/oct", false },
    { "Speed", { "Fast", "Medium", "Slow", "Very slow" }, "Medium", false },
    { "Range", { "60 dB", "90 dB", "120 dB" }, "90 dB", false },
    { "Peak hold", { "Off", "On" }, "On", false },
    { "Bypass", { "Off", "On" }, "Off", true },
};

// For Resolution's five steps, step 2 gives 2 / 4 = 0.5, shown as "8192"; every case has at least
// two steps, so the divisor is never zero.
float normalisedStep (std::size_t step, std::size_t numSteps)
{
    return (float) step / (float) (numSteps - 1);
}

TEST_F (HostedPlugin, ListsEightParametersWithOnlyBypassAutomatable)
{
    const auto& parameters = instance().getParameters();
    // Stops here if the count differs, since the loop indexes parameterCases by parameter index.
    ASSERT_EQ (parameters.size(), (int) std::size (parameterCases));

    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto& expected = parameterCases[i];
        SCOPED_TRACE (expected.name);

        EXPECT_EQ (parameters[i]->getName (64), expected.name);
        EXPECT_EQ (parameters[i]->isAutomatable(), expected.automatable);
        EXPECT_EQ (parameters[i]->getCurrentValueAsText(), expected.defaultText);
    }

    // The bypass the host sees is the last parameter.
    EXPECT_EQ (instance().getBypassParameter(), parameters.getLast());
}

TEST_F (HostedPlugin, ShowsTheChoiceTextOfEveryStep)
{
    for (int i = 0; i < (int) std::size (parameterCases); ++i)
    {
        const auto& expected = parameterCases[i];
        const auto numSteps = expected.valueTexts.size();

        for (std::size_t step = 0; step < numSteps; ++step)
        {
            SCOPED_TRACE (juce::String (expected.name) + " step " + juce::String (step));
            auto& p = parameter (i);
            // Sets the value as a host would, then checks both the current text and the text for
            // the same normalised value.
            p.setValueNotifyingHost (normalisedStep (step, numSteps));

            EXPECT_EQ (p.getCurrentValueAsText(), expected.valueTexts[step]);
            EXPECT_EQ (p.getText (normalisedStep (step, numSteps), 64), expected.valueTexts[step]);
        }
    }
}

//==============================================================================
TEST_F (HostedPlugin, AcceptsOnlyMonoToMonoAndStereoToStereo)
{
    using Set = juce::AudioChannelSet;

    struct LayoutCase
    {
        const char* name;
        Set in, out;
        bool accepted;
    };

    const LayoutCase layoutCases[] {
        { "mono -> mono", Set::mono(), Set::mono(), true },
        { "stereo -> stereo", Set::stereo(), Set::stereo(), true },
        { "mono -> stereo", Set::mono(), Set::stereo(), false },
        { "stereo -> mono", Set::stereo(), Set::mono(), false },
        { "LCR -> LCR", Set::createLCR(), Set::createLCR(), false },
        { "quadraphonic -> quadraphonic", Set::quadraphonic(), Set::quadraphonic(), false },
        { "5.1 -> 5.1", Set::create5point1(), Set::create5point1(), false },
        { "7.1 -> 7.1", Set::create7point1(), Set::create7point1(), false },
        { "stereo -> 5.1", Set::stereo(), Set::create5point1(), false },
        { "first-order ambisonic", Set::ambisonic (1), Set::ambisonic (1), false },
    };

    for (const auto& layoutCase : layoutCases)
    {
        SCOPED_TRACE (layoutCase.name);

        // Starts from the current layout so that only the main buses change.
        auto layout = instance().getBusesLayout();
        layout.inputBuses.getReference (0) = layoutCase.in;
        layout.outputBuses.getReference (0) = layoutCase.out;

        EXPECT_EQ (instance().checkBusesLayoutSupported (layout), layoutCase.accepted);
    }

    // checkBusesLayoutSupported only asks; the default stereo input stays.
    EXPECT_EQ (instance().getMainBusNumInputChannels(), 2) << "asking must not change the layout";
}

//==============================================================================
// Samples that a careless copy or a stray gain would change: full-scale noise,
// values far above full scale, denormals and signed zeros.
float awkwardSample (juce::Random& random)
{
    // Six kinds chosen evenly: noise in [-1, 1), magnitudes up to about a million, subnormals,
    // signed zeros, the largest float and small positives. The subnormals stay subnormal: at most
    // 2^22 × 2^-149 = 2^-127, below the smallest normal float, 2^-126.
    switch (random.nextInt (6))
    {
        case 0:
            return random.nextFloat() * 2.0f - 1.0f;
        case 1:
            return (random.nextBool() ? 1.0f : -1.0f) * (1.0f + random.nextFloat() * 1.0e6f);
        case 2:
            return (random.nextBool() ? 1.0f : -1.0f) * std::numeric_limits<float>::denorm_min() *
                   (float) (1 + random.nextInt (1 << 22));
        case 3:
            return random.nextBool() ? 0.0f : -0.0f;
        case 4:
            return (random.nextBool() ? 1.0f : -1.0f) * std::numeric_limits<float>::max();
        default:
            return random.nextFloat() * 1.0e-3f;
    }
}

struct PassThroughCase
{
    const char* name;
    juce::AudioChannelSet layout;
    bool bypassed;
};

void PrintTo (const PassThroughCase& passThroughCase, std::ostream* stream)
{
    *stream << passThroughCase.name;
}

class HostedPassThrough : public HostedPlugin, public ::testing::WithParamInterface<PassThroughCase>
{
};

TEST_P (HostedPassThrough, LeavesEverySampleBitForBitAsItCame)
{
    const auto& testCase = GetParam();
    const auto numChannels = testCase.layout.size();

    // The layout is set before prepareToPlay, so processing starts with it.
    ASSERT_TRUE (instance().setBusesLayout ({ { testCase.layout }, { testCase.layout } }));
    instance().getBypassParameter()->setValueNotifyingHost (testCase.bypassed ? 1.0f : 0.0f);
    instance().prepareToPlay (sampleRate, maxBlockSize);

    juce::Random random (0x9a55);
    const int fixedSizes[] { 1, maxBlockSize, 2 };

    for (int block = 0; block < 24; ++block)
    {
        // The first three blocks are 1, the maximum and 2 samples; the rest are random sizes from
        // 1 to maxBlockSize.
        const auto numSamples = block < 3 ? fixedSizes[block] : 1 + random.nextInt (maxBlockSize);
        SCOPED_TRACE ("block of " + juce::String (numSamples));

        juce::AudioBuffer<float> buffer (numChannels, numSamples);

        for (int channel = 0; channel < numChannels; ++channel)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (channel, i, awkwardSample (random));

        // ASSERT stops the test at the first block that fails, so its trace names that block's
        // size.
        ASSERT_TRUE (qv::test::processUnchanged (instance(), buffer));
    }

    instance().releaseResources();
}

INSTANTIATE_TEST_SUITE_P (
    HostedPlugin, HostedPassThrough,
    ::testing::Values (PassThroughCase { "Mono", juce::AudioChannelSet::mono(), false },
                       PassThroughCase { "Stereo", juce::AudioChannelSet::stereo(), false },
                       PassThroughCase { "MonoBypassed", juce::AudioChannelSet::mono(), true },
                       PassThroughCase { "StereoBypassed", juce::AudioChannelSet::stereo(), true }),
    [] (const auto& testParam) { return std::string (testParam.param.name); });

//==============================================================================
TEST_F (HostedPlugin, RestoresEveryParameterFromTheStateItSaved)
{
    // With every parameter on its last step, a restore that fell back to any default would show
    // up.
    for (auto* p : instance().getParameters())
        p->setValueNotifyingHost (1.0f); // the last step of each, away from every default

    const auto saved = saveState();
    const auto savedValues = parameterValues();

    for (auto* p : instance().getParameters())
        p->setValueNotifyingHost (0.0f);

    // Guards the check below: the restore must have something to undo.
    ASSERT_NE (parameterValues(), savedValues);

    restoreState (saved);

    EXPECT_EQ (parameterValues(), savedValues);
    // Saving again must give the same bytes, not only the same values.
    EXPECT_EQ (saveState(), saved);
}

//==============================================================================
// The processor's part of the host's state: the XML block and JUCE's private
// block (the bypass) behind it.
juce::MemoryBlock componentState (const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock state;

    // Returns an empty block when the host blob does not parse or has no IComponent child.
    if (const auto xml =
            juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (const auto* component = xml->getChildByName ("IComponent"))
            state.fromBase64Encoding (component->getAllSubText());

    return state;
}

juce::MemoryBlock withComponentState (const juce::MemoryBlock& hostState, const juce::MemoryBlock& component)
{
    // Expects a host state that parses and has an IComponent child; it is only given the one this
    // fixture saved.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    auto* element = xml->getChildByName ("IComponent");
    element->deleteAllTextElements();
    element->addTextElement (component.toBase64Encoding());

    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*xml, result);
    return result;
}

juce::MemoryBlock randomBytes (juce::Random& random, int size)
{
    juce::MemoryBlock block ((size_t) size);

    for (size_t i = 0; i < block.getSize(); ++i)
        block[i] = (char) random.nextInt (256);

    return block;
}

/** The component state with JUCE's private block replaced by a value tree nested
    `depth` levels deep, five bytes a level: read naively, it overflows the stack. */
juce::MemoryBlock withDeepPrivateBlock (const juce::MemoryBlock& component, size_t privateSizeOffset,
                                        int depth)
{
    juce::uint64 privateSize = 0;
    // Reads the 8-byte size stored just before the trailing "JUCEPrivateData" tag, in the
    // machine's byte order.
    std::memcpy (&privateSize, static_cast<const char*> (component.getData()) + privateSizeOffset, 8);

    juce::MemoryOutputStream out;
    // Keeps everything before the private block: the trailer's offset less the block's size.
    out.write (component.getData(), privateSizeOffset - (size_t) privateSize);

    juce::MemoryOutputStream tree;
    // Every level but the last writes five bytes and the last writes four, so a depth of 3 gives
    // 14 bytes.
    for (int level = 0; level < depth; ++level)
        tree.write (level + 1 < depth ? "a\0\0\1\1" : "a\0\0\0", level + 1 < depth ? 5 : 4);

    out << tree.getMemoryBlock();
    // Rebuilds the trailer as before: the tree, its size, then the tag, so the reader finds the
    // new tree where the old block was.
    out.writeInt64 ((juce::int64) tree.getDataSize());
    out.write ("JUCEPrivateData", std::strlen ("JUCEPrivateData"));
    return out.getMemoryBlock();
}

juce::MemoryBlock patched (juce::MemoryBlock block, size_t offset, const void* bytes, size_t size)
{
    // The block comes by value, so only the copy is patched.
    block.copyFrom (bytes, (int) offset, size);
    return block;
}

// Replaces every occurrence of a text by another of the same length.
juce::MemoryBlock replacedBytes (juce::MemoryBlock block, const char* from, const char* to)
{
    auto* const begin = static_cast<char*> (block.getData());
    auto* const end = begin + block.getSize();
    const auto length = std::strlen (from);

    // Searching on from the end of each replaced text never matches it twice; equal lengths keep
    // every stored length and offset right.
    for (auto* at = std::search (begin, end, from, from + length); at != end;
         at = std::search (at + length, end, from, from + length))
        std::memcpy (at, to, length);

    return block;
}

TEST_F (HostedPlugin, IgnoresDamagedOrRandomStateWithoutCrashing)
{
    // Moves Mode, Peak hold and Bypass off their defaults, so a restore that fell back to defaults
    // could not pass as a good one.
    parameter (0).setValueNotifyingHost (1.0f);
    parameter (6).setValueNotifyingHost (0.0f);
    parameter (7).setValueNotifyingHost (1.0f);

    const auto good = saveState();
    const auto goodValues = parameterValues();
    const auto component = componentState (good);
    // Needs the 8-byte header and at least some text behind it.
    ASSERT_GT (component.getSize(), 9u);

    // The text's length, stored little-endian in the 4 bytes after the 4-byte magic.
    const auto xmlLength =
        (size_t) juce::ByteOrder::littleEndianInt (static_cast<const char*> (component.getData()) + 4);

    const juce::uint32 zero = 0, topBit = 0x80000000u;
    const juce::uint64 hugePrivateSize = 0x7fffffffffffffffull;
    // Where the private block's size is stored: for a 500-byte component, 500 − 15 − 8 = 477.
    const auto privateSizeOffset =
        component.getSize() - std::strlen ("JUCEPrivateData") - sizeof (juce::uint64);

    juce::Random random (0xb10b);

    struct DamageCase
    {
        const char* name;
        juce::MemoryBlock component;
    };

    const DamageCase damagedComponents[] {
        { "empty", {} },
        { "header only", juce::MemoryBlock (component.getData(), 8) },
        { "wrong magic", patched (component, 0, "VC3!", 4) },
        { "length zero", patched (component, 4, &zero, 4) },
        { "length with top bit", patched (component, 4, &topBit, 4) },
        { "text cut short", juce::MemoryBlock (component.getData(), 8 + xmlLength / 2) },
        { "other root tag", replacedBytes (component, "Quillscope", "Quillmere1") },
        { "private block size out of range", patched (component, privateSizeOffset, &hugePrivateSize, 8) },
        { "private block nested 200000 deep", withDeepPrivateBlock (component, privateSizeOffset, 200000) },
        { "random", randomBytes (random, 4096) },
    };

    for (const auto& damage : damagedComponents)
    {
        SCOPED_TRACE (damage.name);
        // Each damaged component is wrapped in the good host state, so only the processor's part
        // is damaged.
        restoreState (withComponentState (good, damage.component));
        // A rejected state must leave the values the good one set, not reset them.
        EXPECT_EQ (parameterValues(), goodValues);
    }

    // Whole host blobs of random bytes, sizes from empty through around the 8-byte header to
    // large.
    for (const auto size : { 0, 1, 8, 9, 64, 1000, 65536 })
    {
        SCOPED_TRACE ("random host blob of " + juce::String (size) + " bytes");
        restoreState (randomBytes (random, size));
        EXPECT_EQ (parameterValues(), goodValues);
    }

    // After every rejected restore, the saved state is still byte for byte the good one.
    EXPECT_EQ (saveState(), good);
}
} // namespace
