#pragma once

#include "editor/Fonts.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

/** Helpers for reading the pictures that the editor and its parts paint:
    colours of single pixels, and where a text was drawn.

    A text is located by its ink: the pixels that differ clearly from the plain
    ground below them. The expected ink comes from drawing the expected text
    alone, with the same font, box and justification, so the comparison holds
    whatever the typeface's metrics are.
*/
namespace qv::pictures
{
/** The component's picture as the software renderer draws it. */
inline juce::Image pictureOf (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

/** A mouse event on the component at a position in its own coordinates. */
inline juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position,
                                      juce::ModifierKeys modifiers = {}, int numberOfClicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(),
             position,
             modifiers,
             0.0f,
             0.0f,
             0.0f,
             0.0f,
             0.0f,
             &component,
             &component,
             now,
             position,
             now,
             numberOfClicks,
             false };
}

/** Which channels of two colours distance compares: alpha too where a picture has
    transparent parts. */
enum class Channels
{
    colour,
    colourAndAlpha
};

/** The largest difference between two colours in any of red, green and blue, and alpha
    when asked. */
inline int distance (juce::Colour a, juce::Colour b, Channels channels = Channels::colour)
{
    const auto colourDistance =
        std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                    std::abs (a.getBlue() - b.getBlue()) });
    if (channels == Channels::colour)
        return colourDistance;
    return std::max (colourDistance, std::abs (a.getAlpha() - b.getAlpha()));
}

/** What a translucent colour leaves on a ground it covers entirely. */
inline juce::Colour over (juce::Colour ground, juce::Colour translucent)
{
    return ground.overlaidWith (translucent);
}

/** colour at the given opacity over a ground. */
inline juce::Colour over (juce::Colour ground, juce::Colour colour, float alpha)
{
    return over (ground, colour.withAlpha (alpha));
}

/** The bounds of every pixel of area that differs from the ground by more than a
    text's half-covered edge would; empty when there is none. */
inline juce::Rectangle<int> inkBounds (const juce::Image& image, juce::Rectangle<int> area,
                                       juce::Colour ground)
{
    constexpr int inkThreshold = 50;
    area = area.getIntersection (image.getBounds());
    juce::Rectangle<int> ink;
    bool found = false;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (distance (image.getPixelAt (x, y), ground) > inkThreshold)
            {
                const juce::Rectangle<int> pixel (x, y, 1, 1);
                ink = found ? ink.getUnion (pixel) : pixel;
                found = true;
            }
    return ink;
}

/** The ink pixel that stands out most from the ground. */
inline juce::Colour strongestInk (const juce::Image& image, juce::Rectangle<int> area, juce::Colour ground)
{
    juce::Colour strongest = ground;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (distance (image.getPixelAt (x, y), ground) > distance (strongest, ground))
                strongest = image.getPixelAt (x, y);
    return strongest;
}

/** True when pixel is colour drawn over ground at some coverage: text ink of
    that colour, however much of the pixel the glyph covers. */
inline bool isInkOf (juce::Colour pixel, juce::Colour colour, juce::Colour ground)
{
    const float span[] { float (colour.getRed() - ground.getRed()),
                         float (colour.getGreen() - ground.getGreen()),
                         float (colour.getBlue() - ground.getBlue()) };
    const float seen[] { float (pixel.getRed() - ground.getRed()),
                         float (pixel.getGreen() - ground.getGreen()),
                         float (pixel.getBlue() - ground.getBlue()) };
    const auto widest =
        std::max_element (span, span + 3, [] (float a, float b) { return std::abs (a) < std::abs (b); }) -
        span;
    const auto coverage = seen[widest] / span[widest];
    if (coverage < 0.5f)
        return false;
    for (int c = 0; c < 3; ++c)
        if (std::abs (seen[c] - coverage * span[c]) > 12.0f)
            return false;
    return true;
}

/** One line of text as the editor draws it. */
struct Text
{
    juce::String text;
    juce::Rectangle<float> box;
    float fontHeight;
    bool bold;
    juce::Justification justification;
    juce::Colour colour;
};

/** Draws the text on one line in its box, cut with an ellipsis when too long. */
inline void draw (juce::Graphics& g, const Text& text)
{
    g.setColour (text.colour);
    g.setFont (makeFont (text.fontHeight, text.bold));
    g.drawText (text.text, text.box, text.justification, true);
}

/** Where the ink of the texts lies when they alone are drawn on the ground, in a picture of the given size.
 */
inline juce::Rectangle<int> expectedInk (const std::vector<Text>& texts, juce::Rectangle<int> pictureBounds,
                                         juce::Colour ground)
{
    juce::Image alone (juce::Image::ARGB, pictureBounds.getWidth(), pictureBounds.getHeight(), true,
                       juce::SoftwareImageType());
    {
        juce::Graphics g (alone);
        g.fillAll (ground);
        for (const auto& text : texts)
            draw (g, text);
    }
    return inkBounds (alone, alone.getBounds(), ground);
}

/** Expects the ink of the texts in the picture just where drawing them alone puts it, in the first one's
 * colour. */
inline void expectTexts (const juce::Image& picture, const std::vector<Text>& texts, juce::Colour ground)
{
    SCOPED_TRACE (texts.front().text.toStdString());
    const auto expected = expectedInk (texts, picture.getBounds(), ground);
    ASSERT_FALSE (expected.isEmpty()) << "no typeface drew the text";
    EXPECT_EQ (inkBounds (picture, expected.expanded (2), ground).toString(), expected.toString());
    const auto ink = strongestInk (picture, expected, ground);
    EXPECT_TRUE (isInkOf (ink, texts.front().colour, ground)) << ink.toDisplayString (false);
}

inline void expectText (const juce::Image& picture, const Text& text, juce::Colour ground)
{
    expectTexts (picture, { text }, ground);
}
} // namespace qv::pictures
