#include "ProcessEnvironment.h"

#if JUCE_WINDOWS
 #include <windows.h>
 #include <stdlib.h>
#else
 #include <stdlib.h>
#endif

namespace quorvella::platform
{

void setEnvironmentVariable (const juce::String& name, const juce::String& value)
{
   #if JUCE_WINDOWS
    // Both the C runtime's copy (read by getenv) and the process block (read by the
    // operating system and by components that the plugin starts).
    _wputenv_s (name.toWideCharPointer(), value.toWideCharPointer());
    SetEnvironmentVariableW (name.toWideCharPointer(), value.toWideCharPointer());
   #else
    ::setenv (name.toRawUTF8(), value.toRawUTF8(), 1);
   #endif
}

juce::String getEnvironmentVariable (const juce::String& name)
{
    return juce::SystemStats::getEnvironmentVariable (name, {});
}

} // namespace quorvella::platform
