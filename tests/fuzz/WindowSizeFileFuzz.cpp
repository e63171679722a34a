// The window-size file (harness_window.json), read by loadWindowSize.

#include "FuzzSupport.h"

#include "app/WindowSizeFile.h"
#include "common/BoundedParsing.h"

using namespace quorvella;

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto file = fuzz::writeInputFile (data, size, "harness_window.json");
    const auto loaded = loadWindowSize (file);
    const auto description = juce::String (loaded.width) + " x " + juce::String (loaded.height);

    // Whatever the file says, the size is within the limits.
    QUORVELLA_FUZZ_CHECK (loaded.width >= 400 && loaded.width <= 4000, description);
    QUORVELLA_FUZZ_CHECK (loaded.height >= 300 && loaded.height <= 4000, description);

    const auto stored = parseJsonWithinDepth (file.loadFileAsString());
    const auto depth = fuzz::nestingDepth (stored);
    QUORVELLA_FUZZ_CHECK (depth <= maxNestingDepth, "nesting depth " + juce::String (depth));

    // Anything but an object gives the default size; so does an object without either member.
    if (! stored.isObject() || (! stored.hasProperty ("winW") && ! stored.hasProperty ("winH")))
        QUORVELLA_FUZZ_CHECK (loaded == WindowSize(), description);

    // The size the window would store for it reads back as it was.
    const auto saved = file.getSiblingFile ("harness_window-saved.json");
    saveWindowSize (saved, loaded.width, loaded.height);
    const auto reread = loadWindowSize (saved);
    saved.deleteFile();
    QUORVELLA_FUZZ_CHECK (reread == loaded, description + " read back as " + juce::String (reread.width) + " x " + juce::String (reread.height));

    return 0;
}
