#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace quorvella::test
{

/** An audio file as read back by the framework's readers. */
struct AudioFileContents
{
    bool readable = false;
    juce::String formatName;
    int numChannels = 0;
    double sampleRate = 0.0;
    unsigned int bitsPerSample = 0;
    bool floatingPoint = false;
    juce::AudioBuffer<float> samples;
};

AudioFileContents readAudioFile (const juce::File&);

/** A sine of the given frequency and amplitude in every channel. */
juce::AudioBuffer<float> makeSine (int numChannels, int numSamples, double frequency, double sampleRate, float amplitude);

/** Writes a buffer with one of the framework's writers (chosen by the file's extension: .wav,
    .aiff, .flac or .ogg) at 16 bits, or the quality the format needs. */
bool writeAudioFile (const juce::File&, const juce::AudioBuffer<float>&, double sampleRate);

/** RMS of one channel, in dB (-inf for silence). */
float channelRmsDb (const juce::AudioBuffer<float>&, int channel);

} // namespace quorvella::test
