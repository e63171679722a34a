#pragma once

#include <juce_core/juce_core.h>

namespace quorvella
{

/** The render mode's name at the start of each line it prints on standard error, before ": ":
    the render's (--render), the plugin queries' (--list-plugins, --list-params,
    --list-programs), a batch's about its renders, and their supervision's. */
inline constexpr const char* renderMessagePrefix = "RenderRunner";

/** A line of the render mode: its prefix, ": ", then the text. */
inline juce::String renderMessage (const juce::String& text)
{
    return juce::String (renderMessagePrefix) + ": " + text;
}

} // namespace quorvella
