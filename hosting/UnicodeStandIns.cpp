#include "UnicodeStandIns.h"

#include "common/FilePaths.h"
#include "hosting/forwarding/ForwardedModule.h"
#include "platform/FileSystem.h"
#include "platform/Vst3Module.h"
#include "platform/Vst3ModuleProbe.h"

#include <map>
#include <mutex>

namespace quorvella
{

namespace
{
    // The stand-ins' folders are named "quorvella-vst3-PID-RANDOM", marked with the process that
    // made them.
    constexpr const char* folderPrefix = "quorvella-vst3-";

    juce::File shimModule()
    {
       #if JUCE_WINDOWS
        constexpr const char* fileName = "quorvella-vst3-shim.dll";
       #else
        constexpr const char* fileName = "quorvella-vst3-shim.so";
       #endif
        // Beside the executable in a build folder; in lib/quorvella-harness/ beside its bin/
        // where it is installed.
        const auto executable = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
        const auto beside = executable.getSiblingFile (fileName);
        const auto installed = executable.getParentDirectory().getSiblingFile ("lib").getChildFile ("quorvella-harness").getChildFile (fileName);
        return beside.existsAsFile() || ! installed.existsAsFile() ? beside : installed;
    }

    class StandIns
    {
    public:
        ~StandIns()
        {
            // A library that is still loaded may keep its file (Windows); the next process that
            // makes stand-ins removes the folder then.
            if (folder != juce::File())
                folder.deleteRecursively();
        }

        juce::File forBundle (const juce::File& bundle)
        {
            const std::lock_guard<std::mutex> lock (guard);
            const auto key = bundle.getFullPathName();

            // Each bundle's factory is asked once (it loads the module and runs the plugin's code):
            // the answer, a stand-in or none, is kept.
            if (const auto found = made.find (key); found != made.end())
                return found->second;

            return made[key] = platform::vst3NamesClassesOnlyInUnicode (bundle) ? make (bundle) : juce::File();
        }

    private:
        juce::File make (const juce::File& bundle)
        {
            const auto shim = shimModule();
            const auto library = platform::vst3Library (bundle);

            if (! shim.existsAsFile() || ! library.existsAsFile() || ! makeFolder())
                return {};

            // One folder a stand-in, its module a copy of the harness's: a system loads one file
            // once, and each copy must read the name of its own bundle's library beside it.
            const auto name = bundle.isDirectory() ? bundle.getFileNameWithoutExtension() : library.getFileNameWithoutExtension();
            const auto standIn = folder.getChildFile (juce::String (standIns++)).getChildFile (name + ".vst3");
            const auto libraryFolder = standIn.getChildFile ("Contents").getChildFile (platform::vst3LibraryFolder);
            const auto module = libraryFolder.getChildFile (name + platform::vst3LibraryExtension);

            if (! libraryFolder.createDirectory()
                || ! shim.copyFileTo (module)
                || ! libraryFolder.getChildFile (forwardedModuleFileName).replaceWithText (library.getFullPathName() + "\n", false, false, "\n"))
                return {};

            return standIn;
        }

        bool makeFolder()
        {
            if (folder != juce::File())
                return true;

            // Made inside a temporary folder that exists, never along with one.
            const auto temporary = platform::temporaryFolder();
            removeLeftByEndedProcesses (temporary, folderPrefix);
            const auto candidate = temporary.getChildFile (processMarkedName (folderPrefix));

            if (! temporary.isDirectory() || ! candidate.createDirectory())
                return false;

            folder = candidate;
            return true;
        }

        std::mutex guard;
        juce::File folder;
        std::map<juce::String, juce::File> made;      // every bundle asked about, and its stand-in or none
        int standIns = 0;
    };
}

juce::File unicodeStandInFor (const juce::File& bundle)
{
    static StandIns standIns;
    return standIns.forBundle (bundle);
}

void removeUnicodeStandInsOfEndedProcesses()
{
    removeLeftByEndedProcesses (platform::temporaryFolder(), folderPrefix);
}

} // namespace quorvella
