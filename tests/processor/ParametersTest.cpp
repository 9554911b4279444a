/*
 * Checks the processor's seven parameters: their order, ids, names, defaults, choice lists, and
 * that none is automatable. It also checks how getSettings turns the parameter values and the
 * sample rate into a Settings snapshot, both for a fresh processor and with each choice changed in
 * turn.
 */
#include "ProcessorFixture.h"
#include "processor/Choices.h"

#include <gtest/gtest.h>

using namespace qv;

TEST (Parameters, SevenInHostOrderWithNamesDefaultsAndNoAutomation)
{
    struct Expected
    {
        const char* id;
        const char* name;
        const juce::StringArray* choices;
        const char* defaultText;
    };
    // The rows are in the order the processor lists its parameters. A null choice list marks the
    // one boolean parameter.
    const Expected expected[] = {
        { "qvMode", "Mode", &modeChoices, "Stereo" },
        { "qvResolution", "Resolution", &resolutionChoices, "8192" },
        { "qvSmoothing", "Smoothing", &smoothingChoices, "1/6 octave" },
        { "qvSlope", "Slope", &slopeChoices, "4.5 dB/oct" },
        { "qvSpeed", "Speed", &speedChoices, "Medium" },
        { "qvRange", "Range", &rangeChoices, "90 dB" },
        { "qvPeakHold", "Peak hold", nullptr, "On" },
    };

    Processor p;
    const auto& parameters = p.getParameters();
    // An assert rather than an expect, so the loop below never indexes past a shorter list.
    ASSERT_EQ (parameters.size(), 7);

    for (int i = 0; i < 7; ++i)
    {
        // Every parameter must be a ranged parameter. The default text is checked through
        // getCurrentValueAsText on a fresh processor.
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getParameterID(), expected[i].id);
        EXPECT_EQ (parameter->getName (100), expected[i].name);
        EXPECT_EQ (parameter->getVersionHint(), 1);
        EXPECT_FALSE (parameter->isAutomatable()) << expected[i].id;
        EXPECT_FALSE (parameter->isMetaParameter());
        EXPECT_EQ (parameter->getLabel(), "");
        EXPECT_EQ (parameter->getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_EQ (parameter->getCurrentValueAsText(), expected[i].defaultText) << expected[i].id;

        // A choice parameter must match its expected list. Anything else must be a boolean
        // parameter.
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
        {
            ASSERT_NE (expected[i].choices, nullptr);
            EXPECT_EQ (choice->choices, *expected[i].choices);
        }
        else
        {
            EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (parameter), nullptr);
        }
    }
}

TEST (Parameters, ChoiceListTexts)
{
    // The texts are compared in full and in order; each choice's index is what Settings decodes.
    EXPECT_EQ (modeChoices, juce::StringArray ({ "Stereo", "Mid / Side", "Left / Right" }));
    EXPECT_EQ (resolutionChoices, juce::StringArray ({ "2048", "4096", "8192", "16384", "32768" }));
    EXPECT_EQ (smoothingChoices, juce::StringArray ({ "Off", "1/12 octave", "1/6 octave", "1/3 octave" }));
    EXPECT_EQ (slopeChoices, juce::StringArray ({ "0 dB/oct", "3 dB/oct", "4.5 dB/oct", "6 dB/oct" }));
    EXPECT_EQ (speedChoices, juce::StringArray ({ "Fast", "Medium", "Slow", "Very slow" }));
    EXPECT_EQ (rangeChoices, juce::StringArray ({ "60 dB", "90 dB", "120 dB" }));
}

TEST (Settings, AFreshProcessorGivesTheDefaultSnapshot)
{
    Processor p;
    const auto s = p.getSettings();
    const Processor::Settings d;

    // The live snapshot and a default-constructed Settings must agree. Order 13 means 8192 points,
    // matching the default resolution text, and 300 ms is Medium speed.
    for (const auto& settings : { s, d })
    {
        EXPECT_EQ (settings.mode, 0);
        EXPECT_EQ (settings.fftOrder, 13);
        EXPECT_EQ (settings.smoothingOctaves, 1.0f / 6.0f);
        EXPECT_EQ (settings.slopeDbPerOctave, 4.5f);
        EXPECT_EQ (settings.speedMs, 300.0f);
        EXPECT_EQ (settings.sampleRate, 48000.0);
        EXPECT_EQ (settings.minFrequency, 20.0f);
        EXPECT_EQ (settings.maxFrequency, 20000.0f);
    }
}

TEST (Settings, DecodesEveryChoice)
{
    // The resolution at index i gives fftOrder 11 + i, from 2048 = 2^11 up to 32768 = 2^15. Speed
    // decodes Fast, Medium, Slow and Very slow to 80, 300, 1000 and 3000 ms. Changing Range or
    // Peak hold leaves every field at its default.
    struct Case
    {
        const char* id;
        int index;
        int mode, fftOrder;
        float smoothing, slope, speed;
    };
    // Each row changes one parameter from its default.
    const Case cases[] = {
        { "qvMode", 1, 1, 13, 1.0f / 6.0f, 4.5f, 300.0f },
        { "qvMode", 2, 2, 13, 1.0f / 6.0f, 4.5f, 300.0f },
        { "qvResolution", 0, 0, 11, 1.0f / 6.0f, 4.5f, 300.0f },
        { "qvResolution", 1, 0, 12, 1.0f / 6.0f, 4.5f, 300.0f },
        { "qvResolution", 3, 0, 14, 1.0f / 6.0f, 4.5f, 300.0f },
        { "qvResolution", 4, 0, 15, 1.0f / 6.0f, 4.5f, 300.0f },
        { "qvSmoothing", 0, 0, 13, 0.0f, 4.5f, 300.0f },
        { "qvSmoothing", 1, 0, 13, 1.0f / 12.0f, 4.5f, 300.0f },
        { "qvSmoothing", 3, 0, 13, 1.0f / 3.0f, 4.5f, 300.0f },
        { "qvSlope", 0, 0, 13, 1.0f / 6.0f, 0.0f, 300.0f },
        { "qvSlope", 1, 0, 13, 1.0f / 6.0f, 3.0f, 300.0f },
        { "qvSlope", 3, 0, 13, 1.0f / 6.0f, 6.0f, 300.0f },
        { "qvSpeed", 0, 0, 13, 1.0f / 6.0f, 4.5f, 80.0f },
        { "qvSpeed", 2, 0, 13, 1.0f / 6.0f, 4.5f, 1000.0f },
        { "qvSpeed", 3, 0, 13, 1.0f / 6.0f, 4.5f, 3000.0f },
        { "qvRange", 0, 0, 13, 1.0f / 6.0f, 4.5f, 300.0f },
        { "qvRange", 2, 0, 13, 1.0f / 6.0f, 4.5f, 300.0f },
        { "qvPeakHold", 0, 0, 13, 1.0f / 6.0f, 4.5f, 300.0f },
    };

    for (const auto& c : cases)
    {
        Processor p;
        // The choice index is passed as the raw value; for Peak hold, 0 means off.
        qv::test::setRawParameter (p.apvts, c.id, (float) c.index);
        const auto s = p.getSettings();
        const auto row = juce::String (c.id) + " " + juce::String (c.index);
        EXPECT_EQ (s.mode, c.mode) << row;
        EXPECT_EQ (s.fftOrder, c.fftOrder) << row;
        EXPECT_EQ (s.smoothingOctaves, c.smoothing) << row;
        EXPECT_EQ (s.slopeDbPerOctave, c.slope) << row;
        EXPECT_EQ (s.speedMs, c.speed) << row;
        EXPECT_EQ (s.minFrequency, 20.0f) << row;
        EXPECT_EQ (s.maxFrequency, 20000.0f) << row;
    }
}

TEST (Settings, MaxFrequencyIsHalfTheRateUpTo20k)
{
    // The top frequency is half the rate, capped at 20000: 22050 gives 11025, and 40000 and above
    // give 20000. The bottom frequency stays 20 even at 8000 Hz.
    const std::pair<double, float> cases[] = {
        { 22050.0, 11025.0f }, { 32000.0, 16000.0f }, { 40000.0, 20000.0f },
        { 44100.0, 20000.0f }, { 48000.0, 20000.0f }, { 8000.0, 4000.0f },
    };

    for (const auto& [rate, expected] : cases)
    {
        Processor p;
        p.prepareToPlay (rate, 512);
        const auto s = p.getSettings();
        EXPECT_EQ (s.maxFrequency, expected) << rate;
        EXPECT_EQ (s.minFrequency, 20.0f) << rate;
        EXPECT_EQ (s.sampleRate, rate);
    }
}
