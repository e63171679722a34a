#include "ForwardedModule.h"

#include "platform/Vst3Module.h"

#include <pluginterfaces/base/ipluginbase.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>

#if defined (_WIN32)
 #include <windows.h>
#else
 #include <dlfcn.h>
#endif

namespace quorvella
{

namespace
{
    // The folder this module was loaded from.
    std::filesystem::path ownFolder()
    {
       #if defined (_WIN32)
        HMODULE self = nullptr;
        GetModuleHandleExW (GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR> (&ownFolder), &self);
        std::wstring path (32768, L'\0');
        path.resize (GetModuleFileNameW (self, path.data(), (DWORD) path.size()));
        return std::filesystem::path (path).parent_path();
       #else
        Dl_info info {};

        if (dladdr (reinterpret_cast<void*> (&ownFolder), &info) == 0 || info.dli_fname == nullptr)
            return {};

        return std::filesystem::u8path (info.dli_fname).parent_path();
       #endif
    }

    // The library named in the file beside this module; empty when there is none.
    std::string forwardedLibraryPath()
    {
        const auto folder = ownFolder();
        std::ifstream file (folder / forwardedModuleFileName, std::ios::binary);
        std::string text;

        if (! file || ! std::getline (file, text))
            return {};

        while (! text.empty() && (text.back() == '\r' || text.back() == '\n'))
            text.pop_back();

        if (text.empty())
            return {};

        const auto named = std::filesystem::u8path (text);
        return (named.is_absolute() ? named : folder / named).u8string();
    }

    // The forwarded library, loaded by the host's first entry into this module (hosts may enter
    // it more than once; the last exit unloads it), or by the first request for the factory of a
    // host that does not call the entry function.
    std::mutex moduleLock;
    std::unique_ptr<platform::Vst3Module> forwarded;
    int entries = 0;

    bool openForwarded()
    {
        if (forwarded != nullptr)
            return true;

        const auto path = forwardedLibraryPath();
        forwarded = path.empty() ? nullptr : std::make_unique<platform::Vst3Module> (path);

        if (forwarded == nullptr || ! forwarded->isOpen())
        {
            forwarded.reset();
            return false;
        }

        return true;
    }

    bool enter()
    {
        const std::lock_guard<std::mutex> lock (moduleLock);

        if (! openForwarded())
            return false;

        ++entries;
        return true;
    }

    bool leave()
    {
        const std::lock_guard<std::mutex> lock (moduleLock);

        if (entries == 0)
            return false;

        if (--entries == 0)
            forwarded.reset();

        return true;
    }

    Steinberg::IPluginFactory* factory()
    {
        const std::lock_guard<std::mutex> lock (moduleLock);
        auto* other = openForwarded() ? forwarded->factory() : nullptr;
        return other != nullptr ? forwardedFactory (*other) : nullptr;
    }
}

} // namespace quorvella

extern "C"
{
#if defined (_WIN32)
SMTG_EXPORT_SYMBOL bool PLUGIN_API InitDll()  { return quorvella::enter(); }
SMTG_EXPORT_SYMBOL bool PLUGIN_API ExitDll()  { return quorvella::leave(); }
#else
SMTG_EXPORT_SYMBOL bool PLUGIN_API ModuleEntry (void*)  { return quorvella::enter(); }
SMTG_EXPORT_SYMBOL bool PLUGIN_API ModuleExit()         { return quorvella::leave(); }
#endif

SMTG_EXPORT_SYMBOL Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory()  { return quorvella::factory(); }
}
