/*
 * Runs the harness's --render command as a separate program and checks what its caller sees: the
 * exit code, both output streams, and the WAV and metrics files. A successful render prints its
 * metrics as one line of JSON, which the tests parse and compare with figures worked out from the
 * input, such as the level of a sine of known amplitude. A synth that does not load gives exit
 * code 1, and a bad length or a WAV file that cannot be written gives 2. A script, patch or input
 * WAV with unusable content leaves the code at 0.
 */
#include "HarnessProcess.h"

#include "support/AudioFiles.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>

namespace quorvella
{

namespace
{
    // Fixture that adds the parsing of the printed metrics and the places where a render puts its
    // files when --out= and --metrics= are not given.
    struct RenderCommand : test::HarnessProcess
    {
        // The one line of metrics the render printed, parsed.
        static juce::var printedMetrics (const test::ProcessResult& result)
        {
            // Counting line ends catches extra output before or after the metrics. It does not
            // stop the test, so check the exit code first: a failed render prints nothing to
            // parse.
            EXPECT_EQ (std::count (result.standardOutput.begin(), result.standardOutput.end(), '\n'), 1) << result.standardOutput;
            return juce::JSON::parse (juce::String (result.standardOutput));
        }

        juce::File defaultWav() const      { return work / "tasks/agent-results/agent-render.wav"; }
        juce::File defaultMetrics() const  { return work / "tasks/agent-results/agent-metrics.json"; }
    };

    // A member that the metrics do not hold reads as 0.0 and would pass a check such as "greater
    // than -30", so a name must be spelt exactly as the harness writes it.
    double number (const juce::var& metrics, const char* name) { return static_cast<double> (metrics[name]); }
}

TEST_F (RenderCommand, DefaultRenderOfTheEnvironmentLocatedInstrument)
{
    // No --synth option here: the instrument is found through the environment variable alone, and
    // both outputs go to their default places.
    const auto result = run ({ "--render", "--script=" + example ("scripts/chord.json") },
                             { { "QUORVELLA_SYNTH_VST3", test::referenceSynthBundle().getFullPathName().toStdString() } });

    ASSERT_EQ (result.exitCode, 0) << result.standardError;
    EXPECT_EQ (result.standardError, "");

    const auto metrics = printedMetrics (result);
    EXPECT_EQ (number (metrics, "durationS"), 2.0);
    EXPECT_GT (number (metrics, "rmsDbFs"), -30.0);
    EXPECT_EQ (static_cast<int> (metrics["nanCount"]), 0);
    // The file holds the same text as the printed line, but without the line end.
    EXPECT_EQ (defaultMetrics().loadFileAsString() + "\n", juce::String (result.standardOutput));

    const auto wav = test::readAudioFile (defaultWav());
    ASSERT_TRUE (wav.readable);
    EXPECT_EQ (wav.numChannels, 2);
    EXPECT_EQ (wav.bitsPerSample, 24u);
    EXPECT_EQ (wav.sampleRate, 48000.0);
    // 2 s at 48000 Hz.
    EXPECT_EQ (wav.samples.getNumSamples(), 96000);

    // The chord is released at 1.5 s and has faded well before the end.
    EXPECT_GT (wav.samples.getRMSLevel (0, 0, 48000), 0.05f);
    // The last 6000 frames start at 90000, which is 1.875 s and so 0.375 s after the release. The
    // limit of 0.0001 is -80 dB.
    EXPECT_LT (wav.samples.getRMSLevel (0, 90000, 6000), 1.0e-4f);
}

// Started through PATH, the program has no folder in its name: the "release" folder is still
// searched from the folder that holds the program (here a copy of it), not from the working folder.
TEST_F (RenderCommand, TheDefaultInstrumentIsLookedForBesideTheProgramItself)
{
    ASSERT_TRUE ((work / "bin").createDirectory());
    // A copy in work/bin makes the search start there, and the folder found is work/release, next
    // to "bin".
    ASSERT_TRUE (test::harnessExecutable().copyFileTo (work / "bin/quorvella-harness"));
    ASSERT_TRUE ((work / "bin/quorvella-harness").setExecutePermission (true));
    const auto located = work / "release/Quorvella Synthesizer.vst3";
    // An empty folder is enough. The instrument is not meant to load: the error names the path
    // that was tried, and that path is what the test is after.
    ASSERT_TRUE (located.createDirectory());

    // The shell takes the argument after the script as $0, here the "bin" folder, and puts it
    // first in PATH. "cd /" makes sure that the working folder is not the one that leads to
    // "release", and exec hands the harness's exit code straight to the test.
    const auto result = startProgram (juce::File ("/bin/sh"), { "-c", "cd / && PATH=\"$0:$PATH\" exec quorvella-harness --render --seconds=0.1",
                                                               (work / "bin").getFullPathName().toStdString() })->wait();

    EXPECT_EQ (result.exitCode, 1);
    EXPECT_EQ (result.standardError, "RenderRunner: failed to load synth plugin\nRenderRunner: " + located.getFullPathName()
                                         + ": it holds no library for this system (Contents/x86_64-linux/Quorvella Synthesizer.so)\n");
}

TEST_F (RenderCommand, PatchChangesTheSound)
{
    const auto plain = run ({ "--render", synthOption(), "--script=" + example ("scripts/a440.json") });
    const auto patched = run ({ "--render", synthOption(), "--script=" + example ("scripts/a440.json"),
                                "--patch=" + example ("patches/quiet-sine.json") });

    ASSERT_EQ (plain.exitCode, 0) << plain.standardError;
    ASSERT_EQ (patched.exitCode, 0) << patched.standardError;
    EXPECT_EQ (patched.standardError, "");

    const auto before = printedMetrics (plain), after = printedMetrics (patched);
    // 12 dB is a factor of about 4 in level, far more than two renders of one sound would differ.
    EXPECT_GT (number (before, "rmsDbFs") - number (after, "rmsDbFs"), 12.0);
    // The patch changes the level but not the note. The tolerance is a little over 48000 / 4096 =
    // 11.72 Hz.
    EXPECT_NEAR (number (after, "peakHz"), 440.0, 12.0);
}

TEST_F (RenderCommand, MonoInputFeedsBothChannels)
{
    // One channel, two seconds long, so the input outlasts the one second rendered. No script is
    // given, so only the input is heard.
    ASSERT_TRUE (test::writeAudioFile (work / "tone.wav", test::makeSine (1, 96000, 1000.0, 48000.0, 0.25f), 48000.0));

    const auto result = run ({ "--render", synthOption(), "--input-wav=tone.wav", "--seconds=1" });
    ASSERT_EQ (result.exitCode, 0) << result.standardError;

    const auto metrics = printedMetrics (result);
    // The RMS of a sine is its amplitude divided by the square root of 2: 0.25 gives 0.177, which
    // is about -15.05 dB. Both channels must show it, so the mono input is neither halved nor left
    // on one side.
    const auto expectedDb = 20.0 * std::log10 (0.25 / std::sqrt (2.0));
    EXPECT_NEAR (number (metrics, "leftRmsDb"), expectedDb, 0.1);
    EXPECT_NEAR (number (metrics, "rightRmsDb"), expectedDb, 0.1);
    // Not the tone's own 1000 Hz but 85 x 11.71875 Hz, where 11.71875 is 48000 / 4096. 86 such
    // steps would be 1007.8 Hz, which is further away.
    EXPECT_EQ (number (metrics, "peakHz"), 996.09375);
}

TEST_F (RenderCommand, ThirdPartyBundleRendersItsInput)
{
    ASSERT_TRUE (test::writeAudioFile (work / "tone.wav", test::makeSine (2, 48000, 440.0, 48000.0, 0.5f), 48000.0));

    const auto result = run ({ "--render", synthOption (test::thirdPartyBundle()), "--input-wav=tone.wav", "--seconds=1" });
    ASSERT_EQ (result.exitCode, 0) << result.standardError;

    const auto metrics = printedMetrics (result);
    // The input has an RMS of about -9 dB, so this leaves the plugin 11 dB of loss and still rules
    // out silence.
    EXPECT_GT (number (metrics, "rmsDbFs"), -20.0);
    EXPECT_NEAR (number (metrics, "peakHz"), 440.0, 12.0);
}

// A bundle that does not load fails with exit code 1, and a second line says why.
TEST_F (RenderCommand, ASynthThatDoesNotLoadFailsWithExitCodeOneAndTheReason)
{
    // Gives the path of the library inside a bundle: "broken.vst3" becomes
    // broken.vst3/Contents/x86_64-linux/broken.so in the work folder.
    const auto library = [&] (const char* bundle) { return (work / bundle).getChildFile ("Contents/x86_64-linux").getChildFile (juce::String (bundle).upToLastOccurrenceOf (".", false, false) + ".so"); };
    ASSERT_TRUE ((work / "empty.vst3").createDirectory());
    // create() also makes the folders above the file. The text is shorter than the header of a
    // library, which is why the system's loader says "file too short".
    ASSERT_TRUE (library ("broken.vst3").create() && library ("broken.vst3").replaceWithText ("not a library"));
    // The maths library loads without trouble but is no plugin, so the search for the entry point
    // is what fails. The path is that of Debian-like systems on x86-64.
    ASSERT_TRUE (library ("other.vst3").create() && juce::File ("/usr/lib/x86_64-linux-gnu/libm.so.6").copyFileTo (library ("other.vst3")));

    struct Case { const char* bundle; juce::String reason; };
    const Case cases[] = {
        { "missing.vst3", "there is no such file or folder" },
        { "empty.vst3", "it holds no library for this system (Contents/x86_64-linux/empty.so)" },
        { "broken.vst3", "its library cannot be loaded: " + library ("broken.vst3").getFullPathName() + ": file too short" },
        { "other.vst3", "its library has no GetPluginFactory entry point (it is not a VST3 plugin)" },
    };

    for (const auto& c : cases)
    {
        const auto result = run ({ "--render", std::string ("--synth=") + c.bundle });

        EXPECT_EQ (result.exitCode, 1);
        // The bundle is named as it was typed, while the loader's own message for broken.vst3
        // holds the full path.
        EXPECT_EQ (result.standardError, "RenderRunner: failed to load synth plugin\nRenderRunner: " + juce::String (c.bundle) + ": " + c.reason + "\n");
        EXPECT_EQ (result.standardOutput, "");
        EXPECT_FALSE ((work / "tasks").exists());
    }
}

TEST_F (RenderCommand, UnwritableOutputFailsWithExitCodeTwo)
{
    (work / "plain").replaceWithText ("a file where a folder should be");
    const auto result = run ({ "--render", synthOption(), "--out=plain/out.wav" });

    EXPECT_EQ (result.exitCode, 2);
    EXPECT_EQ (result.standardError, "RenderRunner: failed to write WAV: plain/out.wav\n");
    EXPECT_EQ (result.standardOutput, "");
    // When the WAV file fails, the metrics file is not written either, though its own place was
    // fine.
    EXPECT_FALSE (defaultMetrics().exists());
}

TEST_F (RenderCommand, WriteFailurePartWayFailsWithExitCodeTwo)
{
    // Unlike the test above, the file opens without error here. /dev/full fails only when data is
    // written to it.
    const auto result = run ({ "--render", synthOption(), "--out=/dev/full" });

    EXPECT_EQ (result.exitCode, 2);
    EXPECT_EQ (result.standardError, "RenderRunner: failed to write WAV: /dev/full\n");
    EXPECT_EQ (result.standardOutput, "");
}

TEST_F (RenderCommand, APipeCannotTakeAWavFile)
{
    // Nobody reads this pipe, so the harness also has to refuse it without waiting for a reader.
    ASSERT_EQ (mkfifo (path ("pipe").c_str(), 0600), 0);

    const auto result = run ({ "--render", synthOption(), "--out=pipe", "--seconds=0.1" });

    EXPECT_EQ (result.exitCode, 2);
    EXPECT_EQ (result.standardError, "RenderRunner: failed to write WAV: pipe (a WAV file is completed by seeking back to its header, "
                                     "which a pipe, socket or terminal cannot do)\n");
    EXPECT_EQ (result.standardOutput, "");

    // A device that seeks takes one.
    EXPECT_EQ (run ({ "--render", synthOption(), "--out=/dev/null", "--seconds=0.1" }).exitCode, 0);
}

// With no frames there is nothing to measure, so the metrics are an empty object and not a set of
// zeros. The WAV file still needs a complete header to be readable.
TEST_F (RenderCommand, ZeroSecondsGiveAnEmptyFileAndEmptyMetrics)
{
    const auto result = run ({ "--render", synthOption(), "--seconds=0" });

    ASSERT_EQ (result.exitCode, 0) << result.standardError;
    EXPECT_EQ (result.standardOutput, "{}\n");
    EXPECT_EQ (defaultMetrics().loadFileAsString(), "{}");

    const auto wav = test::readAudioFile (defaultWav());
    ASSERT_TRUE (wav.readable);
    EXPECT_EQ (wav.samples.getNumSamples(), 0);
}

TEST_F (RenderCommand, EmptyMetricsOptionStillPrintsTheLine)
{
    // The folder "a" does not exist beforehand, so the render has to make it.
    const auto result = run ({ "--render", synthOption(), "--metrics=", "--seconds=0.5", "--out=a/b.wav" });

    ASSERT_EQ (result.exitCode, 0) << result.standardError;
    EXPECT_EQ (number (printedMetrics (result), "durationS"), 0.5);
    EXPECT_TRUE ((work / "a/b.wav").existsAsFile());
    // Both defaults lie under "tasks", so this shows that the empty option turned the metrics file
    // off and did not fall back to the default.
    EXPECT_FALSE ((work / "tasks").exists());
}

TEST_F (RenderCommand, MeaninglessLengthsAreRejectedBeforeAnythingIsWritten)
{
    // The last value is a proper number but far too long: 1e9 s at 48000 Hz would be 4.8e13
    // frames.
    for (const auto* seconds : { "-1", "inf", "nan", "1e9" })
    {
        const auto result = run ({ "--render", synthOption(), std::string ("--seconds=") + seconds });

        EXPECT_EQ (result.exitCode, 2) << seconds;
        EXPECT_EQ (result.standardOutput, "") << seconds;
        EXPECT_TRUE (juce::String (result.standardError).startsWith ("RenderRunner: invalid --seconds= value")) << result.standardError;
        EXPECT_FALSE ((work / "tasks").exists()) << seconds;
    }
}

// The length is read leniently, as the framework reads a number: the digits it begins with.
TEST_F (RenderCommand, TheLengthIsReadLeniently)
{
    // Reading stops at the first character that does not belong to the number, so "0.25s" is 0.25
    // and the comma in "0.5,9" ends it at 0.5. Both values are exact in binary, so they can be
    // compared for equality.
    for (const auto& [seconds, expected] : { std::pair { "0.25s", 0.25 }, { "0.5,9", 0.5 } })
    {
        const auto result = run ({ "--render", synthOption(), std::string ("--seconds=") + seconds });

        ASSERT_EQ (result.exitCode, 0) << seconds << result.standardError;
        EXPECT_EQ (number (printedMetrics (result), "durationS"), expected) << seconds;
    }
}

TEST_F (RenderCommand, BadInputFilesOnlyWarn)
{
    (work / "script.json").replaceWithText ("{ this is not json");
    (work / "patch.json").replaceWithText ("[\"not an object\"]");
    (work / "input.wav").replaceWithText ("not audio at all");

    const auto result = run ({ "--render", synthOption(), "--script=script.json", "--patch=patch.json",
                               "--input-wav=input.wav", "--seconds=0.2" });

    ASSERT_EQ (result.exitCode, 0);
    // There are three bad files but two warnings: a script that is not JSON is passed over without
    // a word. A script that cannot be read at all does get a warning.
    EXPECT_EQ (result.standardError, "RenderRunner: warning -- could not apply preset patch.json\n"
                                     "RenderRunner: warning -- could not load input wav input.wav\n");
    // The level reported for silence: no note was played and no input was heard.
    EXPECT_EQ (number (printedMetrics (result), "peakDbFs"), -144.0);
}

TEST_F (RenderCommand, DeeplyNestedFilesAreInvalidInput)
{
    // Nesting this deep used to overflow the stack of the framework's recursive JSON parser.
    const auto deep = [] (const char* open, const char* close, int levels)
    {
        // For "[" and "]" with 2 levels this gives "[[]]".
        return juce::String::repeatedString (open, levels) + juce::String::repeatedString (close, levels);
    };

    // Arrays and objects are both tried, since a limit on depth has to hold for either kind of
    // nesting.
    for (const auto& [open, close] : { std::pair { "[", "]" }, std::pair { "{\"a\": ", "}" } })
    {
        (work / "script.json").replaceWithText (R"({"events": [{"atMs": 0, "midi": 60}], "deep": )" + deep (open, close, 300000) + "}");
        (work / "patch.json").replaceWithText (R"({"payload": "e30=", "deep": )" + deep (open, close, 300000) + "}");

        // The patch file is fine, but its payload, the instrument's own state, nests too deeply.
        const auto deepState = deep (open, close, 300000);
        (work / "state.json").replaceWithText (R"({"payload": ")" + juce::Base64::toBase64 (deepState.toRawUTF8(), deepState.getNumBytesAsUTF8()) + "\"}");

        const auto result = run ({ "--render", synthOption(), "--script=script.json", "--patch=patch.json", "--seconds=0.2" });

        ASSERT_EQ (result.exitCode, 0) << open;
        // Only the patch is reported. The script is dropped silently, so the level below is what
        // shows that its note was not played.
        EXPECT_EQ (result.standardError, "RenderRunner: warning -- could not apply preset patch.json\n") << open;
        EXPECT_EQ (number (printedMetrics (result), "peakDbFs"), -144.0) << "the script's note must not play: " << open;

        const auto withState = run ({ "--render", synthOption(), "--script=" + example ("scripts/chord.json"), "--patch=state.json", "--seconds=0.2" });

        ASSERT_EQ (withState.exitCode, 0) << open;
        // The harness hands the state on without a warning, as the patch file around it is in
        // order. It is the instrument that has to cope with the content.
        EXPECT_EQ (withState.standardError, "") << open;
        EXPECT_GT (number (printedMetrics (withState), "peakDbFs"), -30.0) << "the instrument keeps its default sound: " << open;
    }
}

TEST_F (RenderCommand, InputIsReadOnlyAsFarAsTheRenderGoes)
{
    // One second of a tone whose header claims a data chunk of almost 4 GiB: reading what the
    // header claims took most of a minute and gigabytes of memory.
    const auto input = work / "lying.wav";
    ASSERT_TRUE (test::writeAudioFile (input, test::makeSine (2, 48000, 440.0, 48000.0, 0.5f), 48000.0));
    juce::MemoryBlock bytes;
    ASSERT_TRUE (input.loadFileAsData (bytes));
    const auto* begin = static_cast<const char*> (bytes.getData());
    const std::string chunkName ("data");
    // Finds where the name of the data chunk starts. If it were missing, the result would be the
    // size of the file, which the check below rejects.
    const auto dataChunk = std::search (begin, begin + bytes.getSize(), chunkName.begin(), chunkName.end()) - begin;
    ASSERT_LT (dataChunk, 200);
    // The size is stored with its lowest byte first, so this reads as 0xfffffff0, or 4294967280,
    // 16 bytes short of 4 GiB.
    const juce::uint8 claimed[] = { 0xf0, 0xff, 0xff, 0xff };
    // The size field follows the four letters of the name, hence the 4. Just those four bytes
    // change, and the audio after them stays as it was.
    bytes.copyFrom (claimed, static_cast<int> (dataChunk) + 4, sizeof (claimed));
    ASSERT_TRUE (input.replaceWithData (bytes.getData(), bytes.getSize()));

    const auto result = run ({ "--render", synthOption(), "--input-wav=lying.wav", "--seconds=1" });

    ASSERT_EQ (result.exitCode, 0) << result.standardError;
    EXPECT_EQ (result.standardError, "");
    // A peak of 0.5 is about -6.02 dB, so the tone was read properly in spite of the wrong size.
    EXPECT_NEAR (number (printedMetrics (result), "peakDbFs"), 20.0 * std::log10 (0.5), 0.1);
}

TEST_F (RenderCommand, QuotedValuesKeepTheirQuotes)
{
    // The arguments reach the harness without a shell, so the quotes are part of the value and end
    // up in the file's name.
    const auto result = run ({ "--render", synthOption(), "--seconds=0.1", "--out=\"q.wav\"" });

    ASSERT_EQ (result.exitCode, 0) << result.standardError;
    EXPECT_TRUE ((work / "\"q.wav\"").existsAsFile());
}

} // namespace quorvella
