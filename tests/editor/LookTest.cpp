#include "Pictures.h"

#include "editor/Editor.h"
#include "editor/Palette.h"

#include <gtest/gtest.h>

namespace
{
using qv::Editor;
using qv::pictures::over;
namespace palette = qv::palette;

/** True when every channel of the two colours, alpha included, differs by at most the tolerance. */
::testing::AssertionResult near (juce::Colour actual, juce::Colour expected, int tolerance)
{
    if (qv::pictures::distance (actual, expected, qv::pictures::Channels::colourAndAlpha) <= tolerance)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure()
           << "pixel " << actual.toDisplayString (true) << ", expected " << expected.toDisplayString (true);
}

const juce::Colour transparent { 0x00000000 };

TEST (Palette, TwelveOpaqueColours)
{
    const std::pair<juce::Colour, juce::uint32> colours[] {
        { palette::background, 0xff080c10 },    { palette::backgroundTop, 0xff0e151b },
        { palette::surface, 0xff141d24 },       { palette::panel, 0xff10181e },
        { palette::outline, 0xff26333d },       { palette::text, 0xffe9eef2 },
        { palette::textSecondary, 0xff8a9aa6 }, { palette::textDim, 0xff5b6b77 },
        { palette::mint, 0xff3ee0d0 },          { palette::amber, 0xffffb547 },
        { palette::scarlet, 0xffff5a4f },       { palette::lilac, 0xffb98cff },
    };

    for (const auto& [colour, argb] : colours)
        EXPECT_EQ (colour.getARGB(), argb);
}

TEST (Look, ColourTable)
{
    Editor::Look look;

    const std::pair<int, juce::Colour> table[] {
        { juce::ComboBox::backgroundColourId, palette::surface },
        { juce::ComboBox::textColourId, palette::text },
        { juce::ComboBox::outlineColourId, palette::outline },
        { juce::ComboBox::arrowColourId, palette::amber },
        { juce::PopupMenu::backgroundColourId, palette::surface },
        { juce::PopupMenu::textColourId, palette::text },
        { juce::PopupMenu::highlightedBackgroundColourId, palette::amber },
        { juce::PopupMenu::highlightedTextColourId, palette::background },
        { juce::TextButton::buttonColourId, palette::surface },
        { juce::TextButton::buttonOnColourId, palette::amber },
        { juce::TextButton::textColourOffId, palette::text },
        { juce::TextButton::textColourOnId, palette::background },
        { juce::TooltipWindow::backgroundColourId, palette::surface },
        { juce::TooltipWindow::textColourId, palette::text },
    };

    for (const auto& [id, colour] : table)
    {
        SCOPED_TRACE (juce::String::toHexString (id).toStdString());
        EXPECT_EQ (look.findColour (id), colour);
    }

    // Everything else stays the base's dark scheme.
    EXPECT_EQ (look.findColour (juce::ResizableWindow::backgroundColourId),
               juce::LookAndFeel_V4().findColour (juce::ResizableWindow::backgroundColourId));
}

void expectFont (const juce::Font& font, float height, bool bold)
{
    EXPECT_FLOAT_EQ (font.getHeight(), height);
    EXPECT_EQ (font.isBold(), bold);
    EXPECT_FALSE (font.isItalic());
    EXPECT_EQ (font.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
}

TEST (Look, Fonts)
{
    Editor::Look look;
    juce::ComboBox box;
    juce::TextButton button;

    expectFont (look.getComboBoxFont (box), 13.0f, false);
    expectFont (look.getPopupMenuFont(), 14.0f, false);

    // Half the button height, at most 13.5.
    const std::pair<int, float> buttonFonts[] { { 16, 8.0f }, { 20, 10.0f }, { 27, 13.5f }, { 32, 13.5f } };

    for (const auto& [buttonHeight, fontHeight] : buttonFonts)
    {
        SCOPED_TRACE (buttonHeight);
        expectFont (look.getTextButtonFont (button, buttonHeight), fontHeight, true);
    }
}

TEST (Look, ComboBoxTextStaysClearOfTheChevron)
{
    Editor::Look look;
    juce::ComboBox box;
    juce::Label label;
    box.setSize (153, 20);

    look.positionComboBoxText (box, label);

    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (8, 0, 127, 20));
    expectFont (label.getFont(), 13.0f, false);
}

struct ButtonCase
{
    const char* name;
    bool on, highlighted, down;
    juce::Colour fill;    // the middle of the button
    juce::Colour outline; // the outline colour itself, over the edge
};

TEST (Look, ButtonBackgroundStates)
{
    // The palette lives in another translation unit, so the expectations are built here,
    // after static initialisation.
    const auto outlineGrey = palette::outline.brighter (0.2f);
    const auto amberOutline = palette::amber.brighter (0.2f);
    const auto white = juce::Colours::white;

    const ButtonCase buttonCases[] {
        { "off", false, false, false, palette::surface, outlineGrey },
        { "off, under the mouse", false, true, false, over (palette::surface, white, 0.05f),
          palette::amber.withAlpha (0.6f) },
        { "off, held down away from the mouse", false, false, true, over (palette::surface, white, 0.1f),
          outlineGrey },
        { "off, held down under the mouse", false, true, true, over (palette::surface, white, 0.1f),
          palette::amber.withAlpha (0.6f) },
        { "on", true, false, false, palette::amber, amberOutline },
        { "on, under the mouse", true, true, false, over (palette::amber, white, 0.05f), amberOutline },
        { "on, held down", true, false, true, over (palette::amber, white, 0.1f), amberOutline },
    };

    Editor::Look look;

    for (const auto& c : buttonCases)
    {
        SCOPED_TRACE (c.name);

        juce::TextButton button;
        button.setSize (78, 32);
        button.setToggleState (c.on, juce::dontSendNotification);

        juce::Image image (juce::Image::ARGB, 78, 32, true, juce::SoftwareImageType());
        {
            juce::Graphics g (image);
            look.drawButtonBackground (g, button, juce::Colours::red, c.highlighted, c.down);
        }

        EXPECT_TRUE (near (image.getPixelAt (39, 16), c.fill, 2));

        // The outline is centred on the half-pixel inset, so it covers the edge pixel
        // column entirely, over half a pixel of fill and overlay (the layers round a little
        // differently from one composite colour).
        const auto edge = over (over (transparent, c.fill.withMultipliedAlpha (0.5f)), c.outline);
        EXPECT_TRUE (near (image.getPixelAt (0, 16), edge, 8));
        EXPECT_TRUE (near (image.getPixelAt (77, 16), edge, 8));
        EXPECT_TRUE (near (image.getPixelAt (39, 0), edge, 8));

        // Rounded corners leave the corner pixel nearly empty.
        EXPECT_LT (image.getPixelAt (0, 0).getAlpha(), 128);
    }
}

/** The box drawn at 153 x 20; reads its edge, its inside and its chevron. */
juce::Image drawBox (bool mouseOver)
{
    juce::Image image (juce::Image::ARGB, 153, 20, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    Editor::Look::drawComboBoxFace (g, 153, 20, mouseOver);
    return image;
}

TEST (Look, ComboBoxFace)
{
    const std::pair<bool, juce::Colour> states[] { { false, palette::outline.brighter (0.2f) },
                                                   { true, palette::amber.withAlpha (0.6f) } };

    for (const auto& [mouseOver, outline] : states)
    {
        SCOPED_TRACE (mouseOver ? "mouse over" : "mouse away");
        const auto image = drawBox (mouseOver);
        const auto halfFill = over (transparent, palette::surface.withMultipliedAlpha (0.5f));

        EXPECT_TRUE (near (image.getPixelAt (0, 10), over (halfFill, outline), 3));
        EXPECT_TRUE (near (image.getPixelAt (60, 19), over (halfFill, outline), 3));
        EXPECT_TRUE (near (image.getPixelAt (60, 10), palette::surface, 1));

        // The chevron's tip lies 13 px from the right edge, 2 px below the middle, at (140, 12);
        // its arms rise to 1.5 px above the middle, 3.5 px either side. Pixels on the
        // stroke are mostly amber, those clear of it plain surface.
        const auto amberShare = [&image] (int x, int y)
        {
            const auto red = static_cast<float> (image.getPixelAt (x, y).getRed());
            return (red - palette::surface.getRed()) / (palette::amber.getRed() - palette::surface.getRed());
        };

        for (const auto& p :
             { juce::Point<int> (140, 11), juce::Point<int> (137, 9), juce::Point<int> (142, 9) })
            EXPECT_GT (amberShare (p.x, p.y), 0.5f) << p.toString();

        for (const auto& p :
             { juce::Point<int> (133, 9), juce::Point<int> (148, 9), juce::Point<int> (140, 14),
               juce::Point<int> (140, 6), juce::Point<int> (140, 9) })
            EXPECT_TRUE (near (image.getPixelAt (p.x, p.y), palette::surface, 1)) << p.toString();
    }
}

TEST (Look, ComboBoxPictureIgnoresThePress)
{
    Editor::Look look;
    juce::ComboBox box;
    box.setSize (153, 20);

    const auto drawn = [&] (bool down)
    {
        juce::Image image (juce::Image::ARGB, 153, 20, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        look.drawComboBox (g, 153, 20, down, 0, 0, 153, 20, box);
        return image;
    };

    const auto up = drawn (false);
    const auto down = drawn (true);
    const auto away = drawBox (false);

    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 153; ++x)
        {
            ASSERT_EQ (up.getPixelAt (x, y), down.getPixelAt (x, y)) << x << ", " << y;
            ASSERT_EQ (up.getPixelAt (x, y), away.getPixelAt (x, y)) << x << ", " << y;
        }
}

// The pointer over a combo box in a window of its own: the X server moves the real
// pointer, which isMouseOver reads back, and the window's peer takes the motion as
// the window system delivers it, so that the framework itself finds the component
// under the mouse. The window needs a display (this suite runs under Xvfb).
class LookUnderTheMouse : public ::testing::Test
{
protected:
    LookUnderTheMouse()
    {
        box.setLookAndFeel (&look);
        box.addItem ("Mid/Side", 1);
        box.setSelectedId (1, juce::dontSendNotification);
        box.setBounds (100, 80, 153, 20);

        window.setBounds (200, 200, 400, 200);
        window.addAndMakeVisible (box);
        window.addToDesktop (0);
        window.setVisible (true);
    }

    ~LookUnderTheMouse() override { box.setLookAndFeel (nullptr); }

    /** Moves the pointer to a point of the box and returns the component under it. */
    juce::Component* pointAt (juce::Point<int> inBox)
    {
        auto* peer = window.getPeer();
        const auto onScreen = box.localPointToGlobal (inBox);
        juce::Desktop::setMousePosition (onScreen);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                peer->globalToLocal (onScreen.toFloat()), {},
                                juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
        return juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
    }

    Editor::Look look;
    juce::ComboBox box;
    juce::Component window;
};

TEST_F (LookUnderTheMouse, ComboBoxOutlineTurnsAmberOverTheBoxAndOverItsTextLabel)
{
    auto* label = box.getChildComponent (0);
    ASSERT_NE (dynamic_cast<juce::Label*> (label), nullptr);

    struct Case
    {
        const char* name;
        juce::Point<int> pointer; // in the box's coordinates
        juce::Component* underTheMouse;
        juce::Colour outline;
    };

    const Case cases[] {
        { "over the text label", { 40, 10 }, label, palette::amber.withAlpha (0.6f) },
        { "over the chevron, clear of the label", { 145, 10 }, &box, palette::amber.withAlpha (0.6f) },
        { "beside the box", { -40, 10 }, &window, palette::outline.brighter (0.2f) },
    };

    const auto halfFill = over (transparent, palette::surface.withMultipliedAlpha (0.5f));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_EQ (pointAt (c.pointer), c.underTheMouse);

        const auto picture = box.createComponentSnapshot (box.getLocalBounds(), true, 1.0f);
        EXPECT_TRUE (near (picture.getPixelAt (0, 10), over (halfFill, c.outline), 3));
        EXPECT_TRUE (near (picture.getPixelAt (60, 0), over (halfFill, c.outline), 3));
    }
}
} // namespace
