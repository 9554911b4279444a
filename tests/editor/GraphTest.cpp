#include "EditorHarness.h"
#include "Pictures.h"

#include "editor/Palette.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using qv::pictures::Text;

constexpr int graphWidth = 760;
constexpr int graphHeight = 440;
constexpr int numPoints = 380;

/** The brightness of a pixel: the sum of its red, green and blue. */
int brightness (juce::Colour c)
{
    return c.getRed() + c.getGreen() + c.getBlue();
}

/** How strongly a pixel shows mint: its green above its red. */
int mintness (juce::Colour c)
{
    return c.getGreen() - c.getRed();
}

/** A frequency label of the display at the default size: plain 10 px text in a 40 x 12 box
    above the bottom edge. */
Text frequencyLabel (const char* text, float left, juce::Justification justification)
{
    return { text, { left, 425.0f, 40.0f, 12.0f }, 10.0f, false, justification, qv::palette::textDim };
}

/** A display 760 x 440 px, as at the editor's default size, in an editor over a real processor. */
class GraphPicture : public testing::Test, protected qv::test::EditorHarness
{
protected:
    void SetUp() override
    {
        graph.setSize (graphWidth, graphHeight);
        editor.peakHoldButton.setToggleState (false, juce::dontSendNotification);
    }

    /** Audio has arrived and the last frame gave these curves. */
    void showCurves (std::vector<float> curve0, std::vector<float> curve1 = {})
    {
        auto& analyser = editor.analyser;
        analyser.numFilled = 4096;
        analyser.numCurves = curve1.empty() ? 1 : 2;
        analyser.curves[0].levelDb = curve0;
        analyser.curves[0].peakHoldDb = std::vector<float> (curve0.size(), -200.0f);
        if (!curve1.empty())
        {
            analyser.curves[1].levelDb = curve1;
            analyser.curves[1].peakHoldDb = std::vector<float> (curve1.size(), -200.0f);
        }
    }

    static std::vector<float> flat (float levelDb) { return std::vector<float> (numPoints, levelDb); }

    juce::Image picture() { return qv::pictures::pictureOf (graph); }

    /** The ground under a text in row y: the display's background left of every line. */
    static juce::Colour groundAt (const juce::Image& image, int y) { return image.getPixelAt (2, y); }

    qv::Editor::Graph& graph = editor.graph;
};

TEST_F (GraphPicture, MapsFrequencyLogarithmicallyAcrossTheWidth)
{
    EXPECT_FLOAT_EQ (graph.frequencyToX (20.0), 0.0f);
    EXPECT_FLOAT_EQ (graph.frequencyToX (20000.0), 760.0f);
    EXPECT_NEAR (graph.frequencyToX (20.0 * std::sqrt (1000.0)), 380.0f, 1e-3f);
    EXPECT_NEAR (graph.frequencyToX (100.0), 177.07f, 0.01f);

    editor.settings.maxFrequency = 16000.0f;
    EXPECT_FLOAT_EQ (graph.frequencyToX (16000.0), 760.0f);
}

TEST_F (GraphPicture, MapsLevelLinearlyOverTheRangeReadAtEveryCall)
{
    const struct
    {
        int rangeIndex;
        float levelDb, y;
    } cases[] {
        { 1, 0.0f, 6.0f },       { 1, -90.0f, 422.0f },   { 1, -45.0f, 214.0f },
        { 1, 10.0f, -40.2222f }, { 1, -95.0f, 445.111f }, { 0, -60.0f, 422.0f },
        { 0, -30.0f, 214.0f },   { 2, -120.0f, 422.0f },  { 2, -60.0f, 214.0f },
    };
    for (const auto& c : cases)
    {
        setParameter ("qvRange", c.rangeIndex);
        EXPECT_NEAR (graph.levelToY (c.levelDb), c.y, 1e-3f) << c.rangeIndex << " " << c.levelDb;
    }
}

/** The level grid at each range: one line per step, labelled from 0 down. */
struct LevelGrid
{
    int rangeIndex;
    std::vector<int> rows;
    std::vector<const char*> labels;
};

class GraphLevelGrid : public GraphPicture, public testing::WithParamInterface<LevelGrid>
{
};

TEST_P (GraphLevelGrid, DrawsOneLabelledRowPerStep)
{
    const auto& grid = GetParam();
    setParameter ("qvRange", grid.rangeIndex);
    const auto image = picture();
    constexpr int column = 310; // clear of every frequency line

    for (size_t i = 0; i < grid.rows.size(); ++i)
    {
        const auto row = grid.rows[i];
        SCOPED_TRACE (grid.labels[i]);
        const auto lift =
            brightness (image.getPixelAt (column, row)) - brightness (image.getPixelAt (column, row + 3));
        if (i == 0)
            EXPECT_GT (lift, 50); // the 0 dB line, white at 0.1
        else
            EXPECT_TRUE (lift > 20 && lift < 50) << lift; // white at 0.05

        std::vector<Text> texts { { grid.labels[i],
                                    { 6.0f, float (row + 2), 34.0f, 11.0f },
                                    10.0f,
                                    false,
                                    juce::Justification::centredLeft,
                                    qv::palette::textDim } };
        if (row == graphHeight - 18) // the floor label shares its corner with the 20 Hz label
            texts.push_back (frequencyLabel ("20", 4.0f, juce::Justification::centredLeft));
        qv::pictures::expectTexts (image, texts, groundAt (image, row + 7));
    }

    // Between the lines and below the last one the ground stays plain.
    for (int row = grid.rows.back() + 2; row < graphHeight - 18; ++row)
        EXPECT_LT (std::abs (brightness (image.getPixelAt (column, row)) -
                             brightness (image.getPixelAt (column, row + 1))),
                   6)
            << row;
}

INSTANTIATE_TEST_SUITE_P (
    Ranges, GraphLevelGrid,
    testing::Values (
        LevelGrid { 0,
                    { 6, 47, 89, 130, 172, 214, 255, 297, 338, 380, 422 },
                    { "0", "-6", "-12", "-18", "-24", "-30", "-36", "-42", "-48", "-54", "-60" } },
        LevelGrid { 1,
                    { 6, 61, 116, 172, 227, 283, 338, 394 },
                    { "0", "-12", "-24", "-36", "-48", "-60", "-72", "-84" } },
        LevelGrid { 2,
                    { 6, 47, 89, 130, 172, 214, 255, 297, 338, 380, 422 },
                    { "0", "-12", "-24", "-36", "-48", "-60", "-72", "-84", "-96", "-108", "-120" } }));

TEST_F (GraphPicture, DrawsMajorAndMinorFrequencyColumns)
{
    const auto image = picture();
    constexpr int row = 200; // clear of every level line
    const struct
    {
        double hz;
        int column;
        bool major;
    } lines[] { { 30.0, 44, false },
                { 100.0, 177, true },
                { 200.0, 253, true },
                { 1000.0, 430, true },
                { 10000.0, 683, true } };
    for (const auto& line : lines)
    {
        const auto lift = brightness (image.getPixelAt (line.column, row)) -
                          brightness (image.getPixelAt (line.column - 2, row));
        if (line.major)
            EXPECT_TRUE (lift > 40 && lift < 75) << line.hz << " Hz: " << lift; // white at 0.085
        else
            EXPECT_TRUE (lift > 12 && lift < 35) << line.hz << " Hz: " << lift; // white at 0.035
    }
}

TEST_F (GraphPicture, LabelsMajorFrequenciesWithEndLabelsKeptInside)
{
    const auto image = picture();
    for (const auto& text : { frequencyLabel ("20", 4.0f, juce::Justification::centredLeft),
                              frequencyLabel ("50", 80.0f, juce::Justification::centred),
                              frequencyLabel ("100", 157.0f, juce::Justification::centred),
                              frequencyLabel ("1k", 410.0f, juce::Justification::centred),
                              frequencyLabel ("5k", 587.0f, juce::Justification::centred),
                              frequencyLabel ("20k", 716.0f, juce::Justification::centredRight) })
        qv::pictures::expectText (image, text, groundAt (image, 431));
}

TEST_F (GraphPicture, EndsTheGridAtTheHighestDisplayFrequency)
{
    editor.settings.maxFrequency = 16000.0f; // a sample rate of 32 kHz
    const auto image = picture();
    qv::pictures::expectText (image, frequencyLabel ("10k", 686.0f, juce::Justification::centred),
                              groundAt (image, 431));
    EXPECT_TRUE (qv::pictures::inkBounds (image, { 730, 424, 29, 14 }, groundAt (image, 431)).isEmpty());
}

TEST_F (GraphPicture, WaitsForAudioWithoutCurvesOrReadOut)
{
    showCurves (flat (-20.0f));
    editor.analyser.numFilled = 0;
    graph.hoverPosition = { 380.0f, 200.0f };
    const auto image = picture();

    qv::pictures::expectText (image,
                              { "Waiting for audio",
                                { 0.0f, 0.0f, float (graphWidth), float (graphHeight) },
                                14.0f,
                                false,
                                juce::Justification::centred,
                                qv::palette::textSecondary },
                              groundAt (image, 220));
    for (int y = 0; y < graphHeight; y += 2)
        for (int x = 0; x < graphWidth; x += 2)
            ASSERT_LT (mintness (image.getPixelAt (x, y)), 20) << x << ", " << y;
}

/** The column of the most strongly mint pixel in a row. */
int curveColumn (const juce::Image& image, int row)
{
    int best = -1, bestMint = 0;
    for (int x = 0; x < image.getWidth(); ++x)
        if (mintness (image.getPixelAt (x, row)) > bestMint)
        {
            bestMint = mintness (image.getPixelAt (x, row));
            best = x;
        }
    return best;
}

TEST_F (GraphPicture, HoldsCurvePointsBetween40PxAboveZeroAndTheFloor)
{
    // +30 dB would lie at y = -132.7 and -95 dB at y = 445.1; the points sit at -34 and 422.
    showCurves ({ 30.0f, -95.0f });
    const auto image = picture();
    EXPECT_NEAR (curveColumn (image, 100), 760.0 * 134.5 / 456.0, 1.5);
    EXPECT_NEAR (curveColumn (image, 400), 760.0 * 434.5 / 456.0, 1.5);
}

TEST_F (GraphPicture, DrawsPeakHoldOnlyWhileTheButtonIsOn)
{
    showCurves (flat (-60.0f));
    editor.analyser.curves[0].peakHoldDb = flat (-30.0f); // row 144.67 at range 90
    const auto peakRowMint = [this] { return mintness (picture().getPixelAt (380, 144)); };

    EXPECT_LT (peakRowMint(), 10);
    editor.peakHoldButton.setToggleState (true, juce::dontSendNotification);
    EXPECT_GT (peakRowMint(), 40);
}

TEST_F (GraphPicture, DoubleClickDropsThePeakHoldToTheFloor)
{
    showCurves (flat (-60.0f));
    editor.analyser.curves[0].peakHoldDb = flat (-30.0f);
    editor.peakHoldButton.setToggleState (true, juce::dontSendNotification);

    graph.mouseDoubleClick (qv::pictures::mouseEventAt (graph, { 100.0f, 100.0f }, {}, 2));

    for (auto level : editor.analyser.curves[0].peakHoldDb)
        ASSERT_EQ (level, -200.0f);
    EXPECT_LT (mintness (picture().getPixelAt (380, 144)), 10);
}

/** The legend shown with two curves, by mode. */
struct Legend
{
    int mode;
    const char* first;
    const char* second;
};

class GraphLegend : public GraphPicture, public testing::WithParamInterface<Legend>
{
};

TEST_P (GraphLegend, PlacesSwatchesAndNamesAtTheTopRight)
{
    editor.settings.mode = GetParam().mode;
    showCurves (flat (-60.0f), flat (-70.0f));
    const auto image = picture();

    EXPECT_LE (qv::pictures::distance (image.getPixelAt (641, 13), qv::palette::mint), 2);
    EXPECT_LE (qv::pictures::distance (image.getPixelAt (652, 13), qv::palette::mint), 2);
    EXPECT_LE (qv::pictures::distance (image.getPixelAt (699, 13), qv::palette::amber), 2);
    EXPECT_LE (qv::pictures::distance (image.getPixelAt (710, 13), qv::palette::amber), 2);
    for (const auto x : { 638, 655, 696, 713 })
        EXPECT_GT (qv::pictures::distance (image.getPixelAt (x, 13), qv::palette::mint), 60) << x;

    const auto ground = groundAt (image, 13);
    const char* const names[] { GetParam().first, GetParam().second };
    for (int j = 0; j < 2; ++j) // the names 58 px apart, from x 658
        qv::pictures::expectText (image,
                                  { names[j],
                                    { 658.0f + 58.0f * j, 6.0f, 40.0f, 14.0f },
                                    11.0f,
                                    true,
                                    juce::Justification::centredLeft,
                                    qv::palette::text },
                                  ground);
}

INSTANTIATE_TEST_SUITE_P (Modes, GraphLegend,
                          testing::Values (Legend { 1, "Mid", "Side" }, Legend { 2, "Left", "Right" },
                                           Legend { 0, "Left",
                                                    "Right" })); // frozen after leaving Left / Right

TEST_F (GraphPicture, ShowsNoLegendForOneCurve)
{
    showCurves (flat (-60.0f));
    const auto image = picture();
    EXPECT_GT (qv::pictures::distance (image.getPixelAt (645, 13), qv::palette::mint), 60);
    EXPECT_TRUE (qv::pictures::inkBounds (image, { 630, 4, 128, 18 }, groundAt (image, 13)).isEmpty());
}

TEST_F (GraphPicture, ReadOutTextGivesFrequencyNoteAndLevel)
{
    const juce::String dot (juce::CharPointer_UTF8 ("  \xc2\xb7  "));
    const struct
    {
        double hz;
        float levelDb, rangeDb;
        juce::String text;
    } cases[] {
        { 20.0, -95.0f, 90.0f, "20 Hz" + dot + "D#0 +49 ct" + dot + "below -90 dB" },
        { 20.0, -90.0f, 90.0f, "20 Hz" + dot + "D#0 +49 ct" + dot + "-90.0 dB" },
        { 440.0, -12.34f, 60.0f, "440 Hz" + dot + "A4" + dot + "-12.3 dB" },
        { 1000.0, -120.5f, 120.0f, "1.00 kHz" + dot + "B5 +21 ct" + dot + "below -120 dB" },
        { 1000.0, 3.0f, 60.0f, "1.00 kHz" + dot + "B5 +21 ct" + dot + "3.0 dB" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (qv::Editor::Graph::readOutText (c.hz, c.levelDb, c.rangeDb), c.text);
}

/** Where the hover box's plain fill lies; its outline covers the pixels of its edges. */
struct BoxExtent
{
    int left = -1, right = -1, top = -1, bottom = -1;
};

/** The extent of the box's fill through a pixel of it, along the pixel's row and column. */
BoxExtent findBox (const juce::Image& image, int column, int row)
{
    const auto isBox = [&image] (int x, int y)
    {
        return image.getBounds().contains (x, y) &&
               qv::pictures::distance (image.getPixelAt (x, y), qv::palette::surface) <= 3;
    };
    if (!isBox (column, row))
        return {};
    BoxExtent box { column, column, row, row };
    while (isBox (box.left - 1, row))
        --box.left;
    while (isBox (box.right + 1, row))
        ++box.right;
    while (isBox (column, box.top - 1))
        --box.top;
    while (isBox (column, box.bottom + 1))
        ++box.bottom;
    return box;
}

/** The hover box width: the text's width in the 12 px bold font, rounded up, plus 18. */
int boxWidthFor (const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (qv::makeFont (12.0f, true), text, 0.0f, 0.0f);
    return static_cast<int> (std::ceil (glyphs.getBoundingBox (0, -1, true).getWidth())) + 18;
}

TEST_F (GraphPicture, ReadsTheLowestPointAtTheLeftEdge)
{
    showCurves (flat (-45.0f)); // row 214
    graph.hoverPosition = { 0.0f, 300.0f };
    const auto width = boxWidthFor (qv::Editor::Graph::readOutText (20.0, -45.0f, 90.0f));
    const auto box = findBox (picture(), 14, 180 + 5); // a row above the text
    EXPECT_EQ (box.left, 10 + 1);
    EXPECT_EQ (box.right, 10 + width - 2);
    EXPECT_EQ (box.top, 180 + 1);
    EXPECT_EQ (box.bottom, 180 + 22);
}

TEST_F (GraphPicture, KeepsTheHoverBoxInsideTheDisplay)
{
    // The box reads the display point nearest the mouse: x 759.9 is point 379, at x 760 and
    // 20 kHz; x 380 is point 190 (189.5 rounded to even), at x 381 and 638 Hz.
    const struct
    {
        const char* where;
        float levelDb;
        float hoverX;
        const char* readOut;
        int (*boxLeft) (int boxWidth);
        int boxTop;
    } cases[] {
        // The box stops 6 px inside the right edge.
        { "right edge", -45.0f, 759.9f, "20.00 kHz  \xc2\xb7  D#10 +8 ct  \xc2\xb7  -45.0 dB",
          [] (int boxWidth) { return graphWidth - boxWidth - 6; }, 180 },
        // The box 10 px right of the point; the dot stops on the 0 dB row, the box at y 6.
        { "top", 5.0f, 380.0f, "638 Hz  \xc2\xb7  D#5 +44 ct  \xc2\xb7  5.0 dB", [] (int) { return 391; },
          6 },
        // The dot on the floor row, the box 34 px above it.
        { "bottom", -95.0f, 380.0f, "638 Hz  \xc2\xb7  D#5 +44 ct  \xc2\xb7  below -90 dB",
          [] (int) { return 391; }, 422 - 34 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.where);
        showCurves (flat (c.levelDb));
        graph.hoverPosition = { c.hoverX, 20.0f };
        const auto width = boxWidthFor (juce::String (juce::CharPointer_UTF8 (c.readOut)));
        const auto left = c.boxLeft (width);

        const auto box = findBox (picture(), left + 4, c.boxTop + 5);
        EXPECT_EQ (box.left, left + 1);
        EXPECT_EQ (box.right, left + width - 2);
        EXPECT_EQ (box.top, c.boxTop + 1);
        EXPECT_EQ (box.bottom, c.boxTop + 22);
        EXPECT_LE (box.right, graphWidth - 8);
    }
}

TEST_F (GraphPicture, FollowsTheMouseAndForgetsItOnExit)
{
    graph.mouseMove (qv::pictures::mouseEventAt (graph, { 123.5f, 45.25f }));
    EXPECT_EQ (graph.hoverPosition, juce::Point<float> (123.5f, 45.25f));

    graph.mouseExit (qv::pictures::mouseEventAt (graph, { 123.5f, 45.25f }));
    EXPECT_EQ (graph.hoverPosition, juce::Point<float> (-1.0f, -1.0f));

    showCurves (flat (-45.0f));
    const auto image = picture();
    for (int x = 0; x < graphWidth; ++x)
        ASSERT_GT (qv::pictures::distance (image.getPixelAt (x, 192), qv::palette::surface), 3) << x;
}
} // namespace
