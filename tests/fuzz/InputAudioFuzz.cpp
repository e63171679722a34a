// Input audio (render/WavFiles.h loadInputAudio), built once per format: the scratch file's
// extension (QUORVELLA_FUZZ_AUDIO_EXTENSION) chooses the reader, as the file name given with
// --input-wav= does.

#include "FuzzSupport.h"

#include "audiofile/WavFiles.h"

#ifndef QUORVELLA_FUZZ_AUDIO_EXTENSION
 #error "QUORVELLA_FUZZ_AUDIO_EXTENSION names the format, for example \".wav\""
#endif

using namespace quorvella;

namespace
{
    // One second at the render's rate (the render asks for no more than it renders), and the two
    // channels the render feeds to the instrument.
    constexpr int maxSamples = 48000;
    constexpr int maxChannels = 2;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto file = fuzz::writeInputFile (data, size, "input" QUORVELLA_FUZZ_AUDIO_EXTENSION);
    const auto audio = loadInputAudio (file.getFullPathName(), maxSamples, maxChannels);
    const auto shape = juce::String (audio.getNumChannels()) + " channels, " + juce::String (audio.getNumSamples()) + " samples";

    // Never more than was asked for; a failure is two channels without samples, anything read at
    // least one channel and one sample.
    QUORVELLA_FUZZ_CHECK (audio.getNumSamples() <= maxSamples, shape);
    QUORVELLA_FUZZ_CHECK (audio.getNumChannels() <= maxChannels, shape);

    if (audio.getNumSamples() == 0)
        QUORVELLA_FUZZ_CHECK (audio.getNumChannels() == 2, shape);
    else
        QUORVELLA_FUZZ_CHECK (audio.getNumChannels() >= 1, shape);

    return 0;
}
