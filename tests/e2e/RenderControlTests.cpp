// The render's reach beyond its defaults: rate, block size and sample format, the plugin class,
// the synth's parameters.

#include "HarnessProcess.h"

#include "common/Palette.h"
#include "analysis/RenderPlot.h"
#include "hosting/Vst3Preset.h"
#include "support/AudioFiles.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <set>

#include <sys/stat.h>

namespace quorvella
{

namespace
{
    // Starts the harness as a separate process with lists of options and judges it from outside:
    // by exit code, by the exact text on standard error, by the JSON on standard output and by the
    // files left behind. A typical test writes its input into the folder work, passes options to
    // run, then reads the WAV back from work as samples or as raw bytes. Byte comparison is the
    // main tool: two routes to the same sound must give identical files, usually next to a check
    // that another setting gives a different one. Names in work are reused, so a result has to be
    // read before the next run that writes the same name.
    struct RenderControl : test::HarnessProcess
    {
        // A script with one full-velocity A4 from atMs to atMs + 500.
        std::string noteAt (double atMs)
        {
            (work / "note.json").replaceWithText (juce::String (R"({"events": [{"atMs": )") + juce::String (atMs)
                                                  + R"(, "midi": 69, "velocity": 127}, {"atMs": )" + juce::String (atMs + 500.0)
                                                  + R"(, "type": "noteOff", "midi": 69}]})");
            // The name note.json is fixed, so each call replaces the script of the call before. A
            // render has to be run with the returned option before noteAt is called again with
            // another time. In renders of 0.3 s from a note at 0, the note-off at 500 ms lies past
            // the end and the note sounds throughout.
            return "--script=note.json";
        }

        // The bytes of the WAV file a 0.3 s render of noteAt (0) with the pair bundle writes.
        juce::MemoryBlock pairRenderBytes (const std::string& out, std::vector<std::string> extra)
        {
            // The output name is taken relative to work, which is where the bytes are read back
            // from below.
            std::vector<std::string> arguments { "--render", synthOption (test::referencePairBundle()), noteAt (0.0), "--seconds=0.3", "--out=" + out };
            // The extra options go last, after the fixed ones, so a test can add a class, a
            // program or a parameter without restating the rest.
            arguments.insert (arguments.end(), extra.begin(), extra.end());
            const auto result = run (arguments);
            // EXPECT rather than ASSERT: the fatal googletest macros return without a value, so
            // they do not compile in a function that returns something.
            EXPECT_EQ (result.exitCode, 0) << result.standardError;
            juce::MemoryBlock bytes;
            (work / out).loadFileAsData (bytes);
            // The block stays empty if the file could not be loaded. Two failed renders would
            // therefore compare equal, and the exit code check above is what reports them.
            return bytes;
        }

        // The first sample of the left channel that is not silent; -1 for none.
        static int firstSound (const juce::AudioBuffer<float>& samples)
        {
            // The comparison with zero is exact: the smallest non-zero sample counts as sound, and
            // only channel 0 is looked at.
            for (int i = 0; i < samples.getNumSamples(); ++i)
                if (samples.getSample (0, i) != 0.0f)
                    return i;

            // No index can be -1, so a silent buffer fails the range checks and equalities the
            // callers make on the result.
            return -1;
        }
    };
}

// Each case changes all three options at once and checks them in the file's header, in its length
// and in the position and pitch of the note. A rate that reached the header but not the plugin
// would show up as a shifted note or a wrong peak.
TEST_F (RenderControl, RateBlockSizeAndDepthShapeTheWavAndTheMetrics)
{
    // The first three fields are option text as typed on the command line; the other three are
    // what the WAV reader should report for them.
    struct Case
    {
        const char* rate;
        const char* blockSize;
        const char* depth;
        double expectedRate;
        unsigned int expectedBits;
        bool floatingPoint;
    };

    // The rates include both ends of the accepted range, 8000 and 384000, and the block sizes both
    // of theirs, 1 and 8192. A block of 37 samples divides neither the note's start nor the length
    // of the render, so events and the end fall inside blocks.
    const Case cases[] = {
        { "96000", "37",   "32", 96000.0, 32, true },
        { "44100", "1",    "16", 44100.0, 16, false },
        { "8000",  "8192", "24", 8000.0,  24, false },
        { "384000", "512", "24", 384000.0, 24, false },
    };

    for (const auto& c : cases)
    {
        // Names the case in every failure message below, since the assertions themselves look the
        // same on each pass.
        SCOPED_TRACE (std::string (c.rate) + " Hz, blocks of " + c.blockSize + ", " + c.depth + " bits");

        // The note starts at 250 ms: at sample rate / 4, whatever the block size.
        const auto result = run ({ "--render", synthOption(), noteAt (250.0), "--seconds=1", "--out=out.wav",
                                   std::string ("--sample-rate=") + c.rate, std::string ("--block-size=") + c.blockSize,
                                   std::string ("--bit-depth=") + c.depth });
        ASSERT_EQ (result.exitCode, 0) << result.standardError;
        // Standard error has to be empty too: a value that was replaced by a default with a
        // warning would still exit with 0.
        EXPECT_EQ (result.standardError, "");

        const auto wav = test::readAudioFile (work / "out.wav");
        ASSERT_TRUE (wav.readable);
        EXPECT_EQ (wav.sampleRate, c.expectedRate);
        EXPECT_EQ (wav.bitsPerSample, c.expectedBits);
        EXPECT_EQ (wav.floatingPoint, c.floatingPoint);
        // The render lasts one second, so its length in samples equals the rate.
        EXPECT_EQ (wav.samples.getNumSamples(), static_cast<int> (c.expectedRate));

        // For 44100 Hz this is sample 11025, for 8000 Hz sample 2000.
        const auto noteStart = static_cast<int> (c.expectedRate / 4.0);
        const auto start = firstSound (wav.samples);
        EXPECT_GE (start, noteStart);
        // Two samples of room, because a note may begin with values that are zero in the file.
        // Nothing may sound before noteStart, which the check above holds strictly.
        EXPECT_LE (start, noteStart + 2);

        const auto metrics = juce::JSON::parse (juce::String (result.standardOutput));
        EXPECT_EQ (static_cast<double> (metrics["durationS"]), 1.0);

        // A4 stays A4 at every rate: the first analysis window (an eighth of the render) inside
        // the note finds it within one bin of its spectrum.
        const auto windowLength = static_cast<int> (c.expectedRate / 8.0);
        // Gives the largest power of two that fits in the window, at most 4096. The + 1 matters
        // when the window is itself a power of two: nextPowerOfTwo (4096) / 2 would give 2048,
        // while 4097 rounds up to 8192 and halves to 4096. At 8000 Hz the window of 1000 samples
        // gives 512; at 44100 Hz, 5512 samples give 4096.
        const auto fftSize = juce::jmin (4096, juce::nextPowerOfTwo (windowLength + 1) / 2);
        juce::var inNote;

        // Takes the first window that starts at 0.3 s or later, safely past the note's start at
        // 0.25 s. The isVoid test keeps later windows from replacing it.
        for (const auto& window : *metrics["windows"].getArray())
            if (inNote.isVoid() && static_cast<double> (window["tStartS"]) >= 0.3)
                inNote = window;

        // The tolerance is one bin: about 15.6 Hz at 8000 Hz (8000 / 512) and 93.75 Hz at 384000
        // Hz (384000 / 4096). If no window was found, the void value reads as 0 and the check
        // fails.
        EXPECT_NEAR (static_cast<double> (inNote["peakHz"]), 440.0, c.expectedRate / fftSize);
    }
}

// PCM samples cannot go beyond full scale, while 32-bit float samples can; the same loud patch is
// rendered to both and only the peak differs.
TEST_F (RenderControl, FloatFilesKeepWhatPcmFilesLimit)
{
    // The reference instrument at gain 4 with a full-velocity note goes well past full scale.
    const auto loud = referencePatch ("loud.json", R"({"gain": 4, "waveform": "square"})");

    // The depth doubles as the file name, giving 24.wav and 32.wav.
    for (const auto* depth : { "24", "32" })
        ASSERT_EQ (run ({ "--render", synthOption(), noteAt (0.0), loud, "--seconds=0.3",
                          std::string ("--out=") + depth + ".wav", std::string ("--bit-depth=") + depth }).exitCode, 0);

    // 14400 samples are the whole render: 0.3 s at the default rate of 48000 Hz.
    EXPECT_LE (test::readAudioFile (work / "24.wav").samples.getMagnitude (0, 0, 14400), 1.0f);
    EXPECT_GT (test::readAudioFile (work / "32.wav").samples.getMagnitude (0, 0, 14400), 1.5f);
}

TEST_F (RenderControl, ValuesOutsideTheirRangesAreRefusedBeforeAnythingIsWritten)
{
    struct Case
    {
        const char* argument;
        const char* message;
    };

    const Case cases[] = {
        { "--sample-rate=7999",   "invalid --sample-rate= value 7999: the rate must be a whole number of Hz from 8000 to 384000" },
        { "--sample-rate=384001", "invalid --sample-rate= value 384001: the rate must be a whole number of Hz from 8000 to 384000" },
        { "--sample-rate=44100.5", "invalid --sample-rate= value 44100.5: the rate must be a whole number of Hz from 8000 to 384000" },
        { "--sample-rate=fast",   "invalid --sample-rate= value fast: the rate must be a whole number of Hz from 8000 to 384000" },
        { "--bit-depth=8",        "invalid --bit-depth= value 8: the depth must be 16, 24 or 32 (32-bit float)" },
        { "--bit-depth=float",    "invalid --bit-depth= value float: the depth must be 16, 24 or 32 (32-bit float)" },
        { "--tail=0",             "invalid --tail= value 0: the longest tail must be a positive number of seconds" },
        { "--tail=-1",            "invalid --tail= value -1: the longest tail must be a positive number of seconds" },
        { "--tail=long",          "invalid --tail= value long: the longest tail must be a positive number of seconds" },
        { "--tolerance-db=quiet", "invalid --tolerance-db= value quiet: the tolerance must be a number of dBFS, such as -90" },
        // A number and nothing else: no unit, no comma, no space.
        { "--sample-rate=44100Hz", "invalid --sample-rate= value 44100Hz: the rate must be a whole number of Hz from 8000 to 384000" },
        { "--out-channels=3x",    "invalid --out-channels= value 3x: the WAV's channels must be all or a whole number from 1 to 256" },
        { "--timeout=2,5",        "invalid --timeout= value 2,5: the time limit must be a positive number of seconds" },
    };

    for (const auto& c : cases)
    {
        const auto result = run ({ "--render", synthOption(), c.argument });

        EXPECT_EQ (result.exitCode, 2) << c.argument;
        EXPECT_EQ (result.standardError, std::string ("RenderRunner: ") + c.message + "\n");
        EXPECT_EQ (result.standardOutput, "");
        EXPECT_FALSE ((work / "tasks").exists()) << c.argument;
    }
}

// Unlike a bad rate or depth, a bad block size is no reason to stop: the exit code stays 0, a
// warning names the value and the size used instead.
TEST_F (RenderControl, ABlockSizeTheRenderCannotUseIsWarnedAboutAndTheDefaultUsed)
{
    // The expected bytes come from a render without --block-size=, so the test proves that the
    // fallback is the same as leaving the option out.
    ASSERT_EQ (run ({ "--render", synthOption(), noteAt (0.0), "--seconds=0.5", "--out=default.wav" }).exitCode, 0);
    juce::MemoryBlock expected;
    ASSERT_TRUE ((work / "default.wav").loadFileAsData (expected));

    // 0 and 8193 are the nearest values on either side of the accepted 1 to 8192.
    for (const auto* size : { "0", "8193", "-5", "many" })
    {
        const auto result = run ({ "--render", synthOption(), noteAt (0.0), "--seconds=0.5", "--out=odd.wav",
                                   std::string ("--block-size=") + size });

        EXPECT_EQ (result.exitCode, 0) << size;
        EXPECT_EQ (result.standardError, std::string ("RenderRunner: warning -- invalid --block-size= value ") + size
                                             + ": the block size must be a whole number of samples from 1 to 8192; "
                                               "rendering in blocks of 512\n");
        juce::MemoryBlock written;
        EXPECT_TRUE ((work / "odd.wav").loadFileAsData (written) && written == expected) << size;
    }
}

// Follows the way a user would explore an unknown plugin: list its classes, take the name from the
// answer, list that class's parameters, then set two of them. The names and IDs come from the
// harness's own output, so this also checks that what is listed can be used as an option.
TEST_F (RenderControl, PluginClassesAndParametersOfAThirdPartyBundle)
{
    const auto bundle = test::thirdPartyBundle().getFullPathName().toStdString();

    const auto plugins = run ({ "--list-plugins", "--synth=" + bundle });
    ASSERT_EQ (plugins.exitCode, 0) << plugins.standardError;
    const auto classes = juce::JSON::parse (juce::String (plugins.standardOutput));
    ASSERT_EQ (classes["plugins"].size(), 1) << plugins.standardOutput;
    const auto className = classes["plugins"][0]["name"].toString();
    EXPECT_EQ (className, "ZamEQ2");
    // The bundle holds an effect, so the renders below feed it a tone through --input-wav= instead
    // of playing a note.
    EXPECT_FALSE (static_cast<bool> (classes["plugins"][0]["instrument"]));

    const auto listed = run ({ "--list-params", "--synth=" + bundle, "--plugin=" + className.toStdString() });
    ASSERT_EQ (listed.exitCode, 0) << listed.standardError;
    const auto description = juce::JSON::parse (juce::String (listed.standardOutput));
    const auto* parameters = description["parameters"].getArray();
    // getArray gives null when the JSON did not parse or has no such list; stopping here keeps the
    // loop below from dereferencing it.
    ASSERT_NE (parameters, nullptr);
    ASSERT_GT (parameters->size(), 2);

    // A parameter whose name has a space, set by name, and another set by its ID, change the
    // sound of the same input.
    juce::String spaced, byId;

    // Every parameter is checked for its three properties, while only the first match is kept for
    // each of the two roles.
    for (const auto& parameter : *parameters)
    {
        EXPECT_TRUE (parameter.hasProperty ("default") && parameter.hasProperty ("text") && parameter.hasProperty ("automatable"));

        const auto name = parameter["name"].toString();

        // The space is the point: it shows that a name with one survives as a single argument up
        // to its = sign.
        if (spaced.isEmpty() && name.containsChar (' ') && name.containsIgnoreCase ("gain"))
            spaced = name;

        if (byId.isEmpty() && name.startsWith ("Boost"))
            byId = parameter["id"].toString();
    }

    // Stops if either was not found, since an empty name would turn the options below into
    // --param==1.
    ASSERT_TRUE (spaced.isNotEmpty() && byId.isNotEmpty()) << listed.standardOutput;

    // Returns the overall level of the equaliser's output in dBFS, read from the metrics line
    // instead of the file.
    const auto render = [&] (std::vector<std::string> extra)
    {
        std::vector<std::string> arguments { "--render", "--synth=" + bundle, "--input-wav=" + example ("input/tone-1khz.wav"),
                                             "--seconds=0.5", "--out=eq.wav" };
        arguments.insert (arguments.end(), extra.begin(), extra.end());
        const auto result = run (arguments);
        EXPECT_EQ (result.exitCode, 0) << result.standardError;
        return static_cast<double> (juce::JSON::parse (juce::String (result.standardOutput))["rmsDbFs"]);
    };

    // The plugin's own defaults give the baseline to which the boosted level is compared.
    const auto plain = render ({});
    const auto boosted = render ({ "--param=" + spaced.toStdString() + "=1", "--param=" + byId.toStdString() + "=1" });
    // A change of more than 0.5 dB either way counts, as the test needs to know only that the
    // settings reached the plugin. Values run from 0 to 1, so =1 sets each parameter to its upper
    // end.
    EXPECT_GT (std::abs (boosted - plain), 0.5) << spaced << " / " << byId;

    struct Case
    {
        std::vector<std::string> arguments;
        int exitCode;
        juce::String messageStart;
    };

    // Only the start of each message is compared, because the rest depends on the plugin, such as
    // the suggested closest name. Bad parameter settings exit with 2, while a class that the
    // bundle does not hold exits with 1, like the bundle that cannot be loaded further down.
    const Case refused[] = {
        { { "--param=Gian 1=0.5" }, 2, "RenderRunner: unknown parameter \"Gian 1\" in --param=Gian 1=0.5; closest: \"" },
        { { "--param=" + spaced.toStdString() + "=1.5" }, 2, "RenderRunner: invalid --param= value " + spaced + "=1.5: the value of \"" + spaced },
        { { "--param=" + spaced.toStdString() + "=loud" }, 2, "RenderRunner: invalid --param= value " + spaced + "=loud" },
        { { "--param=novalue" }, 2, "RenderRunner: invalid --param= value novalue: give NAME=VALUE" },
        { { "--plugin=NoSuchClass" }, 1, "RenderRunner: no plugin class named \"NoSuchClass\" in " + juce::String (bundle) + "; it holds \"ZamEQ2\"" },
    };

    for (const auto& c : refused)
    {
        // A copy, since the case is const and the mode and bundle have to go in front of its own
        // arguments.
        auto arguments = c.arguments;
        arguments.insert (arguments.begin(), { "--render", "--synth=" + bundle, "--out=refused.wav" });
        const auto result = run (arguments);

        EXPECT_EQ (result.exitCode, c.exitCode) << c.arguments[0];
        EXPECT_TRUE (juce::String (result.standardError).startsWith (c.messageStart)) << result.standardError;
        EXPECT_EQ (result.standardOutput, "");
        EXPECT_FALSE ((work / "refused.wav").exists());
    }

    // A load failure prints two lines: what failed, then the path with the reason.
    const auto missing = run ({ "--list-plugins", "--synth=" + path ("missing.vst3") });
    EXPECT_EQ (missing.exitCode, 1);
    EXPECT_EQ (missing.standardError, "RenderRunner: failed to load synth plugin\nRenderRunner: " + path ("missing.vst3")
                                          + ": there is no such file or folder\n");
}

// With two classes in one bundle, the harness must both list them in order and pick the right one,
// which is judged by comparing the bytes of renders made by class name, by parameter and by
// default.
TEST_F (RenderControl, PluginClassesOfABundleThatHoldsTwo)
{
    const auto pair = synthOption (test::referencePairBundle());
    const auto listed = run ({ "--list-plugins", pair });
    ASSERT_EQ (listed.exitCode, 0) << listed.standardError;
    // auto copies the var out of the parsed object, which is gone at the end of this statement.
    const auto classes = juce::JSON::parse (juce::String (listed.standardOutput))["plugins"];
    ASSERT_EQ (classes.size(), 2) << listed.standardOutput;
    EXPECT_EQ (classes[0]["name"].toString(), "ReferenceSynthPair");
    EXPECT_EQ (classes[1]["name"].toString(), "ReferenceSynthPair Square");

    for (const auto& c : *classes.getArray())
        EXPECT_TRUE (static_cast<bool> (c["instrument"])) << c["name"].toString();

    // The second class is the first with a square wave: the same bytes as the first class with
    // its waveform parameter set to square (the third of four choices).
    const auto square = pairRenderBytes ("square.wav", { "--plugin=ReferenceSynthPair Square" });
    // A choice's value is its index divided by the number of steps: of sine, saw, square and
    // triangle the square has index 2, and 2 / 3 = 0.6666667.
    const auto plainAsSquare = pairRenderBytes ("plain-square.wav", { "--param=waveform=0.6666667" });
    // Without --plugin= the first class in the list is used, so these bytes must match those of
    // the class asked for by name.
    const auto byDefault = pairRenderBytes ("default.wav", {});
    const auto plain = pairRenderBytes ("plain.wav", { "--plugin=ReferenceSynthPair" });

    EXPECT_EQ (square, plainAsSquare);
    EXPECT_EQ (byDefault, plain);
    // Without this check the equalities above would also hold if --plugin= and --param= had no
    // effect at all.
    EXPECT_NE (square, plain);
}

// The square class has a program for each waveform: listed with the current one, chosen by
// number before the parameter settings (the same bytes as the waveform set by parameter); a
// number that is not one of its programs is refused with the count, and nothing is written.
TEST_F (RenderControl, ProgramsAreListedAndChosenByNumber)
{
    const auto pair = synthOption (test::referencePairBundle());
    const std::string square = "--plugin=ReferenceSynthPair Square";

    const auto listed = run ({ "--list-programs", pair, square });
    EXPECT_EQ (listed.exitCode, 0) << listed.standardError;
    // The whole line is compared as text, so the order of the keys, the spacing and the final line
    // break are fixed as well. The current program is 2 because the square class starts with its
    // square.
    EXPECT_EQ (listed.standardOutput, "{\"plugin\": \"ReferenceSynthPair Square\", \"current\": 2, \"programs\": [\"sine\", \"saw\", \"square\", \"triangle\"]}\n");
    // A class without programs still answers, with null for the current one and an empty list,
    // instead of failing.
    EXPECT_EQ (run ({ "--list-programs", pair }).standardOutput, "{\"plugin\": \"ReferenceSynthPair\", \"current\": null, \"programs\": []}\n");

   #if JUCE_LINUX
    const auto effect = juce::JSON::parse (juce::String (run ({ "--list-programs", synthOption (test::thirdPartyBundle()) }).standardOutput));
    EXPECT_EQ (effect["programs"].size(), 4);
    EXPECT_EQ (effect["programs"][0].toString(), "Zero");
   #endif

    // Program 0 is the sine, and so is the waveform value 0.
    EXPECT_EQ (pairRenderBytes ("sine-program.wav", { square, "--program=0" }), pairRenderBytes ("sine-parameter.wav", { square, "--param=waveform=0" }));
    // A parameter setting comes after the program.
    EXPECT_EQ (pairRenderBytes ("program-then-param.wav", { square, "--param=waveform=1", "--program=0" }), pairRenderBytes ("triangle.wav", { square, "--program=3" }));

    // 4 and -1 lie just outside the four programs. The last case leaves out the square class, so
    // the first class, which has no programs, gets its own message.
    const std::pair<std::vector<std::string>, const char*> refused[] = {
        { { square, "--program=4" }, "invalid --program= value 4: the plugin has 4 programs, numbered from 0 to 3" },
        { { square, "--program=-1" }, "invalid --program= value -1: the plugin has 4 programs, numbered from 0 to 3" },
        { { "--program=0" }, "invalid --program= value 0: the plugin has no programs" },
    };

    for (const auto& [extra, message] : refused)
    {
        std::vector<std::string> arguments { "--render", pair, "--out=refused.wav" };
        arguments.insert (arguments.end(), extra.begin(), extra.end());
        const auto result = run (arguments);
        EXPECT_EQ (result.exitCode, 2) << message;
        EXPECT_EQ (result.standardError, std::string ("RenderRunner: ") + message + "\n");
        EXPECT_FALSE ((work / "refused.wav").exists());
    }

    // The check mode refuses the same option in the same words, under its own name in front.
    const auto check = run ({ "--check", pair, square, "--program=7", "--check-only=renders" });
    EXPECT_EQ (check.exitCode, 2);
    EXPECT_EQ (check.standardError, "CheckRunner: invalid --program= value 7: the plugin has 4 programs, numbered from 0 to 3\n");
}

// Program changes in a script's "midi" items and in MIDI files choose the plugin's program at
// their sample, as "--program=" does before the first; other messages of the "midi" array reach
// the plugin as MIDI at their sample (a sustain pedal holds a released note).
TEST_F (RenderControl, ScriptMidiAndFileProgramChangesReachThePluginAtTheirSample)
{
    const auto pair = synthOption (test::referencePairBundle());
    const std::string square = "--plugin=ReferenceSynthPair Square";
    (work / "sine-at-start.json").replaceWithText (R"({"events": [{"midi": 69, "velocity": 127}, {"atMs": 500, "type": "noteOff", "midi": 69}],
                                                      "midi": [{"atMs": 0, "message": [192, 0]}, {"atMs": 100, "message": [199, 9]}]})");

    // Status 192 is a program change on channel 1, and 199 one on channel 8. The first selects the
    // sine at the very start; the second asks for program 9, which does not exist, so it is
    // skipped with a warning while the render goes on.
    const auto throughScript = run ({ "--render", pair, square, "--script=sine-at-start.json", "--seconds=0.3", "--out=script.wav" });
    EXPECT_EQ (throughScript.exitCode, 0);
    EXPECT_EQ (throughScript.standardError,
               "RenderRunner: warning -- program change to 9 at 100 ms skipped: the plugin has 4 programs, numbered from 0 to 3\n");
    juce::MemoryBlock scriptBytes;
    (work / "script.wav").loadFileAsData (scriptBytes);
    // The bytes also show that the skipped change left the sound alone, and that an event without
    // atMs starts at 0, as the note of pairRenderBytes does.
    EXPECT_EQ (scriptBytes, pairRenderBytes ("sine-program.wav", { square, "--program=0" }));

    // A MIDI file plays a note, changes the square (program 2, the class's default) to a sine at
    // 150 ms on channel 3, and plays another note at 200 ms. A note keeps the waveform it started
    // with: the render is the square's until the second note, which is a sine.
    const auto renderFile = [&] (const std::string& name, bool withChange)
    {
        // Times are in ticks. With 480 to a quarter note and the MIDI default of 120 quarters a
        // minute, 960 ticks make a second: 96 is 100 ms, 144 is 150 ms, 192 is 200 ms and 384 is
        // 400 ms.
        juce::MidiMessageSequence music;
        music.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 127), 0);
        music.addEvent (juce::MidiMessage::noteOff (1, 69), 96);
        music.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 127), 192);
        music.addEvent (juce::MidiMessage::noteOff (1, 69), 384);

        // addEvent inserts by time, so the change lands between the first note's end and the
        // second note although it is added last. It is sent on channel 3 and the notes on channel
        // 1: the change applies to the plugin as a whole.
        if (withChange)
            music.addEvent (juce::MidiMessage::programChange (3, 0), 144);

        // Links each note-on to its note-off, which the sequence does not do while events are
        // added.
        music.updateMatchedPairs();
        juce::MidiFile file;
        file.setTicksPerQuarterNote (480);
        file.addTrack (music);
        (work / (name + ".mid")).deleteFile();
        // A FileOutputStream continues at the end of a file that exists, so the old file has to be
        // deleted before this line.
        juce::FileOutputStream out (work / (name + ".mid"));
        EXPECT_TRUE (out.openedOk() && file.writeTo (out, 1));
        // The stream is still open when the harness reads the file, so the data must be on disk
        // before run starts it.
        out.flush();

        const auto result = run ({ "--render", pair, square, "--midi=" + name + ".mid", "--seconds=0.5", "--bit-depth=32", "--out=" + name + ".wav" });
        EXPECT_EQ (result.exitCode, 0) << result.standardError;
        return test::readAudioFile (work / (name + ".wav")).samples;
    };

    const auto withChange = renderFile ("changed", true);
    const auto asSquare = renderFile ("square", false);
    // 200 ms at 48000 Hz.
    const auto secondNote = 9600;
    ASSERT_EQ (withChange.getNumSamples(), 24000);

    // Covers the change at 150 ms as well: sample 7200 and those after it must stay equal,
    // although the release of the first note may still be sounding.
    for (int i = 0; i < secondNote; ++i)
        ASSERT_EQ (withChange.getSample (0, i), asSquare.getSample (0, i)) << i;

    // Counts instead of asserting on each sample, because two different waveforms may still meet
    // at single samples and both are equal where they are silent.
    int differing = 0;

    for (int i = secondNote; i < withChange.getNumSamples(); ++i)
        differing += withChange.getSample (0, i) != asSquare.getSample (0, i) ? 1 : 0;

    // Of the 14400 samples from the second note on, more than 7200 have to differ.
    EXPECT_GT (differing, (withChange.getNumSamples() - secondNote) / 2);

    // The pedal goes down at 100 ms, before the key is let go at 200 ms.
    (work / "pedal.json").replaceWithText (R"({"events": [{"midi": 69, "velocity": 127}, {"atMs": 200, "type": "noteOff", "midi": 69}],
                                               "midi": [{"atMs": 100, "message": [176, 64, 127]}, {"message": [176, 64]}]})");
    (work / "no-pedal.json").replaceWithText (R"({"events": [{"midi": 69, "velocity": 127}, {"atMs": 200, "type": "noteOff", "midi": 69}]})");
    // 176 is a controller message on channel 1 and 64 the sustain pedal, pressed by the value 127.
    // The second item lacks its value byte, so it is skipped with a warning that gives its index,
    // and the valid first item still works.
    const auto held = run ({ "--render", synthOption(), "--script=pedal.json", "--seconds=1", "--out=held.wav" });
    EXPECT_EQ (held.exitCode, 0);
    EXPECT_EQ (held.standardError, "RenderRunner: warning -- midi[1] skipped: \"message\" with status byte 176 must have 2 data bytes\n");
    ASSERT_EQ (run ({ "--render", synthOption(), "--script=no-pedal.json", "--seconds=1", "--out=released.wav" }).exitCode, 0);

    // The peak of the last quarter of the render, 0.75 s to 1 s. The key is let go at 200 ms, so a
    // note without the pedal has long died away there and must be exactly zero.
    const auto lateness = [] (const juce::AudioBuffer<float>& samples) { return samples.getMagnitude (0, 36000, 12000); };
    EXPECT_GT (lateness (test::readAudioFile (work / "held.wav").samples), 0.1f);
    EXPECT_EQ (lateness (test::readAudioFile (work / "released.wav").samples), 0.0f);
}

// A warm-up processes silence in real time, discarded, before the render: an instrument that is
// silent for its first second after loading (as one loading samples in the background) then
// sounds from the first note, and one that is ready anyway renders the same samples.
TEST_F (RenderControl, AWarmUpReadiesAnInstrumentThatLoadsInTheBackground)
{
    // The patch makes the reference instrument silent for its first second, which covers the whole
    // 0.3 s render unless processing began earlier.
    const auto loading = referencePatch ("loading.json", R"({"fault": "silentFirstSecond"})");
    const auto peakOf = [&] (std::vector<std::string> extra)
    {
        std::vector<std::string> arguments { "--render", synthOption(), noteAt (0.0), loading, "--seconds=0.3", "--out=warm.wav" };
        arguments.insert (arguments.end(), extra.begin(), extra.end());
        const auto result = run (arguments);
        EXPECT_EQ (result.exitCode, 0) << result.standardError;
        return test::readAudioFile (work / "warm.wav").samples.getMagnitude (0, 0, 14400);
    };

    // The baseline proves that the patch silences the render; otherwise the next check would say
    // nothing about the warm-up.
    EXPECT_EQ (peakOf ({}), 0.0f);
    // 1.1 s of warm-up takes the instrument just past its silent second, so the note is heard from
    // the start of the WAV.
    EXPECT_GT (peakOf ({ "--warmup=1.1" }), 0.4f);

    juce::MemoryBlock cold, warm;
    ASSERT_EQ (run ({ "--render", synthOption(), noteAt (0.0), "--seconds=0.3", "--out=cold.wav" }).exitCode, 0);
    // The ordinary instrument needs no warm-up, so 0.2 s of it may neither lengthen the file nor
    // shift or change the note.
    ASSERT_EQ (run ({ "--render", synthOption(), noteAt (0.0), "--seconds=0.3", "--out=warm.wav", "--warmup=0.2" }).exitCode, 0);
    (work / "cold.wav").loadFileAsData (cold);
    (work / "warm.wav").loadFileAsData (warm);
    EXPECT_EQ (cold, warm);

    // -1 and 601 are just outside the accepted 0 to 600 seconds.
    for (const auto* value : { "-1", "601", "soon", "" })
    {
        const auto refused = run ({ "--render", synthOption(), std::string ("--warmup=") + value, "--out=refused.wav" });
        EXPECT_EQ (refused.exitCode, 2) << value;
        EXPECT_EQ (refused.standardError, std::string ("RenderRunner: invalid --warmup= value ") + value
                                              + ": the warm-up must be a number of seconds from 0 to 600\n");
        EXPECT_FALSE ((work / "refused.wav").exists());
    }
}

// The WAV holds as many of the plugin's outputs as asked for, in bus order: the ten-output
// instrument's channels each at their own level. The metrics describe the first two whatever
// the WAV holds.
TEST_F (RenderControl, TheWavHoldsThePluginsFirstOutputsOrAllOfThem)
{
    const auto tenOut = synthOption (test::referenceTenOutputBundle());
    // Returns the whole result without checking it, because the same lambda serves the refused
    // values at the end.
    const auto render = [&] (const std::string& out, std::vector<std::string> extra)
    {
        std::vector<std::string> arguments { "--render", tenOut, noteAt (0.0), "--seconds=0.3", "--bit-depth=32", "--out=" + out };
        arguments.insert (arguments.end(), extra.begin(), extra.end());
        return run (arguments);
    };

    const auto pair = render ("pair.wav", {});
    const auto all = render ("all.wav", { "--out-channels=all" });
    ASSERT_EQ (all.exitCode, 0) << all.standardError;
    // Standard output is the same to the last character although one WAV holds ten channels, which
    // shows that the metrics do not depend on the number written.
    EXPECT_EQ (all.standardOutput, pair.standardOutput);

    const auto wav = test::readAudioFile (work / "all.wav").samples;
    ASSERT_EQ (wav.getNumChannels(), 10);
    // The left channel's peak is the yardstick for the others, so the test does not depend on the
    // instrument's absolute level.
    const auto mainPeak = wav.getMagnitude (0, 0, wav.getNumSamples());
    EXPECT_GT (mainPeak, 0.1f);
    EXPECT_EQ (wav.getMagnitude (1, 0, wav.getNumSamples()), mainPeak);

    // From the third channel on, the level is the main peak divided by the channel's number
    // counted from 1: a third of it for index 2, a tenth for index 9. Channels in the wrong order,
    // or written twice, would break this.
    for (int ch = 2; ch < 10; ++ch)
        EXPECT_NEAR (wav.getMagnitude (ch, 0, wav.getNumSamples()), mainPeak / static_cast<float> (ch + 1), 1.0e-6f) << ch;

    // Only the first element names its type; the compiler takes the list's element type from it
    // and converts the bare braces that follow.
    for (const auto& [count, channels] : { std::pair<std::string, int> { "1", 1 }, { "3", 3 }, { "10", 10 } })
    {
        ASSERT_EQ (render ("some.wav", { "--out-channels=" + count }).exitCode, 0) << count;
        const auto some = test::readAudioFile (work / "some.wav").samples;
        ASSERT_EQ (some.getNumChannels(), channels);

        // Asking for fewer channels must give a prefix of the full file, with the same samples and
        // no mixing down into the channels that are kept.
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < some.getNumSamples(); ++i)
                ASSERT_EQ (some.getSample (ch, i), wav.getSample (ch, i)) << count << " channel " << ch << " sample " << i;
    }

   #if JUCE_LINUX
    // A mono effect from a Debian package: all its outputs are one.
    const auto effect = run ({ "--render", synthOption (test::thirdPartyBundle()), "--out-channels=all", "--seconds=0.1", "--out=effect.wav" });
    ASSERT_EQ (effect.exitCode, 0) << effect.standardError;
    EXPECT_EQ (test::readAudioFile (work / "effect.wav").samples.getNumChannels(), 1);
   #endif

    // 11 is within the general range of 1 to 256 but more than this plugin has, so its message
    // gives the plugin's count. The other three are refused by the range itself, and All shows
    // that the word all is matched in lower case only.
    const std::pair<std::string, std::string> refused[] = {
        { "11", "invalid --out-channels= value 11: the plugin has 10 output channels" },
        { "0", "invalid --out-channels= value 0: the WAV's channels must be all or a whole number from 1 to 256" },
        { "257", "invalid --out-channels= value 257: the WAV's channels must be all or a whole number from 1 to 256" },
        { "All", "invalid --out-channels= value All: the WAV's channels must be all or a whole number from 1 to 256" },
    };

    for (const auto& [value, message] : refused)
    {
        const auto result = render ("refused.wav", { "--out-channels=" + value });
        EXPECT_EQ (result.exitCode, 2) << value;
        EXPECT_EQ (result.standardError, "RenderRunner: " + message + "\n");
        EXPECT_FALSE ((work / "refused.wav").exists());
    }
}

// The state a render starts from, saved as a VST3 preset and as a patch, gives the same render
// again, byte for byte, and saving does not change the render; a preset of another class, or a
// broken one, is refused with the reason before anything is written (render, list-params, live
// render alike), and a parameter setting comes after the preset.
TEST_F (RenderControl, PresetsAndPatchesSavedFromARenderRenderTheSameAgain)
{
    // Returns both the process result and the bytes of the WAV, without checking either: the
    // refused presets below need the exit code of a render that fails, for which the block is
    // empty.
    const auto render = [&] (const std::string& synth, const std::string& out, std::vector<std::string> extra)
    {
        std::vector<std::string> arguments { "--render", synth, noteAt (0.0), "--seconds=0.3", "--bit-depth=32", "--out=" + out };
        arguments.insert (arguments.end(), extra.begin(), extra.end());
        const auto result = run (arguments);
        juce::MemoryBlock bytes;
        (work / out).loadFileAsData (bytes);
        return std::make_pair (result, bytes);
    };

    const auto plain = render (synthOption(), "plain.wav", {});
    const auto setUp = render (synthOption(), "set.wav", { "--param=gain=0.2", "--param=waveform=0", "--save-preset=sine.vstpreset", "--save-patch=sine.json" });
    // Checked before the comparisons, since a failed run would hand them an empty block.
    ASSERT_EQ (setUp.first.exitCode, 0) << setUp.first.standardError;
    // The same settings without the two save options, to show that saving leaves the sound
    // untouched.
    EXPECT_EQ (setUp.second, render (synthOption(), "unsaved.wav", { "--param=gain=0.2", "--param=waveform=0" }).second);
    // The settings must differ audibly from the defaults, or a preset that was ignored would pass
    // the checks that follow.
    EXPECT_NE (setUp.second, plain.second);
    EXPECT_EQ (render (synthOption(), "preset.wav", { "--preset=sine.vstpreset" }).second, setUp.second);
    EXPECT_EQ (render (synthOption(), "patch.wav", { "--patch=sine.json" }).second, setUp.second);
    // The two parameters set the instrument back to where it starts: the saw is index 1 of 3
    // steps, 0.3333333. The result equals the plain render only if they are applied after the
    // preset, which would otherwise bring back the sine.
    EXPECT_EQ (render (synthOption(), "reset.wav", { "--preset=sine.vstpreset", "--param=gain=0.125", "--param=waveform=0.3333333" }).second, plain.second);

    juce::MemoryBlock preset;
    ASSERT_TRUE ((work / "sine.vstpreset").loadFileAsData (preset));
    // The parser returns either a layout or something else, and std::get throws for the wrong one,
    // so the kind is asserted before the class ID is taken out.
    ASSERT_TRUE (std::holds_alternative<Vst3PresetLayout> (parseVst3Preset (preset.getData(), preset.getSize())));
    const auto classId = std::get<Vst3PresetLayout> (parseVst3Preset (preset.getData(), preset.getSize())).classId.toStdString();

    // Listing parameters applies the preset first, so the texts describe the loaded state and not
    // the defaults.
    const auto listed = juce::JSON::parse (juce::String (run ({ "--list-params", synthOption(), "--preset=sine.vstpreset" }).standardOutput));
    EXPECT_EQ (listed["parameters"][0]["text"].toString(), "sine");

   #if JUCE_LINUX
    // A Debian package's effect, built on another framework, the same way round.
    const auto effect = synthOption (test::thirdPartyBundle());
    const auto tone = "--input-wav=" + example ("input/tone-1khz.wav");
    const auto boosted = render (effect, "boosted.wav", { tone, "--param=Boost/Cut 1=0.9", "--save-preset=eq.vstpreset", "--save-patch=eq.json" });
    ASSERT_EQ (boosted.first.exitCode, 0) << boosted.first.standardError;
    // The saved setting has to change the sound of the tone, for the same reason as with the
    // instrument above.
    EXPECT_NE (boosted.second, render (effect, "flat.wav", { tone }).second);
    EXPECT_EQ (render (effect, "eq-preset.wav", { tone, "--preset=eq.vstpreset" }).second, boosted.second);
    EXPECT_EQ (render (effect, "eq-patch.wav", { tone, "--patch=eq.json" }).second, boosted.second);
   #endif

    // A preset cut short: its header points past the end, to where its chunk list was.
    (work / "broken.vstpreset").replaceWithData (preset.getData(), 100);
    const auto squareClass = render (synthOption (test::referencePairBundle()), "square.wav", { "--plugin=ReferenceSynthPair Square", "--save-preset=square.vstpreset" });
    ASSERT_EQ (squareClass.first.exitCode, 0);
    juce::MemoryBlock squarePreset;
    ASSERT_TRUE ((work / "square.vstpreset").loadFileAsData (squarePreset));
    const auto squareId = std::get<Vst3PresetLayout> (parseVst3Preset (squarePreset.getData(), squarePreset.getSize())).classId.toStdString();
    // The refusal below relies on the two classes having different IDs, so equal ones stop the
    // test here.
    ASSERT_NE (squareId, classId);

    // The reasons differ in how far the loader gets: no file, a file whose chunk list cannot be
    // reached, and a well-formed preset whose class ID is that of another class. The last message
    // names both IDs.
    const std::pair<std::string, std::string> refused[] = {
        { "--preset=square.vstpreset", "could not load preset square.vstpreset: it is for the plugin class " + squareId + ", not this plugin's class " + classId },
        { "--preset=broken.vstpreset", "could not load preset broken.vstpreset: its chunk list lies outside the file" },
        { "--preset=missing.vstpreset", "could not load preset missing.vstpreset: there is no such file" },
    };

    for (const auto& [option, message] : refused)
    {
        // The run also asks for a preset to be saved, so the checks below cover both kinds of
        // output file.
        const auto [result, bytes] = render (synthOption(), "refused.wav", { option, "--save-preset=refused.vstpreset" });
        EXPECT_EQ (result.exitCode, 2) << option;
        EXPECT_EQ (result.standardError, "RenderRunner: " + message + "\n");
        EXPECT_FALSE ((work / "refused.wav").exists());
        EXPECT_FALSE ((work / "refused.vstpreset").exists());

        // The other modes must refuse the same preset for the same reason; only the name in front
        // of the message changes, and each mode's own output must be absent.
        const auto listing = run ({ "--list-params", synthOption(), option });
        EXPECT_EQ (listing.exitCode, 2);
        EXPECT_EQ (listing.standardError, "RenderRunner: " + message + "\n");

        const auto live = run ({ "--render-live", synthOption(), option, "--out=live.wav" });
        EXPECT_EQ (live.exitCode, 2);
        EXPECT_EQ (live.standardError, "render-live: " + message + "\n");
        EXPECT_FALSE ((work / "live.wav").exists());

        const auto check = run ({ "--check", synthOption(), option, "--check-only=renders", "--report=refused.json" });
        EXPECT_EQ (check.exitCode, 2);
        EXPECT_EQ (check.standardError, "CheckRunner: " + message + "\n");
        EXPECT_FALSE ((work / "refused.json").exists());
    }

    // A preset that cannot be written fails the render, whose WAV is written all the same.
    (work / "plain").replaceWithText ("a file where a folder should be");
    // The name plain belongs to an ordinary file, so no folder plain/ can be made and the patch
    // cannot be written. That comes to light only when it is saved, hence the exit code 2 with the
    // WAV in place.
    const auto unwritable = run ({ "--render", synthOption(), "--seconds=0.1", "--out=kept.wav", "--save-patch=plain/p.json" });
    EXPECT_EQ (unwritable.exitCode, 2);
    EXPECT_EQ (unwritable.standardError, "RenderRunner: could not write patch plain/p.json\n");
    EXPECT_TRUE ((work / "kept.wav").existsAsFile());

    // Two outputs with one name would overwrite each other, so the clash is refused.
    const auto clash = run ({ "--render", synthOption(), "--out=same.wav", "--save-preset=same.wav" });
    EXPECT_EQ (clash.exitCode, 2);
    EXPECT_EQ (clash.standardError, "RenderRunner: --out= and --save-preset= both name same.wav: each output needs a file of its own\n");
}

// The latency a plugin reports is listed, and --compensate-latency takes it out of the WAV: the
// reference instrument delayed by 300 samples then renders what it renders without the delay,
// the WAV as long as without it.
TEST_F (RenderControl, ReportedLatencyIsListedAndCompensated)
{
    // The patch makes the instrument both delay its sound by 300 samples and report that number,
    // so reported and real latency agree.
    const auto delayed = referencePatch ("delayed.json", R"({"latencySamples": 300})");
    const auto params = juce::JSON::parse (juce::String (run ({ "--list-params", synthOption(), delayed }).standardOutput));
    EXPECT_EQ (static_cast<int> (params["latencySamples"]), 300);
    // Without the patch the instrument reports 0, so the 300 above came from the patch.
    const auto classes = juce::JSON::parse (juce::String (run ({ "--list-plugins", synthOption() }).standardOutput));
    EXPECT_EQ (static_cast<int> (classes["plugins"][0]["latencySamples"]), 0);

    const auto render = [&] (const std::string& out, std::vector<std::string> extra)
    {
        std::vector<std::string> arguments { "--render", synthOption(), noteAt (0.0), "--seconds=0.3", "--bit-depth=32", "--out=" + out };
        arguments.insert (arguments.end(), extra.begin(), extra.end());
        EXPECT_EQ (run (arguments).exitCode, 0) << out;
        return test::readAudioFile (work / out).samples;
    };

    const auto plain = render ("plain.wav", {});
    // Without the option the delay stays in the WAV: the file keeps its length and the last 300
    // samples of the note are lost.
    const auto late = render ("late.wav", { delayed });
    const auto compensated = render ("compensated.wav", { delayed, "--compensate-latency" });
    ASSERT_EQ (late.getNumSamples(), plain.getNumSamples());
    ASSERT_EQ (compensated.getNumSamples(), plain.getNumSamples());
    EXPECT_EQ (firstSound (plain), 0);
    EXPECT_EQ (firstSound (late), 300);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < plain.getNumSamples(); ++i)
        {
            // Holds to the very end of the file. Its last sample, 14399, is what the delayed
            // plugin gives at 14699, beyond the 14400 samples asked for, so the render has to run
            // on by the latency instead of padding with silence.
            ASSERT_EQ (compensated.getSample (ch, i), plain.getSample (ch, i)) << ch << ", " << i;

            // Below 300 the index i - 300 would be negative; that stretch is covered by the check
            // that the first sound is at 300.
            if (i >= 300)
            {
                ASSERT_EQ (late.getSample (ch, i), plain.getSample (ch, i - 300)) << ch << ", " << i;
            }
        }

   #if JUCE_LINUX
    const auto effect = juce::JSON::parse (juce::String (run ({ "--list-params", synthOption (test::thirdPartyBundle()) }).standardOutput));
    EXPECT_EQ (static_cast<int> (effect["latencySamples"]), 0);

    // A Debian package's limiter with look-ahead: 480 samples, taken out the same way.
    const auto limiter = synthOption (juce::File ("/usr/lib/vst3/ZaMaximX2.vst3"));
    const auto limiterParams = juce::JSON::parse (juce::String (run ({ "--list-params", limiter }).standardOutput));
    EXPECT_EQ (static_cast<int> (limiterParams["latencySamples"]), 480);
    const auto tone = "--input-wav=" + example ("input/tone-1khz.wav");

    // Renders the same tone twice; the file name decides whether the latency is taken out.
    for (const auto* out : { "limited.wav", "limited-early.wav" })
    {
        std::vector<std::string> arguments { "--render", limiter, tone, "--seconds=0.5", "--bit-depth=32", std::string ("--out=") + out };

        if (juce::String (out).contains ("early"))
            arguments.push_back ("--compensate-latency");

        ASSERT_EQ (run (arguments).exitCode, 0) << out;
    }

    const auto limited = test::readAudioFile (work / "limited.wav").samples;
    const auto early = test::readAudioFile (work / "limited-early.wav").samples;
    ASSERT_EQ (early.getNumSamples(), limited.getNumSamples());
    // The first 480 samples hold sound once the delay is gone, so the comparison below is not one
    // of silence with silence.
    EXPECT_GT (early.getMagnitude (0, 0, 480), 0.1f);

    // Stops 480 samples before the end: the last samples of the early file have no counterpart in
    // the late one.
    for (int i = 0; i + 480 < limited.getNumSamples(); ++i)
        ASSERT_EQ (early.getSample (0, i), limited.getSample (0, i + 480)) << i;
   #endif

    // Nothing to take out of a plugin that reports none.
    EXPECT_EQ (render ("none.wav", { "--compensate-latency" }).getNumSamples(), plain.getNumSamples());
    juce::MemoryBlock none, plainBytes;
    (work / "none.wav").loadFileAsData (none);
    (work / "plain.wav").loadFileAsData (plainBytes);
    // With a latency of 0 the option must leave the file as it is, byte for byte.
    EXPECT_EQ (none, plainBytes);
}

// --precision=64 renders through the plugin's double-precision path: the reference instrument's
// voices computed in double, rounded to the WAV's floats, stay within a few units of the last
// place of the single-precision render; a plugin without such a path is refused.
TEST_F (RenderControl, SixtyFourBitProcessingWhereThePluginHasIt)
{
    const auto sine = referencePatch ("sine.json", R"({"waveform": "sine"})");
    const auto render = [&] (const std::string& out, std::vector<std::string> extra)
    {
        std::vector<std::string> arguments { "--render", synthOption(), sine, noteAt (0.0), "--seconds=0.6", "--bit-depth=32", "--out=" + out };
        arguments.insert (arguments.end(), extra.begin(), extra.end());
        EXPECT_EQ (run (arguments).exitCode, 0) << out;
        juce::MemoryBlock bytes;
        (work / out).loadFileAsData (bytes);
        return bytes;
    };

    const auto single = render ("single.wav", {});
    // 32 bits are the default, so naming them changes nothing.
    EXPECT_EQ (render ("32.wav", { "--precision=32" }), single);
    // The release begins at 0.5 s and the render is cut at 0.6 s, so --tail=1 leaves something to
    // add and takes the double-precision path through the tail as well.
    EXPECT_NE (render ("64.wav", { "--precision=64", "--tail=1" }), single);

    // The tail (rendered in double too) runs on past the note's release.
    const auto singleSamples = test::readAudioFile (work / "single.wav").samples;
    const auto doubleSamples = test::readAudioFile (work / "64.wav").samples;
    ASSERT_GT (doubleSamples.getNumSamples(), singleSamples.getNumSamples());

    // Only the samples both files have are compared: 0.6 s at 48000 Hz is 28800. The tolerance of
    // 1.0e-6 is about 17 steps of a float just below 1.
    for (int i = 0; i < singleSamples.getNumSamples(); ++i)
        ASSERT_NEAR (doubleSamples.getSample (0, i), singleSamples.getSample (0, i), 1.0e-6f) << i;

    const std::pair<std::string, const char*> refused[] = {
       #if JUCE_LINUX
        { synthOption (test::thirdPartyBundle()), "invalid --precision= value 64: the plugin has no 64-bit processing" },
       #endif
        { synthOption(), "invalid --precision= value 128: the precision must be 32 or 64 (bits of a sample the plugin processes)" },
    };

    for (const auto& [synth, message] : refused)
    {
        // Takes the value for the option out of the expected message, the text between "value "
        // and the next colon: 64 from the first case, 128 from the second. A new case has to keep
        // this wording.
        const auto precision = juce::String (message).fromFirstOccurrenceOf ("value ", false, false).upToFirstOccurrenceOf (":", false, false);
        const auto result = run ({ "--render", synth, "--precision=" + precision.toStdString(), "--out=refused.wav" });
        EXPECT_EQ (result.exitCode, 2) << message;
        EXPECT_TRUE (juce::String (result.standardError).contains (std::string ("RenderRunner: ") + message + "\n")) << result.standardError;
        EXPECT_FALSE ((work / "refused.wav").exists());
    }
}

// The framework's loader reads only the plain class information; a bundle that names its class in
// Unicode alone (the reference instrument under a name in non-Latin letters) is listed and
// rendered all the same, through a stand-in bundle in the temporary folder that goes with the
// process. Stand-ins that a killed process left behind go with the next one that makes any.
TEST_F (RenderControl, ABundleThatNamesItsClassOnlyInUnicodeIsListedAndRendered)
{
    // Given as explicit UTF-8, because a juce::String made from a plain char pointer expects
    // ASCII.
    const juce::String name (juce::CharPointer_UTF8 ("\xd0\xa1\xd0\xb8\xd0\xbd\xd1\x82\xd0\xb5\xd0\xb7\xd0\xb0\xd1\x82\xd0\xbe\xd1\x80 \xe5\x8f\x82\xe7\x85\xa7"));
    const auto temporary = work / "tmp";
    // Two leftover folders are laid out, each with a process number in its name. 999999999 is
    // above the process IDs that Linux hands out, so its folder counts as abandoned; process 1
    // always runs, so its folder must be left alone.
    ASSERT_TRUE (temporary.getChildFile ("quorvella-vst3-999999999-0/0/x.vst3").createDirectory());
    ASSERT_TRUE (temporary.getChildFile ("quorvella-vst3-1-0").createDirectory());
    // Points the harness at a temporary folder of the test's own, so the count at the end sees
    // only what these runs made or removed.
    const std::map<std::string, std::optional<std::string>> environment { { "TMPDIR", temporary.getFullPathName().toStdString() } };

    const auto listed = run ({ "--list-plugins", synthOption (test::referenceUnicodeBundle()) }, environment);
    ASSERT_EQ (listed.exitCode, 0) << listed.standardError;
    const auto classes = juce::JSON::parse (juce::String::fromUTF8 (listed.standardOutput.c_str()))["plugins"];
    ASSERT_EQ (classes.size(), 1) << listed.standardOutput;
    EXPECT_EQ (classes[0]["name"].toString(), name);
    EXPECT_TRUE (static_cast<bool> (classes[0]["instrument"]));

    const auto render = [&] (const juce::File& bundle, const std::string& out, std::vector<std::string> extra)
    {
        std::vector<std::string> arguments { "--render", synthOption (bundle), noteAt (0.0), "--seconds=0.3", "--out=" + out };
        arguments.insert (arguments.end(), extra.begin(), extra.end());
        const auto result = run (arguments, environment);
        EXPECT_EQ (result.exitCode, 0) << result.standardError;
        juce::MemoryBlock bytes;
        (work / out).loadFileAsData (bytes);
        return bytes;
    };

    // The class is chosen by its Unicode name, so the name has to come through the command line as
    // well as through the listing.
    const auto throughStandIn = render (test::referenceUnicodeBundle(), "unicode.wav", { "--plugin=" + name.toStdString() });
    // Rules out an empty or nearly empty file before the comparison, which two such files would
    // pass.
    EXPECT_GT (throughStandIn.getSize(), 1000u);
    EXPECT_EQ (throughStandIn, render (test::referenceSynthBundle(), "reference.wav", {}));

    // Only the folder of a process that still runs (process 1) is left.
    EXPECT_EQ (temporary.findChildFiles (juce::File::findFilesAndDirectories, false).size(), 1);
    EXPECT_TRUE (temporary.getChildFile ("quorvella-vst3-1-0").isDirectory());
}

TEST_F (RenderControl, TheTailRunsUntilTheOutputHasBeenQuietOrItsLimit)
{
    (work / "released.json").replaceWithText (R"({"events": [{"atMs": 0, "midi": 69, "velocity": 127}, {"atMs": 400, "type": "noteOff", "midi": 69}]})");
    (work / "held.json").replaceWithText (R"({"events": [{"atMs": 0, "midi": 69, "velocity": 127}]})");

    struct Case
    {
        const char* script;
        const char* seconds;
        const char* tail;
        // A range where the end depends on how the sound dies away, and twice the same number
        // where the length is exact.
        int fewestSamples, mostSamples;
    };

    // Released at 0.4 s, the note dies away over 200 ms: 100 ms of quiet follow at 0.7 s. A held
    // note goes on to the limit; a render that already ends quiet gets no tail.
    const Case cases[] = {
        { "--script=released.json", "--seconds=0.5", "--tail=5",   33500, 33700 },
        { "--script=held.json",     "--seconds=0.2", "--tail=0.3", 24000, 24000 },
        { "--script=none.json",     "--seconds=0.5", "--tail=2",   24000, 24000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.script) + " " + c.seconds + " " + c.tail);
        const auto result = run ({ "--render", synthOption(), c.script, c.seconds, c.tail, "--out=tail.wav", "--bit-depth=32" });
        ASSERT_EQ (result.exitCode, 0) << result.standardError;

        const auto wav = test::readAudioFile (work / "tail.wav");
        const auto length = wav.samples.getNumSamples();
        EXPECT_GE (length, c.fewestSamples);
        EXPECT_LE (length, c.mostSamples);
        // The duration in the metrics has to include the tail, not just the seconds asked for.
        EXPECT_NEAR (static_cast<double> (juce::JSON::parse (juce::String (result.standardOutput))["durationS"]), length / 48000.0, 1.0e-6);

        // Only the released note ends because of the quiet; the other two end at a fixed length,
        // so where their sound stops says nothing.
        if (c.fewestSamples != c.mostSamples)
        {
            // It ends with exactly 100 ms below -120 dBFS, after a sample above it.
            EXPECT_LT (wav.samples.getMagnitude (0, length - 4800, 4800), 1.0e-6f);
            EXPECT_GE (std::abs (wav.samples.getSample (0, length - 4801)), 1.0e-6f);
        }
    }
}

// While the tail runs the samples wait in a spool file of the render's own in the temporary
// folder: nothing that anyone may put there under a fixed name (a folder, a pipe) stops a render,
// the spool goes when the render ends, and those that killed runs left go with the next one made.
TEST_F (RenderControl, TheTailsSpoolIsAFileOfTheRendersOwn)
{
    const auto blockers = work / "blockers", pipes = work / "pipes";
    ASSERT_TRUE (blockers.getChildFile ("quorvella-render.spool").createDirectory());
    ASSERT_TRUE (blockers.getChildFile ("quorvella-spool-1-0.tmp").replaceWithText ("a running process's"));
    ASSERT_TRUE (blockers.getChildFile ("quorvella-spool-999999999-0.tmp").replaceWithText ("left by a killed run"));
    ASSERT_TRUE (pipes.createDirectory());
    ASSERT_EQ (::mkfifo (pipes.getChildFile ("quorvella-render.spool").getFullPathName().toRawUTF8(), 0666), 0);

    for (const auto& temporary : { blockers, pipes })
    {
        SCOPED_TRACE (temporary.getFileName());
        const auto before = temporary.findChildFiles (juce::File::findFilesAndDirectories, false).size();
        const auto result = run ({ "--render", synthOption(), noteAt (0.0), "--seconds=0.2", "--tail=0.3", "--out=tail.wav" },
                                 { { "TMPDIR", temporary.getFullPathName().toStdString() } });
        ASSERT_EQ (result.exitCode, 0) << result.standardError;
        EXPECT_NEAR (static_cast<double> (juce::JSON::parse (juce::String (result.standardOutput))["durationS"]), 0.5, 1.0e-6);

        // Only the killed run's spool went.
        const auto left = temporary.findChildFiles (juce::File::findFilesAndDirectories, false);
        EXPECT_EQ (left.size(), temporary == blockers ? before - 1 : before);
        EXPECT_FALSE (temporary.getChildFile ("quorvella-spool-999999999-0.tmp").exists());
    }

    EXPECT_EQ (blockers.getChildFile ("quorvella-spool-1-0.tmp").loadFileAsString(), "a running process's");
}

// A temporary folder that the environment names but that does not exist is not made: the stand-in
// bundle and the tail's spool go to the system's own (/tmp), and the renders work.
TEST_F (RenderControl, AMissingTemporaryFolderIsNotMade)
{
    const std::map<std::string, std::optional<std::string>> environment { { "TMPDIR", (work / "missing/tmp").getFullPathName().toStdString() } };

    const std::vector<std::string> renders[] = {
        { "--render", synthOption (test::referenceUnicodeBundle()), noteAt (0.0), "--seconds=0.3", "--out=unicode.wav" },
        { "--render", synthOption(), noteAt (0.0), "--seconds=0.2", "--tail=0.3", "--out=tail.wav" },
    };

    for (const auto& arguments : renders)
    {
        SCOPED_TRACE (arguments.back());
        const auto result = run (arguments, environment);
        EXPECT_EQ (result.exitCode, 0) << result.standardError;
        EXPECT_GT ((work / juce::String (arguments.back()).fromFirstOccurrenceOf ("=", false, false)).getSize(), 1000);
        EXPECT_FALSE ((work / "missing").exists());
    }
}

TEST_F (RenderControl, ProgressIsShownOnATerminalOnly)
{
    // A render long enough to run for more than a second: one sample per block.
    const std::vector<std::string> arguments { "--render", synthOption(), noteAt (0.0), "--seconds=30", "--block-size=1",
                                               "--out=long.wav" };

    // Under script(1), standard error is a terminal.
    juce::StringArray command { test::harnessExecutable().getFullPathName() };

    for (const auto& argument : arguments)
        command.add (argument);

    // script runs the command on a terminal of its own: -q drops its own messages, -e passes on
    // the command's exit code and -c takes the command as one string, with the transcript sent to
    // /dev/null. The string goes through a shell unquoted, so the arguments here must hold no
    // spaces.
    const auto onTerminal = startProgram (juce::File ("/usr/bin/script"),
                                          { "-qec", command.joinIntoString (" ").toStdString(), "/dev/null" })->wait();
    ASSERT_EQ (onTerminal.exitCode, 0) << onTerminal.standardOutput;
    // On that terminal both streams arrive together, so progress and metrics are both looked for
    // in standard output.
    EXPECT_NE (onTerminal.standardOutput.find ("RenderRunner: "), std::string::npos) << onTerminal.standardOutput;
    EXPECT_NE (onTerminal.standardOutput.find (" of 30.0 s rendered ("), std::string::npos) << onTerminal.standardOutput;
    EXPECT_NE (onTerminal.standardOutput.find ("\"peakDbFs\""), std::string::npos);

    // Otherwise nothing at all.
    const auto piped = run (arguments);
    ASSERT_EQ (piped.exitCode, 0);
    EXPECT_EQ (piped.standardError, "");
}

TEST_F (RenderControl, ComparingWithAReferenceRender)
{
    ASSERT_EQ (run ({ "--render", synthOption(), noteAt (0.0), "--seconds=0.5", "--out=reference.wav" }).exitCode, 0);
    // The second reference differs only in its sample rate, a difference found without comparing
    // samples.
    ASSERT_EQ (run ({ "--render", synthOption(), noteAt (0.0), "--seconds=0.5", "--out=reference-44k.wav", "--sample-rate=44100" }).exitCode, 0);

    struct Case
    {
        std::vector<std::string> extra;
        int exitCode;
        std::string summaryStart;
        bool differs;
    };

    // A difference exits with 5, a code of its own apart from the 2 of a refused option. The last
    // case adds a second --compare= after the fixed one, and the message shows that the later one
    // is used.
    const Case cases[] = {
        { {}, 0, "RenderRunner: compare: the same as reference.wav\n", false },
        { { "--patch=" + example ("patches/sine.json") }, 5, "RenderRunner: compare: differs from reference.wav from 0.0000", true },
        { { "--compare=reference-44k.wav" }, 5,
          "RenderRunner: compare: differs from reference-44k.wav: sample rate 48000 Hz, the reference's 44100 Hz\n", true },
    };

    for (const auto& c : cases)
    {
        std::vector<std::string> arguments { "--render", synthOption(), noteAt (0.0), "--seconds=0.5", "--out=out.wav",
                                             "--compare=reference.wav", "--junit=junit.xml" };
        arguments.insert (arguments.end(), c.extra.begin(), c.extra.end());
        const auto result = run (arguments);
        SCOPED_TRACE (result.standardError);

        EXPECT_EQ (result.exitCode, c.exitCode);
        // rfind with position 0 looks at the start only, so this asks whether the text begins with
        // the summary.
        EXPECT_EQ (result.standardError.rfind (c.summaryStart, 0), 0u);
        // The comparison's summary goes to standard error, which leaves standard output parseable
        // as one line of JSON.
        EXPECT_EQ (juce::StringArray::fromLines (juce::String (result.standardOutput).trimEnd()).size(), 1) << "only the metrics line";
        EXPECT_TRUE (juce::JSON::parse (juce::String (result.standardOutput)).hasProperty ("peakDbFs"));

        // The report goes to its default place under tasks, as no option names another.
        const auto report = juce::JSON::parse ((work / "tasks/agent-results/agent-compare.json").loadFileAsString());
        EXPECT_EQ (static_cast<bool> (report["differs"]), c.differs);
        EXPECT_EQ (report["rendered"].toString(), "out.wav");

        // parseXML gives null for a file that is missing or malformed.
        const auto junit = juce::parseXML (work / "junit.xml");
        ASSERT_NE (junit, nullptr);
        EXPECT_EQ (junit->getIntAttribute ("failures"), c.differs ? 1 : 0);
    }

    // A reference that cannot be read stops the render before anything is written.
    const auto missing = run ({ "--render", synthOption(), "--out=never.wav", "--compare=missing.wav" });
    EXPECT_EQ (missing.exitCode, 2);
    EXPECT_EQ (missing.standardError, "RenderRunner: could not read reference audio missing.wav\n");
    EXPECT_FALSE ((work / "never.wav").exists());
}

// A name the report holds may have a character that XML cannot (here a control character in the
// WAV file's name): the report shows it as its escape and stays a file that XML readers take.
TEST_F (RenderControl, TheComparisonsJUnitReportHoldsOnlyWhatXmlAllows)
{
    ASSERT_EQ (run ({ "--render", synthOption(), "--seconds=0.2", "--out=reference.wav" }).exitCode, 0);
    const auto result = run ({ "--render", synthOption(), "--seconds=0.2", "--out=a\x01" "b.wav", "--compare=reference.wav", "--junit=junit.xml" });
    ASSERT_EQ (result.exitCode, 0) << result.standardError;

    const auto report = (work / "junit.xml").loadFileAsString();
    EXPECT_FALSE (report.contains ("&#1;")) << report;
    const auto junit = juce::parseXML (report);
    ASSERT_NE (junit, nullptr);
    EXPECT_EQ (junit->getChildByName ("testsuite")->getChildByName ("testcase")->getStringAttribute ("name"), R"(compare a\u0001b.wav with reference.wav)");
}

TEST_F (RenderControl, PlotsShowTheWaveformWhereTheSoundIs)
{
    // Silence until the note at 0.5 s, then a loud saw to the end; the second plot compares the
    // render with itself.
    ASSERT_EQ (run ({ "--render", synthOption(), noteAt (500.0), "--seconds=1", "--out=same.wav" }).exitCode, 0);

    // The second pass overlays a reference made from the same options, which must add rows to the
    // plot without showing a difference.
    for (const auto withReference : { false, true })
    {
        std::vector<std::string> arguments { "--render", synthOption(), noteAt (500.0), "--seconds=1", "--out=plotted.wav", "--plot=plot.png" };

        if (withReference)
            arguments.push_back ("--compare=same.wav");

        const auto result = run (arguments);
        ASSERT_EQ (result.exitCode, 0) << result.standardError;

        const auto image = juce::ImageFileFormat::loadFrom (work / "plot.png");
        ASSERT_TRUE (image.isValid());
        ASSERT_EQ (image.getWidth(), PlotLayout::width);
        ASSERT_EQ (image.getHeight(), PlotLayout::height);

        // Pixels of a colour in the column at a time in the render (0..1 s) of an area.
        const auto countIn = [&] (juce::Rectangle<int> area, double seconds, juce::uint32 colour)
        {
            // The render lasts 1 s, so a time in seconds is also the fraction of the area's width.
            // It has to stay below 1, or the column would lie just outside the area.
            const auto x = area.getX() + static_cast<int> (seconds * area.getWidth());
            int count = 0;

            for (int y = area.getY(); y < area.getBottom(); ++y)
                count += image.getPixelAt (x, y).getARGB() == juce::Colour (colour).getARGB() ? 1 : 0;

            return count;
        };

        // The test computes the same layout for two channels and so finds each area without fixed
        // coordinates. A reference raises the waveform rows from 2 to 5.
        const PlotLayout layout (2, withReference);
        ASSERT_EQ (layout.waveformRows.size(), withReference ? 5u : 2u);

        // The first two rows belong to the render's two channels in both layouts. 0.25 s lies in
        // the silence before the note and 0.75 s in the note itself.
        for (size_t row = 0; row < 2; ++row)
        {
            const auto& area = layout.waveformRows[row];
            EXPECT_LE (countIn (area, 0.25, Palette::accent), 2) << "silence: the zero line at most";
            EXPECT_GT (countIn (area, 0.75, Palette::accent), area.getHeight() / 3) << "the note";
        }

        if (withReference)
        {
            // Row 2 is the first one drawn for the reference, in a colour of its own, and row 4
            // shows the difference, which for equal files leaves no more than a flat line.
            EXPECT_GT (countIn (layout.waveformRows[2], 0.75, Palette::ok), layout.waveformRows[2].getHeight() / 3);
            EXPECT_LE (countIn (layout.waveformRows[4], 0.75, Palette::alert), 2) << "no difference";
        }

        // The spectrogram and the RMS curve are not one flat colour.
        std::set<juce::uint32> spectrogramColours, rmsColours;

        // The margin of 2 pixels keeps a frame at the edge out of the count. Steps of 7 and 5 are
        // enough for an area filled with colour.
        for (int x = layout.spectrogramArea.getX() + 2; x < layout.spectrogramArea.getRight() - 2; x += 7)
            for (int y = layout.spectrogramArea.getY() + 2; y < layout.spectrogramArea.getBottom() - 2; y += 5)
                spectrogramColours.insert (image.getPixelAt (x, y).getARGB());

        // A curve covers few pixels, so each row is visited here; a coarser step could miss it.
        for (int x = layout.rmsArea.getX() + 2; x < layout.rmsArea.getRight() - 2; x += 3)
            for (int y = layout.rmsArea.getY() + 2; y < layout.rmsArea.getBottom() - 2; ++y)
                rmsColours.insert (image.getPixelAt (x, y).getARGB());

        // The limits are low on purpose: they tell a drawn picture from a blank one and do not fix
        // its colours.
        EXPECT_GT (spectrogramColours.size(), 10u);
        EXPECT_GT (rmsColours.size(), 3u);
    }
}

} // namespace quorvella
