// Screen capture on Windows with GDI: the client area is copied from the screen's device
// context, so the picture holds what the screen shows.

#include "ScreenCapture.h"

#if JUCE_WINDOWS

#include <windows.h>

namespace quorvella::platform
{

namespace
{
    HWND windowOf (juce::ComponentPeer& peer)
    {
        return static_cast<HWND> (peer.getNativeHandle());
    }

    void makeTopmost (HWND window)
    {
        // The zeros for position and size are placeholders: SWP_NOMOVE and SWP_NOSIZE make the
        // call ignore them, so only the stacking order and visibility change.
        SetWindowPos (window, HWND_TOPMOST, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE);
    }
}

bool isDisplayAvailable()
{
    return true;
}

void bringWindowToFront (juce::ComponentPeer& peer)
{
    makeTopmost (windowOf (peer));
    SetForegroundWindow (windowOf (peer));
}

juce::Image captureClientArea (juce::ComponentPeer& peer)
{
    const auto window = windowOf (peer);
    makeTopmost (window);
    // RDW_UPDATENOW has the window and its children paint before the call returns, so the copy
    // below does not start while their repaint is still pending.
    RedrawWindow (window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);

    POINT origin { 0, 0 };
    // The copy reads from the whole screen's device context, so the client area's own (0, 0) has
    // to be turned into screen coordinates first.
    ClientToScreen (window, &origin);
    RECT client {};
    GetClientRect (window, &client);
    // GetClientRect gives left and top as 0, so right and bottom are the width and height.
    const auto width = static_cast<int> (client.right), height = static_cast<int> (client.bottom);

    // A minimised window has an empty client area, and a failed GetClientRect leaves the zeroed
    // rectangle; both end here with a null image.
    if (width <= 0 || height <= 0)
        return {};

    auto* screen = GetDC (nullptr);
    auto* memory = CreateCompatibleDC (screen);
    auto* bitmap = CreateCompatibleBitmap (screen, width, height);
    auto* previous = SelectObject (memory, bitmap);
    BitBlt (memory, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY);

    std::vector<juce::uint32> pixels (static_cast<size_t> (width) * static_cast<size_t> (height), 0);
    BITMAPINFO info {};
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = width;
    // A negative height asks for rows from the top down, so that row 0 of pixels is row 0 of the
    // image; a positive one would give the picture upside down.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    GetDIBits (memory, bitmap, 0, static_cast<UINT> (height), pixels.data(), &info, DIB_RGB_COLORS);

    juce::Image image (juce::Image::RGB, width, height, false);

    {
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < width; ++x)
            {
                const auto v = pixels[static_cast<size_t> (y) * static_cast<size_t> (width) + static_cast<size_t> (x)];
                // Each value is laid out as 0x00RRGGBB: 0x00204060 gives red 0x20, green 0x40 and
                // blue 0x60.
                data.setPixelColour (x, y, juce::Colour (static_cast<juce::uint8> ((v >> 16) & 0xff),
                                                         static_cast<juce::uint8> ((v >> 8) & 0xff),
                                                         static_cast<juce::uint8> (v & 0xff)));
            }
        }
    }

    // A bitmap cannot be deleted while it is selected into a device context, so the earlier one
    // goes back in first.
    SelectObject (memory, previous);
    DeleteObject (bitmap);
    DeleteDC (memory);
    ReleaseDC (nullptr, screen);
    return image;
}

} // namespace quorvella::platform

#endif
