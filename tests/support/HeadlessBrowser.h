#pragma once

#include <juce_core/juce_core.h>

#include "ProcessRunner.h"

namespace quorvella::test
{

/** Debian's chromium (/usr/bin/chromium), headless and offline, each run with a profile folder of
    its own that goes with the run. Each call runs the browser to its end: what it gives back is
    what the page had once it loaded and its scripts ran. */
struct HeadlessBrowser
{
    /** The page's document as the browser holds it (--dump-dom), in a window of this size. */
    static ProcessResult dumpDom (const juce::String& url, int width, int height);

    /** A picture of the page's window, of this size, into a PNG file (--screenshot=). */
    static ProcessResult screenshot (const juce::String& url, const juce::File& png, int width, int height);

    /** The browser's address of a file, with a fragment if given ("order=suite"). */
    static juce::String fileUrl (const juce::File&, const juce::String& fragment = {});
};

} // namespace quorvella::test
