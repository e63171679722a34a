// Screen capture on X11: the client area's pixels are read from the root window at the
// window's position on the screen, so what the screen shows is what the picture holds
// (including windows of other processes or plugins embedded as child windows).

#include "ScreenCapture.h"

#if JUCE_LINUX || JUCE_BSD

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace quorvella::platform
{

namespace
{
    struct DisplayConnection
    {
        DisplayConnection() : display (XOpenDisplay (nullptr)) {}
        ~DisplayConnection() { if (display != nullptr) XCloseDisplay (display); }

        Display* const display;
    };

    ::Window windowOf (juce::ComponentPeer& peer)
    {
        return static_cast<::Window> (reinterpret_cast<juce::pointer_sized_uint> (peer.getNativeHandle()));
    }

    // The colour of a pixel from its value and the visual's channel masks.
    juce::uint8 channel (unsigned long pixel, unsigned long mask)
    {
        if (mask == 0)
            return 0;

        int shift = 0;

        while (((mask >> shift) & 1) == 0)
            ++shift;

        const auto bits = static_cast<int> (std::log2 (static_cast<double> ((mask >> shift) + 1)));
        const auto value = (pixel & mask) >> shift;
        return static_cast<juce::uint8> (bits >= 8 ? value >> (bits - 8) : value << (8 - bits));
    }
}

bool isDisplayAvailable()
{
    return DisplayConnection().display != nullptr;
}

void bringWindowToFront (juce::ComponentPeer& peer)
{
    peer.setAlwaysOnTop (true);
    peer.toFront (true);

    DisplayConnection connection;

    if (connection.display != nullptr)
    {
        XMapRaised (connection.display, windowOf (peer));
        XSync (connection.display, False);
    }
}

juce::Image captureClientArea (juce::ComponentPeer& peer)
{
    peer.performAnyPendingRepaintsNow();

    DisplayConnection connection;
    auto* display = connection.display;

    if (display == nullptr)
        return {};

    XSync (display, False);

    XWindowAttributes attributes;

    if (XGetWindowAttributes (display, windowOf (peer), &attributes) == 0 || attributes.width <= 0 || attributes.height <= 0)
        return {};

    const auto root = DefaultRootWindow (display);
    int screenX = 0, screenY = 0;
    ::Window child = 0;
    XTranslateCoordinates (display, windowOf (peer), root, 0, 0, &screenX, &screenY, &child);

    // Only the part that lies on the screen can be read.
    XWindowAttributes rootAttributes;
    XGetWindowAttributes (display, root, &rootAttributes);
    const auto x = juce::jmax (0, screenX), y = juce::jmax (0, screenY);
    const auto width = juce::jmin (attributes.width, rootAttributes.width - x);
    const auto height = juce::jmin (attributes.height, rootAttributes.height - y);

    if (width <= 0 || height <= 0)
        return {};

    auto* pixels = XGetImage (display, root, x, y, static_cast<unsigned int> (width), static_cast<unsigned int> (height), AllPlanes, ZPixmap);

    if (pixels == nullptr)
        return {};

    juce::Image image (juce::Image::RGB, width, height, false);

    {
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

        for (int row = 0; row < height; ++row)
        {
            for (int column = 0; column < width; ++column)
            {
                const auto pixel = XGetPixel (pixels, column, row);
                data.setPixelColour (column, row, juce::Colour (channel (pixel, pixels->red_mask),
                                                                channel (pixel, pixels->green_mask),
                                                                channel (pixel, pixels->blue_mask)));
            }
        }
    }

    XDestroyImage (pixels);
    return image;
}

} // namespace quorvella::platform

#endif
