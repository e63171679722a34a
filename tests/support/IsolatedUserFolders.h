#pragma once

#include "ScopedEnvironment.h"
#include "TempFolder.h"

namespace quorvella::test
{

/** Points HOME and XDG_CONFIG_HOME at a fresh temporary folder for as long as it lives, so the
    harness's settings and window files land there and never in the real user's folders. */
class IsolatedUserFolders
{
public:
    IsolatedUserFolders()
    {
        environment.set ("HOME", home.path().getFullPathName().toStdString())
                   .set ("XDG_CONFIG_HOME", (home / ".config").getFullPathName().toStdString());
    }

    juce::File settingsFile() const   { return home / ".config/Quorvella/harness-settings.xml"; }
    const juce::File& path() const    { return home.path(); }

private:
    TempFolder home;
    ScopedEnvironment environment;
};

} // namespace quorvella::test
