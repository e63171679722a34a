// Input audio (render/WavFiles.h loadInputAudio), built once per format: the scratch file's
// extension (QUORVELLA_FUZZ_AUDIO_EXTENSION) chooses the reader, as the file name given with
// --input-wav= does.

#include "FuzzSupport.h"

#include "render/WavFiles.h"

#include <algorithm>
#include <iterator>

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

    bool hasTag (const uint8_t* data, size_t size, const char* tag)
    {
        return std::search (data, data + size, tag, tag + 4) != data + size;
    }

    // Inputs that the framework's readers mishandle in their metadata, whatever the file holds
    // (each is written up with the fuzz findings): the AIFF reader reads as many notes or markers
    // as a COMT or MARK chunk claims (up to 65535 each) and reads past the end of a short cate
    // chunk; the WAV reader allocates and walks cue, smpl and inst chunks of the length their
    // header claims (up to 4 GiB). Passed over until loadInputAudio refuses such files; every
    // other input is read.
    bool isKnownSlowInput (const uint8_t* data, size_t size)
    {
        const juce::String extension (QUORVELLA_FUZZ_AUDIO_EXTENSION);

        if (extension == ".aiff")
            return hasTag (data, size, "COMT") || hasTag (data, size, "MARK") || hasTag (data, size, "cate");

        if (extension == ".wav")
        {
            for (const auto* tag : { "cue ", "smpl", "inst" })
            {
                const auto* end = data + size;

                for (auto* p = std::search (data, end, tag, tag + 4); end - p >= 8; p = std::search (p + 1, end, tag, tag + 4))
                {
                    const auto claimed = static_cast<size_t> (p[4]) | (static_cast<size_t> (p[5]) << 8)
                                       | (static_cast<size_t> (p[6]) << 16) | (static_cast<size_t> (p[7]) << 24);

                    if (claimed > size)
                        return true;
                }
            }
        }

        return false;
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (isKnownSlowInput (data, size))
        return 0;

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
