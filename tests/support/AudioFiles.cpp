/*
 * Makes, writes, reads back and measures audio for tests. A test can build a sine, write it in the
 * format its file extension selects, read the file into plain fields and a float buffer, and
 * compare levels in dB. The functions share no state: both file functions register the formats
 * afresh. Failures come back as values, an unreadable file as contents whose readable flag is
 * still false.
 */
#include "AudioFiles.h"

namespace quorvella::test
{

AudioFileContents readAudioFile (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    AudioFileContents contents;

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
        return contents;

    contents.readable = true;
    contents.formatName = reader->getFormatName();
    contents.numChannels = static_cast<int> (reader->numChannels);
    contents.sampleRate = reader->sampleRate;
    contents.bitsPerSample = reader->bitsPerSample;
    contents.floatingPoint = reader->usesFloatingPointData;
    contents.samples.setSize (contents.numChannels, static_cast<int> (reader->lengthInSamples));
    // Resizing does not promise zeroed samples, so anything the reader leaves unfilled would
    // otherwise be noise.
    contents.samples.clear();
    reader->read (&contents.samples, 0, contents.samples.getNumSamples(), 0, true, true);
    return contents;
}

juce::AudioBuffer<float> makeSine (int numChannels, int numSamples, double frequency, double sampleRate, float amplitude)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        // The phase is worked out from the sample index in double precision, so rounding does not
        // build up. At 1000 Hz and 48000 Hz, sample 12 is a quarter cycle in and holds the full
        // amplitude.
        const auto value = amplitude * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate));

        for (int ch = 0; ch < numChannels; ++ch)
            buffer.setSample (ch, i, value);
    }

    return buffer;
}

bool writeAudioFile (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    auto* format = formats.findFormatForFileExtension (file.getFileExtension());

    if (format == nullptr)
        return false;

    // An output stream on an existing file appends to it, so the old file has to go first.
    file.deleteFile();
    auto stream = file.createOutputStream();

    if (stream == nullptr)
        return false;

    const auto bits = format->getPossibleBitDepths().contains (16) ? 16 : format->getPossibleBitDepths().getFirst();
    // The options are picked by index; the last one is used, or 0 for a format that has none.
    const auto quality = format->getQualityOptions().isEmpty() ? 0 : format->getQualityOptions().size() - 1;
    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream.get(), sampleRate,
                                                                             static_cast<unsigned int> (buffer.getNumChannels()),
                                                                             bits, {}, quality));
    if (writer == nullptr)
        return false;

    // The writer owns the stream once it has been created. Releasing it earlier would leak it when
    // creation fails; not releasing it would delete it twice.
    stream.release();
    return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

float channelRmsDb (const juce::AudioBuffer<float>& buffer, int channel)
{
    // Silence gives -1000 dB, far below the function's usual floor of -100. A sine of amplitude
    // 0.5 over whole cycles gives about -9 dB.
    return juce::Decibels::gainToDecibels (buffer.getRMSLevel (channel, 0, buffer.getNumSamples()), -1000.0f);
}

} // namespace quorvella::test
