// quillscope-snapshot: feeds a generated stereo signal through a processor, runs
// its editor's update ticks and writes the editor's picture to a PNG file, the way
// the window would show it after that much audio.
//
//   quillscope-snapshot --out file.png [--width 1000] [--height 580]
//                       [--mode "Mid / Side"] [--resolution 8192] [--smoothing "1/6 octave"]
//                       [--slope "4.5 dB/oct"] [--speed Medium] [--range "90 dB"]
//                       [--peak-hold on|off] [--hover X,Y] [--seconds 3] [--sample-rate 48000]
//
// The choice options take the texts of the drop-down lists; --hover is a mouse
// position over the spectrum display, in the display's own pixels.

#include "editor/Editor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <iostream>
#include <map>

namespace
{
/** A slowly sweeping sine over pink noise; each channel sweeps its own band. */
class TestSignal
{
public:
    TestSignal (double sampleRate, double seconds, double lowHz, double highHz, juce::int64 seed)
        : rate (sampleRate), duration (seconds), low (lowHz), high (highHz), random (seed)
    {
    }

    float next()
    {
        // A logarithmic sweep from low to high over the whole duration.
        const auto t = static_cast<double> (sampleIndex++) / rate;
        const auto hz = low * std::pow (high / low, t / duration);
        phase = std::fmod (phase + juce::MathConstants<double>::twoPi * hz / rate,
                           juce::MathConstants<double>::twoPi);
        const auto tone = 0.25 * std::sin (phase);
        return static_cast<float> (tone + 0.3 * pink());
    }

private:
    /** Pink noise from white noise through a set of one-pole filters (about -3 dB per octave). */
    double pink()
    {
        const auto white = random.nextDouble() * 2.0 - 1.0;
        b[0] = 0.99886 * b[0] + white * 0.0555179;
        b[1] = 0.99332 * b[1] + white * 0.0750759;
        b[2] = 0.96900 * b[2] + white * 0.1538520;
        b[3] = 0.86650 * b[3] + white * 0.3104856;
        b[4] = 0.55000 * b[4] + white * 0.5329522;
        b[5] = -0.7616 * b[5] - white * 0.0168980;
        const auto sum = b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + white * 0.5362;
        b[6] = white * 0.115926;
        return sum * 0.11;
    }

    double rate, duration, low, high;
    juce::Random random;
    juce::int64 sampleIndex = 0;
    double phase = 0.0;
    double b[7]{};
};

int usage (const juce::String& problem)
{
    std::cerr
        << problem << "\n"
        << "usage: quillscope-snapshot --out file.png [--width 1000] [--height 580] [--mode \"Mid / Side\"]\n"
           "       [--resolution 8192] [--smoothing \"1/6 octave\"] [--slope \"4.5 dB/oct\"] [--speed "
           "Medium]\n"
           "       [--range \"90 dB\"] [--peak-hold on|off] [--hover X,Y] [--seconds 3] [--sample-rate "
           "48000]\n";
    return 2;
}

/** Sets a choice parameter to the choice with the given text; false when there is none. */
bool setChoice (qv::Processor& processor, const char* id, const juce::String& text)
{
    auto* choice = dynamic_cast<juce::AudioParameterChoice*> (processor.apvts.getParameter (id));
    const auto index = choice->choices.indexOf (text);
    if (index < 0)
        return false;
    choice->setValueNotifyingHost (choice->convertTo0to1 (static_cast<float> (index)));
    return true;
}

void runAudio (qv::Processor& processor, qv::Editor& editor, double sampleRate, double seconds)
{
    constexpr int blockSize = 512;
    constexpr float tickSeconds = 1.0f / 30.0f;
    TestSignal left (sampleRate, seconds, 60.0, 6000.0, 1);
    TestSignal right (sampleRate, seconds, 200.0, 12000.0, 2);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    const auto total = static_cast<juce::int64> (seconds * sampleRate);
    juce::int64 done = 0;
    double nextTick = sampleRate * tickSeconds;

    while (done < total)
    {
        // Whole ticks of audio, in host blocks, then the editor's update for them.
        while (static_cast<double> (done) < nextTick && done < total)
        {
            const auto n = static_cast<int> (std::min<juce::int64> (
                { blockSize, total - done, static_cast<juce::int64> (std::ceil (nextTick)) - done }));
            buffer.setSize (2, n, false, false, true);
            for (int i = 0; i < n; ++i)
            {
                buffer.setSample (0, i, left.next());
                buffer.setSample (1, i, right.next());
            }
            processor.processBlock (buffer, midi);
            done += n;
        }
        editor.update (tickSeconds);
        nextTick += sampleRate * tickSeconds;
    }
}

int run (const juce::StringArray& args)
{
    std::map<juce::String, juce::String> options;
    for (int i = 0; i < args.size(); i += 2)
    {
        if (!args[i].startsWith ("--") || i + 1 >= args.size())
            return usage ("bad argument: " + args[i]);
        options[args[i].substring (2)] = args[i + 1];
    }
    const auto option = [&options] (const char* name, const char* fallback)
    { return options.count (name) != 0 ? options[name] : juce::String (fallback); };

    const juce::File out (juce::File::getCurrentWorkingDirectory().getChildFile (option ("out", "")));
    if (option ("out", "").isEmpty())
        return usage ("--out is needed");

    const auto sampleRate = option ("sample-rate", "48000").getDoubleValue();
    const auto seconds = option ("seconds", "3").getDoubleValue();

    qv::Processor processor;
    processor.setPlayConfigDetails (2, 2, sampleRate, 512);
    processor.prepareToPlay (sampleRate, 512);

    const struct
    {
        const char* option;
        const char* id;
    } choices[]{ { "mode", "qvMode" },   { "resolution", "qvResolution" }, { "smoothing", "qvSmoothing" },
                 { "slope", "qvSlope" }, { "speed", "qvSpeed" },           { "range", "qvRange" } };
    for (const auto& choice : choices)
        if (options.count (choice.option) != 0 && !setChoice (processor, choice.id, options[choice.option]))
            return usage ("no such choice for --" + juce::String (choice.option) + ": " +
                          options[choice.option]);

    if (options.count ("peak-hold") != 0)
        processor.apvts.getParameter ("qvPeakHold")
            ->setValueNotifyingHost (option ("peak-hold", "on") == "on" ? 1.0f : 0.0f);

    qv::Editor editor (processor);
    editor.setSize (option ("width", "1000").getIntValue(), option ("height", "580").getIntValue());

    runAudio (processor, editor, sampleRate, seconds);

    if (options.count ("hover") != 0)
    {
        const auto xy = juce::StringArray::fromTokens (options["hover"], ",", "");
        const juce::Point<float> position (xy[0].getFloatValue(), xy[1].getFloatValue());
        const auto now = juce::Time::getCurrentTime();
        editor.graph.mouseMove ({ juce::Desktop::getInstance().getMainMouseSource(),
                                  position,
                                  {},
                                  0.0f,
                                  0.0f,
                                  0.0f,
                                  0.0f,
                                  0.0f,
                                  &editor.graph,
                                  &editor.graph,
                                  now,
                                  position,
                                  now,
                                  0,
                                  false });
    }

    const auto picture = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    out.deleteFile();
    juce::FileOutputStream stream (out);
    juce::PNGImageFormat png;
    if (!stream.openedOk() || !png.writeImageToStream (picture, stream))
    {
        std::cerr << "cannot write " << out.getFullPathName() << "\n";
        return 1;
    }
    std::cout << out.getFullPathName() << "\n";
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));
    return run (args);
}
