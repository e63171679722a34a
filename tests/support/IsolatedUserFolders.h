#pragma once

#include "ScopedEnvironment.h"
#include "TempFolder.h"

#include <memory>

namespace quorvella::test
{

/** Points the user's application-data folder at a fresh temporary folder for as long as it lives,
    so the harness's settings and window files land there and never in the real user's folders:
    on Linux through HOME and XDG_CONFIG_HOME, on Windows by redirecting the current user's
    roaming application-data folder (its "User Shell Folders" registry value), restored after. */
class IsolatedUserFolders
{
public:
    IsolatedUserFolders();
    ~IsolatedUserFolders();

    /** Where the harness's "Quorvella" folder now lives. */
    juce::File applicationDataFolder() const;

    juce::File settingsFile() const   { return applicationDataFolder().getChildFile ("Quorvella/harness-settings.xml"); }
    const juce::File& path() const    { return home.path(); }

private:
    TempFolder home;

   #if JUCE_WINDOWS
    struct SavedShellFolder;
    std::unique_ptr<SavedShellFolder> savedShellFolder;
   #else
    ScopedEnvironment environment;
   #endif

    JUCE_DECLARE_NON_COPYABLE (IsolatedUserFolders)
};

} // namespace quorvella::test
