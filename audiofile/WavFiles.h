#pragma once

#include "common/FileReplacement.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace quorvella
{

/** A WAV file being written, block by block, into a ReplacementFile: an earlier file at the
    path is replaced only by a finished one. Opening creates missing parent folders; finish()
    completes the header and puts the file in place. 16- and 24-bit files are PCM, samples
    limited to -1..1 on the way; 32-bit files are IEEE float and keep every value as it is. */
class WavFileWriter
{
public:
    /** Nothing when the file cannot be opened or no writer can be made for it (bitsPerSample is
        16, 24 or 32). */
    static std::unique_ptr<WavFileWriter> open (const juce::File& file, int numChannels, double sampleRate, int bitsPerSample = 24);

    /** Without finish(), the file is dropped and an earlier file at the path stays as it was. */
    ~WavFileWriter() = default;

    /** Appends numSamples samples of every channel. PCM samples are converted to full-range
        integers as the framework's writer would convert them (float samples are kept as they
        are), collected, and handed to the writer in larger pieces; false when handing them over
        failed. */
    bool write (const float* const* channels, int numSamples);

    /** Hands over what is still collected, completes the header and moves the file over the
        path. False when any writing failed; the file is then not put in place (a device or pipe
        written in place keeps what reached it). */
    bool finish();

private:
    WavFileWriter (std::unique_ptr<ReplacementFile>, std::unique_ptr<juce::AudioFormatWriter>, int numChannels);

    bool writeCollected();

    // Declared in this order so that the framework's writer, which owns the file's stream, closes
    // it before the destination drops an unfinished file.
    std::unique_ptr<ReplacementFile> destination;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    void (*convert) (int*, const float*, int);
    std::vector<std::vector<int>> collected;
    int numCollected = 0;
    bool failed = false;
};

/** Writes a whole buffer as a 24-bit WAV file. True when every sample was written; a buffer
    without samples gives a valid file with no sample data. Prints nothing. */
bool writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate);

/** What to add to the message of a failed WAV write whose target can never take a WAV file (a
    pipe, socket or terminal: the header is completed by seeking back to it); empty for every
    other target. */
juce::String wavTargetRemark (const juce::File& file);

/** A reader for an audio file (WAV, AIFF, FLAC, Ogg Vorbis or MP3, chosen by its extension), or
    nothing for a missing file, a folder, an unknown extension, unreadable content, WAV or AIFF
    chunk headers that would lead the readers astray (see chunksLookSound), or frames of more
    than 4096 bytes. */
std::unique_ptr<juce::AudioFormatReader> openAudioFileReader (const juce::File&);

/** A reader for what an output (a WAV file written by this process) now holds, which may still
    be its written file under a temporary name, held back to be put in place with the command's
    result; as openAudioFileReader, the format chosen by the target's extension. */
std::unique_ptr<juce::AudioFormatReader> openWrittenAudio (const juce::File& target);

/** Reads an audio file (WAV, AIFF, FLAC, Ogg Vorbis or MP3, chosen by its extension) into a
    buffer at the file's own rate, with at least one channel and one sample, reading no more than
    maxSamples samples of the first maxChannels channels: what the file's header claims never
    decides how much is allocated or read beyond what the caller uses. On failure (an empty path,
    or a file openAudioFileReader refuses) the buffer has 2 channels and 0 samples. Prints
    nothing. */
juce::AudioBuffer<float> loadInputAudio (const juce::String& path, int maxSamples = std::numeric_limits<int>::max(),
                                         int maxChannels = std::numeric_limits<int>::max());

} // namespace quorvella
