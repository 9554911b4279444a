/*
 * Draws the spectrum display: a dark rounded panel, a logarithmic frequency grid, a dB level grid,
 * the analyser's curves with optional peak-hold traces, a legend when there are two curves, and a
 * read-out box that snaps to curve 0 under the mouse. frequencyToX and levelToY turn values into
 * pixels from the owner's settings and the "qvRange" parameter, so paint and the path lambda it
 * builds share one mapping. Mouse moves store hoverPosition, repaint and tell the owner. Leaving
 * sets it to (-1, -1), which paint treats as no hover. A double click clears the analyser's peak
 * hold.
 */
#include "editor/Editor.h"

#include "editor/Fonts.h"
#include "editor/Palette.h"
#include "editor/ReadOut.h"

#include <cmath>

namespace qv
{
namespace
{
// Top and bottom stops of the graph's vertical background gradient; they belong to this file only,
// not to the palette.
const juce::Colour backgroundTopColour { 0xff0c1318 };
const juce::Colour backgroundBottomColour { 0xff090e12 };

/** lo when v is below lo, otherwise hi when v is above hi or not a number (the
    levels of a frequency axis made from a sample rate no host sends lie on the
    floor), otherwise v. Unlike juce::jlimit it accepts lo above hi, which a very
    short display can give. */
float limit (float v, float lo, float hi) noexcept
{
    if (v < lo)
        return lo;
    // A NaN v fails both comparisons with lo and hi, so the isnan test sends it to hi; for example
    // limit (NaN, 6, 100) gives 100.
    return v > hi || std::isnan (v) ? hi : v;
}

/** The level span of the display in dB, read from "qvRange" at every call. */
float readRangeDb (const Processor& processor)
{
    // The parameter value is truncated and clamped to 0..2, so 1.0 gives 90 dB and any value from
    // 2 up, such as 5, gives 120 dB.
    constexpr float rangesDb[] { 60.0f, 90.0f, 120.0f };
    const auto index = static_cast<int> (processor.apvts.getRawParameterValue ("qvRange")->load());
    return rangesDb[juce::jlimit (0, 2, index)];
}

// Curve 0 is mint and every other index is amber, which matches the legend colours for index 0 and
// 1.
juce::Colour curveColour (int curve)
{
    return curve == 0 ? palette::mint : palette::amber;
}

// With a 90 dB range, -95 reads "below -90 dB" and -12.34 reads "-12.3 dB".
juce::String levelText (float levelDb, float rangeDb)
{
    if (levelDb < -rangeDb)
        return "below -" + juce::String (static_cast<int> (rangeDb)) + " dB";
    return juce::String (levelDb, 1) + " dB";
}
} // namespace

Editor::Graph::Graph (Editor& e) : owner (e) {}

// Logarithmic: minFrequency maps to 0 and maxFrequency to the width. With 20 Hz to 20 kHz on 600
// px, the geometric mean of about 632 Hz lands at 300.
float Editor::Graph::frequencyToX (double hz) const
{
    const auto minHz = static_cast<double> (owner.settings.minFrequency);
    const auto maxHz = static_cast<double> (owner.settings.maxFrequency);
    return static_cast<float> (std::log (hz / minHz) / std::log (maxHz / minHz) *
                               static_cast<double> (getWidth()));
}

// 0 dB sits at y 6 and -range at height - 18, leaving room for the frequency labels. With height
// 318 and a 60 dB range, -30 dB gives 6 + 294 * 0.5 = 153. Levels above 0 dB go above 6 and levels
// below -range go past the floor.
float Editor::Graph::levelToY (float db) const
{
    const auto range = readRangeDb (owner.processorRef);
    const auto height = static_cast<float> (getHeight());
    return 6.0f + ((height - 18.0f) - 6.0f) * db / (-range);
}

// The text is frequency, note name and level, with the separator string between each pair.
juce::String Editor::Graph::readOutText (double hz, float levelDb, float rangeDb)
{
    const juce::String separator (juce::CharPointer_UTF8 ("  \xc2\xb7  "));
    return frequencyText (hz) + separator + noteName (hz) + separator + levelText (levelDb, rangeDb);
}

void Editor::Graph::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto width = bounds.getWidth();
    const auto height = bounds.getHeight();

    g.setGradientFill (
        juce::ColourGradient (backgroundTopColour, 0.0f, 0.0f, backgroundBottomColour, 0.0f, height, false));
    g.fillRoundedRectangle (bounds, 6.0f);
    g.setColour (palette::outline);
    g.drawRoundedRectangle (bounds.reduced (0.5f), 6.0f, 1.0f);

    // The curves may run above the top; nothing may spill over the outline.
    const juce::Graphics::ScopedSaveState savedState (g);
    // The saved state restores the full clip when paint returns, including the early returns
    // further down.
    g.reduceClipRegion (getLocalBounds().reduced (1));

    const auto range = readRangeDb (owner.processorRef);
    const auto minHz = static_cast<double> (owner.settings.minFrequency);
    const auto maxHz = static_cast<double> (owner.settings.maxFrequency);

    // Frequency grid: 1-2-5 lines are major and labelled.
    g.setFont (makeFont (10.0f));
    // The candidates run from 10 Hz to 90 kHz; only those inside the configured span are drawn. A
    // label reads 1000 Hz as "1k" and 500 Hz as "500".
    for (const double decade : { 10.0, 100.0, 1000.0, 10000.0 })
    {
        for (int j = 1; j <= 9; ++j)
        {
            const auto hz = j * decade;
            if (hz < minHz || hz > maxHz)
                continue;

            const auto x = frequencyToX (hz);
            const auto column = static_cast<int> (x);
            const bool major = j == 1 || j == 2 || j == 5;
            g.setColour (juce::Colours::white.withAlpha (major ? 0.085f : 0.035f));
            g.drawVerticalLine (column, 4.0f, height - 16.0f);

            if (!major)
                continue;

            g.setColour (palette::textDim);
            const auto label = hz >= 1000.0 ? juce::String (static_cast<int> (hz / 1000.0)) + "k"
                                            : juce::String (static_cast<int> (hz));
            const auto labelY = getHeight() - 15;
            // A label within 24 px of either edge is aligned inward so that the clip does not cut
            // it off; the others are centred on their line.
            if (x < 24.0f)
                g.drawText (label, juce::Rectangle<int> (column + 4, labelY, 40, 12),
                            juce::Justification::centredLeft, true);
            else if (x > width - 24.0f)
                g.drawText (label, juce::Rectangle<int> (column - 44, labelY, 40, 12),
                            juce::Justification::centredRight, true);
            else
                g.drawText (label, juce::Rectangle<int> (column - 20, labelY, 40, 12),
                            juce::Justification::centred, true);
        }
    }

    // Level grid, labelled in dB from the top.
    const auto step = range <= 60.0f ? 6.0f : 12.0f;
    // A 60 dB range gives lines every 6 dB. A range of 90 dB gives 0 to -84 in 12 dB steps,
    // because -96 passes the floor. A range of 120 dB includes the -120 line itself.
    for (float level = 0.0f; level >= -range; level -= step)
    {
        const auto row = static_cast<int> (levelToY (level));
        g.setColour (juce::Colours::white.withAlpha (level == 0.0f ? 0.1f : 0.05f));
        g.drawHorizontalLine (row, 0.0f, width);
        g.setColour (palette::textDim);
        g.drawText (juce::String (static_cast<int> (level)), juce::Rectangle<int> (6, row + 2, 34, 11),
                    juce::Justification::centredLeft, true);
    }

    const auto& analyser = owner.analyser;
    // Until the analyser has data, only the message is drawn: no curves, no legend, no read-out.
    if (analyser.numFilled == 0)
    {
        g.setColour (palette::textSecondary);
        g.setFont (makeFont (14.0f));
        g.drawText ("Waiting for audio", getLocalBounds(), juce::Justification::centred, true);
        return;
    }

    const auto numCurves = analyser.numCurves;
    const bool peakHoldOn = owner.peakHoldButton.getToggleState();
    const auto floorY = levelToY (-range);

    // A level above 0 dB rises at most 40 px over the 0 dB row; one below the range lies on the floor.
    const auto makeCurvePath = [&bounds, this, floorY] (const std::vector<float>& levels)
    {
        juce::Path path;
        const auto last = static_cast<float> (levels.size() - 1);
        for (size_t i = 0; i < levels.size(); ++i)
        {
            // Points are evenly spaced by index, with the first at 0 and the last at full width;
            // for example 5 points on 400 px fall at 0, 100, 200, 300 and 400.
            const auto x = static_cast<float> (i) / last * bounds.getWidth();
            // Because floorY is the upper bound passed to limit, a NaN level lands on the floor.
            const auto y = limit (levelToY (levels[i]), levelToY (0.0f) - 40.0f, floorY);
            if (i == 0)
                path.startNewSubPath (x, y);
            else
                path.lineTo (x, y);
        }
        return path;
    };

    // Curves are drawn from the last to the first, so curve 0 ends up on top.
    for (int c = numCurves - 1; c >= 0; --c)
    {
        const auto& curve = analyser.curves[static_cast<size_t> (c)];
        if (curve.levelDb.empty())
            continue;

        const auto path = makeCurvePath (curve.levelDb);
        const auto colour = curveColour (c);

        // Only curve 0 gets a filled area, closed along the floor, with a mint gradient that fades
        // from 20 % of the height downward.
        if (c == 0)
        {
            auto fill = path;
            fill.lineTo (width, floorY);
            fill.lineTo (0.0f, floorY);
            fill.closeSubPath();
            g.setGradientFill (juce::ColourGradient (palette::mint.withAlpha (0.3f), 0.0f, 0.2f * height,
                                                     palette::mint.withAlpha (0.02f), 0.0f, height, false));
            g.fillPath (fill);
        }

        // A wide faint stroke under a thin full-colour one gives each curve a soft edge.
        g.setColour (colour.withAlpha (0.18f));
        g.strokePath (
            path, juce::PathStrokeType (4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.setColour (colour);
        g.strokePath (
            path, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

        if (peakHoldOn && !curve.peakHoldDb.empty())
        {
            g.setColour (colour.withAlpha (0.45f));
            g.strokePath (makeCurvePath (curve.peakHoldDb), juce::PathStrokeType (1.0f));
        }
    }

    // The legend appears only with exactly two curves; mode 1 labels them Mid and Side, and every
    // other mode labels them Left and Right. The swatches sit at width - 120 and width - 62.
    if (numCurves == 2)
    {
        const bool midSide = owner.settings.mode == 1;
        const juce::String names[] { midSide ? "Mid" : "Left", midSide ? "Side" : "Right" };
        g.setFont (makeFont (11.0f, true));
        for (int j = 0; j < 2; ++j)
        {
            const auto x = (width - 120.0f) + 58.0f * static_cast<float> (j);
            g.setColour (curveColour (j));
            g.fillRoundedRectangle (x, 12.0f, 14.0f, 3.0f, 1.5f);
            g.setColour (palette::text);
            g.drawText (names[j], juce::Rectangle<int> (static_cast<int> (x) + 18, 6, 40, 14),
                        juce::Justification::centredLeft, true);
        }
    }

    // The read-out snaps to the display point of curve 0 nearest the mouse.
    const auto& levels = analyser.curves[0].levelDb;
    // A negative x is the value mouseExit sets, so no read-out is drawn; curve 0 needs at least
    // two points for the index scaling below.
    if (hoverPosition.x < 0.0f || levels.size() < 2)
        return;

    const auto lastPoint = static_cast<int> (levels.size()) - 1;
    // The index is the nearest point to the mouse: with a width of 600, 301 points and x at 150,
    // round (0.25 * 300) gives 75, and frequencyAt receives 75 / 300.
    const auto index = juce::jlimit (
        0, lastPoint, juce::roundToInt (hoverPosition.x / width * static_cast<float> (lastPoint)));
    const auto hz =
        frequencyAt (owner.settings, static_cast<double> (index) / static_cast<double> (lastPoint));
    const auto level = levels[static_cast<size_t> (index)];
    const auto xp = static_cast<float> (index) / static_cast<float> (lastPoint) * width;
    // The marker is clamped between the 0 dB row and the floor, so unlike the curve it never rises
    // above 0 dB.
    const auto yp = limit (levelToY (level), levelToY (0.0f), floorY);

    g.setColour (juce::Colours::white.withAlpha (0.35f));
    g.drawVerticalLine (static_cast<int> (xp), 4.0f, height - 16.0f);
    g.setColour (palette::mint);
    g.fillEllipse (xp - 3.5f, yp - 3.5f, 7.0f, 7.0f);

    const auto text = readOutText (hz, level, range);
    const auto font = makeFont (12.0f, true);
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    // The box is the measured text width, rounded up, plus 18 px of padding.
    const auto boxWidth = static_cast<float> (
        static_cast<int> (std::ceil (glyphs.getBoundingBox (0, -1, true).getWidth())) + 18);
    // The box sits 10 px right of and 34 px above the point, kept 6 px inside the edges. limit is
    // used because the upper bound drops below the lower one when the graph is narrower than the
    // box plus 12 px.
    const juce::Rectangle<float> box (limit (xp + 10.0f, 6.0f, width - boxWidth - 6.0f),
                                      limit (yp - 34.0f, 6.0f, height - 40.0f), boxWidth, 24.0f);

    g.setColour (palette::surface.withAlpha (0.95f));
    g.fillRoundedRectangle (box, 5.0f);
    g.setColour (palette::outline.brighter (0.3f));
    g.drawRoundedRectangle (box, 5.0f, 1.0f);
    g.setColour (palette::text);
    g.setFont (font);
    g.drawText (text, box, juce::Justification::centred, true);
}

void Editor::Graph::mouseMove (const juce::MouseEvent& event)
{
    // The owner is told after the repaint request, so it can react to the new hover position.
    hoverPosition = event.position;
    repaint();
    owner.hoverChanged();
}

void Editor::Graph::mouseExit (const juce::MouseEvent&)
{
    // The (-1, -1) position is the no-hover value that paint checks.
    hoverPosition = { -1.0f, -1.0f };
    repaint();
    owner.hoverChanged();
}

void Editor::Graph::mouseDoubleClick (const juce::MouseEvent&)
{
    // The repaint makes the cleared peak-hold traces disappear at once.
    owner.analyser.clearPeakHold();
    repaint();
}
} // namespace qv
