#include "MidiFileEvents.h"

#include "common/ConsoleOutput.h"
#include "common/InputFiles.h"

#include <algorithm>
#include <cstring>

namespace quorvella
{

namespace
{
    constexpr size_t headerChunkBytes = 14;    // "MThd", its length, format, track count, division

    int bigEndian16 (const juce::uint8* bytes)    { return (bytes[0] << 8) | bytes[1]; }

    juce::uint32 bigEndian32 (const juce::uint8* bytes)
    {
        return (juce::uint32 (bytes[0]) << 24) | (juce::uint32 (bytes[1]) << 16) | (juce::uint32 (bytes[2]) << 8) | bytes[3];
    }

    // Where the header chunk starts: at the beginning, or inside a RIFF RMID wrapper at one of
    // the places where the framework's reader looks for it.
    std::optional<size_t> headerOffset (const juce::uint8* bytes, size_t size)
    {
        if (size >= 4 && std::memcmp (bytes, "MThd", 4) == 0)
            return size_t { 0 };

        if (size >= 4 && std::memcmp (bytes, "RIFF", 4) == 0)
            for (size_t offset = 4; offset <= 32 && offset + 4 <= size; offset += 4)
                if (std::memcmp (bytes + offset, "MThd", 4) == 0)
                    return offset;

        return std::nullopt;
    }

    std::optional<juce::String> divisionProblem (int division)
    {
        if ((division & 0x8000) == 0)
        {
            if ((division & 0x7fff) == 0)
                return juce::String ("its time division is 0 ticks per quarter note");

            return std::nullopt;
        }

        const auto framesPerSecond = -static_cast<int> (static_cast<juce::int8> (division >> 8));

        if (framesPerSecond != 24 && framesPerSecond != 25 && framesPerSecond != 29 && framesPerSecond != 30)
            return "its SMPTE time division names " + juce::String (framesPerSecond) + " frames per second (24, 25, 29 or 30 expected)";

        if ((division & 0xff) == 0)
            return juce::String ("its SMPTE time division is 0 ticks per frame");

        return std::nullopt;
    }

    // Why the header chunk cannot be played, if it cannot.
    std::optional<juce::String> headerProblem (const juce::uint8* bytes, size_t size)
    {
        if (size == 0)
            return juce::String ("the file is empty");

        const auto offset = headerOffset (bytes, size);

        if (! offset.has_value())
            return juce::String ("it is not a Standard MIDI File (it has no MThd header chunk)");

        if (size - *offset < headerChunkBytes || bigEndian32 (bytes + *offset + 4) < 6)
            return juce::String ("its header chunk is incomplete");

        const auto* header = bytes + *offset + 8;
        const auto format = bigEndian16 (header);
        const auto tracks = bigEndian16 (header + 2);

        if (format > 1)
            return "format " + juce::String (format) + " files are not supported (only formats 0 and 1)";

        if (format == 0 && tracks != 1)
            return "its header says format 0 with " + juce::String (tracks) + " tracks (a format 0 file has exactly one)";

        return divisionProblem (bigEndian16 (header + 4));
    }

    // What a file's tracks hold: channel voice messages and tempo changes at their tick times.
    struct TrackContents
    {
        std::vector<ScriptEvent> events;                        // atMs holds the tick until the tempo map applies
        std::vector<std::pair<double, double>> tempoChanges;    // tick, seconds per quarter note
        std::vector<MeterChange> meterChanges;                  // atMs holds the tick until the tempo map applies
        double lastTick = 0.0;
    };

    // Reads one track chunk's events strictly: a variable-length number of at most four bytes, a
    // status byte (or running status after one) for every event, and every event, meta and
    // system exclusive ones included, inside the chunk. Running status carries over meta and
    // system exclusive events, as many files written in the wild expect.
    std::optional<juce::String> readTrack (const juce::uint8* data, size_t size, int trackNumber, TrackContents& into)
    {
        size_t at = 0;
        double tick = 0.0;
        juce::uint8 runningStatus = 0;

        const auto problem = [&] (const char* what)
        {
            return formatText ("track %d: %s (byte %llu of the track)", trackNumber, what, static_cast<unsigned long long> (at));
        };

        // A variable-length number: 7 bits a byte, high bit set on all but the last, at most four.
        const auto readNumber = [&] (juce::uint32& value) -> std::optional<juce::String>
        {
            value = 0;

            for (int count = 0;; ++count)
            {
                if (count == 4)
                    return problem ("a variable-length number runs over four bytes");

                if (at >= size)
                    return problem ("an event is cut off by the end of the track");

                const auto byte = data[at++];
                value = (value << 7) | (byte & 0x7fu);

                if ((byte & 0x80) == 0)
                    return std::nullopt;
            }
        };

        while (at < size)
        {
            juce::uint32 delta = 0;

            if (auto failed = readNumber (delta))
                return failed;

            tick += delta;
            into.lastTick = juce::jmax (into.lastTick, tick);

            if (at >= size)
                return problem ("an event is cut off by the end of the track");

            auto status = data[at];

            if (status == 0xff || status == 0xf0 || status == 0xf7)
            {
                ++at;
                auto metaType = -1;

                if (status == 0xff)
                {
                    if (at >= size)
                        return problem ("a meta event is cut off by the end of the track");

                    metaType = data[at++];
                }

                juce::uint32 length = 0;

                if (auto failed = readNumber (length))
                    return failed;

                if (length > size - at)
                    return problem (status == 0xff ? "a meta event's length runs past the end of the track"
                                                   : "a system exclusive event's length runs past the end of the track");

                const auto* body = data + at;

                if (metaType == 0x51 && length == 3)
                    if (const auto microseconds = (body[0] << 16) | (body[1] << 8) | body[2]; microseconds > 0)
                        into.tempoChanges.emplace_back (tick, microseconds / 1.0e6);

                // A time signature: numerator, and the denominator as a power of two (up to 1/64).
                if (metaType == 0x58 && length >= 2 && body[0] > 0 && body[1] <= 6)
                    into.meterChanges.push_back ({ tick, body[0], 1 << body[1] });

                at += length;
                continue;
            }

            if (status >= 0xf0)
                return problem ("a system message that a file cannot hold (only meta and system exclusive events)");

            if (status < 0x80)
            {
                if (runningStatus == 0)
                    return problem ("a data byte where the first event's status byte should be (running status with none before)");

                status = runningStatus;
            }
            else
            {
                runningStatus = status;
                ++at;
            }

            const auto dataBytes = (status & 0xf0) == 0xc0 || (status & 0xf0) == 0xd0 ? 1 : 2;

            if (static_cast<size_t> (dataBytes) > size - at)
                return problem ("an event is cut off by the end of the track");

            for (int i = 0; i < dataBytes; ++i)
                if (data[at + static_cast<size_t> (i)] >= 0x80)
                    return problem ("a status byte where a channel message's data byte should be");

            const auto message = dataBytes == 1 ? juce::MidiMessage (status, data[at])
                                                : juce::MidiMessage (status, data[at], data[at + 1]);
            into.events.push_back ({ tick, message });
            at += static_cast<size_t> (dataBytes);
        }

        return std::nullopt;
    }

    // The track chunks that the header announces, one after the other up to the file's end.
    // Chunks of any other type, before, among or after them, are skipped as the format has
    // readers do (their lengths honoured): some writers keep their own data in such chunks.
    std::optional<juce::String> readTracks (const juce::uint8* bytes, size_t size, TrackContents& into)
    {
        const auto offset = *headerOffset (bytes, size);
        const auto headerLength = bigEndian32 (bytes + offset + 4);

        if (headerLength > size - offset - 8)
            return juce::String ("its header chunk is incomplete");

        const auto tracks = bigEndian16 (bytes + offset + 10);
        const auto plural = tracks == 1 ? "" : "s";
        auto at = offset + 8 + headerLength;
        auto trackNumber = 0;
        auto otherChunks = 0;

        while (trackNumber < tracks || at != size)
        {
            const auto isTrack = size - at >= 8 && std::memcmp (bytes + at, "MTrk", 4) == 0;

            // After the last track only whole chunks of other types may follow.
            if (trackNumber == tracks && (size - at < 8 || isTrack))
                return formatText ("bytes follow the %d track chunk%s that its header announces", tracks, plural);

            if (size - at < 8)
                return formatText ("its header announces %d track chunk%s, but the file holds %d", tracks, plural, trackNumber);

            const auto length = bigEndian32 (bytes + at + 4);

            if (! isTrack)
                ++otherChunks;

            if (length > size - at - 8)
                return isTrack ? formatText ("its track chunk %d runs past the end of the file", trackNumber + 1)
                               : formatText ("its unknown chunk %d runs past the end of the file", otherChunks);

            if (isTrack)
                if (auto failed = readTrack (bytes + at + 8, length, ++trackNumber, into))
                    return failed;

            at += 8 + length;
        }

        return std::nullopt;
    }

    // Seconds from the start of the file at a time in ticks: fixed for SMPTE timing, and for PPQ
    // timing given by the tempo events of all tracks (120 beats per minute until the first).
    class TempoMap
    {
    public:
        TempoMap (int division, std::vector<std::pair<double, double>> changes)
        {
            if ((division & 0x8000) != 0)
            {
                const auto framesPerSecond = -static_cast<int> (static_cast<juce::int8> (division >> 8));
                // 29 stands for 30 drop-frame: 29.97 frames a second.
                const auto frameRate = framesPerSecond == 29 ? 30000.0 / 1001.0 : static_cast<double> (framesPerSecond);
                segments.push_back ({ 0.0, 0.0, 1.0 / (frameRate * (division & 0xff)) });
                return;
            }

            const auto ticksPerQuarter = static_cast<double> (division & 0x7fff);
            segments.push_back ({ 0.0, 0.0, 0.5 / ticksPerQuarter });
            std::stable_sort (changes.begin(), changes.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });

            for (const auto& [tick, secondsPerQuarter] : changes)
            {
                auto& last = segments.back();

                if (tick == last.tick)
                    last.secondsPerTick = secondsPerQuarter / ticksPerQuarter;
                else
                    segments.push_back ({ tick, secondsAt (tick), secondsPerQuarter / ticksPerQuarter });

                changesInTime.push_back ({ segments.back().seconds * 1000.0, 60.0 / secondsPerQuarter });
            }
        }

        // The tempo events as beats per minute at their times (PPQ timing only: with SMPTE
        // timing they do not time the file).
        const std::vector<TempoChange>& tempoChanges() const  { return changesInTime; }

        double secondsAt (double tick) const
        {
            const auto next = std::upper_bound (segments.begin(), segments.end(), tick,
                                                [] (double t, const Segment& s) { return t < s.tick; });
            const auto& segment = *std::prev (next);
            return segment.seconds + (tick - segment.tick) * segment.secondsPerTick;
        }

    private:
        struct Segment
        {
            double tick, seconds, secondsPerTick;
        };

        std::vector<Segment> segments;
        std::vector<TempoChange> changesInTime;
    };
}

std::variant<MidiFileEvents, juce::String> parseMidiFileEvents (const void* data, size_t size)
{
    const auto* bytes = static_cast<const juce::uint8*> (data);

    if (const auto problem = headerProblem (bytes, size))
        return *problem;

    TrackContents contents;

    if (auto problem = readTracks (bytes, size, contents))
        return *problem;

    // Tick times first, gathered track by track, then ordered with tracks in file order at equal ticks.
    auto& events = contents.events;
    std::stable_sort (events.begin(), events.end(), [] (const auto& a, const auto& b) { return a.atMs < b.atMs; });

    const TempoMap tempo (bigEndian16 (bytes + *headerOffset (bytes, size) + 12), std::move (contents.tempoChanges));

    for (auto& event : events)
        event.atMs = tempo.secondsAt (event.atMs) * 1000.0;

    auto& meters = contents.meterChanges;
    std::stable_sort (meters.begin(), meters.end(), [] (const auto& a, const auto& b) { return a.atMs < b.atMs; });

    for (auto& meter : meters)
        meter.atMs = tempo.secondsAt (meter.atMs) * 1000.0;

    return MidiFileEvents { std::move (events), tempo.secondsAt (contents.lastTick) * 1000.0, tempo.tempoChanges(), std::move (meters) };
}

std::variant<MidiFileEvents, juce::String> readMidiFileEvents (const juce::File& file)
{
    if (auto why = whyNotARegularFile (file))
        return *why;

    if (file.getSize() > maxMidiFileBytes)
        return "it is larger than " + juce::String (maxMidiFileBytes / (1024 * 1024)) + " MiB";

    juce::FileInputStream stream (file);

    if (! stream.openedOk())
        return "it cannot be opened (" + stream.getStatus().getErrorMessage() + ")";

    juce::MemoryBlock bytes;

    if (stream.readIntoMemoryBlock (bytes, maxMidiFileBytes + 1) > static_cast<size_t> (maxMidiFileBytes))
        return "it is larger than " + juce::String (maxMidiFileBytes / (1024 * 1024)) + " MiB";

    return parseMidiFileEvents (bytes.getData(), bytes.getSize());
}

} // namespace quorvella
