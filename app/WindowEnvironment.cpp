/*
 * Turns the window mode's options into environment variables of this process, for code that is not
 * handed the options themselves. WindowModeOptions carries the parsed values from the first step
 * to the last.
 */
#include "WindowEnvironment.h"

#include "common/CommandLineOptions.h"
#include "platform/ProcessEnvironment.h"

namespace quorvella
{

WindowModeOptions parseWindowModeOptions (const juce::StringArray& tokens)
{
    const OptionReader given (tokens, OptionMode::window);
    WindowModeOptions options;
    options.testMode = given.isGiven ("--test-mode");
    options.minimized = given.isGiven ("--minimized");
    options.screenshotPath = given.textOrDefault ("--screenshot=");
    options.cdpPort = *given.integer ("--cdp-port=").value;
    options.webviewSuffix = given.text ("--webview2-user-data-suffix=");
    return options;
}

juce::String browserArguments (int cdpPort)
{
    juce::String arguments ("--mute-audio --disable-audio-output");

    // Port 0, the default, adds nothing; 9222 would add --remote-debugging-port=9222 and the
    // origins switch.
    if (cdpPort > 0)
        arguments << " --remote-debugging-port=" << cdpPort << " --remote-allow-origins=*";

    return arguments;
}

void prepareWindowEnvironment (const WindowModeOptions& options)
{
    // A non-empty value from the caller's environment is kept here, whereas the browser arguments
    // below replace whatever was set.
    if (platform::getEnvironmentVariable ("JUCE_ASIO_IGNORE_RESET").isEmpty())
        platform::setEnvironmentVariable ("JUCE_ASIO_IGNORE_RESET", "1");

    // Without the option the variable is left alone, so an inherited suffix stays in force.
    if (options.webviewSuffix.has_value())
        platform::setEnvironmentVariable ("QUORVELLA_WEBVIEW_SUFFIX", *options.webviewSuffix);

    platform::setEnvironmentVariable ("WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", browserArguments (options.cdpPort));

    if (options.testMode && options.cdpPort > 0)
        platform::setEnvironmentVariable ("QUORVELLA_TEST_MODE", "1");
}

} // namespace quorvella
