#include "AppDataFolder.h"

#if JUCE_WINDOWS
 #include <windows.h>
 #include <shlobj.h>
#endif

namespace quorvella::platform
{

juce::File applicationDataFolder()
{
   #if JUCE_WINDOWS
    WCHAR path[MAX_PATH + 256] = {};

    if (! SHGetSpecialFolderPathW (nullptr, path, CSIDL_APPDATA, FALSE))
        return {};

    return juce::File (juce::String (path)).getChildFile ("Quorvella");
   #else
    // The XDG base-directory rule: $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
    const auto configHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    const auto base = configHome.startsWithChar ('/') ? juce::File (configHome) : juce::File ("~/.config");
    return base.getChildFile ("Quorvella");
   #endif
}

} // namespace quorvella::platform
