#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace quorvella
{

/** What the window mode takes from the command line. */
struct WindowModeOptions
{
    bool testMode = false;
    bool minimized = false;
    juce::String screenshotPath;
    int cdpPort = 0;
    std::optional<juce::String> webviewSuffix;
};

/** Reads "--test-mode", "--minimized", "--screenshot=", "--cdp-port=" and
    "--webview2-user-data-suffix=" from the tokens; a later value replaces an earlier one. */
WindowModeOptions parseWindowModeOptions (const juce::StringArray& tokens);

/** The arguments for the editor's browser: audio muted, plus remote debugging on the port when
    it is above 0. */
juce::String browserArguments (int cdpPort);

/** Prepares the process environment that the synthesizer's editor and the ASIO device read,
    before any window, editor or device exists: JUCE_ASIO_IGNORE_RESET becomes "1" when unset or
    empty, QUORVELLA_WEBVIEW_SUFFIX takes the suffix when one was given, WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS
    the browser arguments, and QUORVELLA_TEST_MODE becomes "1" in test mode with a port. */
void prepareWindowEnvironment (const WindowModeOptions&);

} // namespace quorvella
