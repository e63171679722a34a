#include "SynthLocator.h"

#include "common/FilePaths.h"
#include "platform/ProcessEnvironment.h"

namespace quorvella
{

namespace
{
    constexpr int maxUpwardSteps = 10;

    // Computed while the process starts, before main() and before any thread exists.
    const juce::String startupPath = locateSynthBundle (defaultSynthBundleName);
}

juce::String locateSynthBundleFrom (const juce::String& bundleName, const juce::File& executableFolder)
{
    if (bundleName.contains ("Synthesizer"))
    {
        const auto explicitPath = platform::getEnvironmentVariable ("QUORVELLA_SYNTH_VST3");

        if (explicitPath.isNotEmpty() && resolvePath (explicitPath).exists())
            return explicitPath;
    }

    const auto bundleFolder = platform::getEnvironmentVariable ("QUORVELLA_VST3_DIR");

    if (bundleFolder.isNotEmpty())
    {
        const auto candidate = resolvePath (bundleFolder).getChildFile (bundleName);

        if (candidate.exists())
            return candidate.getFullPathName();
    }

    auto dir = executableFolder;

    for (int step = 0; step < maxUpwardSteps; ++step)
    {
        const auto candidate = dir.getChildFile ("release").getChildFile (bundleName);

        if (candidate.exists())
            return candidate.getFullPathName();

        const auto parent = dir.getParentDirectory();

        if (parent.getFullPathName().equalsIgnoreCase (dir.getFullPathName()))
            break;

        dir = parent;
    }

    return juce::File::getCurrentWorkingDirectory().getChildFile ("release").getChildFile (bundleName).getFullPathName();
}

juce::String locateSynthBundle (const juce::String& bundleName)
{
    // The running program's own file as the system knows it (/proc/self/exe, the module's file
    // name on Windows), not a path made from how it was started: a program started through PATH
    // has no folder in its name.
    const auto executable = juce::File::getSpecialLocation (juce::File::hostApplicationPath);
    return locateSynthBundleFrom (bundleName, executable.getParentDirectory());
}

const juce::String& startupSynthPath()
{
    return startupPath;
}

} // namespace quorvella
