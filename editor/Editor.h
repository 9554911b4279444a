#pragma once

#include "analysis/Analyser.h"
#include "analysis/Meters.h"
#include "processor/Processor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace qv
{
/** The plug-in window: header with logo and buttons, six drop-down lists bound to
    the parameters, the spectrum display and the meter panel. A 30 Hz timer drains
    the processor's sample queue into the level meters and the analyser.
*/
class Editor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    /** The look-and-feel of the combo boxes, pop-up lists, buttons and tooltips. */
    struct Look : public juce::LookAndFeel_V4
    {
        Look();

        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                                   bool highlighted, bool down) override;
        juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
        juce::Font getPopupMenuFont() override;
        void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX,
                           int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
        juce::Font getComboBoxFont (juce::ComboBox&) override;
        void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

        /** The picture of a combo box of the given size: it depends on nothing but the
            size and whether the mouse is over the box or its text label. */
        static void drawComboBoxFace (juce::Graphics&, int width, int height, bool mouseOver);
    };

    /** The spectrum display with its grids, curves, legend and hover read-out. */
    struct Graph : public juce::Component
    {
        explicit Graph (Editor& owner);

        void mouseMove (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;

        float frequencyToX (double hz) const;
        float levelToY (float db) const;

        /** The hover box's text for a display point: frequency, note and level,
            the level reading "below -90 dB" (at range 90) under the range. */
        static juce::String readOutText (double hz, float levelDb, float rangeDb);

        Editor& owner;
        juce::Point<float> hoverPosition { -1.0f, -1.0f };
    };

    /** The level bars, loudness values and correlation bar. */
    struct MeterPanel : public juce::Component
    {
        explicit MeterPanel (Editor& owner);

        void mouseDown (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;

        /** A level as the Peak and RMS rows show it, "-inf" when it is not finite. */
        static juce::String formatLevel (float value, int decimals);

        Editor& owner;
    };

    explicit Editor (Processor&);
    ~Editor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** One update cycle: drain the queue, run the meters and, unless frozen, the
        analyser, then repaint both displays. */
    void update (float elapsedSeconds);

    /** The seconds between two timer ticks, given in milliseconds, clamped to
        1 ms .. 500 ms so that a stall or a clock jump moves the ballistics by at
        most half a second. */
    static float elapsedSecondsBetween (double previousMs, double nowMs) noexcept;

    /** Repaints the footer, whose read-out follows the graph's hover position;
        the graph calls it whenever that position changes. */
    void hoverChanged();

    Processor& processorRef;
    Look look;
    Analyser analyser;
    Meters meters;
    Processor::Settings settings;
    float heldPeakDb[2] { -std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() };
    std::vector<float> scratchLeft = std::vector<float> (Processor::fifoSize, 0.0f);
    std::vector<float> scratchRight = std::vector<float> (Processor::fifoSize, 0.0f);
    std::unique_ptr<juce::Drawable> logo;
    Graph graph { *this };
    MeterPanel meterPanel { *this };
    juce::ComboBox modeBox, resolutionBox, smoothingBox, slopeBox, speedBox, rangeBox;
    juce::TextButton peakHoldButton { "Peak hold" }, freezeButton { "Freeze" }, resetButton { "Reset" };
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment>> comboAttachments;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> peakHoldAttachment;
    juce::Rectangle<int> headerArea, controlsArea, footerArea;
    double lastTimerMs = 0.0;

private:
    void timerCallback() override;

    /** The number of display points the analyser computes across a graph width px wide. */
    static int pointsAcross (int width) noexcept;

    /** The frequency at fraction (0 to 1) of the settings' logarithmic frequency axis. */
    static double frequencyAt (const Processor::Settings& settings, double fraction) noexcept;

    /** The footer's read-out of frequency and note under the graph's hover position. */
    juce::String hoverReadOut() const;

    /** The footer's right-hand text: the current sample rate and the FFT size of the last tick. */
    juce::String sampleRateAndFftSize() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Editor)
};
} // namespace qv
