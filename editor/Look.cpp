/*
 * Gives the editor's widgets their look: the constructor sets palette colours for combo boxes,
 * popup menus, text buttons and tooltips, and the overrides draw rounded buttons and combo boxes
 * with amber accents. drawComboBox only passes the hover state on to drawComboBoxFace.
 * positionComboBoxText keeps the label clear of the chevron that drawComboBoxFace draws. All fonts
 * come from makeFont.
 */
#include "editor/Editor.h"
#include "editor/Fonts.h"
#include "editor/Palette.h"

#include <algorithm>

namespace qv
{
namespace
{
// One corner radius is shared by buttons and combo box faces so that they match.
constexpr float cornerSize = 5.0f;

/** The bounds of a widget drawn at half-pixel inset, so that one-pixel outlines lie on whole pixels. */
juce::Rectangle<float> insetArea (int width, int height)
{
    return juce::Rectangle<int> (width, height).toFloat().reduced (0.5f);
}
} // namespace

Editor::Look::Look()
{
    setColour (juce::ComboBox::backgroundColourId, palette::surface);
    setColour (juce::ComboBox::textColourId, palette::text);
    setColour (juce::ComboBox::outlineColourId, palette::outline);
    setColour (juce::ComboBox::arrowColourId, palette::amber);
    setColour (juce::PopupMenu::backgroundColourId, palette::surface);
    setColour (juce::PopupMenu::textColourId, palette::text);
    // A highlighted menu item is amber with background-coloured text, the same pairing as a button
    // that is on.
    setColour (juce::PopupMenu::highlightedBackgroundColourId, palette::amber);
    setColour (juce::PopupMenu::highlightedTextColourId, palette::background);
    setColour (juce::TextButton::buttonColourId, palette::surface);
    setColour (juce::TextButton::buttonOnColourId, palette::amber);
    setColour (juce::TextButton::textColourOffId, palette::text);
    setColour (juce::TextButton::textColourOnId, palette::background);
    setColour (juce::TooltipWindow::backgroundColourId, palette::surface);
    setColour (juce::TooltipWindow::textColourId, palette::text);
}

void Editor::Look::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                         bool highlighted, bool down)
{
    // A button that is on is filled amber, otherwise surface. Hovering adds a 5 % white wash and
    // pressing adds 10 %, drawn over the fill.
    const auto area = insetArea (button.getWidth(), button.getHeight());
    const auto on = button.getToggleState();

    g.setColour (on ? palette::amber : palette::surface);
    g.fillRoundedRectangle (area, cornerSize);

    if (highlighted || down)
    {
        g.setColour (juce::Colours::white.withAlpha (down ? 0.1f : 0.05f));
        g.fillRoundedRectangle (area, cornerSize);
    }

    // The toggle state decides the outline before the highlight does.
    const auto outline = on            ? palette::amber.brighter (0.2f)
                         : highlighted ? palette::amber.withAlpha (0.6f)
                                       : palette::outline.brighter (0.2f);
    g.setColour (outline);
    g.drawRoundedRectangle (area, cornerSize, 1.0f);
}

juce::Font Editor::Look::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // The font is half the button height, capped at 13.5 px: a 24 px button gets 12 px and a 30 px
    // button gets 13.5 px.
    return makeFont (std::min (static_cast<float> (buttonHeight) * 0.5f, 13.5f), true);
}

juce::Font Editor::Look::getPopupMenuFont()
{
    return makeFont (14.0f);
}

void Editor::Look::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                 juce::ComboBox& box)
{
    // Children included: the mouse over the box's text label counts as over the box.
    drawComboBoxFace (g, width, height, box.isMouseOver (true));
}

// Takes sizes and a hover flag instead of the box, so the face does not depend on any ComboBox
// state other than what drawComboBox passes in.
void Editor::Look::drawComboBoxFace (juce::Graphics& g, int width, int height, bool mouseOver)
{
    const auto area = insetArea (width, height);

    g.setColour (palette::surface);
    g.fillRoundedRectangle (area, cornerSize);

    // The outline turns amber while the mouse is over the box, the same cue as a hovered button.
    g.setColour (mouseOver ? palette::amber.withAlpha (0.6f) : palette::outline.brighter (0.2f));
    g.drawRoundedRectangle (area, cornerSize, 1.0f);

    // A downward chevron, its tip 13 px from the right edge and 2 px below the middle.
    const auto cx = static_cast<float> (width) - 13.0f;
    const auto cy = static_cast<float> (height) * 0.5f;

    juce::Path chevron;
    chevron.startNewSubPath (cx - 3.5f, cy - 1.5f);
    chevron.lineTo (cx, cy + 2.0f);
    chevron.lineTo (cx + 3.5f, cy - 1.5f);

    g.setColour (palette::amber);
    g.strokePath (chevron,
                  juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

juce::Font Editor::Look::getComboBoxFont (juce::ComboBox&)
{
    return makeFont (13.0f);
}

void Editor::Look::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The text ends 18 px before the right edge, clear of the chevron.
    label.setBounds (8, 0, box.getWidth() - 26, box.getHeight());
    // The label uses the same font that getComboBoxFont returns, so the text and the box agree.
    label.setFont (getComboBoxFont (box));
}
} // namespace qv
