#pragma once

// Free of the framework: compiled into VST3 modules of the harness's own.

namespace Steinberg
{
class IPluginFactory;
}

/* A VST3 module that forwards to another module's library, named in the file "forwarded-module"
   in this module's own folder (a UTF-8 path, absolute or relative to that folder). The module's
   entry and exit functions load and unload the other library (calling its own), and its
   GetPluginFactory gives the other library's factory as the module's forwardedFactory() wraps it.
   ForwardedModule.cpp defines the entry points; each module defines forwardedFactory(). */

namespace quorvella
{

/** The name of the file, beside the module, that names the library it forwards to. */
constexpr const char* forwardedModuleFileName = "forwarded-module";

/** The factory this module gives for the forwarded library's one (whose reference it takes over). */
Steinberg::IPluginFactory* forwardedFactory (Steinberg::IPluginFactory& forwarded);

} // namespace quorvella
