#pragma once

#include <juce_core/juce_core.h>

namespace quorvella
{

/** Whether a WAV (RIFF, RF64) or AIFF (FORM) file's chunk headers can be handed to the
    framework's readers, which trust them: they allocate and walk metadata chunks of the length
    their header claims (up to 4 GiB), read as many AIFF comments and markers as a count claims,
    and read past the end of an AIFF category chunk whose tags end near its end. Refused: a chunk
    other than the sample data that claims more bytes than the file has left, an AIFF comment or
    marker count its chunk cannot hold, a category chunk whose tag walk could leave it, and more
    than 65536 chunks. Only chunk headers, those counts and category chunks are read. Files of
    every other kind pass. */
bool chunksLookSound (juce::InputStream&);

} // namespace quorvella
