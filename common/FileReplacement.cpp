#include "FileReplacement.h"

namespace quorvella
{

bool replaceFileWithText (const juce::File& file, const juce::String& text)
{
    // A folder is never replaced by a file. Refused here rather than left to the system: Wine's
    // ReplaceFile "succeeds" by moving the folder aside under a temporary name.
    if (file.isDirectory())
        return false;

    file.getParentDirectory().createDirectory();
    return file.replaceWithText (text);
}

} // namespace quorvella
