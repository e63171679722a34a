/*
 * Runs the harness as a separate process against a private X display and judges it from outside,
 * by exit code, console output, saved settings and the pixels of its screenshot. The window tests
 * go through one fixture helper that prepares the environment, then read the image back from the
 * fixture's work directory. The last test bypasses that helper to cover a start without a display.
 */
#include "HarnessProcess.h"

#include "support/XvfbServer.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

namespace quorvella
{

namespace
{
    /** The harness's window on a private display, in test mode, quitting after its screenshot. */
    struct WindowMode : test::HarnessProcess
    {
        // Takes the environment by value so the fixture's entries can be added. DISPLAY and the
        // JACK server name are assigned and override the caller's, while emplace keeps a synth
        // path the caller has already set.
        test::ProcessResult runWindow (std::vector<std::string> arguments, std::map<std::string, std::optional<std::string>> environment = {})
        {
            environment["DISPLAY"] = display.display();
            environment["JACK_DEFAULT_SERVER"] = std::string ("quorvella-no-server");
            environment.emplace ("QUORVELLA_SYNTH_VST3", test::referenceSynthBundle().getFullPathName().toStdString());
            return run (std::move (arguments), environment);
        }

        // Returns an invalid image if the file is absent or cannot be decoded, so check isValid()
        // before reading pixels. The path must match the --screenshot argument the tests pass.
        juce::Image screenshot() const
        {
            return juce::ImageFileFormat::loadFrom (work / "shots/shot.png");
        }

        // GoogleTest builds a new fixture for each test, so no display is shared between tests.
        test::XvfbServer display;
    };

    // Colours are ARGB and compared exactly, without tolerance: 0xff1f6f5c is opaque with red 31,
    // green 111, blue 92.
    constexpr juce::uint32 referenceEditorFace = 0xff1f6f5c;
    constexpr juce::uint32 backgroundColour = 0xffe4e9f0;
    constexpr juce::uint32 panelColour = 0xffeceff3;
    constexpr juce::uint32 whiteKeyColour = 0xfff7f9fc;
    constexpr juce::uint32 blackKeyColour = 0xff3a4454;
}

TEST_F (WindowMode, ScreenshotShowsTheEditorThePanelAndTheKeyboard)
{
    ASSERT_TRUE (display.isRunning());
    const auto result = runWindow ({ "--test-mode", "--screenshot=shots/shot.png" });

    ASSERT_EQ (result.exitCode, 0) << result.standardError;
    EXPECT_TRUE (juce::String (result.standardOutput).contains ("LAYOUT OK: synth editor + piano rendered\n")) << result.standardOutput;

    const auto image = screenshot();
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 1060);
    EXPECT_EQ (image.getHeight(), 750);

    // The editor area shows the instrument's own editor, a separate native window.
    EXPECT_EQ (image.getPixelAt (530, 300), juce::Colour (referenceEditorFace));
    EXPECT_EQ (image.getPixelAt (1000, 580), juce::Colour (referenceEditorFace));

    // The raised panel between the MIDI line and the keyboard.
    EXPECT_EQ (image.getPixelAt (700, 656), juce::Colour (panelColour));

    // White keys low on the keyboard, the dark band of a black key (C#2) above them.
    EXPECT_EQ (image.getPixelAt (18, 730), juce::Colour (whiteKeyColour));
    EXPECT_EQ (image.getPixelAt (28, 712), juce::Colour (blackKeyColour));
}

TEST_F (WindowMode, WithoutEditorTheAreaShowsTheBackground)
{
    ASSERT_TRUE (display.isRunning());
    const auto result = runWindow ({ "--test-mode", "--screenshot=shots/shot.png" }, { { "QUORVELLA_NO_EDITOR", std::string ("1") } });

    ASSERT_EQ (result.exitCode, 0) << result.standardError;
    EXPECT_TRUE (juce::String (result.standardOutput).contains ("[harness] QUORVELLA_NO_EDITOR=1 \xe2\x80\x94 skipping WebView editor creation\n"));
    EXPECT_TRUE (juce::String (result.standardOutput).contains ("LAYOUT OK: synth editor + piano rendered\n"));

    const auto image = screenshot();
    ASSERT_TRUE (image.isValid());
    // The layout line is the same with and without an editor, so this pixel tells the cases apart:
    // the first test expects the editor's colour at the same point.
    EXPECT_EQ (image.getPixelAt (530, 300), juce::Colour (backgroundColour));
}

TEST_F (WindowMode, DeviceOptionsRunBeforeTheLoop)
{
    ASSERT_TRUE (display.isRunning());
    const auto result = runWindow ({ "--test-mode", "--audio-input-channel=3", "--synth=missing.vst3", "--screenshot=shots/shot.png" });

    ASSERT_EQ (result.exitCode, 0) << result.standardError;
    const auto settings = juce::parseXML (work / ".config/Quorvella/harness-settings.xml");
    // parseXML gives null for a missing or malformed file, so this must stop the test before the
    // dereference.
    ASSERT_NE (settings, nullptr);
    EXPECT_EQ (settings->getIntAttribute ("selectedInputChannel"), 3);

    // The located instrument is loaded over the missing one once the loop runs.
    EXPECT_TRUE (juce::String (result.standardOutput).contains ("[synth] hosted: totalIn=2 totalOut=2"));
    EXPECT_TRUE (screenshot().isValid());
}

TEST_F (WindowMode, WithoutADisplayTheWindowIsRefused)
{
    // Calls run directly because runWindow would overwrite the DISPLAY entry.
    const auto result = run ({ "--test-mode" }, { { "DISPLAY", std::nullopt } });

    EXPECT_EQ (result.exitCode, 1);
    EXPECT_TRUE (juce::String (result.standardError).startsWith ("Quorvella Test Harness: no display")) << result.standardError;
    EXPECT_EQ (result.standardOutput, "");
}

} // namespace quorvella
