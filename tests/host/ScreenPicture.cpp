/*
 * Opens its own X display connection, syncs it, then reads the given area of the component's
 * native window as a ZPixmap and copies it pixel by pixel into a JUCE RGB image. A component
 * without a peer, or a display that fails to open, gives an empty image.
 */
#include "ScreenPicture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace qv::test
{
juce::Image screenPictureOf (juce::Component& windowContent, juce::Rectangle<int> area)
{
    auto* peer = windowContent.getPeer();
    auto* display = XOpenDisplay (nullptr);

    if (peer == nullptr || display == nullptr)
        return {};

    // The peer's native handle is read as the X window id of the component's window.
    const auto window = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();
    // The sync makes the server finish the drawing requests sent so far before the area is read.
    XSync (display, False);
    auto* pixels = XGetImage (display, window, area.getX(), area.getY(), (unsigned int) area.getWidth(),
                              (unsigned int) area.getHeight(), AllPlanes, ZPixmap);
    juce::Image picture;

    if (pixels != nullptr)
    {
        picture = juce::Image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);

        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
            {
                // The red, green and blue bytes are taken from bits 16, 8 and 0 of each pixel
                // value, and the casts drop any higher bits.
                const auto pixel = XGetPixel (pixels, x, y);
                picture.setPixelAt (x, y,
                                    juce::Colour ((juce::uint8) (pixel >> 16), (juce::uint8) (pixel >> 8),
                                                  (juce::uint8) pixel));
            }

        XDestroyImage (pixels);
    }

    // Reached only once the window was found, whether or not the image could be read.
    XCloseDisplay (display);
    return picture;
}
} // namespace qv::test
