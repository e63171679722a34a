/*
 * Tests replacing a file so that readers see the old content or the new, not a part of it. Text is
 * written to the file a replacement object offers and reaches the target on commit; an object
 * destroyed without a commit leaves the target as it was. Links are followed to the file they
 * name, folders are refused and devices are written directly.
 */
#include "common/FileReplacement.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace quorvella
{

namespace
{
    // What the folder holds besides the given names (hidden files included): temporary files left behind.
    juce::StringArray leftovers (const juce::File& folder, const juce::StringArray& expected)
    {
        juce::StringArray names;

        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
            if (! expected.contains (entry.getFile().getFileName()))
                names.add (entry.getFile().getFileName());

        return names;
    }

    // The text goes to whichever file the replacement offers, which is the target itself when it
    // writes in place.
    bool write (ReplacementFile& replacement, const juce::String& text)
    {
        return replacement.getFile().replaceWithText (text);
    }
}

TEST (FileReplacement, ReplacesWholeOrNotAtAll)
{
    test::TempFolder temp;
    const auto target = temp / "a/b/out.txt";

    {
        // The folders a/b do not exist yet, so this also shows that missing parents are created.
        // The inner scope destroys the object before the target is read again.
        ReplacementFile replacement (target);
        EXPECT_FALSE (replacement.writesInPlace());
        ASSERT_TRUE (write (replacement, "first"));
        EXPECT_FALSE (target.exists()) << "nothing is in place before the commit";
        EXPECT_TRUE (replacement.commit());
    }
    EXPECT_EQ (target.loadFileAsString(), "first");

    {
        // No commit follows, so leaving the scope discards the text and "first" remains.
        ReplacementFile replacement (target);
        ASSERT_TRUE (write (replacement, "abandoned"));
    }
    EXPECT_EQ (target.loadFileAsString(), "first");

    {
        ReplacementFile replacement (target);
        ASSERT_TRUE (write (replacement, "second"));
        EXPECT_TRUE (replacement.commit());
    }
    EXPECT_EQ (target.loadFileAsString(), "second");
    // Looked at after two commits and one abandoned write, so both ways of ending must remove
    // their temporary file.
    EXPECT_EQ (leftovers (target.getParentDirectory(), { "out.txt" }), juce::StringArray());
}

TEST (FileReplacement, NeverReplacesFoldersLinksOrDevices)
{
    test::TempFolder temp;
    const auto folder = temp / "folder";
    ASSERT_TRUE (replaceFileWithText (folder.getChildFile ("inside.txt"), "kept"));
    EXPECT_FALSE (replaceFileWithText (folder, "{}"));
    EXPECT_EQ (folder.getChildFile ("inside.txt").loadFileAsString(), "kept");

   #if ! JUCE_WINDOWS
    // Creating symbolic links needs a privilege on Windows; devices have other names there.
    const auto named = temp / "data/named.txt";
    ASSERT_TRUE (replaceFileWithText (named, "old"));
    const auto link = temp / "link.txt";
    ASSERT_TRUE (named.createSymbolicLink (link, true));

    // The link has to survive: the new text goes into the file it points to, and the link is not
    // swapped for a plain file.
    ASSERT_TRUE (replaceFileWithText (link, "new"));
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_EQ (named.loadFileAsString(), "new");
    // The search is in the folder of the real file, not in that of the link.
    EXPECT_EQ (leftovers (named.getParentDirectory(), { "named.txt" }), juce::StringArray());

    const juce::File device ("/dev/null");
    ReplacementFile replacement (device);
    EXPECT_TRUE (replacement.writesInPlace());
    EXPECT_EQ (replacement.getFile(), device);
    EXPECT_TRUE (replaceFileWithText (device, "discarded"));
    // On Linux this device reports a full disk on writing, and that failure must reach the caller.
    EXPECT_FALSE (replaceFileWithText (juce::File ("/dev/full"), "no room"));
   #endif
}

} // namespace quorvella
