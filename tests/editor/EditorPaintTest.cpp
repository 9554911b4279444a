/*
 * Paints the editor's own surface into a 1000 x 580 software image and compares it pixel by pixel
 * with a picture built separately from the palette and the expected texts. The logo rectangle and
 * the header rule row are left out of that comparison and get their own checks. The fixtures
 * inherit EditorHarness, so each test works on an editor over a processor. The footer cases
 * prepare the processor at a sample rate and set the graph's hover position before painting. Other
 * tests pin the rule's gradient, the FFT size shown after an update while frozen, and the logo's
 * placement.
 */
#include "EditorHarness.h"
#include "Pictures.h"

#include "editor/Palette.h"

namespace
{
using qv::pictures::Text;
using qv::test::EditorHarness;
namespace palette = qv::palette;
using Rect = juce::Rectangle<int>;

juce::String utf8 (const char* text)
{
    // The bytes are read as UTF-8, so multi-byte characters in the footer texts arrive as one
    // character each.
    return juce::String (juce::CharPointer_UTF8 (text));
}

// The footer's left text whenever no hover read-out applies, as in the cases with a null left
// text.
const juce::String hint = "Hover the display for frequency, note and level. Double-click clears peak hold. "
                          "Audio passes through unchanged.";

// At the default size of 1000 x 580.
const Rect logoArea { 14, 9, 64, 38 };
// This is the last of the 56 header rows; expectedSurface fills it as plain band, but the editor
// draws the rule there.
const int ruleRow = 55;

juce::Image newImage()
{
    // The image starts cleared to transparent, so anything left unpainted differs from a painted
    // background.
    return { juce::Image::ARGB, 1000, 580, true, juce::SoftwareImageType() };
}

juce::Image paintOf (qv::Editor& editor)
{
    auto image = newImage();
    juce::Graphics g (image);
    // Only the editor's own paint runs here, not its child components, so the graph and meters
    // stay out of the picture.
    editor.paint (g);
    return image;
}

/** What the editor's surface should show at 1000 x 580, apart from the logo and the header
    rule: the window gradient, the header band and the texts, each on one line in its
    rectangle, cut with an ellipsis. */
juce::Image expectedSurface (const juce::String& footerLeft, const juce::String& footerRight)
{
    const auto left = juce::Justification::centredLeft;
    const juce::Rectangle<float> footer { 16, 554, 968, 26 };

    const Text texts[] {
        { "Quillscope", { 90, 10, 260, 22 }, 20.0f, true, left, palette::text },
        { "SPECTRUM ANALYZER  /  1.0  /  FREE",
          { 91, 32, 300, 14 },
          11.0f,
          false,
          left,
          palette::textSecondary },
        { "MODE", { 18, 62, 153, 12 }, 10.0f, true, left, palette::textDim },
        { "RESOLUTION", { 181, 62, 153, 12 }, 10.0f, true, left, palette::textDim },
        { "SMOOTHING", { 344, 62, 153, 12 }, 10.0f, true, left, palette::textDim },
        { "SLOPE", { 507, 62, 153, 12 }, 10.0f, true, left, palette::textDim },
        { "SPEED", { 670, 62, 153, 12 }, 10.0f, true, left, palette::textDim },
        { "RANGE", { 833, 62, 153, 12 }, 10.0f, true, left, palette::textDim },
        { footerLeft, footer, 11.5f, false, left, palette::textSecondary },
        { footerRight, footer, 11.5f, false, juce::Justification::centredRight, palette::textDim },
    };

    auto image = newImage();
    juce::Graphics g (image);
    // A vertical gradient over the whole window; the next fill paints the top 56 rows over it in
    // flat background for the header band.
    g.setGradientFill ({ palette::backgroundTop, 0.0f, 0.0f, palette::background, 0.0f, 580.0f, false });
    g.fillRect (0, 0, 1000, 580);
    g.setColour (palette::background);
    g.fillRect (0, 0, 1000, 56);

    for (const auto& text : texts)
        qv::pictures::draw (g, text);

    return image;
}

/** The pixels where the two pictures differ, outside the logo area and the rule row. */
::testing::AssertionResult sameSurface (const juce::Image& actual, const juce::Image& expected)
{
    const juce::Image::BitmapData a (actual, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData e (expected, juce::Image::BitmapData::readOnly);
    int differences = 0;
    juce::String first;

    // Every differing pixel is counted, but only the first is described, to keep the failure
    // message short.
    for (int y = 0; y < 580; ++y)
        for (int x = 0; x < 1000; ++x)
            if (y != ruleRow && !logoArea.contains (x, y) &&
                a.getPixelColour (x, y) != e.getPixelColour (x, y))
                if (differences++ == 0)
                    first << x << ", " << y << ": " << a.getPixelColour (x, y).toDisplayString (true)
                          << " instead of " << e.getPixelColour (x, y).toDisplayString (true);

    if (differences == 0)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << differences << " pixels differ, the first at " << first;
}

// Counts the pixels of the area within tolerance of the colour; the tests use this to prove that
// text or ink was really drawn.
int pixelsNear (const juce::Image& image, Rect area, juce::Colour colour, int tolerance)
{
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += qv::pictures::distance (image.getPixelAt (x, y), colour) <= tolerance ? 1 : 0;

    return count;
}

class EditorPaint : public ::testing::Test, protected EditorHarness
{
};

// The right-hand footer at the harness defaults, the same text as the OutsideTheDisplay case.
const auto defaultRightText = utf8 ("48.0 kHz  \xc2\xb7  8192-point FFT");

TEST_F (EditorPaint, HeaderLabelsAndFooterAtTheDefaultSize)
{
    const auto painted = paintOf (editor);

    EXPECT_TRUE (sameSurface (painted, expectedSurface (hint, defaultRightText)));

    // The texts are really there (fonts exist), so the comparison above can fail.
    EXPECT_GT (pixelsNear (painted, { 90, 10, 120, 22 }, palette::text, 8), 20);
    EXPECT_GT (pixelsNear (painted, { 16, 554, 400, 26 }, palette::textSecondary, 8), 20);
}

TEST_F (EditorPaint, HeaderRuleRunsFromMintOverAmberToLilac)
{
    const auto painted = paintOf (editor);
    // The expected rule colour is the band's background moved 70% toward the named colour.
    const auto onBackground = [] (juce::Colour c) { return palette::background.interpolatedWith (c, 0.7f); };

    EXPECT_LE (qv::pictures::distance (painted.getPixelAt (0, ruleRow), onBackground (palette::mint)), 3);
    EXPECT_LE (qv::pictures::distance (painted.getPixelAt (500, ruleRow), onBackground (palette::amber)), 3);
    EXPECT_LE (qv::pictures::distance (painted.getPixelAt (999, ruleRow), onBackground (palette::lilac)), 3);

    // The rule is the header's last row alone: the header band above, the window below.
    EXPECT_EQ (painted.getPixelAt (500, ruleRow - 1), palette::background);
    // The row below must be far from the rule colour, showing that the rule is one row high.
    EXPECT_GT (qv::pictures::distance (painted.getPixelAt (500, ruleRow + 1), onBackground (palette::amber)),
               60);
}

struct FooterCase
{
    const char* name;
    float hoverX;
    double sampleRate;
    const char* left; // null for the hint
    const char* right;
};

// A hoverX of -1 is outside the display and shows the hint. A hoverX of 1000 lies past the graph's
// width, and its read-out still gives a frequency. The At96000 case reads the same 632 Hz at x 380
// as the Middle case at 48 kHz.
const FooterCase footerCases[] {
    { "OutsideTheDisplay", -1.0f, 48000.0, nullptr, "48.0 kHz  \xc2\xb7  8192-point FFT" },
    { "LeftEdge", 0.0f, 48000.0, "20 Hz   D#0 +49 ct", "48.0 kHz  \xc2\xb7  8192-point FFT" },
    { "Middle", 380.0f, 48000.0, "632 Hz   D#5 +28 ct", "48.0 kHz  \xc2\xb7  8192-point FFT" },
    { "BeyondTheWidth", 1000.0f, 48000.0, "177.17 kHz   F13 -16 ct", "48.0 kHz  \xc2\xb7  8192-point FFT" },
    { "At44100", -1.0f, 44100.0, nullptr, "44.1 kHz  \xc2\xb7  8192-point FFT" },
    { "At96000", 380.0f, 96000.0, "632 Hz   D#5 +28 ct", "96.0 kHz  \xc2\xb7  8192-point FFT" },
};

// Gives gtest the case name for failure output instead of raw bytes.
void PrintTo (const FooterCase& c, std::ostream* os)
{
    *os << c.name;
}

class EditorFooter : public EditorPaint, public ::testing::WithParamInterface<FooterCase>
{
};

TEST_P (EditorFooter, ShowsHintOrReadOutAndSampleRateWithFftSize)
{
    const auto& c = GetParam();
    processor.prepareToPlay (c.sampleRate, 512);
    editor.graph.hoverPosition = { c.hoverX, 100.0f };

    const auto left = c.left == nullptr ? hint : utf8 (c.left);
    EXPECT_TRUE (sameSurface (paintOf (editor), expectedSurface (left, utf8 (c.right))));
}

// Each case is named after its name field, so names must be unique and valid test identifiers.
INSTANTIATE_TEST_SUITE_P (Cases, EditorFooter, ::testing::ValuesIn (footerCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST_F (EditorPaint, FftSizeFollowsResolutionAtTheNextTickEvenWhileFrozen)
{
    editor.freezeButton.setToggleState (true, juce::dontSendNotification);
    // Resolution 0 gives the 2048-point size checked below.
    setParameter ("qvResolution", 0.0f);

    // Before a tick, the footer still shows the old size.
    EXPECT_TRUE (sameSurface (paintOf (editor), expectedSurface (hint, defaultRightText)));

    // The tick picks up the new size even though Freeze is on.
    editor.update (tick);
    EXPECT_TRUE (
        sameSurface (paintOf (editor), expectedSurface (hint, utf8 ("48.0 kHz  \xc2\xb7  2048-point FFT"))));
}

TEST_F (EditorPaint, LogoFitsCentredInItsRectangle)
{
    ASSERT_NE (editor.logo, nullptr);
    const auto painted = paintOf (editor);
    // This is the same colour as the SVG's fill attribute.
    const auto ink = juce::Colour (0xfff4f1ea);

    // The mark is about twice as wide as high: 64 px wide, 31 px high, rows 12 to 43.
    EXPECT_GT (pixelsNear (painted, logoArea, ink, 10), 100);
    // Even at tolerance 60, the top and bottom three rows hold no ink, while the four-pixel strips
    // at each side do. So the mark spans the full width and sits centred in height.
    EXPECT_EQ (pixelsNear (painted, { 14, 9, 64, 3 }, ink, 60), 0);
    EXPECT_EQ (pixelsNear (painted, { 14, 44, 64, 3 }, ink, 60), 0);
    EXPECT_GT (pixelsNear (painted, { 14, 9, 4, 38 }, ink, 60), 0);
    EXPECT_GT (pixelsNear (painted, { 74, 9, 4, 38 }, ink, 60), 0);

    // Without it the header is the same apart from the logo area, which is plain band.
    editor.logo.reset();
    const auto withoutLogo = paintOf (editor);

    // The comparison skips the logo area, so this shows that the logo changes nothing outside it.
    EXPECT_TRUE (sameSurface (withoutLogo, painted));
    // Each pixel of the logo area must match the band colour exactly.
    EXPECT_EQ (pixelsNear (withoutLogo, logoArea, palette::background, 0),
               logoArea.getWidth() * logoArea.getHeight());
}
} // namespace
