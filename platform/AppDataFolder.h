#pragma once

#include <juce_core/juce_core.h>

namespace quorvella::platform
{

/** The harness's folder for its own files: "Quorvella" inside the user's roaming
    application-data folder on Windows, inside $XDG_CONFIG_HOME (or ~/.config) elsewhere.
    Empty when Windows cannot name the folder. */
juce::File applicationDataFolder();

} // namespace quorvella::platform
