/*
 * Tests where the synth bundle is looked for: at the path in QUORVELLA_SYNTH_VST3, in the folder
 * in QUORVELLA_VST3_DIR, and in "release" folders from a start folder upwards. When none of them
 * has it, the answer is a path under the working directory. Each test sets up its own temporary
 * folders and environment variables and compares the path strings returned.
 */
#include "hosting/SynthLocator.h"

#include "support/ScopedEnvironment.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace quorvella
{

namespace
{
    const juce::String bundleName = defaultSynthBundleName;

    struct LocatorFixture : testing::Test
    {
        LocatorFixture()
        {
            // Values inherited from the shell that runs the tests would otherwise decide the
            // result.
            environment.unset ("QUORVELLA_SYNTH_VST3").unset ("QUORVELLA_VST3_DIR");
        }

        // A folder eleven levels deep: root/d1/d2/.../d11, the "executable folder" of the search.
        juce::File deepFolder() const
        {
            // Eleven levels keep the climb inside the temporary folder: nine levels up from d11 is
            // d2, and ten is d1.
            auto dir = temp.path();

            for (int i = 1; i <= 11; ++i)
                dir = dir.getChildFile ("d" + juce::String (i));

            dir.createDirectory();
            return dir;
        }

        // The bundle is an empty folder, which is enough because the search goes by existence and
        // not by content.
        static juce::File placeBundle (const juce::File& folder, const juce::String& name = bundleName)
        {
            const auto bundle = folder.getChildFile (name);
            bundle.createDirectory();
            return bundle;
        }

        // Nothing is created here: the search returns this path whether or not a bundle is there.
        juce::String fallback() const
        {
            return juce::File::getCurrentWorkingDirectory().getChildFile ("release").getChildFile (bundleName).getFullPathName();
        }

        test::TempFolder temp;
        test::ScopedEnvironment environment;
    };
}

TEST_F (LocatorFixture, ExplicitPathWinsAndIsReturnedAsRead)
{
    const auto explicitBundle = placeBundle (temp.path(), "Custom.vst3");
    placeBundle (temp / "dir");

    // The slash is added to the string because juce::File drops a trailing one; the result must
    // still have it.
    environment.set ("QUORVELLA_SYNTH_VST3", (explicitBundle.getFullPathName() + "/").toStdString())
               .set ("QUORVELLA_VST3_DIR", (temp / "dir").getFullPathName().toStdString());

    EXPECT_EQ (locateSynthBundleFrom (bundleName, deepFolder()), explicitBundle.getFullPathName() + "/");
}

TEST_F (LocatorFixture, ExplicitPathIsIgnoredWhenMissingOrForOtherNames)
{
    const auto inDir = placeBundle (temp / "dir");
    placeBundle (temp / "dir", "Other.vst3");
    // Here the trailing slash must leave no trace: the expected path has a single separator before
    // the bundle name.
    environment.set ("QUORVELLA_VST3_DIR", ((temp / "dir").getFullPathName() + "/").toStdString());

    environment.set ("QUORVELLA_SYNTH_VST3", (temp / "missing.vst3").getFullPathName().toStdString());
    EXPECT_EQ (locateSynthBundleFrom (bundleName, deepFolder()), inDir.getFullPathName());

    // The variable now names an existing bundle, but it counts only for the default name, so
    // "Other.vst3" is taken from the folder instead.
    environment.set ("QUORVELLA_SYNTH_VST3", inDir.getFullPathName().toStdString());
    EXPECT_EQ (locateSynthBundleFrom ("Other.vst3", deepFolder()), (temp / "dir/Other.vst3").getFullPathName());
}

TEST_F (LocatorFixture, UpwardSearchCoversTheExecutableFolderAndNineAncestors)
{
    const auto start = deepFolder();

    // Nine levels up is the last folder searched; a bundle ten levels up is there but must not be
    // found.
    struct Case { int levelsUp; bool found; };
    const Case cases[] = { { 0, true }, { 2, true }, { 9, true }, { 10, false } };

    for (const auto& c : cases)
    {
        auto dir = start;

        for (int i = 0; i < c.levelsUp; ++i)
            dir = dir.getParentDirectory();

        const auto release = dir.getChildFile ("release");
        const auto bundle = placeBundle (release);

        EXPECT_EQ (locateSynthBundleFrom (bundleName, start), c.found ? bundle.getFullPathName() : fallback())
            << c.levelsUp << " levels up";

        // A bundle left behind would be found in the next round: the one in d11 would hide the
        // fallback expected for ten levels.
        release.deleteRecursively();
    }
}

TEST_F (LocatorFixture, PlainFileCountsAndNothingFoundGivesTheWorkingDirectoryFallback)
{
    const auto start = deepFolder();
    EXPECT_EQ (locateSynthBundleFrom (bundleName, start), fallback());
    // The root has no parent to climb to, so the search must end there as well.
    EXPECT_EQ (locateSynthBundleFrom (bundleName, juce::File ("/")), fallback());

    const auto file = start.getChildFile ("release").getChildFile (bundleName);
    // create() also makes the missing "release" folder.
    file.create();
    EXPECT_EQ (locateSynthBundleFrom (bundleName, start), file.getFullPathName());
}

TEST_F (LocatorFixture, StartupCopyDoesNotFollowTheEnvironment)
{
    const auto before = startupSynthPath();
    const auto bundle = placeBundle (temp.path());
    environment.set ("QUORVELLA_SYNTH_VST3", bundle.getFullPathName().toStdString());

    // The startup path stays as it was first read, while locateSynthBundle looks at the variable
    // when it is called.
    EXPECT_EQ (startupSynthPath(), before);
    EXPECT_EQ (locateSynthBundle (bundleName), bundle.getFullPathName());
}

} // namespace quorvella
