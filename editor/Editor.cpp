/*
 * Builds the plug-in window and drives it from a 30 Hz timer. The constructor binds six combo
 * boxes and the peak-hold button to parameters through attachments and wires the buttons'
 * callbacks. resized lays out the header, the control row, the two displays and the footer, and
 * paint draws everything except the children. Each tick measures the elapsed time and calls
 * update, which drains the processor's sample queue into scratch buffers and feeds the meters and,
 * unless frozen, the analyser. update also keeps a settings snapshot that the footer text reuses.
 */
#include "editor/Editor.h"

#include "QuillscopeBinaryData.h"
#include "editor/Fonts.h"
#include "editor/Palette.h"
#include "editor/ReadOut.h"
#include "processor/Choices.h"

#include <algorithm>
#include <cmath>

namespace qv
{
namespace
{
// The reset value of the held peaks: any finite meter peak is larger, so the next update takes it
// over.
constexpr auto minusInfinity = -std::numeric_limits<float>::infinity();

const char* const footerHint = "Hover the display for frequency, note and level. Double-click clears peak "
                               "hold. Audio passes through unchanged.";
} // namespace

Editor::Editor (Processor& p) : juce::AudioProcessorEditor (p), processorRef (p)
{
    graph.setTitle ("Spectrum display");
    graph.setDescription ("Frequency spectrum of the input. Hover to read frequency, note and level. "
                          "Double-click to clear peak hold.");
    meterPanel.setTitle ("Level, loudness and correlation meters");

    setLookAndFeel (&look);

    // This can yield null, which is why paint checks logo before drawing it.
    logo = juce::Drawable::createFromImageData (BinaryData::zvklogo_svg, BinaryData::zvklogo_svgSize);

    addAndMakeVisible (graph);
    addAndMakeVisible (meterPanel);

    struct BoxBinding
    {
        juce::ComboBox& box;
        const char* parameterId;
        const juce::StringArray& choices;
        const char* title;
    };

    const BoxBinding bindings[] { { modeBox, "qvMode", modeChoices, "Mode" },
                                  { resolutionBox, "qvResolution", resolutionChoices, "FFT resolution" },
                                  { smoothingBox, "qvSmoothing", smoothingChoices, "Smoothing" },
                                  { slopeBox, "qvSlope", slopeChoices, "Slope" },
                                  { speedBox, "qvSpeed", speedChoices, "Speed" },
                                  { rangeBox, "qvRange", rangeChoices, "Range" } };

    for (const auto& binding : bindings)
    {
        // Item ids start at 1 because a ComboBox reserves id 0 for "nothing selected"; the
        // attachment shows choice index i as id i + 1, so each choice list must be in the
        // parameter's order.
        binding.box.addItemList (binding.choices, 1);
        binding.box.setTitle (binding.title);
        binding.box.setTooltip (binding.title);
        addAndMakeVisible (binding.box);
        // comboAttachments is declared after the boxes, so the attachments are destroyed before
        // the boxes they point to.
        comboAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (
            processorRef.apvts, binding.parameterId, binding.box));
    }

    // Installed after the attachments, so their initial selections restart nothing; from now on the
    // host moving these parameters also moves the boxes synchronously and lands here.
    modeBox.onChange = [this] { analyser.resetSmoothing(); };
    // A new FFT resolution also restarts the smoothing, as a mode change does.
    resolutionBox.onChange = [this] { analyser.resetSmoothing(); };

    for (auto* button : { &peakHoldButton, &freezeButton })
    {
        button->setClickingTogglesState (true);
        addAndMakeVisible (*button);
    }

    addAndMakeVisible (resetButton);

    peakHoldAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        processorRef.apvts, "qvPeakHold", peakHoldButton);

    peakHoldButton.setTooltip (
        "Show the highest level reached at each frequency. Double-click the display to clear it.");
    freezeButton.setTooltip ("Hold the current picture");
    resetButton.setTooltip ("Clear peak hold, level peaks and integrated loudness");

    // Every change of the button, also one made by the host through the attachment, starts the
    // peak hold afresh.
    peakHoldButton.onClick = [this]
    {
        analyser.clearPeakHold();
        graph.repaint();
    };

    resetButton.onClick = [this]
    {
        analyser.clearPeakHold();
        // Only the editor's copy is cleared; update raises it again from meters.peakDb on the next
        // tick.
        heldPeakDb[1] = minusInfinity;
        heldPeakDb[0] = minusInfinity;
        // Only the processor's flag is raised here; the editor changes no loudness state itself.
        processorRef.loudness.resetRequested.exchange (true);
        repaint();
    };

    setResizable (true, true);
    setResizeLimits (760, 440, 2000, 1200);
    // setSize runs resized, so the bounds used by paint exist before the first timer tick.
    setSize (1000, 580);

    // Seeding the clock here makes the first tick see its real interval, not the whole counter
    // value clamped to 0.5 s.
    lastTimerMs = juce::Time::getMillisecondCounterHiRes();
    startTimerHz (30);
}

Editor::~Editor()
{
    stopTimer();
    setLookAndFeel (nullptr);
}

void Editor::resized()
{
    auto r = getLocalBounds();

    headerArea = r.removeFromTop (56);
    controlsArea = r.removeFromTop (46).reduced (16, 6);
    footerArea = r.removeFromBottom (26);

    auto content = r.reduced (16, 6);
    // At 1000 × 580 the content area is 968 px wide after the margins; that leaves 196 px for the
    // meters, a 12 px gap and 760 px for the graph.
    const auto meterBounds = content.removeFromRight (196);
    content.removeFromRight (12);
    const auto graphBounds = content;

    auto header = headerArea.reduced (16, 12);
    const auto resetBounds = header.removeFromRight (78);
    header.removeFromRight (8);
    const auto freezeBounds = header.removeFromRight (78);
    header.removeFromRight (8);
    const auto peakHoldBounds = header.removeFromRight (96);

    meterPanel.setBounds (meterBounds);
    graph.setBounds (graphBounds);
    resetButton.setBounds (resetBounds);
    freezeButton.setBounds (freezeBounds);
    peakHoldButton.setBounds (peakHoldBounds);

    // The 14 px above the row carry the labels that paint() draws.
    auto row = controlsArea.withTrimmedTop (14);
    // The 50 px cover the five 10 px gaps; at 1000 px wide that is (968 − 50) / 6 = 153 px per
    // box. max guards against a negative width.
    const auto perBox = (controlsArea.getWidth() - 50) / 6;

    for (auto* box : { &modeBox, &resolutionBox, &smoothingBox, &slopeBox, &speedBox, &rangeBox })
    {
        box->setBounds (row.removeFromLeft (std::max (0, perBox)));
        row.removeFromLeft (10);
    }
}

float Editor::elapsedSecondsBetween (double previousMs, double nowMs) noexcept
{
    // Example: ticks 33.3 ms apart give 0.0333 s; a 2 s stall gives 0.5 s, and a clock that steps
    // back gives 0.001 s.
    return static_cast<float> (std::clamp ((nowMs - previousMs) / 1000.0, 0.001, 0.5));
}

void Editor::timerCallback()
{
    const auto now = juce::Time::getMillisecondCounterHiRes();
    const auto elapsed = elapsedSecondsBetween (lastTimerMs, now);
    lastTimerMs = now;
    update (elapsed);
}

void Editor::update (float elapsedSeconds)
{
    settings = processorRef.getSettings();

    const auto frozen = freezeButton.getToggleState();
    const auto scratchSize = static_cast<int> (scratchLeft.size());
    auto& fifo = processorRef.fifo;

    // The queue holds at most 65535 samples, so the first read takes everything waiting; only a
    // read that filled the scratch buffers could have left more behind.
    for (;;)
    {
        int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
        // The ring buffer may wrap around, so the waiting samples arrive as up to two regions
        // whose sizes add up to at most scratchSize.
        fifo.prepareToRead (scratchSize, start1, size1, start2, size2);

        const auto copyRegion = [this] (int start, int size, int destination)
        {
            std::copy_n (processorRef.fifoLeft.begin() + start, size, scratchLeft.begin() + destination);
            std::copy_n (processorRef.fifoRight.begin() + start, size, scratchRight.begin() + destination);
        };

        copyRegion (start1, size1, 0);
        // The second region goes right after the first, so the scratch buffers hold the samples in
        // order.
        copyRegion (start2, size2, size1);
        // The space is handed back before the meters and the analyser run, so the audio thread can
        // write again meanwhile.
        fifo.finishedRead (size1 + size2);

        const auto n = size1 + size2;

        // An empty queue ends the drain at once and feeds nothing.
        if (n <= 0)
            break;

        // The meters keep running while frozen; only the analyser's picture holds still.
        meters.process (scratchLeft.data(), scratchRight.data(), n, settings.sampleRate);

        if (!frozen)
            analyser.write (scratchLeft.data(), scratchRight.data(), n);

        if (n < scratchSize)
            break;
    }

    for (int channel = 0; channel < 2; ++channel)
        heldPeakDb[channel] = std::max (heldPeakDb[channel], meters.peakDb[channel]);

    if (!frozen)
        analyser.process (settings, pointsAcross (graph.getWidth()), elapsedSeconds);

    graph.repaint();
    meterPanel.repaint();
}

void Editor::hoverChanged()
{
    // Only the footer holds hover text, so the rest of the window is left alone.
    repaint (footerArea);
}

void Editor::paint (juce::Graphics& g)
{
    const auto width = static_cast<float> (getWidth());
    const auto height = static_cast<float> (getHeight());

    g.setGradientFill ({ palette::backgroundTop, 0.0f, 0.0f, palette::background, 0.0f, height, false });
    g.fillRect (getLocalBounds());

    g.setColour (palette::background);
    g.fillRect (headerArea);

    juce::ColourGradient rule { palette::mint, 0.0f, 0.0f, palette::lilac, width, 0.0f, false };
    rule.addColour (0.5, palette::amber);
    g.setGradientFill (rule);
    g.setOpacity (0.7f);
    // A one-pixel rule in the mint–amber–lilac gradient along the bottom edge of the header.
    g.fillRect (
        juce::Rectangle<int> (headerArea.getX(), headerArea.getBottom() - 1, headerArea.getWidth(), 1));
    g.setOpacity (1.0f);

    if (logo != nullptr)
        logo->drawWithin (g, { 14.0f, 9.0f, 64.0f, 38.0f }, juce::RectanglePlacement::centred, 1.0f);

    g.setColour (palette::text);
    g.setFont (makeFont (20.0f, true));
    g.drawText ("Quillscope", juce::Rectangle<int> (90, 10, 260, 22), juce::Justification::centredLeft, true);

    g.setColour (palette::textSecondary);
    g.setFont (makeFont (11.0f));
    g.drawText ("SPECTRUM ANALYZER  /  1.0  /  FREE", juce::Rectangle<int> (91, 32, 300, 14),
                juce::Justification::centredLeft, true);

    const std::pair<const juce::ComboBox&, const char*> labels[] {
        { modeBox, "MODE" },   { resolutionBox, "RESOLUTION" }, { smoothingBox, "SMOOTHING" },
        { slopeBox, "SLOPE" }, { speedBox, "SPEED" },           { rangeBox, "RANGE" },
    };

    g.setFont (makeFont (10.0f, true));

    for (const auto& [box, label] : labels)
    {
        g.setColour (palette::textDim);
        // Each label sits in the 14 px strip that resized keeps free above its box.
        g.drawText (label, juce::Rectangle<int> (box.getX() + 2, box.getY() - 14, box.getWidth(), 12),
                    juce::Justification::centredLeft, true);
    }

    // Both footer texts share one rectangle and are laid out independently of each other.
    const auto footerText = footerArea.reduced (16, 0);

    g.setColour (palette::textSecondary);
    g.setFont (makeFont (11.5f));
    // A negative x means no hover position; it starts at −1, and then the footer shows the hint.
    g.drawText (graph.hoverPosition.x >= 0.0f ? hoverReadOut() : juce::String (footerHint), footerText,
                juce::Justification::centredLeft, true);

    g.setColour (palette::textDim);
    g.drawText (sampleRateAndFftSize(), footerText, juce::Justification::centredRight, true);
}

int Editor::pointsAcross (int width) noexcept
{
    // Half a point per pixel, but at least 64. For example, 760 px gives 380 points, and any width
    // under 128 px gives 64.
    return std::max (64, width / 2);
}

double Editor::frequencyAt (const Processor::Settings& snapshot, double fraction) noexcept
{
    const auto minFrequency = static_cast<double> (snapshot.minFrequency);
    const auto maxFrequency = static_cast<double> (snapshot.maxFrequency);
    // A geometric interpolation: fraction 0 gives the minimum and 1 the maximum. With 20 and
    // 20000, fraction 0.5 gives 20 × √1000 ≈ 632 Hz.
    return minFrequency * std::pow (maxFrequency / minFrequency, fraction);
}

juce::String Editor::hoverReadOut() const
{
    // The read-out maps the hover x onto the analyser's logarithmic axis of points, without
    // snapping to a point and without clamping.
    const auto w = graph.getWidth();
    const auto intervals = pointsAcross (w) - 1;
    // Because t is later divided by intervals again, the fraction works out to x / width. At 760
    // px, x = 380 gives t = 189.5 of 379 intervals, which is 0.5.
    const auto t =
        graph.hoverPosition.x / std::max (static_cast<float> (w), 1.0f) * static_cast<float> (intervals);
    const auto hz = frequencyAt (settings, static_cast<double> (t) / static_cast<double> (intervals));

    return frequencyText (hz) + "   " + noteName (hz);
}

juce::String Editor::sampleRateAndFftSize() const
{
    // The sample rate is the processor's current one; the FFT size is that of the last tick.
    const auto sampleRate = processorRef.getSettings().sampleRate;

    // For example, 48000 Hz with fftOrder 13 reads "48.0 kHz", the separator, then "8192-point
    // FFT".
    return juce::String (sampleRate / 1000.0, 1) +
           juce::String (juce::CharPointer_UTF8 (" kHz  \xc2\xb7  ")) +
           juce::String (1 << settings.fftOrder) + "-point FFT";
}
} // namespace qv
