/*
 * Builds the plug-in's parameter list and turns the stored parameter values into an analysis
 * Settings snapshot. createParameterLayout registers six choice parameters and one bool, none of
 * them automatable. getSettings reads each choice's raw value as an index. It maps resolution to
 * an FFT order and three other choices through four-entry tables. It also takes the sample rate
 * and caps the top display frequency.
 */
#include "processor/Choices.h"
#include "processor/Processor.h"

#include <algorithm>

namespace qv
{
namespace
{
constexpr float smoothingTable[]{ 0.0f, 1.0f / 12.0f, 1.0f / 6.0f, 1.0f / 3.0f };
constexpr float slopeTable[]{ 0.0f, 3.0f, 4.5f, 6.0f };
constexpr float speedTable[]{ 80.0f, 300.0f, 1000.0f, 3000.0f };

float lookUp (const float (&table)[4], std::int32_t index)
{
    // An index outside 0 to 3 reads the nearest end of the table, so index 7 reads entry 3 and
    // index -1 reads entry 0.
    return table[std::clamp (index, 0, 3)];
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout Processor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    const auto addChoice = [&layout] (const char* id, const char* name, const juce::StringArray& choices,
                                      std::int32_t defaultIndex)
    {
        const auto attributes = juce::AudioParameterChoiceAttributes().withAutomatable (false);
        layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID{ id, 1 }, name, choices,
                                                                  defaultIndex, attributes));
    };

    addChoice ("qvMode", "Mode", modeChoices, 0);
    addChoice ("qvResolution", "Resolution", resolutionChoices, 2);
    addChoice ("qvSmoothing", "Smoothing", smoothingChoices, 2);
    addChoice ("qvSlope", "Slope", slopeChoices, 2);
    addChoice ("qvSpeed", "Speed", speedChoices, 1);
    addChoice ("qvRange", "Range", rangeChoices, 1);

    layout.add (std::make_unique<juce::AudioParameterBool> (
        juce::ParameterID{ "qvPeakHold", 1 }, "Peak hold", true,
        juce::AudioParameterBoolAttributes().withAutomatable (false)));

    return layout;
}

Processor::Settings Processor::getSettings() const
{
    const auto choiceIndex = [this] (const char* id)
    { return static_cast<std::int32_t> (apvts.getRawParameterValue (id)->load()); };

    Settings settings;
    settings.mode = choiceIndex ("qvMode");
    // The resolution index is offset and not clamped: index 0 gives order 11 (2048 points), and
    // the default index 2 gives order 13 (8192 points).
    settings.fftOrder = choiceIndex ("qvResolution") + 11;
    settings.smoothingOctaves = lookUp (smoothingTable, choiceIndex ("qvSmoothing"));
    settings.slopeDbPerOctave = lookUp (slopeTable, choiceIndex ("qvSlope"));
    settings.speedMs = lookUp (speedTable, choiceIndex ("qvSpeed"));
    settings.sampleRate = sampleRate.load();

    const auto half = settings.sampleRate * 0.5;
    // The top frequency is the lower of Nyquist and 20 kHz: 44100 Hz gives 22050, capped to 20000,
    // while 32000 Hz gives 16000.
    settings.maxFrequency = static_cast<float> (half < 20000.0 ? half : 20000.0);
    return settings;
}
} // namespace qv
