#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quorvella::platform
{

/** True when windows can be shown: always on Windows; on Linux when an X display can be
    opened. */
bool isDisplayAvailable();

/** Makes the native window topmost and shows it in front, without moving or resizing it. */
void bringWindowToFront (juce::ComponentPeer&);

/** Repaints the window at once and copies its client area from the screen, as the screen shows
    it (other windows covering it included): an opaque RGB image of the client area's size, or
    an invalid image when the area is empty or cannot be read. */
juce::Image captureClientArea (juce::ComponentPeer&);

} // namespace quorvella::platform
