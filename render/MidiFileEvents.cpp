#include "MidiFileEvents.h"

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

    // Seconds from the start of the file at a time in ticks: fixed for SMPTE timing, and for PPQ
    // timing given by the tempo events of all tracks (120 beats per minute until the first).
    class TempoMap
    {
    public:
        explicit TempoMap (const juce::MidiFile& file)
        {
            const auto division = file.getTimeFormat() & 0xffff;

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

            for (const auto& [tick, secondsPerQuarter] : tempoChanges (file))
            {
                auto& last = segments.back();

                if (tick == last.tick)
                    last.secondsPerTick = secondsPerQuarter / ticksPerQuarter;
                else
                    segments.push_back ({ tick, secondsAt (tick), secondsPerQuarter / ticksPerQuarter });
            }
        }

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

        // Every well-formed, non-zero tempo event (FF 51 03 tt tt tt), in time order.
        static std::vector<std::pair<double, double>> tempoChanges (const juce::MidiFile& file)
        {
            std::vector<std::pair<double, double>> changes;

            for (int t = 0; t < file.getNumTracks(); ++t)
            {
                for (const auto* holder : *file.getTrack (t))
                {
                    const auto& message = holder->message;
                    const auto* raw = message.getRawData();

                    if (message.getRawDataSize() < 6 || raw[0] != 0xff || raw[1] != 0x51 || raw[2] != 0x03)
                        continue;

                    const auto microseconds = (raw[3] << 16) | (raw[4] << 8) | raw[5];

                    if (microseconds > 0)
                        changes.emplace_back (message.getTimeStamp(), microseconds / 1.0e6);
                }
            }

            std::stable_sort (changes.begin(), changes.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });
            return changes;
        }

        std::vector<Segment> segments;
    };

    bool isChannelVoiceMessage (const juce::MidiMessage& message)
    {
        const auto status = message.getRawData()[0];
        return status >= 0x80 && status < 0xf0;
    }
}

std::variant<MidiFileEvents, juce::String> parseMidiFileEvents (const void* data, size_t size)
{
    if (const auto problem = headerProblem (static_cast<const juce::uint8*> (data), size))
        return *problem;

    juce::MemoryInputStream stream (data, size, false);
    juce::MidiFile file;

    if (! file.readFrom (stream, false))
        return juce::String ("its track chunks do not match its header (a chunk runs past the end of the file, "
                             "or bytes follow the last one)");

    // Tick times first, gathered track by track, then ordered with tracks in file order at equal ticks.
    std::vector<ScriptEvent> events;
    double lastTick = 0.0;

    for (int t = 0; t < file.getNumTracks(); ++t)
    {
        for (const auto* holder : *file.getTrack (t))
        {
            lastTick = juce::jmax (lastTick, holder->message.getTimeStamp());

            if (isChannelVoiceMessage (holder->message))
                events.push_back ({ holder->message.getTimeStamp(), holder->message });
        }
    }

    std::stable_sort (events.begin(), events.end(), [] (const auto& a, const auto& b) { return a.atMs < b.atMs; });

    const TempoMap tempo (file);

    for (auto& event : events)
        event.atMs = tempo.secondsAt (event.atMs) * 1000.0;

    return MidiFileEvents { std::move (events), tempo.secondsAt (lastTick) * 1000.0 };
}

std::variant<MidiFileEvents, juce::String> readMidiFileEvents (const juce::File& file)
{
    if (file.isDirectory())
        return juce::String ("it is a folder");

    if (! file.existsAsFile())
        return juce::String ("the file does not exist");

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
