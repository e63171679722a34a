#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace quorvella
{

/** Whether a WAV (RIFF, RF64) or AIFF (FORM) file's chunk headers can be handed to the
    framework's readers, which trust them: they allocate and walk metadata chunks of the length
    their header claims (up to 4 GiB), read as many AIFF comments and markers as a count claims,
    and read past the end of an AIFF category chunk whose tags end near its end. Refused: a chunk
    other than the sample data that claims more bytes than the file has left, an AIFF comment or
    marker count its chunk cannot hold, a category chunk whose tag walk could leave it, and more
    than 65536 chunks. Only chunk headers, those counts, an RF64 file's sizes and category chunks
    are read. Files of every other kind pass. */
bool chunksLookSound (juce::InputStream&);

/** chunksLookSound's verdict, and for a sound WAV or AIFF file how many bytes of sample data it
    really holds: its data chunk's claim, or less where the file is cut short (in an RF64 file the
    claim is the "ds64" chunk's), not counting an AIFF sound data chunk's own 8-byte header.
    Nothing for files of every other kind, and for files without sample data. */
struct ChunkScreening
{
    bool sound = true;
    std::optional<juce::int64> sampleDataBytes;
};

ChunkScreening screenChunks (juce::InputStream&);

} // namespace quorvella
