#pragma once

#include <juce_core/juce_core.h>

namespace quorvella
{

struct WindowSize
{
    int width = 1060;
    int height = 750;

    bool operator== (const WindowSize& other) const { return width == other.width && height == other.height; }
};

/** {application data}/Quorvella/harness_window.json; empty when the folder cannot be named. */
juce::File windowSizeFile();

/** The size stored in a window-size file: "winW" and "winH" converted to integers (1060 and 750
    when missing), the width limited to 400..4000 and the height to 300..4000. The default size
    when the file is missing, a folder, or not a JSON object. */
WindowSize loadWindowSize (const juce::File&);

/** Stores the size as {"winW": w, "winH": h}, replacing the file whole (its folder is created),
    unless either side is below 200 pixels or a folder stands at the path. Failures are silent. */
void saveWindowSize (const juce::File&, int width, int height);

} // namespace quorvella
