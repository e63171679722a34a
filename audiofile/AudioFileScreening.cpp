#include "AudioFileScreening.h"

#include <cstring>
#include <vector>

namespace quorvella
{

namespace
{
    constexpr int mostChunks = 65536;

    bool isTag (const char* bytes, const char* tag)  { return std::memcmp (bytes, tag, 4) == 0; }

    juce::int64 chunkSize (const char* bytes, bool bigEndian)
    {
        const auto* b = reinterpret_cast<const juce::uint8*> (bytes);
        return bigEndian ? (juce::int64 (b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3]
                         : (juce::int64 (b[3]) << 24) | (b[2] << 16) | (b[1] << 8) | b[0];
    }

    // A category tag as the framework's AIFF reader recognises one: "Xyz...".
    bool isCategoryTag (const juce::uint8* d)
    {
        return d[0] >= 'A' && d[0] <= 'Z' && d[1] >= 'a' && d[1] <= 'z' && d[2] >= 'a' && d[2] <= 'z';
    }

    // The framework's reader walks a category chunk's tags (after its first 4 bytes) in steps of
    // 50 bytes, or 118 after a genre, and past a zero byte looks ahead 50, 118 or 168 bytes for a
    // further tag; wherever it stops it reads up to three bytes of a tag, so a stop in the last two
    // bytes reads past the chunk. Every stop the walk could make (a valid tag taken as a genre
    // or not) must leave those three bytes inside.
    bool categoryWalkStaysInside (juce::InputStream& in, juce::int64 size)
    {
        juce::MemoryBlock block;
        in.skipNextBytes (4);

        if (in.readIntoMemoryBlock (block, static_cast<ssize_t> (size - 4)) != static_cast<size_t> (size - 4))
            return false;

        const auto* bytes = static_cast<const juce::uint8*> (block.getData());
        const auto n = static_cast<juce::int64> (block.getSize());
        std::vector<bool> seen (static_cast<size_t> (n), false);
        std::vector<juce::int64> stops { 0 };

        while (! stops.empty())
        {
            const auto at = stops.back();
            stops.pop_back();

            if (at >= n || seen[static_cast<size_t> (at)])
                continue;

            if (at + 3 > n)
                return false;

            seen[static_cast<size_t> (at)] = true;

            for (const juce::int64 step : { 50, 118 })
            {
                if (step == 118 && ! isCategoryTag (bytes + at))
                    continue;

                const auto next = at + step;
                stops.push_back (next);

                if (next < n && bytes[next] == 0)
                    for (const juce::int64 ahead : { 50, 118, 168 })
                        if (next + ahead + 2 < n && isCategoryTag (bytes + next + ahead))
                            stops.push_back (next + ahead);
            }
        }

        return true;
    }

    // The AIFF chunks whose content the reader trusts: comment and marker counts (each entry
    // takes at least 8 bytes) and the category's tags.
    bool aiffChunkContentLooksSound (juce::InputStream& in, const char* id, juce::int64 size)
    {
        if (isTag (id, "cate"))
            return size >= 4 && categoryWalkStaysInside (in, size);

        if (! isTag (id, "COMT") && ! isTag (id, "MARK"))
            return true;

        if (size < 2)
            return false;

        const auto count = static_cast<juce::uint16> (in.readShortBigEndian());
        return count * juce::int64 { 8 } <= size - 2;
    }

    ChunkScreening walkChunks (juce::InputStream& in, const char* dataTag, bool bigEndian, bool aiff, bool rf64)
    {
        const auto total = in.getTotalLength();
        std::optional<juce::int64> rf64DataSize;
        ChunkScreening walk;

        for (int chunks = 0; chunks < mostChunks; ++chunks)
        {
            const auto start = in.getPosition();
            walk.sound = true;

            if (total - start < 8)
                return walk;

            char header[8];

            if (in.read (header, 8) != 8)
                return walk;

            auto size = chunkSize (header + 4, bigEndian);
            const auto left = total - start - 8;
            const auto isData = isTag (header, dataTag);

            // An RF64 file's sizes beyond 32 bits are in its "ds64" chunk: the data chunk's own
            // field then reads 0xFFFFFFFF.
            if (rf64 && isTag (header, "ds64") && size >= 16 && size <= left)
            {
                in.skipNextBytes (8);
                const auto dataSize = in.readInt64();

                if (dataSize >= 0)
                    rf64DataSize = dataSize;
            }

            if (isData && rf64DataSize.has_value() && size == 0xffffffff)
                size = *rf64DataSize;

            if (isData)
                walk.sampleDataBytes = juce::jmax (juce::int64 { 0 }, juce::jmin (size, left) - (aiff ? 8 : 0));

            // Only the sample data may claim more than is there (a cut-off or streamed file): the
            // readers take what is there, and the file ends with it.
            if (size > left)
            {
                walk.sound = isData;
                return walk;
            }

            walk.sound = false;

            if (aiff && ! aiffChunkContentLooksSound (in, header, size))
                return walk;

            if (! in.setPosition (start + 8 + size + (size & 1)))
                return walk;
        }

        walk.sound = false;
        return walk;
    }

}

ChunkScreening screenChunks (juce::InputStream& in)
{
    char header[12];

    if (in.read (header, 12) != 12)
        return {};

    if ((isTag (header, "RIFF") || isTag (header, "RF64")) && isTag (header + 8, "WAVE"))
        return walkChunks (in, "data", false, false, isTag (header, "RF64"));

    if (isTag (header, "FORM") && (isTag (header + 8, "AIFF") || isTag (header + 8, "AIFC")))
        return walkChunks (in, "SSND", true, true, false);

    return {};
}

bool chunksLookSound (juce::InputStream& in)
{
    return screenChunks (in).sound;
}

} // namespace quorvella
