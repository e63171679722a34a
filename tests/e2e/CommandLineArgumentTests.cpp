// Every path option receives exactly the argument the caller passed: spaces, both quote
// characters and non-ASCII letters in the folder names, in every mode. A render through such
// paths is the same render as through plain ones, and nothing lands in the default places.

#include "HarnessProcess.h"

#include "support/AudioFiles.h"
#include "support/XvfbServer.h"

#include <gtest/gtest.h>

namespace quorvella
{

namespace
{
    struct CommandLineArguments : test::HarnessProcess
    {
        // A folder holding the inputs (the reference instrument's bundle, a script, a patch, input
        // audio, a MIDI file), and the arguments of a render that reads them all and writes every
        // output into it.
        std::vector<std::string> renderIn (const juce::String& name)
        {
            const auto folder = work / name;
            EXPECT_TRUE (folder.createDirectory());
            EXPECT_TRUE (test::referenceSynthBundle().copyDirectoryTo (folder.getChildFile ("ReferenceSynth.vst3")));
            EXPECT_TRUE (examplesFolder().getChildFile ("scripts/chord.json").copyFileTo (folder.getChildFile ("script.json")));
            EXPECT_TRUE (examplesFolder().getChildFile ("patches/sine.json").copyFileTo (folder.getChildFile ("patch.json")));
            EXPECT_TRUE (examplesFolder().getChildFile ("input/tone-1khz.wav").copyFileTo (folder.getChildFile ("in.wav")));
            EXPECT_TRUE (examplesFolder().getChildFile ("midi/bend-and-sustain.mid").copyFileTo (folder.getChildFile ("song.mid")));

            const auto at = [&] (const char* option, const char* file)
            {
                return option + folder.getChildFile (file).getFullPathName().toStdString();
            };

            return { "--render", at ("--synth=", "ReferenceSynth.vst3"), at ("--script=", "script.json"), at ("--patch=", "patch.json"),
                     at ("--input-wav=", "in.wav"), at ("--midi=", "song.mid"), "--seconds= 1.5", at ("--out=", "out.wav"),
                     at ("--metrics=", "metrics.json"), at ("--plot=", "plot.png") };
        }

        static juce::File examplesFolder()  { return test::examplesFolder(); }
    };

    // A space, both quote characters and letters beyond ASCII.
    const juce::String oddName = juce::CharPointer_UTF8 ("odd \"quoted\" 'name' \xc3\xbc\xc3\x9f\xe2\x82\xac");
}

TEST_F (CommandLineArguments, RenderOptionsTakeTheirArgumentsAsPassed)
{
    const auto plain = run (renderIn ("plain"));
    ASSERT_EQ (plain.exitCode, 0) << plain.standardError;

    // The plain render becomes the reference of the odd one, whose comparison reports land beside it.
    auto arguments = renderIn (oddName);
    const auto odd = work / oddName;
    ASSERT_TRUE ((work / "plain/out.wav").copyFileTo (odd.getChildFile ("reference.wav")));

    for (const auto& [option, file] : { std::pair { "--compare=", "reference.wav" }, { "--compare-report=", "compare.json" },
                                        { "--junit=", "junit.xml" } })
        arguments.push_back (option + odd.getChildFile (file).getFullPathName().toStdString());

    const auto result = run (arguments);
    ASSERT_EQ (result.exitCode, 0) << result.standardError;
    EXPECT_EQ (result.standardOutput, plain.standardOutput);
    EXPECT_EQ (juce::JSON::parse (juce::String (result.standardOutput))["durationS"].toString(), "1.5");
    EXPECT_TRUE (odd.getChildFile ("out.wav").hasIdenticalContentTo (work / "plain/out.wav"));

    for (const auto* file : { "metrics.json", "plot.png", "compare.json", "junit.xml" })
        EXPECT_TRUE (odd.getChildFile (file).existsAsFile()) << file;

    EXPECT_FALSE ((work / "tasks").exists());
}

TEST_F (CommandLineArguments, TheOtherModesTakeTheirArgumentsAsPassed)
{
    const auto odd = work / oddName;
    const auto bundle = "--synth=" + odd.getChildFile ("ReferenceSynth.vst3").getFullPathName().toStdString();
    ASSERT_TRUE (odd.createDirectory());
    ASSERT_TRUE (test::referenceSynthBundle().copyDirectoryTo (odd.getChildFile ("ReferenceSynth.vst3")));

    const auto in = [&] (const char* option, const char* file) { return option + odd.getChildFile (file).getFullPathName().toStdString(); };

    const auto live = run ({ "--render-live", bundle, "--seconds=0.2", in ("--out=", "live.wav"), in ("--metrics=", "live.json") });
    EXPECT_EQ (live.exitCode, 0) << live.standardError;
    EXPECT_TRUE (odd.getChildFile ("live.wav").existsAsFile());
    EXPECT_TRUE (odd.getChildFile ("live.json").existsAsFile());

    const auto check = run ({ "--check", bundle, "--check-only=silence", in ("--report=", "check.json"), in ("--junit=", "check.xml") });
    EXPECT_EQ (check.exitCode, 0) << check.standardError;
    EXPECT_TRUE (odd.getChildFile ("check.json").existsAsFile());
    EXPECT_TRUE (odd.getChildFile ("check.xml").existsAsFile());

    const auto params = run ({ "--list-params", bundle });
    EXPECT_EQ (params.exitCode, 0) << params.standardError;
    EXPECT_EQ (juce::JSON::parse (juce::String (params.standardOutput))["plugin"].toString(), "ReferenceSynth");

    test::XvfbServer display;
    ASSERT_TRUE (display.isRunning());
    const auto window = run ({ "--test-mode", bundle, in ("--screenshot=", "shot.png") },
                             { { "DISPLAY", display.display() }, { "JACK_DEFAULT_SERVER", std::string ("quorvella-no-server") },
                               { "QUORVELLA_SYNTH_VST3", test::referenceSynthBundle().getFullPathName().toStdString() } });
    EXPECT_EQ (window.exitCode, 0) << window.standardError;
    EXPECT_TRUE (odd.getChildFile ("shot.png").existsAsFile());

    EXPECT_FALSE ((work / "tasks").exists());
}

} // namespace quorvella
