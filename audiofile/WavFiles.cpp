#include "WavFiles.h"

#include "AudioFileScreening.h"
#include "common/FilePaths.h"
#include "common/HeldCommits.h"
#include "common/InputFiles.h"
#include "platform/FileSystem.h"

#include <cstring>

namespace quorvella
{

namespace
{
    constexpr size_t streamBufferSize = 16384;

    // Samples are handed to the framework's writer in pieces of this many rather than render
    // block by render block.
    constexpr int collectedSamples = 16384;

    // The framework writer's own float conversion: -1..1 onto the full 32-bit range, rounded to
    // nearest (halves to even), limited at full scale; NaN becomes 0. The writer then keeps the
    // top 24 bits.
    void convertToFullRangeIntegers (int* destination, const float* source, int count)
    {
        constexpr double fullScale = std::numeric_limits<int>::max();

        for (int i = 0; i < count; ++i)
        {
            const double sample = source[i];

            if (sample <= -1.0)
                destination[i] = std::numeric_limits<int>::min();
            else if (sample >= 1.0)
                destination[i] = std::numeric_limits<int>::max();
            else if (std::isnan (sample))
                destination[i] = 0;
            else
                destination[i] = juce::roundToInt (fullScale * sample);
        }
    }

    // A 32-bit file holds IEEE floats: the framework's writer takes their bit patterns in its
    // integer buffers and stores them unchanged.
    void copyFloatBits (int* destination, const float* source, int count)
    {
        std::memcpy (destination, source, sizeof (float) * static_cast<size_t> (count));
    }
}

WavFileWriter::WavFileWriter (std::unique_ptr<ReplacementFile> file, std::unique_ptr<juce::AudioFormatWriter> w, int numChannels)
    : destination (std::move (file)),
      writer (std::move (w)),
      convert (writer->isFloatingPoint() ? copyFloatBits : convertToFullRangeIntegers),
      collected (static_cast<size_t> (numChannels), std::vector<int> (collectedSamples))
{
}

std::unique_ptr<WavFileWriter> WavFileWriter::open (const juce::File& file, int numChannels, double sampleRate, int bitsPerSample)
{
    // A WAV file's header is completed at the end by seeking back to it.
    auto destination = std::make_unique<ReplacementFile> (file);
    auto stream = destination->writesToStream() ? nullptr : destination->openStream (streamBufferSize);

    if (stream == nullptr)
        return nullptr;

    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(),
                                                                                             sampleRate,
                                                                                             static_cast<unsigned int> (numChannels),
                                                                                             bitsPerSample,
                                                                                             {},
                                                                                             0));
    if (writer == nullptr)
        return nullptr;

    stream.release(); // now owned by the writer
    return std::unique_ptr<WavFileWriter> (new WavFileWriter (std::move (destination), std::move (writer), numChannels));
}

juce::String wavTargetRemark (const juce::File& file)
{
    if (platform::pathKind (file) != platform::PathKind::stream)
        return {};

    return " (a WAV file is completed by seeking back to its header, which a pipe, socket or terminal cannot do)";
}

bool WavFileWriter::write (const float* const* channels, int numSamples)
{
    for (int done = 0; done < numSamples && ! failed;)
    {
        const auto count = juce::jmin (numSamples - done, collectedSamples - numCollected);

        for (size_t ch = 0; ch < collected.size(); ++ch)
            convert (collected[ch].data() + numCollected, channels[ch] + done, count);

        numCollected += count;
        done += count;

        if (numCollected == collectedSamples)
            writeCollected();
    }

    return ! failed;
}

bool WavFileWriter::writeCollected()
{
    if (! failed && numCollected > 0)
    {
        std::vector<const int*> channels;

        for (const auto& samples : collected)
            channels.push_back (samples.data());

        channels.push_back (nullptr);
        failed = ! writer->write (channels.data(), numCollected);
    }

    numCollected = 0;
    return ! failed;
}

bool WavFileWriter::finish()
{
    if (writer == nullptr)
        return ! failed;

    writeCollected();
    writer.reset(); // completes the header's sizes and closes the file

    if (! failed)
        failed = ! destination->commit();

    destination.reset();
    return ! failed;
}

bool writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    auto writer = WavFileWriter::open (file, buffer.getNumChannels(), sampleRate);
    return writer != nullptr
        && writer->write (buffer.getArrayOfReadPointers(), buffer.getNumSamples())
        && writer->finish();
}

namespace
{
    // The reader openAudioFileReader gives, the format chosen by the extension given.
    std::unique_ptr<juce::AudioFormatReader> openReader (const juce::File& file, const juce::String& extension)
    {
        if (whyNotARegularFile (file).has_value())
            return nullptr;

        ChunkScreening screening;

        {
            juce::FileInputStream chunks (file);
            juce::BufferedInputStream buffered (chunks, 4096);

            if (! chunks.openedOk() || ! (screening = screenChunks (buffered)).sound)
                return nullptr;
        }

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();

        auto* format = formats.findFormatForFileExtension (extension);
        std::unique_ptr<juce::AudioFormatReader> reader (format != nullptr ? format->createReaderFor (new juce::FileInputStream (file), true) : nullptr);

        // The framework's WAV and AIFF readers copy whole frames, of channels × bits / 8 bytes,
        // through a 5760-byte buffer: a frame of no bytes (a single channel of under 8 bits) divides
        // by zero, and a read whose frames are larger never finishes. A file whose frames come near
        // that (well over a thousand channels, or a header that lies about its frame size: an AIFF
        // sample size of -5 reads as 4294967291 bits) is not read either.
        constexpr juce::uint64 largestFrameBytes = 4096;

        if (reader == nullptr)
            return nullptr;

        const auto channels = static_cast<juce::uint64> (reader->numChannels);
        const auto bits = static_cast<juce::uint64> (reader->bitsPerSample);

        if (channels * bits / 8 == 0 || channels * ((bits + 7) / 8) > largestFrameBytes)
            return nullptr;

        // A WAV or AIFF file cut short holds fewer frames than its header claims: it is as long as
        // what it holds (the framework's readers would make up the rest as silence).
        if (screening.sampleDataBytes.has_value())
            reader->lengthInSamples = juce::jmin (reader->lengthInSamples,
                                                  *screening.sampleDataBytes / static_cast<juce::int64> (channels * bits / 8));

        return reader;
    }
}

std::unique_ptr<juce::AudioFormatReader> openAudioFileReader (const juce::File& file)
{
    return openReader (file, file.getFileExtension());
}

std::unique_ptr<juce::AudioFormatReader> openWrittenAudio (const juce::File& requestedTarget)
{
    const auto target = followSymbolicLinks (requestedTarget);
    return openReader (writtenContentOf (target), target.getFileExtension());
}

juce::AudioBuffer<float> loadInputAudio (const juce::String& path, int maxSamples, int maxChannels)
{
    juce::AudioBuffer<float> failure (2, 0);

    if (path.isEmpty())
        return failure;

    const auto reader = openAudioFileReader (resolvePath (path));

    if (reader == nullptr)
        return failure;

    const auto length = static_cast<int> (juce::jlimit<juce::int64> (0, juce::jmax (0, maxSamples), reader->lengthInSamples));
    const auto channels = juce::jlimit (1, juce::jmax (1, maxChannels), static_cast<int> (reader->numChannels));
    juce::AudioBuffer<float> audio (channels, juce::jmax (1, length));
    audio.clear();
    reader->read (&audio, 0, juce::jmax (0, length), 0, true, true);
    return audio;
}

} // namespace quorvella
