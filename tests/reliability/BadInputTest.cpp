// Bad input is absorbed: non-finite and denormal samples, odd block sizes and sample
// rates, repeated activation and damaged saved states. Every case runs with the
// editor open, as a host would run it. Whatever the case: the audio leaves exactly as
// it came, the editor ticks and paints, a valid correlation is a number from -1 to +1,
// and a Reset followed by a steady sine brings the loudness readings back.

#include "editor/Editor.h"
#include "support/HostCalls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace
{
constexpr auto inf = std::numeric_limits<float>::infinity();
constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
constexpr auto denormal = 1.0e-40f;

/** The loudness of a 997 Hz sine of amplitude 0.5 on both channels. */
constexpr float sineLoudness = -6.02f;

/** A processor with its editor open, fed the way a host feeds it. */
class Rig
{
public:
    Rig() { prepare (48000.0); }

    void prepare (double newRate)
    {
        rate = newRate;
        processor.prepareToPlay (rate, 480);
    }

    /** Runs n sample frames of signal (channel, index from 0) through the processor in
        host blocks of 480, with an editor tick after every 1/30 s of audio. */
    void play (int n, const std::function<float (int, int)>& signal)
    {
        for (int done = 0; done < n; done += 480)
        {
            processOneBlock (std::min (480, n - done), signal, done);
            samplesSinceTick += std::min (480, n - done);

            if (samplesSinceTick >= rate / 30.0)
            {
                tick();
                samplesSinceTick = 0;
            }
        }
    }

    /** One host block of n sample frames, from signal's index `first` on; a block whose
        output differs from its input is counted. */
    void processOneBlock (int n, const std::function<float (int, int)>& signal, int first = 0)
    {
        juce::AudioBuffer<float> block (2, n);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                block.setSample (c, i, signal (c, first + i));

        if (!qv::test::processUnchanged (processor, block))
            ++changedBlocks;
    }

    /** A 997 Hz sine of amplitude 0.5 at the current rate, the same on both channels. */
    std::function<float (int, int)> sine() const
    {
        const auto w = 2.0 * juce::MathConstants<double>::pi * 997.0 / rate;
        return [w] (int, int i) { return 0.5f * (float) std::sin (w * i); };
    }

    /** The sine, with the sample in the middle replaced on one channel. */
    void playSine (double seconds, float replacement = 0.0f, int replacedChannel = -1)
    {
        const auto n = static_cast<int> (seconds * rate);
        play (n, [=, s = sine()] (int c, int i)
              { return c == replacedChannel && i == n / 2 ? replacement : s (c, i); });
    }

    void tick() { editor.update (1.0f / 30.0f); }
    void paint() { editor.createComponentSnapshot (editor.getLocalBounds()); }
    void pressReset() { editor.resetButton.onClick(); }

    void restore (const juce::MemoryBlock& blob)
    {
        processor.setStateInformation (blob.getData(), (int) blob.getSize());
    }

    std::vector<float> parameterValues() const
    {
        std::vector<float> values;

        for (auto* parameter : processor.getParameters())
            values.push_back (parameter->getValue());

        return values;
    }

    /** Moves every parameter away from its default. */
    void changeEveryParameter()
    {
        for (auto* parameter : processor.getParameters())
            parameter->setValueNotifyingHost (parameter->getDefaultValue() > 0.5f ? 0.0f : 1.0f);
    }

    float momentary() const { return processor.loudness.momentary.load(); }
    float shortTerm() const { return processor.loudness.shortTerm.load(); }

    qv::Processor processor;
    qv::Editor editor { processor };
    double rate = 48000.0;
    int changedBlocks = 0;

private:
    int samplesSinceTick = 0;
};

/** A saved state of a processor whose parameters all stand away from their defaults. */
juce::MemoryBlock savedStateWithOtherValues()
{
    qv::Processor source;

    for (auto* parameter : source.getParameters())
        parameter->setValueNotifyingHost (0.5f);

    juce::MemoryBlock blob;
    source.getStateInformation (blob);
    return blob;
}

juce::MemoryBlock cutInHalf (juce::MemoryBlock blob)
{
    blob.setSize (blob.getSize() / 2);
    return blob;
}

juce::MemoryBlock randomBytes (std::size_t size, bool withMagic)
{
    juce::MemoryBlock blob (size);
    juce::Random random (42);
    random.fillBitsRandomly (blob.getData(), blob.getSize());

    if (withMagic)
        blob.copyFrom ("VC2!", 0, 4);

    return blob;
}

/** 16 MiB: the magic, a length that fits, and an attribute that never closes. */
juce::MemoryBlock sixteenMebibytes()
{
    const auto size = 16 * 1024 * 1024;
    juce::String text ("<Quillscope><PARAM id=\"qvMode\" value=\"2.0\"/><PARAM id=\"qvSlope\" value=\"");
    text += juce::String::repeatedString ("9", size - 9 - text.length());
    return qv::test::stateBlock (text);
}

juce::MemoryBlock withRootTag (const juce::String& tag)
{
    const auto good = savedStateWithOtherValues();
    const auto text =
        juce::String::fromUTF8 (static_cast<const char*> (good.getData()) + 8, (int) good.getSize() - 9);
    const auto renamed =
        text.replace ("<Quillscope>", "<" + tag + ">").replace ("</Quillscope>", "</" + tag + ">");
    return qv::test::stateBlock (renamed);
}

/** Text that is not UTF-8, with a length field that ends it inside the bad bytes. */
juce::MemoryBlock notUtf8()
{
    juce::MemoryOutputStream text;
    text << "<?xml version=\"1.0\" enco";
    text.writeRepeatedByte (0xff, 37);
    text << "ding=\"UTF-8\"?> <Quillscope></Quillscope>";
    return qv::test::stateBlock (text.getMemoryBlock(), 90u);
}

/** Text that JUCE's own check passes as UTF-8: an element whose name holds an
    overlong form of 'r', before an element that would set a parameter. */
juce::MemoryBlock overlongUtf8()
{
    juce::MemoryOutputStream text;
    text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Quillscope><PA";
    text.writeByte ((char) 0xc1);
    text.writeByte ((char) 0xb2);
    text << " value=\"0.0\"/><PARAM id=\"qvSpeed\" value=\"0.0\"/></Quillscope>";
    return qv::test::stateBlock (text.getMemoryBlock());
}

/** Restoring a damaged state leaves every parameter where it stood. */
std::function<void (Rig&)> restoreLeavesTheParameters (std::function<juce::MemoryBlock()> makeBlob)
{
    return [makeBlob] (Rig& rig)
    {
        rig.changeEveryParameter();
        const auto before = rig.parameterValues();
        rig.restore (makeBlob());
        EXPECT_EQ (rig.parameterValues(), before);
    };
}

/** One block of n samples queues what fits; loudness needs four 100 ms blocks. */
std::function<void (Rig&)> oneBlockOf (int n)
{
    return [n] (Rig& rig)
    {
        rig.processOneBlock (n, rig.sine());
        EXPECT_EQ (rig.processor.fifo.getNumReady(), std::min (n, 65535));
        EXPECT_EQ (std::isfinite (rig.momentary()), n >= 4 * 4800);
    };
}

/** At any rate the loudness blocks are 100 ms long, and the display ends at 20 kHz or
    half the rate. */
std::function<void (Rig&)> atTheRate (double rate)
{
    return [rate] (Rig& rig)
    {
        rig.prepare (rate);
        const auto fourBlocks = 4 * static_cast<int> (std::lround (rate * 0.1));
        rig.play (fourBlocks - 1, rig.sine());
        EXPECT_EQ (rig.momentary(), -inf);
        rig.processOneBlock (1, rig.sine(), fourBlocks - 1);
        EXPECT_NEAR (rig.momentary(), sineLoudness, 0.05f);

        rig.tick();
        EXPECT_EQ (rig.editor.settings.sampleRate, rate);
        EXPECT_EQ (rig.editor.settings.maxFrequency, (float) std::min (20000.0, rate / 2.0));
    };
}

/** A rate no host should send. The audio still leaves as it came, the editor still
    ticks and paints, and no value is converted to an integer out of range (the
    sanitizer stage halts on that); back at 48000 Hz everything recovers. */
std::function<void (Rig&)> atAHostRateOf (double badRate)
{
    return [badRate] (Rig& rig)
    {
        rig.processor.prepareToPlay (badRate, 480);

        for (int block = 0; block < 20; ++block)
        {
            rig.processOneBlock (480, rig.sine(), 480 * block);
            rig.tick();
        }

        rig.paint();
        EXPECT_EQ (rig.processor.fifo.getNumReady(), 0);
        rig.prepare (48000.0);
    };
}

/** A non-finite sample on the left channel: the loudness meter's filters keep it until
    a Reset, and the left channel's mean square keeps it for the editor's life. */
std::function<void (Rig&)> aLeftSampleOf (float value)
{
    return [value] (Rig& rig)
    {
        rig.playSine (3.0);
        ASSERT_TRUE (std::isfinite (rig.shortTerm()));
        rig.playSine (0.1, value, 0);
        rig.playSine (1.0);

        EXPECT_EQ (rig.momentary(), -inf);
        EXPECT_EQ (rig.shortTerm(), -inf);
        EXPECT_TRUE (std::isfinite (rig.processor.loudness.getIntegrated()))
            << "the histogram keeps what came before";

        const auto& meters = rig.editor.meters;
        EXPECT_TRUE (std::isfinite (meters.peakDb[0])) << "the peak has fallen back to the sine";
        EXPECT_TRUE (std::isfinite (meters.rmsDb[1])) << "the right channel is untouched";
        EXPECT_FALSE (std::isfinite (meters.rmsDb[0]));
    };
}

struct BadInput
{
    const char* name;
    std::function<void (Rig&)> feedAndCheck;
};

const BadInput badInputs[] {
    { "NaNSample", aLeftSampleOf (nan) },
    { "PlusInfinitySample", aLeftSampleOf (inf) },
    { "MinusInfinitySample", aLeftSampleOf (-inf) },
    { "DenormalSamples",
      [] (Rig& rig)
      {
          rig.playSine (1.0);
          rig.play (96000, [] (int c, int) { return c == 0 ? denormal : -denormal; });
          EXPECT_EQ (rig.momentary(), -inf) << "denormals are metered as the silence they are";
          EXPECT_TRUE (std::isfinite (rig.processor.loudness.getIntegrated()));
          EXPECT_FALSE (std::isnan (rig.editor.meters.rmsDb[0]));
      } },
    { "BlockOf0Samples", oneBlockOf (0) },
    { "BlockOf1Sample", oneBlockOf (1) },
    { "BlockOf65535Samples", oneBlockOf (65535) },
    { "BlockOf65536Samples", oneBlockOf (65536) },
    { "BlockOf200000Samples", oneBlockOf (200000) },
    { "SampleRate8000", atTheRate (8000.0) },
    { "SampleRate11025", atTheRate (11025.0) },
    { "SampleRate44100", atTheRate (44100.0) },
    { "SampleRate192000", atTheRate (192000.0) },
    { "SampleRate384000", atTheRate (384000.0) },
    { "HostRate0", atAHostRateOf (0.0) },
    { "HostRateNegative", atAHostRateOf (-48000.0) },
    { "HostRateNaN", atAHostRateOf (std::numeric_limits<double>::quiet_NaN()) },
    { "HostRate1e12", atAHostRateOf (1.0e12) },
    { "RepeatedPrepareToPlay",
      [] (Rig& rig)
      {
          for (const auto rate : { 48000.0, 48000.0, 48000.0, 96000.0, 44100.0, 44100.0 })
          {
              rig.playSine (0.5);
              rig.prepare (rate);
              EXPECT_EQ (rig.processor.fifo.getNumReady(), 0);
              EXPECT_EQ (rig.momentary(), -inf);
              EXPECT_EQ (rig.processor.loudness.getIntegrated(), -inf);
          }

          rig.playSine (0.5);
          EXPECT_NEAR (rig.momentary(), sineLoudness, 0.05f);
      } },
    { "EmptyState", restoreLeavesTheParameters ([] { return juce::MemoryBlock(); }) },
    { "CutState", restoreLeavesTheParameters ([] { return cutInHalf (savedStateWithOtherValues()); }) },
    { "RandomState", restoreLeavesTheParameters ([] { return randomBytes (1000, false); }) },
    { "RandomStateAfterTheMagic", restoreLeavesTheParameters ([] { return randomBytes (1000, true); }) },
    { "StateOf16MiB", restoreLeavesTheParameters (sixteenMebibytes) },
    { "StateWithAnotherRootTag", restoreLeavesTheParameters ([] { return withRootTag ("Spectrum"); }) },
    { "StateWhoseTextIsNotUtf8", restoreLeavesTheParameters (notUtf8) },
    { "StateWithAnOverlongUtf8Form", restoreLeavesTheParameters (overlongUtf8) },
};

class BadInputIsAbsorbed : public ::testing::TestWithParam<BadInput>
{
};

TEST_P (BadInputIsAbsorbed, AudioUnchangedEditorWorkingAndResetRecovers)
{
    Rig rig;
    GetParam().feedAndCheck (rig);

    rig.tick();
    rig.paint();
    EXPECT_EQ (rig.processor.fifo.getNumReady(), 0);

    const auto& meters = rig.editor.meters;
    EXPECT_TRUE (!meters.correlationValid || (meters.correlation >= -1.0f && meters.correlation <= 1.0f))
        << "correlation " << meters.correlation;

    rig.pressReset();
    rig.playSine (1.0);
    rig.paint();
    EXPECT_NEAR (rig.momentary(), sineLoudness, 0.05f);
    EXPECT_NEAR (rig.processor.loudness.getIntegrated(), sineLoudness, 0.05f);
    EXPECT_EQ (rig.changedBlocks, 0) << "the audio left as it came";
}

INSTANTIATE_TEST_SUITE_P (Reliability, BadInputIsAbsorbed, ::testing::ValuesIn (badInputs),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });
} // namespace
