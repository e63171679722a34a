// Every file the harness reads, fed odd and hostile content through the real process: nothing
// crashes or stalls, and each reader answers as for any invalid input (the render warns and goes
// on; the window starts with its defaults).

#include "HarnessProcess.h"

#include "support/AudioFiles.h"
#include "support/XvfbServer.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <optional>

namespace quorvella
{

namespace
{
    // All openers come before all closers, so levels is the nesting depth: "[", "]" and 2 give
    // "[[]]".
    juce::String nested (const char* open, const char* close, int levels)
    {
        return juce::String::repeatedString (open, levels) + juce::String::repeatedString (close, levels);
    }

    // The byte count leaves out the terminating zero, so the file holds the text alone.
    juce::MemoryBlock text (const juce::String& s)
    {
        return { s.toRawUTF8(), s.getNumBytesAsUTF8() };
    }

    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    juce::MemoryBlock randomBytes (int size)
    {
        juce::Random random (20261215);
        juce::MemoryBlock bytes (static_cast<size_t> (size));

        for (size_t i = 0; i < bytes.getSize(); ++i)
            bytes[i] = static_cast<char> (random.nextInt (256));

        return bytes;
    }

    // A WAV file's bytes with its "fmt " chunk's fields as given: what a header may claim.
    juce::MemoryBlock wavWithHeader (int channels, int bitsPerSample, juce::uint32 bytesPerSecond, juce::uint32 claimedDataBytes, int actualDataBytes)
    {
        juce::MemoryOutputStream out;
        out.write ("RIFF", 4);
        // The RIFF size is honest even when the data chunk's is not: 4 bytes for "WAVE", 24 for
        // the fmt chunk and 8 for the data header make 36, plus the data really written.
        out.writeInt (36 + actualDataBytes);
        out.write ("WAVEfmt ", 8);
        out.writeInt (16);
        out.writeShort (1);
        out.writeShort (static_cast<short> (channels));
        out.writeInt (48000);
        // The cast keeps the bit pattern, so 0xfffffff0 reaches the header unchanged.
        out.writeInt (static_cast<int> (bytesPerSecond));
        // Bytes per frame follow from the arguments: 2 channels of 16 bits give 4, 4000 of 24 bits
        // give 12000, and 0 bits give a frame of 0 bytes.
        out.writeShort (static_cast<short> (channels * bitsPerSample / 8));
        out.writeShort (static_cast<short> (bitsPerSample));
        out.write ("data", 4);
        out.writeInt (static_cast<int> (claimedDataBytes));
        out.writeRepeatedByte (0x40, static_cast<size_t> (actualDataBytes));
        return out.getMemoryBlock();
    }

    // An AIFF file's bytes whose COMM chunk claims the given channels and sample size, with a
    // sound data chunk claiming the given length, or none.
    juce::MemoryBlock aiffWithHeader (short channels, short bitsPerSample, std::optional<juce::uint32> claimedDataBytes)
    {
        constexpr int frames = 100, dataBytes = frames * 4;
        // The bytes not listed are zero, and sizeof below writes all ten, which the COMM size of
        // 18 counts on.
        constexpr unsigned char rate44100[10] = { 0x40, 0x0e, 0xac, 0x44 };
        juce::MemoryOutputStream out;
        out.write ("FORM", 4);
        // 4 bytes for "AIFF" and 26 for the COMM chunk with its header; the sound chunk adds 16
        // bytes of header, offset and block size, plus 400 of data. The total is 446 with sound
        // data and 30 without, whatever length the sound chunk claims.
        out.writeIntBigEndian (4 + 26 + (claimedDataBytes.has_value() ? 16 + dataBytes : 0));
        out.write ("AIFFCOMM", 8);
        out.writeIntBigEndian (18);
        out.writeShortBigEndian (channels);
        out.writeIntBigEndian (frames);
        out.writeShortBigEndian (bitsPerSample);
        out.write (rate44100, sizeof (rate44100));

        if (claimedDataBytes.has_value())
        {
            out.write ("SSND", 4);
            out.writeIntBigEndian (static_cast<int> (*claimedDataBytes));
            // Eight zero bytes fill two fields at once, the chunk's offset and its block size.
            out.writeInt64 (0);
            out.writeRepeatedByte (0x40, dataBytes);
        }

        return out.getMemoryBlock();
    }

    // The name only labels failure messages; it points to a string literal, so it stays valid when
    // the list is copied.
    struct Hostile
    {
        const char* name;
        juce::MemoryBlock content;
    };

    // Content that no reader should take, in the forms generators and damaged disks produce.
    std::vector<Hostile> hostileContents()
    {
        // Each content is written to files of several kinds, so one JSON object mixes keys such as
        // events, payload and width. The truncated header stops at byte 30 of 44, inside the fmt
        // chunk. The 4000-channel file is consistent, with 100 frames of 12000 bytes, while the
        // two after it claim almost 4 GiB of data and carry 20000 and 4000 bytes.
        return {
            { "empty", {} },
            { "random bytes", randomBytes (4096) },
            { "deep arrays", text (nested ("[", "]", 300000)) },
            { "deep objects", text (nested ("{\"a\":", "}", 300000)) },
            { "deep and unclosed", text (juce::String::repeatedString ("[{\"x\":", 200000)) },
            { "huge numbers", text (R"({"events": [{"atMs": 1e308, "type": "noteOn", "midi": 1e308, "velocity": -1e308}],
                                        "payload": 1e999, "width": 1e308, "height": -1e308, "x": 9e18})") },
            { "wrong types", text (R"({"events": {"atMs": "soon"}, "payload": ["e30="], "width": "wide", "height": null})") },
            { "truncated header", juce::MemoryBlock (wavWithHeader (2, 16, 192000, 1000, 0).getData(), 30) },
            { "4000 channels", wavWithHeader (4000, 24, 4000 * 3 * 48000, 4000 * 3 * 100, 4000 * 3 * 100) },
            { "frame size lie", wavWithHeader (2, 0, 0xfffffff0u, 0xfffffff0u, 20000) },
            { "4 GiB claimed", wavWithHeader (2, 16, 192000, 0xfffffff0u, 4000) },
            { "AIFF sample size -5", aiffWithHeader (2, -5, 0x40000000u) },
            { "AIFF of 1-bit samples", aiffWithHeader (1, 1, {}) },
            { "XML bomb", text (R"(<?xml version="1.0"?><!DOCTYPE a [<!ENTITY b "bbbbbbbbbbbbbbbb">]><HARNESS_SETTINGS selectedInputChannel="&b;&b;&b;">)"
                                + nested ("<a>", "</a>", 100000) + "</HARNESS_SETTINGS>") },
        };
    }

    struct HostileInput : test::HarnessProcess
    {
        // A failed assertion here leaves only this function: the test is marked as failed, but its
        // caller carries on with the next step.
        void write (const char* name, const juce::MemoryBlock& content)
        {
            ASSERT_TRUE ((work / name).replaceWithData (content.getData(), content.getSize()));
        }

        // A render must end by itself, print its metrics line and warn only as for invalid input.
        void expectWarnedRender (const test::ProcessResult& result, const juce::String& what)
        {
            EXPECT_FALSE (result.timedOut) << what;
            EXPECT_EQ (result.exitCode, 0) << what << ": " << result.standardError;
            // Standard output must parse as a single JSON object, so a missing or cut-off metrics
            // line fails.
            EXPECT_TRUE (juce::JSON::parse (juce::String (result.standardOutput)).isObject()) << what;

            // No warning is demanded, so a reader that accepts the content passes too; any line of
            // another kind fails.
            for (const auto& line : juce::StringArray::fromLines (juce::String (result.standardError).trimEnd()))
                EXPECT_TRUE (line.isEmpty() || line.startsWith ("RenderRunner: warning -- could not")) << what << ": " << line;
        }
    };
}

TEST_F (HostileInput, RenderReadersWarnAndGoOn)
{
    for (const auto& hostile : hostileContents())
    {
        // Script, patch and audio input are hostile in the same run, so a render has to get past
        // all three. With 14 contents and 5 extensions this makes 70 renders.
        write ("script.json", hostile.content);
        write ("patch.json", hostile.content);

        for (const auto* extension : { ".wav", ".aiff", ".flac", ".ogg", ".mp3" })
        {
            const auto input = juce::String ("input") + extension;
            write (input.toRawUTF8(), hostile.content);

            const auto result = run ({ "--render", synthOption(), "--script=script.json", "--patch=patch.json",
                                       "--input-wav=" + input.toStdString(), "--seconds=1", "--timeout=30" });
            expectWarnedRender (result, juce::String (hostile.name) + " as " + extension);
        }
    }

    // A folder where each file should be.
    for (const auto* folder : { "script-folder", "patch-folder", "input-folder.wav" })
        (work / folder).createDirectory();

    // The files of the loop above are still in the working folder, but these options name only the
    // folders.
    expectWarnedRender (run ({ "--render", synthOption(), "--script=script-folder", "--patch=patch-folder",
                               "--input-wav=input-folder.wav", "--seconds=0.1", "--timeout=30" }), "folders");
}

TEST_F (HostileInput, CommandLineValuesAreRefusedOrIgnored)
{
    const std::string longValue (100000, '9');  // near the system's limit for one argument
    // Each row needs at least three entries, because the loop labels failures with the third. The
    // rows cover numbers far out of range, a file name of over 5000 characters, bytes that are not
    // valid UTF-8, and options with an empty name or value.
    const std::vector<std::string> arguments[] = {
        { "--render", synthOption(), "--seconds=" + longValue, "--timeout=30" },
        { "--render", synthOption(), "--seconds=0.1", "--out=" + std::string (5000, 'x') + ".wav", "--timeout=30" },
        { "--render", synthOption(), "--seconds=0.1", "--\xff\xfe=\xc3", "=", "--", "--render=", "--timeout=30" },
        { "--render-live", synthOption(), "--seconds=0.1", "--note=99999999999", "--sr=1e308", "--block-size=-5",
          "--out-channels=" + longValue, "--timeout=30" },
    };

    for (const auto& command : arguments)
    {
        const auto result = run (command);
        // Cut to 40 characters, or a failure would print the whole 100000-digit value:
        // "--seconds=" and 30 nines remain.
        const auto what = command[2].substr (0, 40);

        EXPECT_FALSE (result.timedOut) << what;
        // Both codes pass, so the test does not fix which values are refused. Exit code 1, which a
        // synth that cannot be loaded gives, fails.
        EXPECT_TRUE (result.exitCode == 0 || result.exitCode == 2) << what << ": " << result.exitCode << " " << result.standardError;
    }
}

TEST_F (HostileInput, WindowStartsWithDefaultsOverHostileSettingsFiles)
{
    // One virtual display serves all the runs, so it must outlive the loop.
    test::XvfbServer display;
    ASSERT_TRUE (display.isRunning());

    const auto folder = work / ".config/Quorvella";
    ASSERT_TRUE (folder.createDirectory());

    for (const auto& hostile : hostileContents())
    {
        const auto& bytes = hostile.content;
        // Both files are written anew before each run, so nothing that a run saves there reaches
        // the next.
        ASSERT_TRUE (folder.getChildFile ("harness_window.json").replaceWithData (bytes.getData(), bytes.getSize()));
        ASSERT_TRUE (folder.getChildFile ("harness-settings.xml").replaceWithData (bytes.getData(), bytes.getSize()));

        // The JACK server name is one that no server should have, which keeps the run away from a
        // JACK server active on the machine.
        const auto result = run ({ "--screenshot=shot.png" },
                                 { { "DISPLAY", display.display() },
                                   { "JACK_DEFAULT_SERVER", std::string ("quorvella-no-server") },
                                   { "QUORVELLA_SYNTH_VST3", test::referenceSynthBundle().getFullPathName().toStdString() } });

        EXPECT_FALSE (result.timedOut) << hostile.name;
        EXPECT_EQ (result.exitCode, 0) << hostile.name << ": " << result.standardError;
        EXPECT_TRUE (juce::String (result.standardOutput).contains ("LAYOUT OK")) << hostile.name;
    }
}

} // namespace quorvella
