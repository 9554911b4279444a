/*
 * Tests the editor's window: its rectangles at the default, minimum and maximum sizes, its size
 * limits, the order and look of its children, its six combo boxes bound to parameters, and its
 * three buttons. Each test builds an EditorHarness, which holds a Processor with an Editor on it.
 * Nothing here runs the message loop, so every update is one the test makes itself. The layout
 * figures follow from fixed margins: a 16 px edge, a 56 px header, a 34 px control strip at y 62,
 * a 26 px footer, and a 196 px meter panel to the right of the graph.
 */
#include "EditorHarness.h"

#include "processor/Choices.h"

namespace
{
using Rect = juce::Rectangle<int>;

// One window size with every rectangle expected at it; analyserPoints is half the graph width.
struct LayoutCase
{
    int width, height;
    Rect header, controls, footer, meterPanel, graph, reset, freeze, peakHold;
    int boxWidth;
    int boxX[6];
    std::size_t analyserPoints;
};

// Google Test uses this to name a failing case by its size rather than dumping the raw bytes.
void PrintTo (const LayoutCase& c, std::ostream* os)
{
    *os << c.width << " x " << c.height;
}

// Worked for 1000 x 580: the graph starts at 62 + 34 + 12 = 108, and its height is 580 - 108 - 32
// = 440. The panel x is 1000 - 16 - 196 = 788, and the graph width is 788 - 12 - 16 = 760. The box
// width is (968 - 5 * 10) / 6 = 153, rounded down to 319 at 2000 wide.
const LayoutCase layoutCases[] {
    { 1000,
      580,
      { 0, 0, 1000, 56 },
      { 16, 62, 968, 34 },
      { 0, 554, 1000, 26 },
      { 788, 108, 196, 440 },
      { 16, 108, 760, 440 },
      { 906, 12, 78, 32 },
      { 820, 12, 78, 32 },
      { 716, 12, 96, 32 },
      153,
      { 16, 179, 342, 505, 668, 831 },
      380 },
    { 760,
      440,
      { 0, 0, 760, 56 },
      { 16, 62, 728, 34 },
      { 0, 414, 760, 26 },
      { 548, 108, 196, 300 },
      { 16, 108, 520, 300 },
      { 666, 12, 78, 32 },
      { 580, 12, 78, 32 },
      { 476, 12, 96, 32 },
      113,
      { 16, 139, 262, 385, 508, 631 },
      260 },
    { 2000,
      1200,
      { 0, 0, 2000, 56 },
      { 16, 62, 1968, 34 },
      { 0, 1174, 2000, 26 },
      { 1788, 108, 196, 1060 },
      { 16, 108, 1760, 1060 },
      { 1906, 12, 78, 32 },
      { 1820, 12, 78, 32 },
      { 1716, 12, 96, 32 },
      319,
      { 16, 345, 674, 1003, 1332, 1661 },
      880 },
};

// The editor reference is taken from the harness, which must be declared first so that it is built
// first.
class EditorLayout : public ::testing::TestWithParam<LayoutCase>
{
protected:
    qv::test::EditorHarness harness;
    qv::Editor& editor = harness.editor;
};

TEST_P (EditorLayout, RectanglesAtTheSize)
{
    const auto& c = GetParam();
    // Resizing lays the editor out again, so the rectangles can be read straight after.
    editor.setSize (c.width, c.height);

    EXPECT_EQ (editor.headerArea, c.header);
    EXPECT_EQ (editor.controlsArea, c.controls);
    EXPECT_EQ (editor.footerArea, c.footer);
    EXPECT_EQ (editor.meterPanel.getBounds(), c.meterPanel);
    EXPECT_EQ (editor.graph.getBounds(), c.graph);
    EXPECT_EQ (editor.resetButton.getBounds(), c.reset);
    EXPECT_EQ (editor.freezeButton.getBounds(), c.freeze);
    EXPECT_EQ (editor.peakHoldButton.getBounds(), c.peakHold);

    const juce::ComboBox* boxes[] { &editor.modeBox,  &editor.resolutionBox, &editor.smoothingBox,
                                    &editor.slopeBox, &editor.speedBox,      &editor.rangeBox };

    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (boxes[i]->getBounds(), Rect (c.boxX[i], 76, c.boxWidth, 20)) << "box " << i;
}

TEST_P (EditorLayout, AnalyserGetsOnePointPerTwoGraphPixels)
{
    const auto& c = GetParam();
    editor.setSize (c.width, c.height);

    // The analyser only sizes its curves on an update, so one tick is needed before the counts are
    // checked.
    editor.update (qv::test::EditorHarness::tick);

    for (const auto& curve : editor.analyser.curves)
    {
        // Half the graph width: 760 / 2 = 380.
        EXPECT_EQ (curve.levelDb.size(), c.analyserPoints);
        EXPECT_EQ (curve.peakHoldDb.size(), c.analyserPoints);
    }
}

INSTANTIATE_TEST_SUITE_P (Sizes, EditorLayout, ::testing::ValuesIn (layoutCases),
                          [] (const auto& testCase) {
                              return std::to_string (testCase.param.width) + "x" +
                                     std::to_string (testCase.param.height);
                          });

TEST (EditorWindow, OpensAtTheDefaultSizeWithinItsLimits)
{
    qv::test::EditorHarness harness;
    auto& editor = harness.editor;

    EXPECT_EQ (editor.getWidth(), 1000);
    EXPECT_EQ (editor.getHeight(), 580);
    EXPECT_TRUE (editor.isResizable());

    auto* limits = editor.getConstrainer();
    ASSERT_NE (limits, nullptr);
    // The minimum and maximum match the smallest and largest layout cases above.
    EXPECT_EQ (limits->getMinimumWidth(), 760);
    EXPECT_EQ (limits->getMinimumHeight(), 440);
    EXPECT_EQ (limits->getMaximumWidth(), 2000);
    EXPECT_EQ (limits->getMaximumHeight(), 1200);
}

TEST (EditorWindow, ChildrenInOrderWithTheLook)
{
    qv::test::EditorHarness harness;
    auto& editor = harness.editor;

    const juce::Component* expected[] { &editor.graph,         &editor.meterPanel,   &editor.modeBox,
                                        &editor.resolutionBox, &editor.smoothingBox, &editor.slopeBox,
                                        &editor.speedBox,      &editor.rangeBox,     &editor.peakHoldButton,
                                        &editor.freezeButton,  &editor.resetButton };

    ASSERT_GE (editor.getNumChildComponents(), 11);

    for (int i = 0; i < 11; ++i)
    {
        // Child index follows the order the children were added, so the graph comes first and sits
        // behind everything else.
        EXPECT_EQ (editor.getChildComponent (i), expected[i]) << "child " << i;
        EXPECT_TRUE (expected[i]->isVisible()) << "child " << i;
        EXPECT_EQ (&expected[i]->getLookAndFeel(), &editor.look) << "child " << i;
    }

    EXPECT_EQ (editor.graph.getTitle(), "Spectrum display");
    EXPECT_EQ (editor.graph.getDescription(),
               "Frequency spectrum of the input. Hover to read frequency, note and "
               "level. Double-click to clear peak hold.");
    EXPECT_EQ (editor.meterPanel.getTitle(), "Level, loudness and correlation meters");
    EXPECT_EQ (editor.meterPanel.getDescription(), "");
}

TEST (EditorWindow, BoxesBoundToTheirParameters)
{
    qv::test::EditorHarness harness;
    auto& editor = harness.editor;

    struct BoxCase
    {
        juce::ComboBox& box;
        const juce::StringArray& choices;
        const char* title;
        int defaultIndex;
    };

    const BoxCase boxes[] { { editor.modeBox, qv::modeChoices, "Mode", 0 },
                            { editor.resolutionBox, qv::resolutionChoices, "FFT resolution", 2 },
                            { editor.smoothingBox, qv::smoothingChoices, "Smoothing", 2 },
                            { editor.slopeBox, qv::slopeChoices, "Slope", 2 },
                            { editor.speedBox, qv::speedChoices, "Speed", 1 },
                            { editor.rangeBox, qv::rangeChoices, "Range", 1 } };

    // One attachment per box, which is what keeps each box and its parameter in step.
    ASSERT_EQ (editor.comboAttachments.size(), 6u);

    for (const auto& c : boxes)
    {
        SCOPED_TRACE (c.title);
        ASSERT_EQ (c.box.getNumItems(), c.choices.size());

        for (int i = 0; i < c.choices.size(); ++i)
        {
            EXPECT_EQ (c.box.getItemText (i), c.choices[i]);
            // Item IDs start at 1 because a JUCE ComboBox keeps 0 for "nothing selected".
            EXPECT_EQ (c.box.getItemId (i), i + 1);
        }

        EXPECT_EQ (c.box.getTitle(), c.title);
        EXPECT_EQ (c.box.getTooltip(), c.title);
        // The selected index is the parameter's default, which reaches the box through its
        // attachment.
        EXPECT_EQ (c.box.getSelectedItemIndex(), c.defaultIndex);
    }
}

TEST (EditorWindow, Buttons)
{
    qv::test::EditorHarness harness;
    auto& editor = harness.editor;

    struct ButtonCase
    {
        juce::TextButton& button;
        const char* text;
        bool toggles;
        const char* tooltip;
    };

    const ButtonCase buttons[] {
        { editor.peakHoldButton, "Peak hold", true,
          "Show the highest level reached at each frequency. Double-click the display to clear it." },
        { editor.freezeButton, "Freeze", true, "Hold the current picture" },
        { editor.resetButton, "Reset", false, "Clear peak hold, level peaks and integrated loudness" },
    };

    for (const auto& c : buttons)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (c.button.getButtonText(), c.text);
        EXPECT_EQ (c.button.getClickingTogglesState(), c.toggles);
        EXPECT_EQ (c.button.getTooltip(), c.tooltip);
    }

    // Peak hold takes the parameter's state (on by default); Freeze starts off.
    EXPECT_TRUE (editor.peakHoldButton.getToggleState());
    // Freeze does not take a starting state from a parameter here, so it begins switched off.
    EXPECT_FALSE (editor.freezeButton.getToggleState());
}
} // namespace
