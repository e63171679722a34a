// Loads a VST3 module the way a host does (its library, the entry functions, the class factory)
// and reports the first step that does not work.

#include "Vst3ModuleProbe.h"

#include "Vst3Module.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/vsttypes.h>

#include <cstring>
#include <optional>

namespace quorvella::platform
{

namespace
{
    // How a factory names its audio processor classes: through the plain class information a
    // host reads first, only through the Unicode information, or not at all.
    enum class ClassNaming { plain, unicodeOnly, none };

    // A plain match always wins: it replaces an earlier unicodeOnly, and the Unicode branch runs
    // only while nothing has been found. If class 0 matches only in Unicode and class 1 matches in
    // plain, the answer is plain. A factory with no classes gives none.
    ClassNaming classNaming (Steinberg::IPluginFactory& factory)
    {
        using namespace Steinberg;
        auto naming = ClassNaming::none;
        IPluginFactory3* unicode = nullptr;

        // A successful query hands over a reference, which is released after the loop. Resetting
        // the pointer on failure lets the later null tests stand for "interface available".
        if (factory.queryInterface (IPluginFactory3::iid, reinterpret_cast<void**> (&unicode)) != kResultOk)
            unicode = nullptr;

        for (int32 i = 0; i < factory.countClasses(); ++i)
        {
            PClassInfo info {};
            PClassInfoW wide {};

            if (factory.getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
                naming = ClassNaming::plain;
            else if (naming == ClassNaming::none && unicode != nullptr && unicode->getClassInfoUnicode (i, &wide) == kResultOk
                     && std::strcmp (wide.category, kVstAudioEffectClass) == 0)
                naming = ClassNaming::unicodeOnly;
        }

        if (unicode != nullptr)
            unicode->release();

        return naming;
    }

    // How the module's factory names its classes; nothing when it gives no factory.
    std::optional<ClassNaming> classNamingOf (const Vst3Module& module)
    {
        auto* factory = module.factory();

        if (factory == nullptr)
            return std::nullopt;

        const auto naming = classNaming (*factory);
        // Releasing runs the module's code, so it has to happen while the caller's Vst3Module
        // still keeps the library loaded.
        factory->release();
        return naming;
    }
}

// The library's name follows the bundle folder's name: with "x86_64-linux" and ".so", a folder
// Echo.vst3 gives Contents/x86_64-linux/Echo.so. The path is only built here; callers check that
// it exists.
juce::File vst3Library (const juce::File& bundle)
{
    return bundle.isDirectory() ? bundle.getChildFile ("Contents").getChildFile (vst3LibraryFolder)
                                        .getChildFile (bundle.getFileNameWithoutExtension() + vst3LibraryExtension)
                                : bundle;
}

juce::String vst3ModuleProblem (const juce::File& bundle)
{
    if (! bundle.exists())
        return "there is no such file or folder";

    const auto library = vst3Library (bundle);

    if (! library.existsAsFile())
        return "it holds no library for this system (" + library.getRelativePathFrom (bundle) + ")";

    const Vst3Module module (library.getFullPathName().toStdString());

    // This comes before the isOpen test, which is also false for a library that never loaded and
    // would blame the entry function.
    if (! module.isLoaded())
        return "its library cannot be loaded: " + juce::String::fromUTF8 (module.loadError().c_str());

    if (! module.isOpen())
        return "its library refused to start (its module entry function failed)";

    if (! module.hasFactoryEntry())
        return "its library has no GetPluginFactory entry point (it is not a VST3 plugin)";

    const auto naming = classNamingOf (module);

    // An empty optional means there was no factory to ask, while ClassNaming::none means a factory
    // answered without naming an audio processor class.
    if (! naming.has_value())
        return "its GetPluginFactory gives no class factory";

    // Reached by elimination: the probe never creates the class itself, but relies on the host's
    // load having already failed.
    if (naming == ClassNaming::plain)
        return "its audio processor class could not be created or initialised";

    if (naming == ClassNaming::unicodeOnly)
        return "its factory names its audio processor classes only in its Unicode class information (IPluginFactory3), "
               "and they could not be loaded through it";

    return "its factory names no audio processor class (category \"Audio Module Class\")";
}

bool vst3NamesClassesOnlyInUnicode (const juce::File& bundle)
{
    const auto library = vst3Library (bundle);

    if (! library.existsAsFile())
        return false;

    // The temporary module lives until the comparison is done. Without a factory the optional is
    // empty, which compares unequal, so the result is false.
    return classNamingOf (Vst3Module (library.getFullPathName().toStdString())) == ClassNaming::unicodeOnly;
}

// The search is case-sensitive and drops the prefix; text without "VST " would give an empty
// string.
juce::String hostedVst3SdkVersion()
{
    // The SDK names itself "VST 3.7.2".
    return juce::String (kVstVersionString).fromFirstOccurrenceOf ("VST ", false, false);
}

} // namespace quorvella::platform
