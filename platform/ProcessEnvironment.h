#pragma once

#include <juce_core/juce_core.h>

namespace quorvella::platform
{

/** Sets a variable in this process's environment, replacing any inherited value, so that
    everything started or loaded afterwards (plugins, their browsers) reads it. */
void setEnvironmentVariable (const juce::String& name, const juce::String& value);

/** A variable of this process's environment; an unset variable reads as empty text. */
juce::String getEnvironmentVariable (const juce::String& name);

} // namespace quorvella::platform
