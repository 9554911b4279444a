/*
 * Draws the meter column from top to bottom: left and right level bars for peak and RMS with a
 * held-peak line, numeric Peak and RMS rows, momentary, short-term and integrated loudness, and a
 * correlation bar. Each section takes a slice off the top of one shrinking area rectangle, so the
 * order of the calls in paint sets the layout. Readings come from the owner's meters and
 * heldPeakDb and from the processor's loudness; a click resets both held peaks.
 */
#include "editor/Editor.h"

#include "editor/Fonts.h"
#include "editor/Palette.h"

#include <cmath>
#include <limits>

namespace qv
{
namespace
{
// The unlit part of the level bars and of the correlation bar.
const juce::Colour troughColour{ 0xff0a1014 };

/** A loudness reading with one decimal, or "--" while there is none worth showing. */
juce::String loudnessText (float lufs)
{
    // For example -23.04 reads "-23.0", while -75 or minus infinity reads "--".
    return std::isfinite (lufs) && lufs > -70.0f ? juce::String (lufs, 1) : juce::String ("--");
}
} // namespace

Editor::MeterPanel::MeterPanel (Editor& e) : owner (e) {}

juce::String Editor::MeterPanel::formatLevel (float value, int decimals)
{
    // A non-finite value such as minus infinity or NaN reads "-inf".
    return std::isfinite (value) ? juce::String (value, decimals) : juce::String ("-inf");
}

void Editor::MeterPanel::mouseDown (const juce::MouseEvent&)
{
    // At minus infinity the held-peak lines drop to the bottom of the bars and the Peak row reads
    // "-inf".
    owner.heldPeakDb[0] = owner.heldPeakDb[1] = -std::numeric_limits<float>::infinity();
    repaint();
}

void Editor::MeterPanel::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (palette::panel);
    g.fillRoundedRectangle (bounds, 6.0f);
    g.setColour (palette::outline);
    g.drawRoundedRectangle (bounds.reduced (0.5f), 6.0f, 1.0f);

    auto area = bounds.reduced (14.0f, 12.0f);

    // Each title uses a 14 px strip and leaves a 6 px gap, both taken from area.
    const auto sectionTitle = [&g, &area] (const juce::String& title)
    {
        g.setColour (palette::textDim);
        g.setFont (makeFont (10.0f, true));
        g.drawText (title, area.removeFromTop (14.0f), juce::Justification::centredLeft, true);
        area.removeFromTop (6.0f);
    };

    sectionTitle ("LEVEL  dBFS");

    // The bar block takes at least 90 px or 42 % of the remaining height: 400 px left gives 168.
    // The left 26 px hold the tick labels, and the bottom 16 px hold the channel letters.
    const auto block = area.removeFromTop (juce::jmax (90.0f, area.getHeight() * 0.42f));
    auto barRegion = block;
    barRegion.removeFromLeft (juce::jmin (26.0f, block.getWidth()));
    const auto top = block.getY();
    const auto bottom = block.getBottom() - 16.0f;

    // +6 dBFS on the top edge, -60 dBFS (and no reading) on the bottom edge.
    const auto meterLevelToY = [&top, &bottom] (float level)
    {
        const auto clamped =
            !std::isfinite (level) || level < -60.0f ? -60.0f : (level > 6.0f ? 6.0f : level);
        // The span is 66 dB. With top 0 and bottom 132, 0 dB maps to 12 and -60 maps to 132; NaN
        // or minus infinity maps to the bottom.
        return top - (bottom - top) * (clamped - 6.0f) / 66.0f;
    };

    g.setFont (makeFont (9.5f));
    for (const int tick : { 0, -6, -12, -24, -36, -48, -60 })
    {
        g.setColour (palette::textDim);
        g.drawText (juce::String (tick),
                    juce::Rectangle<int> (static_cast<int> (block.getX()),
                                          static_cast<int> (meterLevelToY (static_cast<float> (tick))) - 6,
                                          22, 12),
                    juce::Justification::centredRight, true);
    }

    // The colour at any height depends on the level there, not on the fill.
    juce::ColourGradient gradient (palette::scarlet, 0.0f, meterLevelToY (0.0f), palette::mint, 0.0f,
                                   meterLevelToY (-30.0f), false);
    // Scarlet at 0 dB, amber a quarter of the way down and mint at -30 dB, with the end colours
    // continuing beyond those points.
    gradient.addColour (0.25, palette::amber);

    // Two bars with 4 px gaps share the width left after 10 px of margins.
    const auto half = (barRegion.getWidth() - 10.0f) * 0.5f;
    const auto barWidth = half - 2.0f;
    const juce::String channelLetters[]{ "L", "R" };
    const auto& meters = owner.meters;

    for (int i = 0; i < 2; ++i)
    {
        const auto x = (barRegion.getX() + 4.0f) + static_cast<float> (i) * (half + 4.0f);

        g.setColour (troughColour);
        g.fillRoundedRectangle (x, top, barWidth, bottom - top, 3.0f);

        const auto yPeak = meterLevelToY (meters.peakDb[i]);
        g.setGradientFill (gradient);
        g.setOpacity (0.35f);
        // The peak bar is drawn at 35 % opacity behind the RMS bar. jmax stops the height from
        // going negative when the level maps below the bottom.
        g.fillRect (x, yPeak, barWidth, juce::jmax (0.0f, bottom - yPeak));

        const auto yRms = meterLevelToY (meters.rmsDb[i]);
        g.setOpacity (1.0f);
        g.setGradientFill (gradient);
        g.fillRect (x, yRms, barWidth, juce::jmax (0.0f, bottom - yRms));

        g.setColour (palette::text);
        // The held peak is a 2 px line centred on its level.
        g.fillRect (x, meterLevelToY (owner.heldPeakDb[i]) - 1.0f, barWidth, 2.0f);

        g.setColour (palette::textSecondary);
        g.setFont (makeFont (10.0f, true));
        g.drawText (channelLetters[i],
                    juce::Rectangle<int> (static_cast<int> (x), static_cast<int> (bottom) + 2,
                                          static_cast<int> (barWidth), 12),
                    juce::Justification::centred, true);
    }

    g.setColour (juce::Colours::white.withAlpha (0.25f));
    g.drawHorizontalLine (static_cast<int> (meterLevelToY (0.0f)), barRegion.getX() + 2.0f,
                          barRegion.getRight());

    area.removeFromTop (4.0f);
    g.setFont (makeFont (11.5f));

    auto row = area.removeFromTop (16.0f);
    g.setColour (palette::textSecondary);
    g.drawText ("Peak", row, juce::Justification::centredLeft, true);
    // The louder of the two held peaks is shown, in scarlet once it is above -0.1 dBFS.
    const auto heldPeak = juce::jmax (owner.heldPeakDb[0], owner.heldPeakDb[1]);
    g.setColour (heldPeak > -0.1f ? palette::scarlet : palette::text);
    g.drawText (formatLevel (heldPeak, 1), row, juce::Justification::centredRight, true);

    row = area.removeFromTop (16.0f);
    g.setColour (palette::textSecondary);
    g.drawText ("RMS", row, juce::Justification::centredLeft, true);
    g.setColour (palette::text);
    // The louder channel's RMS is shown.
    g.drawText (formatLevel (juce::jmax (meters.rmsDb[0], meters.rmsDb[1]), 1), row,
                juce::Justification::centredRight, true);

    area.removeFromTop (14.0f);
    sectionTitle ("LOUDNESS  LUFS");

    const auto& loudness = owner.processorRef.loudness;
    // The integrated row is taller, and its value is shown in larger amber text.
    const struct
    {
        const char* label;
        float height;
        float lufs;
        bool integrated;
    } loudnessRows[]{ { "Momentary", 18.0f, loudness.momentary.load(), false },
                      { "Short-term", 18.0f, loudness.shortTerm.load(), false },
                      { "Integrated", 30.0f, loudness.getIntegrated(), true } };

    for (const auto& reading : loudnessRows)
    {
        row = area.removeFromTop (reading.height);
        g.setColour (palette::textSecondary);
        g.setFont (makeFont (11.5f));
        g.drawText (reading.label, row, juce::Justification::centredLeft, true);
        g.setColour (reading.integrated ? palette::amber : palette::text);
        g.setFont (makeFont (reading.integrated ? 20.0f : 13.0f, true));
        g.drawText (loudnessText (reading.lufs), row, juce::Justification::centredRight, true);
    }

    area.removeFromTop (12.0f);
    sectionTitle ("CORRELATION");

    const auto bar = area.removeFromTop (12.0f);
    g.setColour (troughColour);
    g.fillRoundedRectangle (bar, 3.0f);
    // The centre of the bar is zero correlation.
    const auto centre = bar.getX() + bar.getWidth() * 0.5f;
    g.setColour (juce::Colours::white.withAlpha (0.18f));
    g.drawVerticalLine (static_cast<int> (centre), bar.getY(), bar.getBottom());

    if (meters.correlationValid)
    {
        const auto c = meters.correlation;
        // -1 maps to the left end and +1 to the right end: 0.5 on a 200 px bar starting at 0 gives
        // 150. Below 0 is scarlet, below 0.3 is amber, and the rest is mint.
        const auto xc = bar.getX() + (bar.getRight() - bar.getX()) * (c + 1.0f) * 0.5f;
        const auto colour = c < 0.0f ? palette::scarlet : (c < 0.3f ? palette::amber : palette::mint);
        g.setColour (colour.withAlpha (0.35f));
        // A faint band runs from the centre to the marker on whichever side the marker lies.
        g.fillRect (juce::Rectangle<float>::leftTopRightBottom (
            juce::jmin (centre, xc), bar.getY() + 2.0f, juce::jmax (centre, xc), bar.getBottom() - 2.0f));
        g.setColour (colour);
        g.fillRoundedRectangle (xc - 2.0f, bar.getY() - 1.0f, 4.0f, bar.getHeight() + 2.0f, 2.0f);
    }

    row = area.removeFromTop (16.0f);
    g.setFont (makeFont (10.0f));
    g.setColour (palette::textDim);
    g.drawText ("-1", row, juce::Justification::centredLeft, true);
    g.drawText ("+1", row, juce::Justification::centredRight, true);
    g.setFont (makeFont (11.5f, true));
    g.setColour (palette::text);
    // The value is shown with two decimals, or "--" while the correlation is not valid.
    g.drawText (meters.correlationValid ? juce::String (meters.correlation, 2) : juce::String ("--"), row,
                juce::Justification::centred, true);
}
} // namespace qv
