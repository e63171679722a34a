// The render played from MIDI files and automated through the script, into the reference
// instrument: timing at sample level, pitch from the spectrum, parameters by name.

#include "HarnessProcess.h"

#include "analysis/RenderMetrics.h"
#include "common/ConsoleOutput.h"
#include "support/AudioFiles.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

namespace quorvella
{

namespace
{
    constexpr double rate = 48000.0;

    // The bytes of a format 1 MIDI file of these tracks, 480 ticks a quarter note.
    juce::MemoryBlock midiFileOf (std::initializer_list<juce::MidiMessageSequence> tracks)
    {
        juce::MidiFile file;
        file.setTicksPerQuarterNote (480);

        for (const auto& track : tracks)
            file.addTrack (track);

        juce::MemoryOutputStream out;
        file.writeTo (out, 1);
        return out.getMemoryBlock();
    }

    // The committed MIDI file: 480 ticks a quarter, 120 bpm, then 60 bpm from tick 960 (1 s).
    // Track 2 plays A4 on channel 2 from 0 s, bends it up two semitones at 0.5 s and back at
    // 1 s, holds the sustain pedal from 1.5 s, releases the key at 2 s and the pedal at 3 s.
    juce::MemoryBlock bendAndSustainFile()
    {
        juce::MidiMessageSequence tempo, music;
        tempo.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0);
        tempo.addEvent (juce::MidiMessage::tempoMetaEvent (1000000), 960);
        music.addEvent (juce::MidiMessage::noteOn (2, 69, (juce::uint8) 100), 0);
        music.addEvent (juce::MidiMessage::pitchWheel (2, 16383), 480);
        music.addEvent (juce::MidiMessage::pitchWheel (2, 8192), 960);
        music.addEvent (juce::MidiMessage::controllerEvent (2, 64, 127), 1200);
        music.addEvent (juce::MidiMessage::noteOff (2, 69), 1440);
        music.addEvent (juce::MidiMessage::controllerEvent (2, 64, 0), 1920);
        return midiFileOf ({ tempo, music });
    }

    const juce::File committedMidiFile()
    {
        return test::examplesFolder().getChildFile ("midi/bend-and-sustain.mid");
    }

    // The dominant frequency of 4096 samples of the left channel from a time on.
    float pitchAt (const juce::AudioBuffer<float>& samples, double seconds)
    {
        return estimatePeakHz (samples.getReadPointer (0, static_cast<int> (seconds * rate)), 4096, rate);
    }

    float peakBetween (const juce::AudioBuffer<float>& samples, int start, int end)
    {
        return samples.getMagnitude (0, start, end - start);
    }

    struct MidiAndAutomation : test::HarnessProcess
    {
        test::ProcessResult render (std::vector<std::string> extra)
        {
            std::vector<std::string> arguments { "--render", synthOption(), "--out=out.wav" };
            arguments.insert (arguments.end(), extra.begin(), extra.end());
            return run (arguments);
        }

        // The bytes of the WAV file a render with these options writes.
        juce::MemoryBlock renderedWav (std::vector<std::string> extra)
        {
            const auto result = render (std::move (extra));
            EXPECT_EQ (result.exitCode, 0) << result.standardError;
            juce::MemoryBlock bytes;
            (work / "out.wav").loadFileAsData (bytes);
            return bytes;
        }
    };
}

TEST_F (MidiAndAutomation, TheCommittedMidiFileIsTheOneTheHelperWrites)
{
    // QUORVELLA_UPDATE_FIXTURES=1 writes it anew after the helper changed.
    if (juce::SystemStats::getEnvironmentVariable ("QUORVELLA_UPDATE_FIXTURES", {}) == "1")
        committedMidiFile().replaceWithData (bendAndSustainFile().getData(), bendAndSustainFile().getSize());

    juce::MemoryBlock committed;
    ASSERT_TRUE (committedMidiFile().loadFileAsData (committed)) << committedMidiFile().getFullPathName();
    EXPECT_EQ (committed, bendAndSustainFile());
}

TEST_F (MidiAndAutomation, PitchBendAndSustainFromAMidiFileReachTheSynth)
{
    const auto result = render ({ "--midi=" + committedMidiFile().getFullPathName().toStdString() });
    ASSERT_EQ (result.exitCode, 0) << result.standardError;
    EXPECT_EQ (result.standardError, "");

    const auto wav = test::readAudioFile (work / "out.wav");

    // The last event (the pedal's release at 3 s) + 2 s.
    EXPECT_EQ (wav.samples.getNumSamples(), static_cast<int> (5.0 * rate));

    // A4, bent up two semitones (the wheel's top is 8191/8192 of the way), and back; one bin
    // of the spectrum is 11.7 Hz.
    const auto bin = static_cast<float> (rate / 4096.0);
    EXPECT_NEAR (pitchAt (wav.samples, 0.1), 440.0f, bin);
    EXPECT_NEAR (pitchAt (wav.samples, 0.6), 440.0f * std::exp2 (2.0f * 8191.0f / 8192.0f / 12.0f), bin);
    EXPECT_NEAR (pitchAt (wav.samples, 1.1), 440.0f, bin);

    // The key is up at 2 s and the release takes 200 ms, but the pedal holds the note until
    // 3 s; then it dies away.
    EXPECT_GT (peakBetween (wav.samples, static_cast<int> (2.5 * rate), static_cast<int> (2.9 * rate)), 0.1f);
    EXPECT_EQ (peakBetween (wav.samples, static_cast<int> (3.3 * rate), static_cast<int> (5.0 * rate)), 0.0f);
}

TEST_F (MidiAndAutomation, MidiFilesPlayUnderTheirTempoMapAlongWithTheScript)
{
    // The note on channel 10 at tick 1440 sounds at 2 s; its note-off, the file's last event,
    // is at 2.5 s.
    juce::MidiMessageSequence tempo, music;
    tempo.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0);
    tempo.addEvent (juce::MidiMessage::tempoMetaEvent (1000000), 960);
    music.addEvent (juce::MidiMessage::noteOn (10, 69, (juce::uint8) 127), 1440);
    music.addEvent (juce::MidiMessage::noteOff (10, 69), 1680);
    juce::MidiFile file;
    file.setTicksPerQuarterNote (480);
    file.addTrack (tempo);
    file.addTrack (music);
    juce::FileOutputStream out (work / "my song.mid");
    ASSERT_TRUE (out.openedOk() && file.writeTo (out, 1));
    out.flush();

    (work / "early.json").replaceWithText (R"({"events": [{"atMs": 500, "midi": 69}, {"atMs": 700, "type": "noteOff", "midi": 69}]})");

    struct Case
    {
        std::vector<std::string> arguments;
        int samples, firstSound;
    };

    const Case cases[] = {
        { { "--midi=my song.mid" }, 216000, 96000 },
        { { "--midi=my song.mid", "--script=early.json" }, 216000, 24000 },
        { { "--midi=my song.mid", "--seconds=1.5" }, 72000, -1 },
    };

    for (const auto& c : cases)
    {
        const auto result = render (c.arguments);
        ASSERT_EQ (result.exitCode, 0) << result.standardError;
        EXPECT_EQ (result.standardError, "");

        const auto wav = test::readAudioFile (work / "out.wav");
        EXPECT_EQ (wav.samples.getNumSamples(), c.samples) << c.arguments.back();

        int start = -1;

        for (int i = 0; i < wav.samples.getNumSamples() && start < 0; ++i)
            if (wav.samples.getSample (0, i) != 0.0f)
                start = i;

        EXPECT_TRUE (c.firstSound < 0 ? start == -1 : start >= c.firstSound && start <= c.firstSound + 2) << start;
    }

    (work / "not-midi.mid").replaceWithText (R"({"events": []})");
    (work / "out.wav").deleteFile();

    const std::pair<const char*, const char*> refused[] = {
        { "missing.mid", "the file does not exist" },
        { "not-midi.mid", "it is not a Standard MIDI File (it has no MThd header chunk)" },
    };

    for (const auto& [name, reason] : refused)
    {
        const auto result = render ({ std::string ("--midi=") + name });
        EXPECT_EQ (result.exitCode, 2);
        EXPECT_EQ (result.standardError, std::string ("RenderRunner: could not read MIDI file ") + name + ": " + reason + "\n");
        EXPECT_EQ (result.standardOutput, "");
        EXPECT_FALSE ((work / "out.wav").exists()) << name;
    }
}

// Chunks of types other than a track's, where writers keep data of their own, are skipped
// wherever they are in the file: the file plays as it does without them.
TEST_F (MidiAndAutomation, ChunksOfOtherTypesInAMidiFileAreSkipped)
{
    // The committed file's chunks: its header, then its two tracks.
    const auto file = bendAndSustainFile();
    const auto* bytes = static_cast<const char*> (file.getData());
    std::vector<juce::MemoryBlock> chunks;

    for (size_t at = 0; at < file.getSize(); at += chunks.back().getSize())
        chunks.emplace_back (bytes + at, 8 + juce::ByteOrder::bigEndianInt (bytes + at + 4));

    ASSERT_EQ (chunks.size(), 3u);
    const auto plain = renderedWav ({ "--midi=" + committedMidiFile().getFullPathName().toStdString() });

    // Read as a track, its running status would have no status before it.
    const juce::MemoryBlock other ("XFIH\0\0\0\x03\0\x3c\x64", 11);

    const std::pair<int, const char*> places[] = { { 1, "before the tracks" }, { 2, "between them" }, { 3, "after them" } };

    for (const auto& [place, name] : places)
    {
        auto withOther = chunks;
        withOther.insert (withOther.begin() + place, other);
        juce::MemoryOutputStream out;

        for (const auto& chunk : withOther)
            out << chunk;

        (work / "other.mid").replaceWithData (out.getData(), out.getDataSize());
        EXPECT_EQ (renderedWav ({ "--midi=other.mid" }), plain) << name;
    }
}

// Notes at one time play in the script's order, as a MIDI file's do: a key let go and struck
// again at one time sounds again, however many events the script holds.
TEST_F (MidiAndAutomation, ScriptEventsAtOneTimeKeepTheirOrder)
{
    // C4 and E4 struck every 125 ms (120 ticks at 120 bpm), each let go as it is struck again.
    juce::StringArray events;
    juce::MidiMessageSequence track;

    for (int strike = 0; strike <= 8; ++strike)
    {
        for (const auto key : { 60, 64 })
        {
            if (strike > 0)
            {
                events.add (formatText (R"({"atMs": %d, "type": "noteOff", "midi": %d})", strike * 125, key));
                track.addEvent (juce::MidiMessage::noteOff (1, key), strike * 120);
            }

            if (strike < 8)
            {
                events.add (formatText (R"({"atMs": %d, "midi": %d})", strike * 125, key));
                track.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), strike * 120);
            }
        }
    }

    (work / "strikes.json").replaceWithText ("{\"events\": [" + events.joinIntoString (", ") + "]}");
    const auto file = midiFileOf ({ track });
    (work / "strikes.mid").replaceWithData (file.getData(), file.getSize());

    EXPECT_EQ (renderedWav ({ "--script=strikes.json", "--seconds=1.5" }), renderedWav ({ "--midi=strikes.mid", "--seconds=1.5" }));
}

// A VST3 plugin takes controllers, pressure and pitch bend only through its MIDI mapping. To one
// without a mapping they are not sent (the framework's host would set the parameter with ID 0,
// the volume here, in their place), and the render says so.
TEST_F (MidiAndAutomation, ControllersReachAVst3PluginOnlyThroughItsMidiMapping)
{
    (work / "plain.json").replaceWithText (R"({"events": [{"atMs": 0, "midi": 69}, {"atMs": 400, "type": "noteOff", "midi": 69}]})");
    (work / "moved.json").replaceWithText (R"({"events": [{"atMs": 0, "midi": 69}, {"atMs": 400, "type": "noteOff", "midi": 69}],
                                               "midi": [{"atMs": 0, "message": [176, 7, 0]}, {"atMs": 100, "message": [224, 127, 127]}]})");

    const auto plainSynth = synthOption (test::plainSynthBundle());
    const auto wavOf = [&] (const char* script, const char* pluginClass, const std::string& expectedErrors)
    {
        const auto result = run ({ "--render", plainSynth, std::string ("--plugin=") + pluginClass, std::string ("--script=") + script,
                                   "--seconds=0.5", "--out=out.wav" });
        EXPECT_EQ (result.exitCode, 0) << result.standardError;
        EXPECT_EQ (result.standardError, expectedErrors);
        juce::MemoryBlock bytes;
        (work / "out.wav").loadFileAsData (bytes);
        return bytes;
    };

    EXPECT_EQ (wavOf ("moved.json", "PlainSynth Unmapped", "RenderRunner: warning -- 2 controller, channel-pressure and pitch-bend messages "
                                                           "skipped: the plugin has no MIDI mapping, through which alone a VST3 plugin receives them\n"),
               wavOf ("plain.json", "PlainSynth Unmapped", ""));

    // With a mapping they reach it: the bend is heard.
    EXPECT_NE (wavOf ("moved.json", "PlainSynth", ""), wavOf ("plain.json", "PlainSynth", ""));
}

// The render gives the plugin a host's transport: a MIDI file's tempo and time-signature map, or
// the options' tempo and time signature. The reference instrument's beat clicks (a click on
// every quarter note, full on a bar's first) land on the transport's beats, through a tempo
// change and meter changes at their samples.
TEST_F (MidiAndAutomation, TheTransportFollowsTheMidiFilesTempoMapOrTheOptions)
{
    const auto clicks = referencePatch ("clicks.json", R"({"beatClicks": true})");
    const auto clicksIn = [&] (const std::string& out)
    {
        const auto left = test::readAudioFile (work / out).samples;
        std::vector<std::pair<int, float>> found;

        for (int i = 0; i < left.getNumSamples(); ++i)
            if (left.getSample (0, i) != 0.0f)
                found.emplace_back (i, left.getSample (0, i));

        return found;
    };

    // 120 bpm in 3/4; 60 bpm from quarter 2 (1 s); 2/4 from quarter 3 (2 s, the second bar).
    juce::MidiMessageSequence map;
    map.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0);
    map.addEvent (juce::MidiMessage::timeSignatureMetaEvent (3, 4), 0);
    map.addEvent (juce::MidiMessage::tempoMetaEvent (1000000), 960);
    map.addEvent (juce::MidiMessage::timeSignatureMetaEvent (2, 4), 1440);
    juce::MidiFile file;
    file.setTicksPerQuarterNote (480);
    file.addTrack (map);
    {
        juce::FileOutputStream out (work / "map.mid");
        ASSERT_TRUE (out.openedOk() && file.writeTo (out, 1));
    }

    // The file's map wins over a tempo given too, which is said.
    const auto withFile = render ({ clicks, "--midi=map.mid", "--seconds=4.5", "--bit-depth=32", "--tempo=90" });
    ASSERT_EQ (withFile.exitCode, 0);
    EXPECT_EQ (withFile.standardError, "RenderRunner: warning -- --tempo= is not used: the --midi= file's tempo map sets the transport\n");
    const std::vector<std::pair<int, float>> fromFile { { 0, 1.0f }, { 24000, 0.5f }, { 48000, 0.5f }, { 96000, 1.0f }, { 144000, 0.5f }, { 192000, 1.0f } };
    EXPECT_EQ (clicksIn ("out.wav"), fromFile);

    ASSERT_EQ (render ({ clicks, "--tempo=90", "--time-signature=3/4", "--seconds=2.1", "--bit-depth=32" }).exitCode, 0);
    const std::vector<std::pair<int, float>> fromOptions { { 0, 1.0f }, { 32000, 0.5f }, { 64000, 0.5f }, { 96000, 1.0f } };
    EXPECT_EQ (clicksIn ("out.wav"), fromOptions);

    // The default transport: 120 bpm in 4/4.
    ASSERT_EQ (render ({ clicks, "--seconds=2.1", "--bit-depth=32", "--block-size=37" }).exitCode, 0);
    const std::vector<std::pair<int, float>> byDefault { { 0, 1.0f }, { 24000, 0.5f }, { 48000, 0.5f }, { 72000, 0.5f }, { 96000, 1.0f } };
    EXPECT_EQ (clicksIn ("out.wav"), byDefault);

   #if JUCE_LINUX
    // A Debian package's delay synced to the host's tempo follows --tempo=; unsynced, it does not.
    const auto delayAt = [&] (const char* tempo, bool synced)
    {
        std::vector<std::string> arguments { "--render", synthOption (juce::File ("/usr/lib/vst3/ZamDelay.vst3")),
                                             "--input-wav=" + example ("input/tone-1khz.wav"), "--seconds=1", "--out=out.wav", tempo };

        if (synced)
            arguments.push_back ("--param=Sync BPM=1");

        EXPECT_EQ (run (arguments).exitCode, 0) << tempo;
        juce::MemoryBlock bytes;
        (work / "out.wav").loadFileAsData (bytes);
        return bytes;
    };

    EXPECT_NE (delayAt ("--tempo=60", true), delayAt ("--tempo=120", true));
    EXPECT_EQ (delayAt ("--tempo=60", false), delayAt ("--tempo=120", false));
   #endif

    const std::pair<const char*, const char*> refused[] = {
        { "--tempo=0", "invalid --tempo= value 0: the tempo must be a number of beats per minute from 1 to 1000" },
        { "--tempo=fast", "invalid --tempo= value fast: the tempo must be a number of beats per minute from 1 to 1000" },
        { "--time-signature=4/3", "invalid --time-signature= value 4/3: the time signature must be N/D, N from 1 to 64 and D 1, 2, 4, 8, 16, 32 or 64" },
        { "--time-signature=4", "invalid --time-signature= value 4: the time signature must be N/D, N from 1 to 64 and D 1, 2, 4, 8, 16, 32 or 64" },
        { "--time-signature=0/4", "invalid --time-signature= value 0/4: the time signature must be N/D, N from 1 to 64 and D 1, 2, 4, 8, 16, 32 or 64" },
    };

    for (const auto& [option, message] : refused)
    {
        const auto result = render ({ option });
        EXPECT_EQ (result.exitCode, 2) << option;
        EXPECT_EQ (result.standardError, std::string ("RenderRunner: ") + message + "\n");
    }
}

TEST_F (MidiAndAutomation, AutomationChangesAParameterAtItsOwnSample)
{
    // Gain 0 from 250 ms (sample 12000, inside a 512-sample block) and 1 from 500 ms; the
    // invalid items are reported and skipped.
    (work / "automated.json").replaceWithText (R"({
        "events": [{"atMs": 0, "midi": 69, "velocity": 127}],
        "automation": [
            {"atMs": 500, "param": "gain", "value": 0.25},
            {"atMs": 250, "param": "gain", "value": 0},
            {"atMs": 300, "param": "gian", "value": 1},
            {"atMs": 300, "param": "gain", "value": 2}
        ]})");

    const auto result = render ({ "--script=automated.json", "--seconds=1" });
    ASSERT_EQ (result.exitCode, 0) << result.standardError;
    const auto warnings = juce::StringArray::fromLines (juce::String (result.standardError).trimEnd());
    ASSERT_EQ (warnings.size(), 2) << result.standardError;
    EXPECT_EQ (warnings[0], "RenderRunner: warning -- automation[3] skipped: \"value\" must be a normalised number from 0 to 1");
    EXPECT_TRUE (warnings[1].startsWith ("RenderRunner: warning -- automation[2] skipped: unknown parameter \"gian\"; closest: \"gain\""))
        << warnings[1];

    const auto wav = test::readAudioFile (work / "out.wav");
    ASSERT_EQ (wav.samples.getNumSamples(), 48000);
    EXPECT_NE (wav.samples.getSample (0, 11999), 0.0f);
    EXPECT_EQ (peakBetween (wav.samples, 12000, 24000), 0.0f);
    EXPECT_NE (wav.samples.getSample (0, 24000), 0.0f);

    // Gain 1 after the default 0.5: twice as loud.
    EXPECT_NEAR (peakBetween (wav.samples, 24000, 48000) / peakBetween (wav.samples, 0, 12000), 2.0f, 0.05f);
}

TEST_F (MidiAndAutomation, TheReferenceSettingsAreAutomatableParameters)
{
    const auto listed = run ({ "--list-params", synthOption() });
    ASSERT_EQ (listed.exitCode, 0) << listed.standardError;
    const auto description = juce::JSON::parse (juce::String (listed.standardOutput));

    struct Expected { const char* name; double defaultValue; int steps; };
    const Expected expected[] = { { "waveform", 1.0 / 3.0, 4 }, { "gain", 0.125, 0 }, { "attack", -1.0, 0 }, { "release", -1.0, 0 } };

    for (const auto& e : expected)
    {
        juce::var found;

        for (const auto& parameter : *description["parameters"].getArray())
            if (parameter["name"].toString() == e.name)
                found = parameter;

        ASSERT_TRUE (found.isObject()) << e.name;
        EXPECT_TRUE (static_cast<bool> (found["automatable"])) << e.name;

        if (e.defaultValue >= 0.0)
        {
            EXPECT_NEAR (static_cast<double> (found["default"]), e.defaultValue, 1e-6) << e.name;
        }

        if (e.steps > 0)
        {
            EXPECT_EQ (static_cast<int> (found["steps"]), e.steps) << e.name;
        }
    }

    // Setting them by name changes the sound; the default state renders as before.
    const auto peakHz = [this] (std::vector<std::string> extra)
    {
        extra.insert (extra.end(), { "--script=" + example ("scripts/a440.json"), "--seconds=0.5" });
        const auto result = render (extra);
        EXPECT_EQ (result.exitCode, 0) << result.standardError;
        return juce::JSON::parse (juce::String (result.standardOutput));
    };

    const auto plain = peakHz ({});
    const auto quiet = peakHz ({ "--param=gain=0.0625" });
    EXPECT_NEAR (static_cast<double> (quiet["peakDbFs"]), static_cast<double> (plain["peakDbFs"]) - 6.02, 0.1);
}

} // namespace quorvella
