/*
 * Follows a command line on its way into the process environment: it is split into tokens, parsed
 * into options, and the options are written out as environment variables. One test stops at the
 * parsed options, while the other runs the whole chain and reads the variables back. The
 * environment is shared by the whole process, so each table case works under its own
 * ScopedEnvironment and starts by clearing the names it will check.
 */
#include "common/CommandLine.h"
#include "app/WindowEnvironment.h"

#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

namespace quorvella
{

namespace
{
    // Cleared before each case, so that a value left in the shell that started the tests cannot
    // meet an expectation by accident. A variable newly checked below belongs here too.
    const char* const preparedVariables[] = { "JUCE_ASIO_IGNORE_RESET", "WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS",
                                              "QUORVELLA_WEBVIEW_SUFFIX", "QUORVELLA_TEST_MODE" };

    // Keeps an unset variable (nullopt) apart from one set to an empty string. The value is copied
    // at once because getenv's pointer may not outlive a later change to the environment.
    std::optional<std::string> variable (const char* name)
    {
        const auto* value = std::getenv (name);
        return value != nullptr ? std::optional<std::string> (value) : std::nullopt;
    }
}

TEST (WindowEnvironment, OptionsFromTokens)
{
    // The later, empty --screenshot replaces a.png, 12ab gives the port its leading digits, and
    // the suffix is cut at the first equals sign, which leaves x=1.
    const auto options = parseWindowModeOptions (tokeniseCommandLine (
        "--test-mode --screenshot=a.png --cdp-port=12ab --screenshot= --minimized --webview2-user-data-suffix=x=1"));

    EXPECT_TRUE (options.testMode);
    EXPECT_TRUE (options.minimized);
    EXPECT_EQ (options.screenshotPath, "");
    EXPECT_EQ (options.cdpPort, 12);
    EXPECT_EQ (options.webviewSuffix, std::optional<juce::String> ("x=1"));

    // Option names are case-sensitive: --Test-Mode does not switch test mode on.
    const auto plain = parseWindowModeOptions (tokeniseCommandLine ("--Test-Mode --screenshot=b.png"));
    EXPECT_FALSE (plain.testMode);
    EXPECT_EQ (plain.screenshotPath, "b.png");
    EXPECT_FALSE (plain.webviewSuffix.has_value());
}

TEST (WindowEnvironment, PreparedVariables)
{
    struct Case
    {
        const char* commandLine;
        std::optional<std::string> inheritedAsioReset;
        std::optional<std::string> asioReset, browserArguments, suffix, testMode;
    };

    const std::string muted = "--mute-audio --disable-audio-output";
    const std::string debugging = muted + " --remote-debugging-port=9222 --remote-allow-origins=*";

    // An absent or empty reset variable becomes 1, but an inherited 0 is kept. Ports abc, -3 and 0
    // add no debugging arguments, and without a usable port --test-mode sets no variable either.
    const Case cases[] = {
        { "", std::nullopt, "1", muted, std::nullopt, std::nullopt },
        { "", std::string(), "1", muted, std::nullopt, std::nullopt },
        { "", std::string ("0"), "0", muted, std::nullopt, std::nullopt },
        { "--cdp-port=9222", std::nullopt, "1", debugging, std::nullopt, std::nullopt },
        { "--cdp-port=9222 --test-mode", std::nullopt, "1", debugging, std::nullopt, std::string ("1") },
        { "--cdp-port=abc --test-mode", std::nullopt, "1", muted, std::nullopt, std::nullopt },
        { "--cdp-port=-3 --test-mode", std::nullopt, "1", muted, std::nullopt, std::nullopt },
        { "--cdp-port=0", std::nullopt, "1", muted, std::nullopt, std::nullopt },
        { "--webview2-user-data-suffix=a --webview2-user-data-suffix=b", std::nullopt, "1", muted, std::string ("b"), std::nullopt },
    };

    for (const auto& c : cases)
    {
        test::ScopedEnvironment environment;

        for (const auto* name : preparedVariables)
            environment.unset (name);

        environment.set ("JUCE_ASIO_IGNORE_RESET", c.inheritedAsioReset);
        // Expected values do not contain this text, so the prepared arguments must replace an
        // inherited value, not be appended to it.
        environment.set ("WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", std::string ("inherited"));

        prepareWindowEnvironment (parseWindowModeOptions (tokeniseCommandLine (c.commandLine)));

        EXPECT_EQ (variable ("JUCE_ASIO_IGNORE_RESET"), c.asioReset) << c.commandLine;
        EXPECT_EQ (variable ("WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS"), c.browserArguments) << c.commandLine;
        EXPECT_EQ (variable ("QUORVELLA_WEBVIEW_SUFFIX"), c.suffix) << c.commandLine;
        EXPECT_EQ (variable ("QUORVELLA_TEST_MODE"), c.testMode) << c.commandLine;
    }
}

} // namespace quorvella
