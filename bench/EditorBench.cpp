// The editor's cost per timer tick: one update (drain, meters, analyser frame)
// and the paint that the tick asks for (the graph and the meter panel over the
// editor's surface beneath them) into a software image, with audio flowing and
// two curves with peak hold, at the default and at the largest window size.

#include "BenchProgram.h"
#include "TestSignal.h"

#include "editor/Editor.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace qv::bench
{
namespace
{
struct WindowSize
{
    int width, height;
};

constexpr WindowSize windowSizes[] = { { 1000, 580 }, { 2000, 1200 } };

struct Resolution
{
    const char* name;
    int index; ///< of "qvResolution"
};

constexpr Resolution resolutions[] = { { "8192", 2 }, { "32768", 4 } };

constexpr float tickSeconds = 1.0f / 30.0f;
constexpr int framesPerTick = 1600; // 48000 Hz / 30
constexpr int hostBlockSize = 512;

/** A processor with an open editor at a given size, "Left / Right" with peak hold
    on, and a stream of host blocks from the programme. */
struct OpenEditor
{
    OpenEditor (WindowSize size, int resolutionIndex)
    {
        processor.prepareToPlay (48000.0, hostBlockSize);
        editor = std::make_unique<Editor> (processor);
        editor->setSize (size.width, size.height);

        setParameter ("qvMode", 2.0f);
        setParameter ("qvResolution", (float) resolutionIndex);
        setParameter ("qvPeakHold", 1.0f);

        // Settle the ballistics and let the peak hold rise.
        for (int i = 0; i < 30; ++i)
            tick();
    }

    void setParameter (const char* id, float rawValue)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (rawValue));
    }

    /** One tick's worth of audio through the audio callback, in host blocks. */
    void playAudio()
    {
        juce::MidiBuffer midi;

        for (int done = 0; done < framesPerTick; done += hostBlockSize)
        {
            const auto n = std::min (hostBlockSize, framesPerTick - done);
            float* channels[] = { programme.left.data() + position, programme.right.data() + position };
            juce::AudioBuffer<float> block (channels, 2, n);
            processor.processBlock (block, midi);
            position = (position + n) % (int) (programme.left.size() - hostBlockSize);
        }
    }

    /** The area that a tick repaints: the two displays. */
    juce::RectangleList<int> displaysArea() const
    {
        juce::RectangleList<int> area;
        area.add (editor->graph.getBounds());
        area.add (editor->meterPanel.getBounds());
        return area;
    }

    /** What the window paints after a tick: the two displays' areas, each with
        the editor's surface beneath it. */
    void paintDisplays()
    {
        juce::Graphics g (image);
        g.reduceClipRegion (displaysArea());
        editor->paintEntireComponent (g, true);
    }

    /** The editor's own paint under the displays, without its children. */
    void paintSurface()
    {
        juce::Graphics g (image);
        g.reduceClipRegion (displaysArea());
        editor->paint (g);
    }

    /** One display alone, where the window puts it. */
    void paintDisplay (juce::Component& display)
    {
        juce::Graphics g (image);
        g.setOrigin (display.getPosition());
        g.reduceClipRegion (display.getLocalBounds());
        display.paintEntireComponent (g, true);
    }

    void tick()
    {
        playAudio();
        editor->update (tickSeconds);
        paintDisplays();
    }

    TestSignal programme { 48000 * 4 };
    int position = 0;
    Processor processor;
    std::unique_ptr<Editor> editor;
    juce::Image image { juce::Image::ARGB, windowSizes[1].width, windowSizes[1].height, true,
                        juce::SoftwareImageType() };
};

/** The whole tick, and its parts one by one. */
enum class Part
{
    tick,
    update,
    surface,
    graph,
    meterPanel
};

constexpr Part parts[] = { Part::tick, Part::update, Part::surface, Part::graph, Part::meterPanel };
constexpr const char* partNames[] = { "tick", "update", "surface", "graph", "meter_panel" };

std::string benchmarkName (WindowSize size, const Resolution& resolution, Part part)
{
    return "editor/" + std::to_string (size.width) + "x" + std::to_string (size.height) + "/fft_" +
           resolution.name + "/" + partNames[(int) part];
}

void editorTick (benchmark::State& state, WindowSize size, int resolutionIndex, Part part)
{
    OpenEditor open (size, resolutionIndex);

    for (auto _ : state)
    {
        // The audio thread's share is not the editor's.
        state.PauseTiming();
        open.playAudio();
        state.ResumeTiming();

        switch (part)
        {
            case Part::tick:
                open.editor->update (tickSeconds);
                open.paintDisplays();
                break;
            case Part::update:
                open.editor->update (tickSeconds);
                break;
            case Part::surface:
                open.paintSurface();
                break;
            case Part::graph:
                open.paintDisplay (open.editor->graph);
                break;
            case Part::meterPanel:
                open.paintDisplay (open.editor->meterPanel);
                break;
        }
    }
}
} // namespace

void registerBenchmarks()
{
    for (const auto size : windowSizes)
        for (const auto& resolution : resolutions)
            for (const auto part : parts)
                benchmark::RegisterBenchmark (benchmarkName (size, resolution, part).c_str(), editorTick,
                                              size, resolution.index, part)
                    ->Unit (benchmark::kMillisecond);
}

void printSummary (const SummaryReporter& reporter)
{
    const auto ms = [&reporter] (const std::string& name) { return reporter.cpuNs (name) / 1.0e6; };

    std::printf ("\nEditor: CPU ms per tick (update, then the paint of both displays over the editor's "
                 "surface),\nits parts one by one, and the tick's share of one core at 30 ticks/s\n");
    std::printf ("  %-10s %-6s %8s %8s %8s %8s %8s %8s\n", "window", "FFT", "update", "surface", "graph",
                 "meters", "tick", "core");

    for (const auto size : windowSizes)
    {
        const auto goal = size.width == 1000 ? 5.0 : 12.0;

        for (const auto& resolution : resolutions)
        {
            const auto tick = ms (benchmarkName (size, resolution, Part::tick));
            const auto share = tick * 30.0 / 10.0; // ms per tick x 30 / 1000 ms, in per cent

            std::printf ("  %4dx%-5d %-6s", size.width, size.height, resolution.name);

            for (const auto part : { Part::update, Part::surface, Part::graph, Part::meterPanel })
                std::printf (" %8.3f", ms (benchmarkName (size, resolution, part)));

            std::printf (" %8.3f %7.2f%%  (goal <= %.0f%%: %s)\n", tick, share, goal,
                         share <= goal ? "met" : (std::isnan (share) ? "n/a" : "MISSED"));
        }
    }
}
} // namespace qv::bench
