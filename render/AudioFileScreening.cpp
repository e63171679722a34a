#include "AudioFileScreening.h"

#include <cstring>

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

    // The AIFF chunks whose content the reader trusts: comment and marker counts (each entry
    // takes at least 8 bytes) and the category's 4 bytes.
    bool aiffChunkContentLooksSound (juce::InputStream& in, const char* id, juce::int64 size)
    {
        if (isTag (id, "cate"))
            return size >= 4;

        if (! isTag (id, "COMT") && ! isTag (id, "MARK"))
            return true;

        if (size < 2)
            return false;

        const auto count = static_cast<juce::uint16> (in.readShortBigEndian());
        return count * juce::int64 { 8 } <= size - 2;
    }

    bool walkChunks (juce::InputStream& in, const char* dataTag, bool bigEndian, bool aiff)
    {
        const auto total = in.getTotalLength();

        for (int chunks = 0; chunks < mostChunks; ++chunks)
        {
            const auto start = in.getPosition();

            if (total - start < 8)
                return true;

            char header[8];

            if (in.read (header, 8) != 8)
                return true;

            const auto size = chunkSize (header + 4, bigEndian);
            const auto left = total - start - 8;

            // Only the sample data may claim more than is there (a cut-off or streamed file): the
            // readers take what is there, and the file ends with it.
            if (size > left)
                return isTag (header, dataTag);

            if (aiff && ! aiffChunkContentLooksSound (in, header, size))
                return false;

            if (! in.setPosition (start + 8 + size + (size & 1)))
                return false;
        }

        return false;
    }
}

bool chunksLookSound (juce::InputStream& in)
{
    char header[12];

    if (in.read (header, 12) != 12)
        return true;

    if ((isTag (header, "RIFF") || isTag (header, "RF64")) && isTag (header + 8, "WAVE"))
        return walkChunks (in, "data", false, false);

    if (isTag (header, "FORM") && (isTag (header + 8, "AIFF") || isTag (header + 8, "AIFC")))
        return walkChunks (in, "SSND", true, true);

    return true;
}

} // namespace quorvella
