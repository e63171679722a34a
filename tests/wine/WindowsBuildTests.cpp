// The Windows build of the harness and of the reference instrument, run under Wine, against this
// (Linux) build: the same renders, the same errors, and the window captured through GDI.

#include "e2e/HarnessProcess.h"

#include "support/AudioFiles.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>

namespace quorvella
{

namespace
{
    juce::File windowsBuild()            { return juce::File (QUORVELLA_WINDOWS_BUILD_DIR); }
    juce::File windowsHarness()          { return windowsBuild().getChildFile ("quorvella-harness.exe"); }
    juce::File windowsReferenceSynth()   { return windowsBuild().getChildFile ("instruments/ReferenceSynth_artefacts/Release/VST3/ReferenceSynth.vst3"); }
    juce::File windowsUnicodeSynth()     { return windowsBuild().getChildFile ("instruments/ReferenceSynthUnicode_artefacts/ReferenceSynthUnicode.vst3"); }
    juce::File wineRunner()              { return juce::File (QUORVELLA_WINE_RUN); }

    // One 24-bit step, the resolution of the rendered WAV files.
    constexpr double sampleStep = 1.0 / 8388608.0;

    enum class Build { linuxHost, windowsUnderWine };

    /** What one build printed and wrote for one command. */
    struct Outcome
    {
        test::ProcessResult process;
        test::AudioFileContents wav;
        // The parsed JSON: from the printed line for an offline render, from the metrics file for
        // a live one. It is void when the text does not parse.
        juce::var metrics;
    };

    /** Windows programs write text-mode lines: "\r\n" where Linux writes "\n". */
    std::string withUnixLineEnds (std::string text)
    {
        return juce::String (text).replace ("\r\n", "\n").toStdString();
    }

    // Sends a command line to either build and brings the answers into one form, so that tests can
    // compare the two directly. What differs between the platforms, paths and line ends, is
    // handled here; tests still choose the plugin bundle that fits the build.
    struct WindowsBuild : test::HarnessProcess
    {
        // Fails instead of skipping when the Wine session or the Windows build is absent. A fatal
        // failure in SetUp() also keeps GoogleTest from running the test's body.
        void SetUp() override
        {
            ASSERT_NE (std::getenv ("WINEPREFIX"), nullptr) << "needs a Wine session: run scripts/windows/test.sh";
            ASSERT_TRUE (windowsHarness().existsAsFile()) << "no Windows build in " << windowsBuild().getFullPathName();
        }

        /** A file as the given build names it: the Windows program sees this machine's root folder
            as drive Z: (Wine's default mapping). */
        static std::string pathFor (Build build, const juce::File& file)
        {
            const auto path = file.getFullPathName();
            // A full Linux path starts with a slash, so the drive goes straight before it:
            // "/tmp/a.json" becomes "Z:\tmp\a.json".
            return (build == Build::windowsUnderWine ? "Z:" + path.replaceCharacter ('/', '\\') : path).toStdString();
        }

        static juce::File referenceSynth (Build build)
        {
            return build == Build::windowsUnderWine ? windowsReferenceSynth() : test::referenceSynthBundle();
        }

        // The Linux build runs directly; the Windows one is started through the Wine runner and
        // waited for. A DISPLAY that the caller gives is kept, because emplace() does not replace
        // an existing entry.
        test::ProcessResult runBuild (Build build, std::vector<std::string> arguments,
                                      std::map<std::string, std::optional<std::string>> environment = {})
        {
            if (build == Build::linuxHost)
                return run (std::move (arguments), std::move (environment));

            // The runner takes the program to start as its first argument. The path stays in its
            // Linux form, unlike the paths in the arguments that the Windows program reads itself.
            arguments.insert (arguments.begin(), windowsHarness().getFullPathName().toStdString());

            // Windows always has a screen: the Wine session's display.
            if (const auto* display = std::getenv ("DISPLAY"))
                environment.emplace ("DISPLAY", std::string (display));

            auto result = startProgram (wineRunner(), std::move (arguments), std::move (environment))->wait();
            // Only the captured text is converted. Files that the Windows program writes stay as
            // they are.
            result.standardOutput = withUnixLineEnds (result.standardOutput);
            result.standardError = withUnixLineEnds (result.standardError);
            return result;
        }
    };

    // Every number of two metrics objects (nested lists and objects too) agrees to within the
    // tolerance; the members are the same.
    void expectSameMetrics (const juce::var& expected, const juce::var& actual, const juce::String& where)
    {
        // Walks both values together, led by the expected one, and extends "where" on the way
        // down, so a failure names its place, as in "metrics.x[1]". A failed ASSERT leaves just
        // the current call: the caller goes on with the next member, and one run can report
        // several differences.
        if (auto* object = expected.getDynamicObject())
        {
            auto* other = actual.getDynamicObject();
            ASSERT_NE (other, nullptr) << where;
            // Equal counts, together with the check that the other object has each of these names,
            // mean that neither side has a member the other lacks.
            ASSERT_EQ (object->getProperties().size(), other->getProperties().size()) << where;

            for (const auto& property : object->getProperties())
            {
                ASSERT_TRUE (other->hasProperty (property.name)) << where << "." << property.name.toString();
                expectSameMetrics (property.value, other->getProperty (property.name), where + "." + property.name.toString());
            }
        }
        else if (expected.isArray())
        {
            ASSERT_TRUE (actual.isArray()) << where;
            ASSERT_EQ (expected.size(), actual.size()) << where;

            for (int i = 0; i < expected.size(); ++i)
                expectSameMetrics (expected[i], actual[i], where + "[" + juce::String (i) + "]");
        }
        else if (expected.isDouble() || expected.isInt() || expected.isInt64())
        {
            // Both sides are converted to double, so a number that one build prints as 1 and the
            // other as 1.0 still agrees.
            const auto a = static_cast<double> (expected), b = static_cast<double> (actual);
            // The tolerance is absolute up to a magnitude of 1 and relative above it: 0.0001 for
            // an expected 0.5, but 0.044 for an expected 440.
            EXPECT_NEAR (a, b, 1.0e-4 * juce::jmax (1.0, std::abs (a))) << where;
        }
        else
        {
            // What is left, such as strings and booleans, has to match exactly as text.
            EXPECT_EQ (expected.toString(), actual.toString()) << where;
        }
    }
}

TEST_F (WindowsBuild, RendersWhatTheLinuxBuildRenders)
{
    // Each command renders into "<build>.wav"; the metrics come from the printed line (offline) or
    // the live render's metrics file.
    struct Case
    {
        const char* name;
        // A function of the build and not a fixed list, because the plugin, the paths and the
        // output name differ between the two.
        std::function<std::vector<std::string> (Build)> arguments;
        bool live;
    };

    // MP3 input, encoded here by lame.
    test::LaunchOptions encode;
    // Encoded once, before the loop, so both builds decode the very same MP3 file.
    encode.arguments = { "--quiet", test::examplesFolder().getChildFile ("input/tone-1khz.wav").getFullPathName().toStdString(),
                         (work / "tone.mp3").getFullPathName().toStdString() };
    ASSERT_EQ (test::runProcess ("/usr/bin/lame", encode).exitCode, 0);

    const auto example = [] (Build build, const char* name) { return pathFor (build, test::examplesFolder().getChildFile (name)); };
    // A relative name, which both builds understand without conversion. Each build has its own
    // file, so the second render does not overwrite the first.
    const auto out = [] (Build build) { return std::string ("--out=") + (build == Build::linuxHost ? "linux.wav" : "windows.wav"); };

    const Case cases[] = {
        { "chord with a patch", [&] (Build b) { return std::vector<std::string> {
              "--render", "--synth=" + pathFor (b, referenceSynth (b)), "--script=" + example (b, "scripts/chord.json"),
              "--patch=" + example (b, "patches/sine.json"), "--seconds=2", out (b), "--metrics=" }; }, false },
        { "sidechain input", [&] (Build b) { return std::vector<std::string> {
              "--render", "--synth=" + pathFor (b, referenceSynth (b)), "--script=" + example (b, "scripts/sidechain.json"),
              "--input-wav=" + example (b, "input/tone-1khz.wav"), "--seconds=1", out (b), "--metrics=" }; }, false },
        { "MP3 input", [&] (Build b) { return std::vector<std::string> {
              "--render", "--synth=" + pathFor (b, referenceSynth (b)), "--script=" + example (b, "scripts/sidechain.json"),
              "--input-wav=" + pathFor (b, work / "tone.mp3"), "--seconds=1", out (b), "--metrics=" }; }, false },
        { "a class named only in Unicode", [&] (Build b) { return std::vector<std::string> {
              "--render", "--synth=" + pathFor (b, b == Build::windowsUnderWine ? windowsUnicodeSynth() : test::referenceUnicodeBundle()),
              "--script=" + example (b, "scripts/chord.json"), "--seconds=1", out (b), "--metrics=" }; }, false },
        { "live engine", [&] (Build b) { return std::vector<std::string> {
              "--render-live", "--synth=" + pathFor (b, referenceSynth (b)), "--note=60", "--out-channels=4", out (b) }; }, true },
    };

    for (const auto& c : cases)
    {
        // Adds the case's name to failures inside this pass of the loop, the recursive metrics
        // comparison included.
        SCOPED_TRACE (c.name);
        std::map<Build, Outcome> outcomes;

        for (const auto build : { Build::linuxHost, Build::windowsUnderWine })
        {
            auto& outcome = outcomes[build];
            outcome.process = runBuild (build, c.arguments (build));
            // Fatal, because without a finished render there would be no file to read and nothing
            // to compare.
            ASSERT_EQ (outcome.process.exitCode, 0) << (build == Build::linuxHost ? "Linux: " : "Windows: ") << outcome.process.standardError;
            EXPECT_EQ (outcome.process.standardError, "");

            outcome.wav = test::readAudioFile (work / (build == Build::linuxHost ? "linux.wav" : "windows.wav"));
            // The live metrics file has the same path for both builds, so it is parsed here,
            // before the second build's run overwrites it.
            outcome.metrics = c.live ? juce::JSON::parse (work / "tasks/agent-results/live-metrics.json")
                                     : juce::JSON::parse (juce::String (outcome.process.standardOutput));
        }

        const auto& onLinux = outcomes[Build::linuxHost];
        const auto& onWindows = outcomes[Build::windowsUnderWine];

        if (! c.live)
        {
            // An offline render prints its metrics as a single line and nothing else. The live
            // render is left out, as its metrics are read from a file.
            EXPECT_EQ (std::count (onWindows.process.standardOutput.begin(), onWindows.process.standardOutput.end(), '\n'), 1);
        }

        expectSameMetrics (onLinux.metrics, onWindows.metrics, "metrics");

        ASSERT_TRUE (onWindows.wav.readable);
        EXPECT_EQ (onWindows.wav.bitsPerSample, 24u);
        EXPECT_EQ (onWindows.wav.sampleRate, onLinux.wav.sampleRate);
        // Channel and sample counts must agree before the loops below, which use the Linux file's
        // bounds to index both files.
        ASSERT_EQ (onWindows.wav.numChannels, onLinux.wav.numChannels);
        ASSERT_EQ (onWindows.wav.samples.getNumSamples(), onLinux.wav.samples.getNumSamples());

        // The two builds' floating-point code differs (their maths libraries above all): at most one
        // 24-bit step apart, sample by sample.
        double largestDifference = 0.0;

        for (int channel = 0; channel < onLinux.wav.numChannels; ++channel)
            for (int i = 0; i < onLinux.wav.samples.getNumSamples(); ++i)
                largestDifference = juce::jmax (largestDifference, std::abs (static_cast<double> (onLinux.wav.samples.getSample (channel, i))
                                                                             - static_cast<double> (onWindows.wav.samples.getSample (channel, i))));

        // Dividing by the step gives the difference in whole 24-bit steps: about 0.000000119 is 1
        // and passes, twice that is 2 and fails.
        EXPECT_LE (std::lround (largestDifference / sampleStep), 1);
        // Two silent files would agree perfectly too, so the first channel must also carry sound,
        // with an RMS level above 0.01, or -40 dB.
        EXPECT_GT (onWindows.wav.samples.getRMSLevel (0, 0, onWindows.wav.samples.getNumSamples()), 0.01f);
    }
}

// Among them LV2 paths, which the Windows build knows as LV2 too: a bundle folder whose manifest
// names no plugin, and a URI that no installed plugin has.
TEST_F (WindowsBuild, RefusesWhatTheLinuxBuildRefuses)
{
    ASSERT_TRUE ((work / "empty.lv2").createDirectory());
    ASSERT_TRUE ((work / "empty.lv2/manifest.ttl").replaceWithText ("@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"));

    // Relative names and a URI, no full paths: those are spelled differently for the two builds,
    // and messages that quote them could not be equal.
    const std::vector<std::string> commands[] = {
        { "--render", "--synth=missing.vst3" },
        { "--render", "--seconds=-1" },
        { "--render-live", "--synth=missing.vst3" },
        { "--render", "--synth=empty.lv2" },
        { "--list-plugins", "--synth=lv2:urn:quorvella:nothing" },
    };

    for (const auto& arguments : commands)
    {
        const auto onLinux = runBuild (Build::linuxHost, arguments);
        const auto onWindows = runBuild (Build::windowsUnderWine, arguments);

        // Makes sure that the command is refused at all; the comparison below would also hold for
        // two successes.
        EXPECT_NE (onLinux.exitCode, 0) << arguments[1];
        EXPECT_EQ (onWindows.exitCode, onLinux.exitCode) << arguments[1];
        EXPECT_EQ (onWindows.standardOutput, onLinux.standardOutput) << arguments[1];
        EXPECT_EQ (onWindows.standardError, onLinux.standardError) << arguments[1];
    }
}

TEST_F (WindowsBuild, ReportsAHungOrCrashedSynthAsTheLinuxBuildDoes)
{
    // Writes a patch named after the fault, "hang.json" or "crash.json". Its payload is Base64 of
    // a small JSON state that tells the reference instrument which fault to produce, and when.
    const auto faultPatch = [this] (const char* fault)
    {
        const auto state = juce::String (R"({"fault": ")") + fault + R"(", "faultAfterMs": 200})";
        const auto file = work / (juce::String (fault) + ".json");
        // The byte count leaves out the terminating zero, so the payload decodes to the JSON text
        // and nothing more.
        file.replaceWithText (R"({"payload": ")" + juce::Base64::toBase64 (state.toRawUTF8(), state.getNumBytesAsUTF8()) + "\"}");
        return file;
    };

    struct Case
    {
        const char* fault;
        const char* timeout;
        int exitCode;
        // Compared under Wine alone; for the Linux run the exit code, the empty output and the
        // untouched files are checked.
        const char* windowsMessage;
    };

    // The hang has to use up its time-out, so that is short. The crash gets 60 s, so that a slow
    // start under Wine is not reported as a hang. The exit codes keep the two apart: 3 for a hang,
    // 4 for a crash.
    const Case cases[] = {
        { "hang",  "--timeout=3", 3, "RenderRunner: the synth did not finish within 3 s\n" },
        { "crash", "--timeout=60", 4, "RenderRunner: the synth crashed (exception 0xC0000005)\n" },
    };

    for (const auto& c : cases)
    {
        for (const auto build : { Build::linuxHost, Build::windowsUnderWine })
        {
            SCOPED_TRACE (std::string (c.fault) + (build == Build::linuxHost ? " on Linux" : " under Wine"));
            (work / "out.wav").replaceWithText ("earlier");

            // An output file with known contents was put in place just before, and anew for each
            // run, so the checks below can tell whether a failed render touched it.
            const auto result = runBuild (build, { "--render", "--synth=" + pathFor (build, referenceSynth (build)),
                                                   "--patch=" + pathFor (build, faultPatch (c.fault)), c.timeout, "--seconds=2",
                                                   "--out=out.wav", "--metrics=" });

            EXPECT_EQ (result.exitCode, c.exitCode);
            EXPECT_EQ (result.standardOutput, "");
            // A failed render must leave an earlier output as it was, and the next check wants no
            // temporary file left beside it.
            EXPECT_EQ ((work / "out.wav").loadFileAsString(), "earlier");
            EXPECT_TRUE (work.path().findChildFiles (juce::File::findFiles, false, "*.tmp").isEmpty());

            if (build == Build::windowsUnderWine)
            {
                EXPECT_EQ (result.standardError, c.windowsMessage);
            }
        }
    }
}

// A batch under Wine: its workers are child processes there too, a crashed or hung one is
// replaced, and each good job writes what its single render writes.
TEST_F (WindowsBuild, RunsABatchInWorkerProcesses)
{
    // A constant known at compile time, which is why the lambda below can use it without capturing
    // it.
    const auto build = Build::windowsUnderWine;
    const auto patch = [this] (const char* fault)
    {
        const auto state = juce::String (R"({"fault": ")") + fault + R"(", "faultAfterMs": 200})";
        const auto file = work / (juce::String (fault) + ".json");
        file.replaceWithText (R"({"payload": ")" + juce::Base64::toBase64 (state.toRawUTF8(), state.getNumBytesAsUTF8()) + "\"}");
        // Returns the path as a finished JSON string, with its quotes and with the backslashes
        // doubled, so the job lines below insert it without quotes of their own. A raw Windows
        // path would not be valid JSON.
        return juce::JSON::toString (juce::String (pathFor (build, file)));
    };

    (work / "jobs.jsonl").replaceWithText (R"({"id": "a", "out": "a.wav", "seconds": 1}
{"id": "crash", "out": "crash.wav", "patch": )" + patch ("crash") + R"(}
{"id": "b", "out": "b.wav", "seconds": 1, "sampleRate": 44100}
{"id": "hang", "out": "hang.wav", "patch": )" + patch ("hang") + R"(, "timeout": 3}
{"id": "c", "out": "c.wav", "seconds": 0.5}
)");

    const auto synth = "--synth=" + pathFor (build, referenceSynth (build));
    // Five jobs are given with --jobs=2, and the two faulty ones stand between good ones, so good
    // jobs are still to come after a fault.
    const auto result = runBuild (build, { "--batch=jobs.jsonl", synth, "--jobs=2" });
    // The batch ends with 4, the code that a single render gives for a crash, although another job
    // hung, which alone gives 3.
    EXPECT_EQ (result.exitCode, 4) << result.standardError;

    // Kept by id, so the order in which the jobs finish does not matter.
    std::map<juce::String, juce::String> statuses;

    // Lines that are not JSON objects with an id, blank ones among them, are passed over.
    for (const auto& line : juce::StringArray::fromLines (juce::String (result.standardOutput)))
        if (const auto parsed = juce::JSON::parse (line); parsed.hasProperty ("id"))
            statuses[parsed["id"].toString()] = parsed["status"].toString();

    // Comparing the whole map also catches a job that is missing from the output or one that was
    // not asked for.
    EXPECT_EQ (statuses, (std::map<juce::String, juce::String> { { "a", "rendered" }, { "b", "rendered" }, { "c", "rendered" },
                                                                   { "crash", "crashed" }, { "hang", "hung" } }));
    // Looked for separately, because both messages are in one text and their order depends on
    // which job fails first.
    EXPECT_TRUE (juce::String (result.standardError).contains ("RenderRunner: the synth crashed (exception 0xC0000005)"));
    EXPECT_TRUE (juce::String (result.standardError).contains ("RenderRunner: the synth did not finish within 3 s"));
    EXPECT_TRUE (work.path().findChildFiles (juce::File::findFiles, false, "*.tmp").isEmpty());

    // Uses the settings of job "b", one second at 44100 Hz, so its files can be compared with that
    // job's byte by byte.
    const auto alone = runBuild (build, { "--render", synth, "--out=alone.wav", "--metrics=alone.json", "--seconds=1", "--sample-rate=44100" });
    ASSERT_EQ (alone.exitCode, 0) << alone.standardError;

    juce::MemoryBlock batchWav, aloneWav;
    (work / "b.wav").loadFileAsData (batchWav);
    (work / "alone.wav").loadFileAsData (aloneWav);
    EXPECT_EQ (batchWav, aloneWav);
    // The job gave no metrics path, yet its metrics are expected beside its WAV under the same
    // base name. Equal text also means that the metrics may not contain their own output's name,
    // which differs here.
    EXPECT_EQ ((work / "b.json").loadFileAsString(), (work / "alone.json").loadFileAsString());
}

TEST_F (WindowsBuild, WindowScreenshotThroughGdi)
{
    ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "the Wine session has no display";

    // The synth comes through an environment variable here and not through an option. The Windows
    // program opens that path itself, so it needs the drive form.
    const auto result = runBuild (Build::windowsUnderWine, { "--test-mode", "--audio-input-channel=3", "--screenshot=shots/shot.png" },
                                  { { "QUORVELLA_SYNTH_VST3", pathFor (Build::windowsUnderWine, windowsReferenceSynth()) } });

    ASSERT_EQ (result.exitCode, 0) << result.standardError;
    EXPECT_TRUE (juce::String (result.standardOutput).contains ("[synth] hosted: totalIn=2 totalOut=2")) << result.standardOutput;
    EXPECT_TRUE (juce::String (result.standardOutput).contains ("LAYOUT OK: synth editor + piano rendered\n")) << result.standardOutput;

    const auto image = juce::ImageFileFormat::loadFrom (work / "shots/shot.png");
    // loadFrom() gives an invalid image for a missing or unreadable file, and reading pixels from
    // that would tell nothing.
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 1060);
    EXPECT_EQ (image.getHeight(), 750);

    // The instrument's editor (its own native window, so only a capture of the screen shows it),
    // the panel below it and the keyboard's keys.
    EXPECT_EQ (image.getPixelAt (530, 300), juce::Colour (0xff1f6f5c));
    // Row 656 is in the narrow gap between the MIDI line and the keyboard, where the bare panel
    // shows.
    EXPECT_EQ (image.getPixelAt (700, 656), juce::Colour (0xffeceff3));
    // The keyboard starts at x = 10 and y = 660 with white keys 18 pixels wide, so this point is
    // near the lower end of the first one.
    EXPECT_EQ (image.getPixelAt (18, 730), juce::Colour (0xfff7f9fc));
    // x = 28 is where the first two white keys meet, and at this height the black key between them
    // covers the seam.
    EXPECT_EQ (image.getPixelAt (28, 712), juce::Colour (0xff3a4454));

    // The device option's setting went to the roaming application-data folder of Wine's user.
    juce::Array<juce::File> settings;

    // The name of Wine's user is not known here, so each folder below "users" is searched; those
    // without the settings file are passed over.
    for (const auto& user : juce::File (std::getenv ("WINEPREFIX")).getChildFile ("drive_c/users").findChildFiles (juce::File::findDirectories, false))
        if (const auto file = user.getChildFile ("AppData/Roaming/Quorvella/harness-settings.xml"); file.existsAsFile())
            settings.add (file);

    // Exactly one file is expected: none would mean that the setting went elsewhere, and several
    // would leave open which one this run wrote.
    ASSERT_EQ (settings.size(), 1);
    // The 3 given as --audio-input-channel comes back unchanged from the stored settings.
    EXPECT_EQ (juce::parseXML (settings[0])->getIntAttribute ("selectedInputChannel"), 3);
}

} // namespace quorvella
