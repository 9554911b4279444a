#include "EditorHarness.h"
#include "Pictures.h"

#include "editor/Palette.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using qv::pictures::Text;

constexpr float inf = std::numeric_limits<float>::infinity();
const juce::Colour trough { 0xff0a1014 };

/** The panel 196 x 440 px, as at the editor's default size, in an editor over a real processor. */
class MeterPanelPicture : public testing::Test, protected qv::test::EditorHarness
{
protected:
    void SetUp() override { panel.setSize (196, 440); }

    juce::Image picture() { return qv::pictures::pictureOf (panel); }

    void expectText (const juce::Image& image, const Text& text)
    {
        qv::pictures::expectText (image, text, qv::palette::panel);
    }

    qv::Editor::MeterPanel& panel = editor.meterPanel;
};

/** A text of the panel in one of its rows at the default size. */
Text rowText (const char* text, float y, float height, float fontHeight, bool bold,
              juce::Justification justification, juce::Colour colour)
{
    return { text, { 14.0f, y, 168.0f, height }, fontHeight, bold, justification, colour };
}

TEST_F (MeterPanelPicture, LaysOutEveryTextOfAFreshPanel)
{
    const auto left = juce::Justification::centredLeft;
    const auto right = juce::Justification::centredRight;
    const auto centred = juce::Justification::centred;
    using namespace qv::palette;

    const auto image = picture();
    for (const auto& text : {
             rowText ("LEVEL  dBFS", 12.0f, 14.0f, 10.0f, true, left, textDim),
             rowText ("Peak", 202.32f, 16.0f, 11.5f, false, left, textSecondary),
             rowText ("-inf", 202.32f, 16.0f, 11.5f, false, right, text),
             rowText ("RMS", 218.32f, 16.0f, 11.5f, false, left, textSecondary),
             rowText ("-inf", 218.32f, 16.0f, 11.5f, false, right, text),
             rowText ("LOUDNESS  LUFS", 248.32f, 14.0f, 10.0f, true, left, textDim),
             rowText ("Momentary", 268.32f, 18.0f, 11.5f, false, left, textSecondary),
             rowText ("--", 268.32f, 18.0f, 13.0f, true, right, text),
             rowText ("Short-term", 286.32f, 18.0f, 11.5f, false, left, textSecondary),
             rowText ("--", 286.32f, 18.0f, 13.0f, true, right, text),
             rowText ("Integrated", 304.32f, 30.0f, 11.5f, false, left, textSecondary),
             rowText ("--", 304.32f, 30.0f, 20.0f, true, right, amber),
             rowText ("CORRELATION", 346.32f, 14.0f, 10.0f, true, left, textDim),
             rowText ("-1", 378.32f, 16.0f, 10.0f, false, left, textDim),
             rowText ("--", 378.32f, 16.0f, 11.5f, true, centred, text),
             rowText ("+1", 378.32f, 16.0f, 10.0f, false, right, textDim),
             Text { "L", { 44.0f, 184.0f, 64.0f, 12.0f }, 10.0f, true, centred, textSecondary },
             Text { "R", { 114.0f, 184.0f, 64.0f, 12.0f }, 10.0f, true, centred, textSecondary },
         })
        expectText (image, text);

    const struct
    {
        const char* text;
        int y;
    } scale[] { { "0", 39 },    { "-6", 53 },   { "-12", 66 }, { "-24", 94 },
                { "-36", 121 }, { "-48", 148 }, { "-60", 176 } };
    for (const auto& label : scale)
        expectText (image,
                    { label.text, { 14.0f, float (label.y), 22.0f, 12.0f }, 9.5f, false, right, textDim });
}

TEST_F (MeterPanelPicture, PlacesTheBarsAndTheZeroLine)
{
    const auto image = picture();
    const auto pixel = [&image] (int x, int y) { return image.getPixelAt (x, y); };
    const auto near = [] (juce::Colour seen, juce::Colour expected)
    { return qv::pictures::distance (seen, expected) <= 2; };

    // Bars L and R: x 44 and 114, 64 wide, from y 32 to 182.32.
    for (const int row : { 40, 100, 175 })
        for (const auto& [inside, outside] :
             { std::pair { 44, 43 }, { 107, 108 }, { 114, 113 }, { 177, 178 } })
        {
            EXPECT_TRUE (near (pixel (inside, row), trough)) << inside << ", " << row;
            EXPECT_TRUE (near (pixel (outside, row), qv::palette::panel)) << outside << ", " << row;
        }
    EXPECT_TRUE (near (pixel (76, 32), trough));
    EXPECT_TRUE (near (pixel (76, 31), qv::palette::panel));

    // Held peaks of a fresh editor: the ticks lie on the bars' bottom edge.
    EXPECT_TRUE (near (pixel (76, 182), qv::palette::text));
    EXPECT_TRUE (near (pixel (146, 182), qv::palette::text));

    // The 0 dBFS line: row 45 from x 42 to 182, over the panel and over the troughs.
    const auto panelLine = qv::pictures::over (qv::palette::panel, juce::Colours::white, 0.25f);
    EXPECT_TRUE (near (pixel (42, 45), panelLine));
    EXPECT_TRUE (near (pixel (181, 45), panelLine));
    EXPECT_TRUE (near (pixel (76, 45), qv::pictures::over (trough, juce::Colours::white, 0.25f)));
    EXPECT_TRUE (near (pixel (41, 45), qv::palette::panel));
    EXPECT_TRUE (near (pixel (182, 45), qv::palette::panel));
    EXPECT_TRUE (near (pixel (76, 44), trough));
    EXPECT_TRUE (near (pixel (76, 46), trough));

    // The correlation bar: (14, 366.32, 168, 12) with its centre line at x 98, and nothing on it.
    EXPECT_TRUE (near (pixel (60, 372), trough));
    EXPECT_TRUE (near (pixel (98, 372), qv::pictures::over (trough, juce::Colours::white, 0.18f)));
    EXPECT_TRUE (near (pixel (13, 372), qv::palette::panel));
    EXPECT_TRUE (near (pixel (182, 372), qv::palette::panel));
}

TEST_F (MeterPanelPicture, GivesTheMeterBlock42PercentOfTheHeightLeftAndAtLeast90Px)
{
    // The height left below the first title is the panel's height less 44; the bars and the
    // "-60" scale label end 16 px above the block's bottom, the Peak row starts 4 px below it.
    const struct
    {
        int height;
        const char* block;
        float barsBottom, peakRowY;
        int minus60LabelY;
    } cases[] {
        { 200, "90, not 0.42 x 156 = 65.52", 106.0f, 126.0f, 100 }, // shorter than any editor
        { 300, "0.42 x 256 = 107.52", 123.52f, 143.52f, 117 },      // the smallest editor
        { 440, "0.42 x 396 = 166.32", 182.32f, 202.32f, 176 },      // the default
        { 1060, "0.42 x 1016 = 426.72", 442.72f, 462.72f, 436 },    // the largest editor
    };
    const auto left = juce::Justification::centredLeft;
    const auto right = juce::Justification::centredRight;
    const auto centred = juce::Justification::centred;
    using namespace qv::palette;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.height) + " px, a block of " + c.block);
        panel.setSize (196, c.height);
        const auto image = picture();
        const auto bottomRow = static_cast<int> (c.barsBottom);

        // The troughs run from y 32 to the bars' bottom, where a fresh editor's held-peak ticks lie.
        for (const int x : { 76, 146 })
        {
            EXPECT_LE (qv::pictures::distance (image.getPixelAt (x, 32), trough), 2) << x;
            EXPECT_LE (qv::pictures::distance (image.getPixelAt (x, bottomRow - 3), trough), 2) << x;
            EXPECT_LE (qv::pictures::distance (image.getPixelAt (x, bottomRow), text), 2) << x;
        }
        EXPECT_LE (qv::pictures::distance (image.getPixelAt (50, bottomRow + 2), qv::palette::panel), 2);

        for (const auto& label : {
                 Text {
                     "-60", { 14.0f, float (c.minus60LabelY), 22.0f, 12.0f }, 9.5f, false, right, textDim },
                 Text { "L",
                        { 44.0f, float (bottomRow + 2), 64.0f, 12.0f },
                        10.0f,
                        true,
                        centred,
                        textSecondary },
                 Text { "R",
                        { 114.0f, float (bottomRow + 2), 64.0f, 12.0f },
                        10.0f,
                        true,
                        centred,
                        textSecondary },
                 rowText ("Peak", c.peakRowY, 16.0f, 11.5f, false, left, textSecondary),
                 rowText ("-inf", c.peakRowY, 16.0f, 11.5f, false, right, text),
             })
            expectText (image, label);
    }
}

TEST_F (MeterPanelPicture, RunsOutOfRoomForTheCorrelationAtTheSmallestEditor)
{
    panel.setSize (196, 300);
    const auto image = picture();

    // The rows above keep their heights: the Integrated row ends at y 275.52, 12.48 px above the
    // working area's bottom. After the skip of 12 the "CORRELATION" title gets the 0.48 px left.
    expectText (image, rowText ("--", 245.52f, 30.0f, 20.0f, true, juce::Justification::centredRight,
                                qv::palette::amber));
    expectText (image, rowText ("CORRELATION", 287.52f, 0.48f, 10.0f, true, juce::Justification::centredLeft,
                                qv::palette::textDim));

    // The bar and its label row get a height of 0: no trough, no centre line, no "--" or "+1".
    EXPECT_TRUE (qv::pictures::inkBounds (image, { 100, 278, 82, 20 }, qv::palette::panel).isEmpty());
    for (const int x : { 98, 120, 150, 180 })
        for (int y = 278; y < 296; ++y)
            ASSERT_LE (qv::pictures::distance (image.getPixelAt (x, y), qv::palette::panel), 1)
                << x << ", " << y;
}

TEST_F (MeterPanelPicture, LeavesTheSurplusEmptyBelowTheCorrelationAtTheLargestEditor)
{
    panel.setSize (196, 1060);
    const auto image = picture();
    const auto left = juce::Justification::centredLeft;
    using namespace qv::palette;

    expectText (image, rowText ("CORRELATION", 606.72f, 14.0f, 10.0f, true, left, textDim));
    // The correlation bar: (14, 626.72, 168, 12) with its centre line at x 98.
    EXPECT_LE (qv::pictures::distance (image.getPixelAt (60, 632), trough), 2);
    EXPECT_LE (qv::pictures::distance (image.getPixelAt (98, 632),
                                       qv::pictures::over (trough, juce::Colours::white, 0.18f)),
               2);
    EXPECT_LE (qv::pictures::distance (image.getPixelAt (60, 625), qv::palette::panel), 2);
    EXPECT_LE (qv::pictures::distance (image.getPixelAt (60, 640), qv::palette::panel), 2);
    for (const auto& label :
         { rowText ("-1", 638.72f, 16.0f, 10.0f, false, left, textDim),
           rowText ("--", 638.72f, 16.0f, 11.5f, true, juce::Justification::centred, text),
           rowText ("+1", 638.72f, 16.0f, 10.0f, false, juce::Justification::centredRight, textDim) })
        expectText (image, label);

    // Below the label row, down to the frame, the panel stays empty.
    EXPECT_TRUE (qv::pictures::inkBounds (image, { 8, 656, 180, 394 }, qv::palette::panel).isEmpty());
    for (const int x : { 20, 60, 98, 146, 180 })
        for (int y = 656; y < 1046; ++y)
            ASSERT_LE (qv::pictures::distance (image.getPixelAt (x, y), qv::palette::panel), 1)
                << x << ", " << y;
}

/** The bars' rows of a few levels, at the default size: +6 dBFS on y 32, -60 dBFS on y 182.32. */
constexpr int rowOfPlus3 = 38;    // y 38.83
constexpr int rowOfMinus7_5 = 62; // y 62.75, where the gradient is amber
constexpr int rowOfMinus45 = 148; // y 148.16
constexpr int rowAbovePeak = 48;  // above a falling peak of -3 dBFS (y 52.50)
constexpr int rowInPeak = 70;     // between a peak of -3 and an RMS of -20 dBFS (y 91.22)
constexpr int rowInRms = 120;     // below an RMS of -20 dBFS

TEST_F (MeterPanelPicture, ColoursTheBarsByTheLevelAtEachHeight)
{
    editor.meters.rmsDb[0] = editor.meters.rmsDb[1] = 6.0f;
    const auto full = picture();
    for (const int x : { 76, 146 })
    {
        EXPECT_LE (qv::pictures::distance (full.getPixelAt (x, 32), qv::palette::scarlet), 6);
        EXPECT_LE (qv::pictures::distance (full.getPixelAt (x, rowOfPlus3), qv::palette::scarlet), 6);
        EXPECT_LE (qv::pictures::distance (full.getPixelAt (x, rowOfMinus7_5), qv::palette::amber), 6);
        EXPECT_LE (qv::pictures::distance (full.getPixelAt (x, rowOfMinus45), qv::palette::mint), 6);
    }

    // A reading above +6 dBFS fills the bar to its top edge and no further.
    editor.meters.rmsDb[0] = 10.0f;
    EXPECT_EQ (picture().getPixelAt (76, 31), full.getPixelAt (76, 31));

    // A steady signal: opaque up to the RMS, translucent above it up to the falling peak.
    editor.meters.rmsDb[0] = -20.0f;
    editor.meters.peakDb[0] = -3.0f;
    const auto steady = picture();
    EXPECT_LE (qv::pictures::distance (steady.getPixelAt (76, rowAbovePeak), trough), 1);
    EXPECT_LE (qv::pictures::distance (steady.getPixelAt (76, rowInPeak),
                                       qv::pictures::over (trough, full.getPixelAt (76, rowInPeak), 0.35f)),
               2);
    EXPECT_LE (qv::pictures::distance (steady.getPixelAt (76, rowInRms), full.getPixelAt (76, rowInRms)), 1);
}

TEST_F (MeterPanelPicture, LeavesTheBarEmptyWithoutAReadingAboveMinus60)
{
    const float readings[] { -inf, -60.0f, -75.0f, std::numeric_limits<float>::quiet_NaN(), inf };
    for (const auto level : readings)
    {
        editor.meters.rmsDb[0] = editor.meters.peakDb[0] = level;
        const auto image = picture();
        for (const int row : { 40, rowInPeak, rowInRms, 175 })
            EXPECT_LE (qv::pictures::distance (image.getPixelAt (76, row), trough), 1)
                << level << " at row " << row;
    }
}

TEST_F (MeterPanelPicture, DrawsTheHeldPeakTick)
{
    editor.heldPeakDb[0] = -20.0f; // y 91.22: the tick covers 90.22 to 92.22
    const auto image = picture();
    EXPECT_LE (qv::pictures::distance (image.getPixelAt (76, 91), qv::palette::text), 2);
    EXPECT_LE (qv::pictures::distance (image.getPixelAt (76, 89), trough), 1);
    EXPECT_LE (qv::pictures::distance (image.getPixelAt (76, 93), trough), 1);
}

TEST_F (MeterPanelPicture, ColoursTheCorrelationBySign)
{
    const struct
    {
        float correlation;
        juce::Colour colour;
        int markerColumn;
        int filledColumn; // -1: no fill beside the marker
        int plainColumn;
    } cases[] {
        { -1.0f, qv::palette::scarlet, 13, 50, 140 }, // marker centred on the left edge, 2 px beyond it
        { 0.0f, qv::palette::amber, 97, -1, 90 },     // on the centre line, a fill of width 0
        { 0.3f, qv::palette::mint, 123, 110, 140 },
        { 1.0f, qv::palette::mint, 182, 150, 60 }, // 2 px beyond the right edge
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.correlation);
        editor.meters.correlation = c.correlation;
        editor.meters.correlationValid = true;
        const auto image = picture();
        EXPECT_LE (qv::pictures::distance (image.getPixelAt (c.markerColumn, 372), c.colour), 2);
        EXPECT_LE (qv::pictures::distance (image.getPixelAt (c.markerColumn, 366), c.colour),
                   2); // 1 px above the bar
        EXPECT_LE (qv::pictures::distance (image.getPixelAt (c.markerColumn, 378), c.colour),
                   2); // 1 px below it
        if (c.filledColumn >= 0)
        {
            EXPECT_LE (qv::pictures::distance (image.getPixelAt (c.filledColumn, 372),
                                               qv::pictures::over (trough, c.colour, 0.35f)),
                       2);
        }
        EXPECT_LE (qv::pictures::distance (image.getPixelAt (c.plainColumn, 372), trough), 1);
        EXPECT_LE (qv::pictures::distance (
                       image.getPixelAt (c.filledColumn >= 0 ? c.filledColumn : c.plainColumn, 367), trough),
                   1); // the fill leaves 2 px of trough above it
    }
}

TEST_F (MeterPanelPicture, ShowsTheCorrelationValueOnceValid)
{
    editor.meters.correlation = 0.5f;
    editor.meters.correlationValid = true;
    expectText (picture(), rowText ("0.50", 378.32f, 16.0f, 11.5f, true, juce::Justification::centred,
                                    qv::palette::text));
}

TEST_F (MeterPanelPicture, FormatsLevelsWithMinusInfWithoutAValue)
{
    const struct
    {
        float value;
        int decimals;
        const char* text;
    } cases[] {
        { -inf, 1, "-inf" },     { inf, 1, "-inf" }, { std::numeric_limits<float>::quiet_NaN(), 1, "-inf" },
        { -12.34f, 1, "-12.3" }, { 0.0f, 1, "0.0" }, { 3.0f, 2, "3.00" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (qv::Editor::MeterPanel::formatLevel (c.value, c.decimals), juce::String (c.text))
            << c.value;
}

TEST_F (MeterPanelPicture, ShowsTheLargerHeldPeakInScarletOnlyAboveMinus0_1)
{
    const struct
    {
        float held;
        const char* text;
        juce::Colour colour;
    } cases[] {
        { -0.1f, "-0.1", qv::palette::text },
        { -0.09f, "-0.1", qv::palette::scarlet },
        { 3.0f, "3.0", qv::palette::scarlet },
        { -20.0f, "-20.0", qv::palette::text },
    };
    for (const auto& c : cases)
    {
        editor.heldPeakDb[0] = -inf;
        editor.heldPeakDb[1] = c.held;
        expectText (picture(), rowText (c.text, 202.32f, 16.0f, 11.5f, false,
                                        juce::Justification::centredRight, c.colour));
    }
}

TEST_F (MeterPanelPicture, ShowsTheLargerRms)
{
    editor.meters.rmsDb[0] = -18.04f;
    editor.meters.rmsDb[1] = -30.0f;
    expectText (picture(), rowText ("-18.0", 218.32f, 16.0f, 11.5f, false, juce::Justification::centredRight,
                                    qv::palette::text));
}

TEST_F (MeterPanelPicture, ShowsLoudnessAboveMinus70WithOneDecimal)
{
    auto& loudness = processor.loudness;
    loudness.momentary = -23.04f;
    loudness.shortTerm = -70.0f;
    // Ten momentary values at -20 LUFS in the gating histogram.
    const auto bin = 500;
    loudness.histogramCounts[bin] = 10;
    loudness.histogramEnergy[bin] = 10.0 * std::pow (10.0, (-20.0 + 0.691) / 10.0);

    const auto image = picture();
    const auto right = juce::Justification::centredRight;
    expectText (image, rowText ("-23.0", 268.32f, 18.0f, 13.0f, true, right, qv::palette::text));
    expectText (image, rowText ("--", 286.32f, 18.0f, 13.0f, true, right, qv::palette::text));
    expectText (image, rowText ("-20.0", 304.32f, 30.0f, 20.0f, true, right, qv::palette::amber));
}

TEST_F (MeterPanelPicture, MouseDownClearsTheHeldPeaks)
{
    editor.heldPeakDb[0] = -3.0f;
    editor.heldPeakDb[1] = -6.0f;

    panel.mouseDown (
        qv::pictures::mouseEventAt (panel, { 150.0f, 400.0f }, juce::ModifierKeys::rightButtonModifier));

    EXPECT_EQ (editor.heldPeakDb[0], -inf);
    EXPECT_EQ (editor.heldPeakDb[1], -inf);
    const auto image = picture();
    expectText (image, rowText ("-inf", 202.32f, 16.0f, 11.5f, false, juce::Justification::centredRight,
                                qv::palette::text));
    EXPECT_LE (qv::pictures::distance (image.getPixelAt (76, 182), qv::palette::text), 2);
}
} // namespace
