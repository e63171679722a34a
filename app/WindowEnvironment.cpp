#include "WindowEnvironment.h"

#include "CommandLine.h"
#include "platform/ProcessEnvironment.h"

namespace quorvella
{

WindowModeOptions parseWindowModeOptions (const juce::StringArray& tokens)
{
    WindowModeOptions options;
    options.testMode = hasExactToken (tokens, "--test-mode");
    options.minimized = hasExactToken (tokens, "--minimized");

    for (const auto& token : tokens)
    {
        if (token.startsWith ("--screenshot="))
            options.screenshotPath = optionValue (token);
        else if (token.startsWith ("--cdp-port="))
            options.cdpPort = decimalIntValue (optionValue (token));
        else if (token.startsWith ("--webview2-user-data-suffix="))
            options.webviewSuffix = optionValue (token);
    }

    return options;
}

juce::String browserArguments (int cdpPort)
{
    juce::String arguments ("--mute-audio --disable-audio-output");

    if (cdpPort > 0)
        arguments << " --remote-debugging-port=" << cdpPort << " --remote-allow-origins=*";

    return arguments;
}

void prepareWindowEnvironment (const WindowModeOptions& options)
{
    if (platform::getEnvironmentVariable ("JUCE_ASIO_IGNORE_RESET").isEmpty())
        platform::setEnvironmentVariable ("JUCE_ASIO_IGNORE_RESET", "1");

    if (options.webviewSuffix.has_value())
        platform::setEnvironmentVariable ("QUORVELLA_WEBVIEW_SUFFIX", *options.webviewSuffix);

    platform::setEnvironmentVariable ("WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", browserArguments (options.cdpPort));

    if (options.testMode && options.cdpPort > 0)
        platform::setEnvironmentVariable ("QUORVELLA_TEST_MODE", "1");
}

} // namespace quorvella
