#include "EditorHarness.h"
#include "Pictures.h"


#include <algorithm>

namespace
{
using qv::test::EditorHarness;

constexpr auto minusInfinity = -std::numeric_limits<float>::infinity();
constexpr int ringSize = qv::Analyser::ringSize;

float decibels (float amplitude)
{
    return 20.0f * std::log10 (amplitude);
}

bool all (const std::vector<float>& values, float value)
{
    return std::all_of (values.begin(), values.end(), [value] (float v) { return v == value; });
}

bool none (const std::vector<float>& values, float value)
{
    return std::none_of (values.begin(), values.end(), [value] (float v) { return v == value; });
}

class EditorUpdate : public ::testing::Test, protected EditorHarness
{
protected:
    /** A stretch of sine and one frame over it, so that every curve has levels, ballistics
        state and peak hold. */
    void runFrames()
    {
        setParameter ("qvMode", 2.0f); // two curves
        feedSine (8192, 0.5f);
        editor.update (tick);
        editor.update (tick);
    }
};

TEST_F (EditorUpdate, FullQueueIsReadInOneTick)
{
    // A host running long before the editor opens: the queue holds the oldest 65535
    // samples. Every sample carries its index; one loud sample sits among the oldest.
    const auto left = [] (int i) { return i == 10 ? 0.9f : static_cast<float> (i) * 1.0e-5f; };
    const auto right = [&left] (int i) { return -0.5f * left (i); };
    feed (70000, left, right);
    ASSERT_EQ (processor.fifo.getNumReady(), 65535);

    editor.update (tick);

    EXPECT_EQ (processor.fifo.getNumReady(), 0);

    // The meters saw the read as one batch, oldest samples included.
    EXPECT_FLOAT_EQ (editor.meters.peakDb[0], decibels (0.9f));
    EXPECT_FLOAT_EQ (editor.meters.peakDb[1], decibels (0.45f));

    // The rings keep the newest 32768 of the 65535: sample j at position j mod 32768.
    EXPECT_EQ (editor.analyser.numFilled, ringSize);
    EXPECT_EQ (editor.analyser.writePos, 65535 % ringSize);

    for (int position = 0; position < ringSize; ++position)
    {
        const auto j = position == ringSize - 1 ? position : position + ringSize;
        ASSERT_EQ (editor.analyser.ringLeft[(size_t) position], left (j)) << position;
        ASSERT_EQ (editor.analyser.ringRight[(size_t) position], right (j)) << position;
    }
}

TEST_F (EditorUpdate, NothingWaitingLeavesMetersAndRingsAlone)
{
    feedSine (4800, 0.5f);
    editor.update (tick);
    const auto peak = editor.meters.peakDb[0];
    const auto rms = editor.meters.rmsDb[0];
    const auto written = editor.analyser.writePos;

    editor.update (tick);

    EXPECT_EQ (editor.meters.peakDb[0], peak);
    EXPECT_EQ (editor.meters.rmsDb[0], rms);
    EXPECT_EQ (editor.analyser.writePos, written);
    EXPECT_EQ (editor.heldPeakDb[0], peak);
}

TEST_F (EditorUpdate, FreezeStopsTheAnalyserButNotTheMeters)
{
    runFrames();
    const auto levels = editor.analyser.curves[0].levelDb;
    const auto written = editor.analyser.writePos;
    const auto filled = editor.analyser.numFilled;
    const auto peakBefore = editor.meters.peakDb[0];

    editor.freezeButton.setToggleState (true, juce::dontSendNotification);
    setParameter ("qvResolution", 4.0f);
    feedSine (4800, 1.0f);
    editor.update (tick);

    // The meters and the held peaks follow the new, louder audio; the queue is drained.
    EXPECT_GT (editor.meters.peakDb[0], peakBefore + 5.0f);
    EXPECT_EQ (editor.heldPeakDb[0], editor.meters.peakDb[0]);
    EXPECT_EQ (processor.fifo.getNumReady(), 0);

    // The settings follow; the analyser stands still.
    EXPECT_EQ (editor.settings.fftOrder, 15);
    EXPECT_EQ (editor.analyser.writePos, written);
    EXPECT_EQ (editor.analyser.numFilled, filled);
    EXPECT_EQ (editor.analyser.fftOrder, 13);
    EXPECT_EQ (editor.analyser.curves[0].levelDb, levels);

    // The new FFT size is built at the first frame after Freeze goes off; the rings go on
    // where they stopped.
    editor.freezeButton.setToggleState (false, juce::dontSendNotification);
    feedSine (100, 1.0f);
    editor.update (tick);

    EXPECT_EQ (editor.analyser.fftOrder, 15);
    EXPECT_EQ (editor.analyser.writePos, (written + 100) % ringSize);
}

TEST_F (EditorUpdate, HeldPeaksKeepTheHighestFallingPeakPerChannel)
{
    struct Step
    {
        float left, right; // amplitudes of 4800 samples (100 ms, a fall of 2 dB)
        float heldLeft, heldRight;
    };

    const Step steps[] {
        { 0.5f, 0.25f, decibels (0.5f), decibels (0.25f) },
        { 0.25f, 0.5f, decibels (0.5f), decibels (0.5f) }, // left falls, its hold stays
        { 1.0f, 0.125f, 0.0f, decibels (0.5f) },
    };

    for (const auto& step : steps)
    {
        feed (
            4800, [&step] (int) { return step.left; }, [&step] (int) { return step.right; });
        editor.update (tick);
        EXPECT_FLOAT_EQ (editor.heldPeakDb[0], step.heldLeft);
        EXPECT_FLOAT_EQ (editor.heldPeakDb[1], step.heldRight);
    }

    // Reset clears the holds at once; the next samples raise them to the meters' falling peaks.
    editor.resetButton.onClick();
    EXPECT_EQ (editor.heldPeakDb[0], minusInfinity);
    EXPECT_EQ (editor.heldPeakDb[1], minusInfinity);

    feed (
        4800, [] (int) { return 0.0f; }, [] (int) { return 0.0f; });
    editor.update (tick);
    EXPECT_FLOAT_EQ (editor.heldPeakDb[0], editor.meters.peakDb[0]);
    EXPECT_FLOAT_EQ (editor.heldPeakDb[1], editor.meters.peakDb[1]);
    EXPECT_FLOAT_EQ (editor.heldPeakDb[0], -2.0f);
}

TEST_F (EditorUpdate, ResetClearsPeaksAtOnceAndLoudnessAtTheNextMeteredBlock)
{
    feedSine (48000, 0.5f);
    runFrames();
    ASSERT_GT (processor.loudness.momentary.load(), -70.0f);
    ASSERT_TRUE (none (editor.analyser.curves[0].peakHoldDb, -200.0f));
    const auto meterPeak = editor.meters.peakDb[0];

    editor.resetButton.onClick();

    for (const auto& curve : editor.analyser.curves)
        EXPECT_TRUE (all (curve.peakHoldDb, -200.0f));

    EXPECT_EQ (editor.heldPeakDb[0], minusInfinity);
    EXPECT_EQ (editor.heldPeakDb[1], minusInfinity);
    EXPECT_EQ (editor.meters.peakDb[0], meterPeak); // the level meters are not reset
    EXPECT_TRUE (processor.loudness.resetRequested.load());

    // The host sends no audio: the loudness keeps its readings and the request waits.
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    processor.processBlock (empty, midi);
    EXPECT_TRUE (processor.loudness.resetRequested.load());
    EXPECT_GT (processor.loudness.momentary.load(), -70.0f);

    feedSine (512, 0.5f);
    EXPECT_FALSE (processor.loudness.resetRequested.load());
    EXPECT_EQ (processor.loudness.momentary.load(), minusInfinity);
    EXPECT_EQ (processor.loudness.getIntegrated(), minusInfinity);
}

struct HostChange
{
    const char* parameterId;
    float rawValue;
    float (*shown) (const qv::Editor&); // the state of the control bound to the parameter
    bool restartsSmoothing;
    bool clearsPeakHold;
};

void PrintTo (const HostChange& c, std::ostream* os)
{
    *os << c.parameterId << " = " << c.rawValue;
}

float boxIndex (const juce::ComboBox& box)
{
    return static_cast<float> (box.getSelectedItemIndex());
}

const HostChange hostChanges[] {
    { "qvMode", 1.0f, [] (const qv::Editor& e) { return boxIndex (e.modeBox); }, true, true },
    { "qvResolution", 4.0f, [] (const qv::Editor& e) { return boxIndex (e.resolutionBox); }, true, true },
    { "qvPeakHold", 0.0f,
      [] (const qv::Editor& e) { return e.peakHoldButton.getToggleState() ? 1.0f : 0.0f; }, false, true },
    { "qvSmoothing", 0.0f, [] (const qv::Editor& e) { return boxIndex (e.smoothingBox); }, false, false },
};

class EditorHostChange : public EditorUpdate, public ::testing::WithParamInterface<HostChange>
{
};

TEST_P (EditorHostChange, MovesTheControlAndRestartsWhatItShould)
{
    const auto& c = GetParam();
    runFrames();

    for (const auto& curve : editor.analyser.curves)
    {
        ASSERT_TRUE (none (curve.smoothedPower, -1.0f));
        ASSERT_TRUE (none (curve.peakHoldDb, -200.0f));
    }

    setParameter (c.parameterId, c.rawValue);

    EXPECT_EQ (c.shown (editor), c.rawValue);

    for (const auto& curve : editor.analyser.curves)
    {
        EXPECT_EQ (all (curve.smoothedPower, -1.0f), c.restartsSmoothing);
        EXPECT_EQ (none (curve.smoothedPower, -1.0f), !c.restartsSmoothing);
        EXPECT_EQ (all (curve.peakHoldDb, -200.0f), c.clearsPeakHold);
        EXPECT_EQ (none (curve.peakHoldDb, -200.0f), !c.clearsPeakHold);
    }
}

INSTANTIATE_TEST_SUITE_P (Parameters, EditorHostChange, ::testing::ValuesIn (hostChanges),
                          [] (const auto& testCase) { return std::string (testCase.param.parameterId); });

TEST_F (EditorUpdate, PeakHoldClickStartsThePeakHoldAfreshEitherWay)
{
    runFrames();

    for (const auto on : { false, true })
    {
        editor.update (tick);
        ASSERT_TRUE (none (editor.analyser.curves[0].peakHoldDb, -200.0f));

        editor.peakHoldButton.setToggleState (on, juce::sendNotificationSync);

        EXPECT_TRUE (all (editor.analyser.curves[0].peakHoldDb, -200.0f));
        EXPECT_EQ (processor.apvts.getRawParameterValue ("qvPeakHold")->load(), on ? 1.0f : 0.0f);
    }
}

TEST (EditorOpening, SettingsStayAtTheirDefaultsUntilTheFirstTick)
{
    qv::Processor host;
    auto* resolution = host.apvts.getParameter ("qvResolution");
    resolution->setValueNotifyingHost (resolution->convertTo0to1 (4.0f));
    host.prepareToPlay (96000.0, 512);

    qv::Editor opened { host };
    EXPECT_EQ (opened.settings.fftOrder, 13);
    EXPECT_EQ (opened.settings.sampleRate, 48000.0);
    EXPECT_EQ (opened.analyser.numFilled, 0);

    opened.update (EditorHarness::tick);
    EXPECT_EQ (opened.settings.fftOrder, 15);
    EXPECT_EQ (opened.settings.sampleRate, 96000.0);
}

TEST (EditorTimer, ElapsedTimeIsClamped)
{
    struct Case
    {
        double previousMs, nowMs;
        float seconds;
    };

    const Case cases[] {
        { 1000.0, 1033.0, 0.033f }, { 1000.0, 1000.2, 0.001f }, { 1000.0, 1001.0, 0.001f },
        { 1000.0, 1500.0, 0.5f },   { 1000.0, 3000.0, 0.5f },   { 5000.0, 1000.0, 0.001f }, // clock ran back
        { 0.0, 250.0, 0.25f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (qv::Editor::elapsedSecondsBetween (c.previousMs, c.nowMs), c.seconds)
            << c.previousMs << " -> " << c.nowMs;
}

TEST_F (EditorUpdate, RepaintsOfTicksAndCallbacks)
{
    auto* recorder = new qv::test::RepaintRecorder();
    editor.setCachedComponentImage (recorder); // the editor owns it
    editor.setVisible (true);
    const auto whole = qv::test::RepaintRecorder::wholeComponent;

    const auto repaintsOf = [recorder] (const std::function<void()>& action)
    {
        recorder->areas.clear();
        action();
        return recorder->areas;
    };

    using Areas = std::vector<juce::Rectangle<int>>;

    // A tick, frozen or not, repaints the two displays and never the editor's own surface.
    EXPECT_EQ (repaintsOf ([&] { editor.update (tick); }),
               (Areas { editor.graph.getBounds(), editor.meterPanel.getBounds() }));
    editor.freezeButton.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (repaintsOf ([&] { editor.update (tick); }),
               (Areas { editor.graph.getBounds(), editor.meterPanel.getBounds() }));

    EXPECT_EQ (repaintsOf ([&] { editor.resetButton.onClick(); }), Areas { whole });
    EXPECT_EQ (repaintsOf ([&] { editor.peakHoldButton.onClick(); }), Areas { editor.graph.getBounds() });
    EXPECT_EQ (repaintsOf ([&] { editor.hoverChanged(); }), Areas { editor.footerArea });
    EXPECT_EQ (repaintsOf ([&] { editor.modeBox.onChange(); }), Areas {});

    // The mouse: a move over the graph or out of it repaints the graph and the footer's read-out
    // of the hover position, a double-click the graph alone, a press on the meter panel the panel.
    auto& graph = editor.graph;
    auto& panel = editor.meterPanel;
    const auto onGraph = qv::pictures::mouseEventAt (graph, { 100.0f, 100.0f });
    const auto doubleClick = qv::pictures::mouseEventAt (graph, { 100.0f, 100.0f }, {}, 2);
    const auto onPanel = qv::pictures::mouseEventAt (panel, { 50.0f, 50.0f });
    EXPECT_EQ (repaintsOf ([&] { graph.mouseMove (onGraph); }),
               (Areas { graph.getBounds(), editor.footerArea }));
    EXPECT_EQ (repaintsOf ([&] { graph.mouseExit (onGraph); }),
               (Areas { graph.getBounds(), editor.footerArea }));
    EXPECT_EQ (repaintsOf ([&] { graph.mouseDoubleClick (doubleClick); }), Areas { graph.getBounds() });
    EXPECT_EQ (repaintsOf ([&] { panel.mouseDown (onPanel); }), Areas { panel.getBounds() });
}
} // namespace
