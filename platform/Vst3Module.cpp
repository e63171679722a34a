/*
 * Loads a VST3 plug-in's library, runs its optional entry and exit functions around its use, and
 * gets the plug-in factory from it. The constructor loads and enters, and the destructor exits and
 * unloads, with the platform's own loader behind the same members. A separate function finds the
 * factory of a library that something else has loaded, from an address inside it. Both routes end
 * at the exported GetPluginFactory and give null when it is absent.
 */
#include "Vst3Module.h"

#include <pluginterfaces/base/ipluginbase.h>

#if defined (_WIN32)
 #include <windows.h>
#else
 #include <dlfcn.h>
#endif

namespace quorvella::platform
{

#if defined (_WIN32)
const char* const vst3LibraryFolder = "x86_64-win";
const char* const vst3LibraryExtension = ".vst3";

namespace
{
    std::wstring wideText (const std::string& utf8)
    {
        // The first call only measures. Because the size is passed explicitly, the length counts
        // no terminator.
        const auto length = MultiByteToWideChar (CP_UTF8, 0, utf8.data(), (int) utf8.size(), nullptr, 0);
        std::wstring wide ((size_t) length, L'\0');
        MultiByteToWideChar (CP_UTF8, 0, utf8.data(), (int) utf8.size(), wide.data(), length);
        return wide;
    }

    std::string lastErrorText()
    {
        wchar_t text[512] {};
        FormatMessageW (FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, GetLastError(), 0, text, 511, nullptr);
        const auto length = WideCharToMultiByte (CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
        // With -1 as the input size, the length includes the terminator, which the string already
        // has room for beyond its own size.
        std::string utf8 ((size_t) (length > 0 ? length - 1 : 0), '\0');
        WideCharToMultiByte (CP_UTF8, 0, text, -1, utf8.data(), length, nullptr, nullptr);

        // System messages end in a full stop and a line break, which would spoil a sentence built
        // around them.
        while (! utf8.empty() && (utf8.back() == '\n' || utf8.back() == '\r' || utf8.back() == ' ' || utf8.back() == '.'))
            utf8.pop_back();

        return utf8;
    }
}

Vst3Module::Vst3Module (const std::string& libraryPath)
{
    handle = LoadLibraryW (wideText (libraryPath).c_str());

    if (handle == nullptr)
    {
        // Read at once, before another system call can replace the thread's last error.
        error = lastErrorText();
        return;
    }

    const auto entry = reinterpret_cast<bool (PLUGIN_API*)()> (symbol ("InitDll"));
    // A library without InitDll counts as entered. One whose InitDll returns false stays loaded,
    // but its ExitDll is not called.
    entered = entry == nullptr || entry();
}

Vst3Module::~Vst3Module()
{
    if (handle == nullptr)
        return;

    // The exit function must run before the library is freed, while its code is still mapped.
    if (const auto exit = reinterpret_cast<bool (PLUGIN_API*)()> (symbol ("ExitDll")); exit != nullptr && entered)
        exit();

    FreeLibrary (static_cast<HMODULE> (handle));
}

void* Vst3Module::symbol (const char* name) const
{
    return handle != nullptr ? reinterpret_cast<void*> (GetProcAddress (static_cast<HMODULE> (handle), name)) : nullptr;
}

namespace
{
    void* loadedModuleSymbol (const void* address, const char* name)
    {
        HMODULE module = nullptr;

        // The address stands in for a module name, and the reference count is left alone, so there
        // is nothing to free afterwards.
        if (! GetModuleHandleExW (GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                  static_cast<LPCWSTR> (address), &module))
            return nullptr;

        return reinterpret_cast<void*> (GetProcAddress (module, name));
    }
}
#else
const char* const vst3LibraryFolder = "x86_64-linux";
const char* const vst3LibraryExtension = ".so";

Vst3Module::Vst3Module (const std::string& libraryPath)
{
    // RTLD_LOCAL keeps the plug-in's symbols from resolving those of libraries loaded later.
    handle = dlopen (libraryPath.c_str(), RTLD_LAZY | RTLD_LOCAL);

    if (handle == nullptr)
    {
        // dlerror can return null, which a std::string must not be given.
        const auto* text = dlerror();
        error = text != nullptr ? text : "unknown error";
        return;
    }

    const auto entry = reinterpret_cast<bool (PLUGIN_API*) (void*)> (symbol ("ModuleEntry"));
    // Unlike InitDll, ModuleEntry is passed the library's handle.
    entered = entry == nullptr || entry (handle);
}

Vst3Module::~Vst3Module()
{
    if (handle == nullptr)
        return;

    if (const auto exit = reinterpret_cast<bool (PLUGIN_API*)()> (symbol ("ModuleExit")); exit != nullptr && entered)
        exit();

    dlclose (handle);
}

void* Vst3Module::symbol (const char* name) const
{
    return handle != nullptr ? dlsym (handle, name) : nullptr;
}

namespace
{
    // The library is looked up, not loaded: RTLD_NOLOAD gives a handle only to one already there.
    void* loadedModuleSymbol (const void* address, const char* name)
    {
        Dl_info info {};

        // dladdr finds which library holds the address and gives its path, which dlopen needs.
        if (dladdr (address, &info) == 0 || info.dli_fname == nullptr)
            return nullptr;

        auto* handle = dlopen (info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);

        if (handle == nullptr)
            return nullptr;

        auto* found = dlsym (handle, name);
        dlclose (handle);       // the library stays loaded: its loader holds it
        return found;
    }
}
#endif

// The factory's code lives in the library, so the pointer must not be used once this object is
// destroyed.
Steinberg::IPluginFactory* Vst3Module::factory() const
{
    using GetFactory = Steinberg::IPluginFactory* (PLUGIN_API*)();

    if (! isOpen())
        return nullptr;

    const auto getFactory = reinterpret_cast<GetFactory> (symbol ("GetPluginFactory"));
    return getFactory != nullptr ? getFactory() : nullptr;
}

// Calls no entry function and keeps no hold on the library: whoever loaded it must have entered it
// and must keep it loaded while the factory is in use.
Steinberg::IPluginFactory* factoryOfLoadedModuleHolding (const void* address)
{
    using GetFactory = Steinberg::IPluginFactory* (PLUGIN_API*)();
    const auto getFactory = reinterpret_cast<GetFactory> (loadedModuleSymbol (address, "GetPluginFactory"));
    return getFactory != nullptr ? getFactory() : nullptr;
}

} // namespace quorvella::platform
