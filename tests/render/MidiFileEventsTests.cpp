/*
 * Checks how the bytes of a Standard MIDI File become channel messages timed in milliseconds, and
 * how unusable files are refused with an exact sentence. The helpers build the files in memory:
 * JUCE's own writer makes the valid ones, while broken ones are put together byte by byte. Parsing
 * gives a variant that holds either the events or a juce::String naming the problem, so a test
 * asks which of the two it got before it looks inside. The last test leaves files aside and checks
 * the order in which two event lists are merged.
 */
#include "render/MidiFileEvents.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace quorvella
{

namespace
{
    // The bytes of a Standard MIDI File holding these tracks (times in ticks).
    juce::MemoryBlock smf (const std::vector<juce::MidiMessageSequence>& tracks, int format, int ticksPerQuarter)
    {
        juce::MidiFile file;
        file.setTicksPerQuarterNote (ticksPerQuarter);

        for (const auto& track : tracks)
            file.addTrack (track);

        juce::MemoryOutputStream out;
        file.writeTo (out, format);
        return out.getMemoryBlock();
    }

    // The message is taken by value, so the stamp goes on a copy and the call can stand inside an
    // initializer list.
    juce::MidiMessage at (juce::MidiMessage message, double tick)
    {
        message.setTimeStamp (tick);
        return message;
    }

    // JUCE's addEvent inserts by time stamp and puts an event after those already there at the
    // same time, so messages listed at one tick keep their listed order.
    juce::MidiMessageSequence sequence (std::initializer_list<juce::MidiMessage> messages)
    {
        juce::MidiMessageSequence result;

        for (const auto& m : messages)
            result.addEvent (m);

        return result;
    }

    // A file that parses gives "(parsed)" instead of an empty string, so a case that is wrongly
    // accepted shows up in the failure output as just that.
    juce::String problemOf (const juce::MemoryBlock& bytes)
    {
        const auto parsed = parseMidiFileEvents (bytes.getData(), bytes.getSize());
        const auto* problem = std::get_if<juce::String> (&parsed);
        return problem != nullptr ? *problem : juce::String ("(parsed)");
    }

    // One byte is appended for each value. The values are ints so that characters and numbers can
    // stand in one list, and each has to fit in 0 to 255.
    juce::MemoryBlock bytesOf (std::initializer_list<int> values)
    {
        juce::MemoryBlock block;

        for (auto v : values)
            block.append (&v, 1);

        return block;
    }
}

// At 500000 microseconds a quarter, 480 ticks last 500 ms, so tick 960 falls at 1000 ms. From
// there a quarter lasts 1000 ms: tick 1440 is 1000 + 1000 = 2000 ms, tick 1680 is 2500 ms and tick
// 1920 is 3000 ms. The tempo changes sit in another track than the notes, so the tempo map has to
// hold for all tracks.
TEST (MidiFileEvents, ChannelMessagesPlayAtTheirTimeUnderTheTempoMap)
{
    // 480 ticks a quarter: 120 bpm until tick 960 (1 s), then 60 bpm.
    const auto tempoTrack = sequence ({ at (juce::MidiMessage::tempoMetaEvent (500000), 0),
                                        at (juce::MidiMessage::tempoMetaEvent (1000000), 960),
                                        at (juce::MidiMessage::textMetaEvent (1, "marker"), 1200) });
    // Only the payload: createSysExMessage puts the 0xf0 and 0xf7 around it. The message must be
    // missing from the result, as must the tempo and text events, since only channel messages are
    // played.
    const juce::uint8 sysex[] = { 0x7e, 0x7f, 0x09, 0x01 };
    const auto music = sequence ({ at (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0),
                                   at (juce::MidiMessage::createSysExMessage (sysex, 4), 240),
                                   at (juce::MidiMessage::controllerEvent (3, 64, 127), 480),
                                   at (juce::MidiMessage::pitchWheel (16, 0x3000), 960),
                                   at (juce::MidiMessage::programChange (2, 5), 1440),
                                   at (juce::MidiMessage::channelPressureChange (4, 90), 1440),
                                   at (juce::MidiMessage::aftertouchChange (5, 61, 30), 1680),
                                   at (juce::MidiMessage::noteOff (1, 60), 1920) });
    const auto bytes = smf ({ tempoTrack, music }, 1, 480);

    const auto parsed = parseMidiFileEvents (bytes.getData(), bytes.getSize());
    ASSERT_TRUE (std::holds_alternative<MidiFileEvents> (parsed)) << std::get<juce::String> (parsed);
    const auto& result = std::get<MidiFileEvents> (parsed);

    struct Expected { double atMs; std::vector<int> bytes; };
    // The bytes are compared raw, so the channel is checked too: it is the status byte's low half,
    // counted from 0, which makes channel 3's controller 0xb2. Pitch wheel 0x3000 is split into
    // seven-bit halves, low one first: 0x00, then 0x60.
    const Expected expected[] = {
        { 0.0,    { 0x90, 60, 100 } },
        { 500.0,  { 0xb2, 64, 127 } },
        { 1000.0, { 0xef, 0x00, 0x60 } },
        { 2000.0, { 0xc1, 5 } },
        { 2000.0, { 0xd3, 90 } },
        { 2500.0, { 0xa4, 61, 30 } },
        { 3000.0, { 0x80, 60, 0 } },
    };

    // A fatal check, because the loop below uses the result's index to read the expected array.
    ASSERT_EQ (result.events.size(), std::size (expected));

    for (size_t i = 0; i < result.events.size(); ++i)
    {
        const auto& message = result.events[i].message;
        EXPECT_NEAR (result.events[i].atMs, expected[i].atMs, 1e-9) << i;
        EXPECT_EQ (std::vector<int> (message.getRawData(), message.getRawData() + message.getRawDataSize()), expected[i].bytes) << i;
    }

    EXPECT_NEAR (result.lastEventMs, 3000.0, 1e-9);    // the music track's end-of-track
}

// Tick 500 at 25 frames of 40 ticks is 500 ms. At 29.97 frames there are about 1198.8 ticks a
// second, so the same tick falls near 417.08 ms; reading 29 literally would give about 431 ms and
// fail.
TEST (MidiFileEvents, SmpteTimingAndTracksInFileOrderAtEqualTimes)
{
    // 25 frames of 40 ticks: 1000 ticks a second; 29 stands for 29.97 frames a second.
    struct Case { int framesPerSecond; double msPerTick; };
    const Case cases[] = { { 25, 1.0 }, { 29, 1000.0 / (30000.0 / 1001.0 * 40.0) } };

    for (const auto& c : cases)
    {
        juce::MidiFile file;
        file.setSmpteTimeFormat (c.framesPerSecond, 40);
        // Note 62 is alone in the first track at tick 500, while the second track holds one
        // earlier note and one at the same tick. The expected order 61, 62, 63 therefore needs
        // both rules: time first, then the track's place in the file.
        file.addTrack (sequence ({ at (juce::MidiMessage::noteOn (2, 62, (juce::uint8) 90), 500) }));
        file.addTrack (sequence ({ at (juce::MidiMessage::noteOn (1, 61, (juce::uint8) 90), 250),
                                   at (juce::MidiMessage::noteOn (1, 63, (juce::uint8) 90), 500) }));
        juce::MemoryOutputStream out;
        file.writeTo (out, 1);

        const auto parsed = parseMidiFileEvents (out.getData(), out.getDataSize());
        ASSERT_TRUE (std::holds_alternative<MidiFileEvents> (parsed)) << c.framesPerSecond;
        const auto& events = std::get<MidiFileEvents> (parsed).events;

        ASSERT_EQ (events.size(), 3u);
        EXPECT_NEAR (events[0].atMs, 250.0 * c.msPerTick, 1e-9);
        EXPECT_EQ (events[1].message.getNoteNumber(), 62) << "the first track's event comes first at equal times";
        EXPECT_EQ (events[2].message.getNoteNumber(), 63);
        EXPECT_NEAR (events[2].atMs, 500.0 * c.msPerTick, 1e-9);
    }
}

// The sentences are compared whole, so a change to a refusal's wording has to be made here as
// well.
TEST (MidiFileEvents, InvalidFilesAreRefusedWithTheirReason)
{
    // A complete header chunk of 14 bytes: its type, the length 6, then format, track count and
    // division as 16-bit numbers with the high byte first. Format and track count fill only the
    // low byte here, so both must stay below 256.
    const auto header = [] (int format, int tracks, int divisionHigh, int divisionLow)
    {
        return bytesOf ({ 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, format, 0, tracks, divisionHigh, divisionLow });
    };
    // A format 0 file of one track chunk holding these bytes.
    const auto withTrack = [&header] (std::initializer_list<int> trackBytes)
    {
        // The division 0x01e0 is 480 ticks a quarter, a valid one, so that the track's bytes are
        // the only thing left to refuse.
        auto file = header (0, 1, 0x01, 0xe0);
        const auto track = bytesOf (trackBytes);
        file.append ("MTrk", 4);
        // Chunk lengths are stored with the high byte first, so a little-endian machine has to
        // swap the number before its four bytes are copied as they lie in memory.
        const auto length = juce::ByteOrder::swapIfLittleEndian (static_cast<juce::uint32> (track.getSize()));
        file.append (&length, 4);
        file.append (track.getData(), track.getSize());
        return file;
    };
    // The chunk announces 16 bytes and only four follow. The size 12 is passed by hand because the
    // literal has zero bytes in it, at which a plain C string would end.
    auto truncatedTrack = header (0, 1, 0x01, 0xe0);
    truncatedTrack.append ("MTrk\0\0\0\x10\0\x90\x3c\x64", 12);
    // A file of one track, and bytes after it.
    const auto followedBy = [] (const char* bytes, size_t size)
    {
        // What comes before the added bytes is a valid file, so a refusal can only be due to what
        // follows it.
        auto file = smf ({ sequence ({ at (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0) }) }, 0, 96);
        file.append (bytes, size);
        return file;
    };
    // No track at all, only a chunk of another type.
    auto noTrack = header (0, 1, 0x01, 0xe0);
    // The literal is in two pieces because a hex escape takes every hex digit after it: written as
    // one, \x02ab would be a single escape. The chunk itself is whole, with its two announced
    // bytes, so it can be skipped, and the file then ends without a track.
    noTrack.append ("XFIH\0\0\0\x02" "ab", 10);

    struct Case { juce::MemoryBlock bytes; const char* problem; };
    // Positions inside a track count from 0 at its first data byte, after the chunk's type and
    // length. For an event that breaks off or is interrupted, the position is where its data
    // begin: in 0, 0x90, 0x3c, 0x90 the unexpected status byte is byte 3, but byte 2 is reported.
    // In the division, a high byte with its top bit set is a negated frame rate: 0xe7 is -25 and
    // 0xf0 is -16, hence the 16 frames per second in the refusal.
    const Case cases[] = {
        { {}, "the file is empty" },
        { bytesOf ({ 'R', 'I', 'F', 'F', 0, 0 }), "it is not a Standard MIDI File (it has no MThd header chunk)" },
        { bytesOf ({ '{', '"', 'e', 'v' }), "it is not a Standard MIDI File (it has no MThd header chunk)" },
        { bytesOf ({ 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1 }), "its header chunk is incomplete" },
        { header (2, 3, 0x01, 0xe0), "format 2 files are not supported (only formats 0 and 1)" },
        { header (0, 2, 0x01, 0xe0), "its header says format 0 with 2 tracks (a format 0 file has exactly one)" },
        { header (1, 1, 0x00, 0x00), "its time division is 0 ticks per quarter note" },
        { header (1, 1, 0xe7, 0x00), "its SMPTE time division is 0 ticks per frame" },
        { header (1, 1, 0xf0, 0x04), "its SMPTE time division names 16 frames per second (24, 25, 29 or 30 expected)" },
        { truncatedTrack, "its track chunk 1 runs past the end of the file" },
        { followedBy ("xyz", 3), "bytes follow the 1 track chunk that its header announces" },
        { followedBy ("JUNK\0\0", 6), "bytes follow the 1 track chunk that its header announces" },
        { followedBy ("MTrk\0\0\0\0", 8), "bytes follow the 1 track chunk that its header announces" },
        { followedBy ("JUNK\0\0\0\x10" "ab", 10), "its unknown chunk 1 runs past the end of the file" },
        { header (1, 3, 0x01, 0xe0), "its header announces 3 track chunks, but the file holds 0" },
        { noTrack, "its header announces 1 track chunk, but the file holds 0" },
        // Inside a track: each would drop the rest of the track if it were read on.
        { withTrack ({ 0, 0x3c, 0x64, 0, 0x90, 0x3c, 0 }),
          "track 1: a data byte where the first event's status byte should be (running status with none before) (byte 1 of the track)" },
        { withTrack ({ 0x81, 0x80, 0x80, 0x80, 0x00, 0x90, 0x3c, 0x64 }),
          "track 1: a variable-length number runs over four bytes (byte 4 of the track)" },
        { withTrack ({ 0, 0xff, 0x01, 0x20, 'a', 'b', 0, 0x90, 0x3c, 0x64 }),
          "track 1: a meta event's length runs past the end of the track (byte 4 of the track)" },
        { withTrack ({ 0, 0xf0, 0x7f, 0x7e, 0xf7 }),
          "track 1: a system exclusive event's length runs past the end of the track (byte 3 of the track)" },
        { withTrack ({ 0, 0x90, 0x3c, 0x64, 0, 0xf8 }),
          "track 1: a system message that a file cannot hold (only meta and system exclusive events) (byte 5 of the track)" },
        { withTrack ({ 0, 0x90, 0x3c, 0x90, 0x3c, 0x64 }),
          "track 1: a status byte where a channel message's data byte should be (byte 2 of the track)" },
        { withTrack ({ 0, 0x90, 0x3c }), "track 1: an event is cut off by the end of the track (byte 2 of the track)" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (problemOf (c.bytes), c.problem) << c.problem;
}

// The header counts tracks in 16 bits: every one of them is read, however many.
TEST (MidiFileEvents, FilesOfManyTracksAreReadWhole)
{
    // More than 32767, so a count read as a signed 16-bit number would turn negative. The header
    // holds it as 0x9c, 0x40.
    constexpr int tracks = 40000;
    auto file = bytesOf ({ 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, tracks >> 8, tracks & 0xff, 0x00, 0x60 });

    // Each track is four bytes: a delta time of 0 and one note-on. It has no end-of-track event,
    // and that must not get the file refused.
    for (int t = 0; t < tracks; ++t)
        file.append ("MTrk\0\0\0\x04\x00\x90\x3c\x64", 12);

    const auto parsed = parseMidiFileEvents (file.getData(), file.getSize());
    ASSERT_TRUE (std::holds_alternative<MidiFileEvents> (parsed)) << std::get<juce::String> (parsed);
    EXPECT_EQ (std::get<MidiFileEvents> (parsed).events.size(), static_cast<size_t> (tracks));
}

// Here the file's path is what is read, so these refusals concern the file itself and not its
// bytes.
TEST (MidiFileEvents, FilesThatCannotBeReadAreRefusedBeforeParsing)
{
    test::TempFolder folder;
    const auto large = folder / "large.mid";
    large.create();
    // One byte above the limit is the smallest size that must be refused. Growing the file needs
    // no data to be written, but the file must exist first, hence the create above.
    std::filesystem::resize_file (large.getFullPathName().toStdString(), static_cast<std::uintmax_t> (maxMidiFileBytes) + 1);

    struct Case { juce::File file; const char* problem; };
    const Case cases[] = {
        { folder / "missing.mid", "the file does not exist" },
        { folder.path(), "it is a folder" },
        { large, "it is larger than 8 MiB" },
    };

    for (const auto& c : cases)
    {
        const auto read = readMidiFileEvents (c.file);
        ASSERT_TRUE (std::holds_alternative<juce::String> (read)) << c.problem;
        EXPECT_EQ (std::get<juce::String> (read), c.problem);
    }
}

TEST (EventScript, MergedListsKeepTimeOrderWithTheFirstListFirstAtEqualTimes)
{
    // The note number serves as the event's name, so the merged order can be read back from the
    // messages.
    const auto note = [] (double atMs, int number) { return ScriptEvent { atMs, juce::MidiMessage::noteOn (1, number, (juce::uint8) 100) }; };

    const auto merged = mergeEvents ({ note (0.0, 1), note (10.0, 2), note (30.0, 3) },
                                     { note (-5.0, 4), note (10.0, 5), note (20.0, 6) });

    std::vector<int> order;

    for (const auto& event : merged)
        order.push_back (event.message.getNoteNumber());

    // Notes 2 and 5 are both at 10 ms and the first list's note 2 comes first. The negative time
    // is kept and sorts to the front; merging does not move it to 0.
    EXPECT_EQ (order, (std::vector<int> { 4, 1, 2, 5, 6, 3 }));
}

} // namespace quorvella
