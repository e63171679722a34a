#pragma once

// Free of the framework: also compiled into the harness's own VST3 modules.

#include <string>

namespace Steinberg
{
class IPluginFactory;
}

namespace quorvella::platform
{

/** The folder of a VST3 bundle that holds this system's library ("x86_64-linux", "x86_64-win"),
    and the library's file extension (".so", ".vst3"). */
extern const char* const vst3LibraryFolder;
extern const char* const vst3LibraryExtension;

/** A VST3 module's library loaded the way a host loads it: the library, then its entry function
    (ModuleEntry, or InitDll on Windows); when it goes, its exit function and the library. */
class Vst3Module
{
public:
    /** Loads the library at this path (UTF-8). */
    explicit Vst3Module (const std::string& libraryPath);
    ~Vst3Module();

    Vst3Module (const Vst3Module&) = delete;
    Vst3Module& operator= (const Vst3Module&) = delete;

    /** Whether the library was loaded and its entry function, if it has one, succeeded. */
    bool isOpen() const noexcept { return handle != nullptr && entered; }

    /** Whether the library itself was loaded; why not (the system's words) when it was not. */
    bool isLoaded() const noexcept { return handle != nullptr; }
    const std::string& loadError() const noexcept { return error; }

    /** An exported function, or null. */
    void* symbol (const char* name) const;

    /** Whether the library exports GetPluginFactory. */
    bool hasFactoryEntry() const { return symbol ("GetPluginFactory") != nullptr; }

    /** A new reference to the module's class factory (the caller releases it), or null. */
    Steinberg::IPluginFactory* factory() const;

private:
    void* handle = nullptr;
    bool entered = false;
    std::string error;
};

/** A new reference to the class factory of the module that is already loaded into this process
    and holds this address (a function of one of its objects), asked of the module as it is: it
    is neither loaded again nor entered again. Null when no loaded module holds the address or it
    has no factory. */
Steinberg::IPluginFactory* factoryOfLoadedModuleHolding (const void* address);

} // namespace quorvella::platform
