// Loads a VST3 module the way a host does (its library, the entry functions, the class factory)
// and reports the first step that does not work.

#include "Vst3ModuleProbe.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <dlfcn.h>
#endif

#include <cstring>

namespace quorvella::platform
{

namespace
{
   #if JUCE_WINDOWS
    constexpr const char* libraryFolder = "x86_64-win";
    constexpr const char* libraryExtension = ".vst3";
   #else
    constexpr const char* libraryFolder = "x86_64-linux";
    constexpr const char* libraryExtension = ".so";
   #endif

    using GetFactory = Steinberg::IPluginFactory* (PLUGIN_API*)();

    // The module's library, its entry and exit functions called around the factory's use.
    class LoadedModule
    {
    public:
        explicit LoadedModule (const juce::File& library)
        {
           #if JUCE_WINDOWS
            handle = LoadLibraryW (library.getFullPathName().toWideCharPointer());

            if (handle == nullptr)
            {
                wchar_t text[512] {};
                FormatMessageW (FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, GetLastError(), 0, text, 511, nullptr);
                error = juce::String (text).trim();
                return;
            }

            if (auto* entry = reinterpret_cast<bool (*)()> (symbol ("InitDll")))
                entered = entry();
            else
                entered = true;
           #else
            handle = dlopen (library.getFullPathName().toRawUTF8(), RTLD_LAZY | RTLD_LOCAL);

            if (handle == nullptr)
            {
                error = juce::String::fromUTF8 (dlerror());
                return;
            }

            if (auto* entry = reinterpret_cast<bool (*) (void*)> (symbol ("ModuleEntry")))
                entered = entry (handle);
            else
                entered = true;
           #endif
        }

        ~LoadedModule()
        {
            if (handle == nullptr)
                return;

           #if JUCE_WINDOWS
            if (auto* exit = reinterpret_cast<bool (*)()> (symbol ("ExitDll")); exit != nullptr && entered)
                exit();

            FreeLibrary (handle);
           #else
            if (auto* exit = reinterpret_cast<bool (*)()> (symbol ("ModuleExit")); exit != nullptr && entered)
                exit();

            dlclose (handle);
           #endif
        }

        void* symbol (const char* name) const
        {
           #if JUCE_WINDOWS
            return reinterpret_cast<void*> (GetProcAddress (handle, name));
           #else
            return dlsym (handle, name);
           #endif
        }

       #if JUCE_WINDOWS
        HMODULE handle = nullptr;
       #else
        void* handle = nullptr;
       #endif
        bool entered = false;
        juce::String error;
    };

    // How the factory names its audio processor classes: through the plain class information a
    // host reads first, only through the Unicode information, or not at all.
    juce::String classProblem (Steinberg::IPluginFactory& factory)
    {
        using namespace Steinberg;
        auto plain = false, unicodeOnly = false;
        IPluginFactory3* unicode = nullptr;

        if (factory.queryInterface (IPluginFactory3::iid, reinterpret_cast<void**> (&unicode)) != kResultOk)
            unicode = nullptr;

        for (int32 i = 0; i < factory.countClasses(); ++i)
        {
            PClassInfo info {};
            PClassInfoW wide {};

            if (factory.getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
                plain = true;
            else if (unicode != nullptr && unicode->getClassInfoUnicode (i, &wide) == kResultOk
                     && std::strcmp (wide.category, kVstAudioEffectClass) == 0)
                unicodeOnly = true;
        }

        if (unicode != nullptr)
            unicode->release();

        if (plain)
            return "its audio processor class could not be created or initialised";

        if (unicodeOnly)
            return "its factory names its audio processor classes only in its Unicode class information (IPluginFactory3), "
                   "which the host's VST3 loader does not read";

        return "its factory names no audio processor class (category \"Audio Module Class\")";
    }
}

juce::String vst3ModuleProblem (const juce::File& bundle)
{
    if (! bundle.exists())
        return "there is no such file or folder";

    const auto library = bundle.isDirectory()
                           ? bundle.getChildFile ("Contents").getChildFile (libraryFolder).getChildFile (bundle.getFileNameWithoutExtension() + libraryExtension)
                           : bundle;

    if (! library.existsAsFile())
        return "it holds no library for this system (" + library.getRelativePathFrom (bundle) + ")";

    const LoadedModule module (library);

    if (module.handle == nullptr)
        return "its library cannot be loaded: " + module.error;

    if (! module.entered)
        return "its library refused to start (its module entry function failed)";

    const auto getFactory = reinterpret_cast<GetFactory> (module.symbol ("GetPluginFactory"));

    if (getFactory == nullptr)
        return "its library has no GetPluginFactory entry point (it is not a VST3 plugin)";

    auto* factory = getFactory();

    if (factory == nullptr)
        return "its GetPluginFactory gives no class factory";

    const auto problem = classProblem (*factory);
    factory->release();
    return problem;
}

} // namespace quorvella::platform
