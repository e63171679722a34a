#pragma once

#include <juce_core/juce_core.h>

namespace quorvella::test
{

/** A new empty folder below the system's temporary folder, deleted with everything in it when
    the object goes. Its name is unique across processes: test programs run side by side, and
    a name merely unused when looked at could be taken by two of them at once. */
class TempFolder
{
public:
    TempFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("quorvella-test-" + juce::Uuid().toString()))
    {
        folder.createDirectory();
    }

    ~TempFolder() { folder.deleteRecursively(); }

    const juce::File& path() const { return folder; }
    juce::File operator/ (const juce::String& relative) const { return folder.getChildFile (relative); }

private:
    juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (TempFolder)
};

} // namespace quorvella::test
