#include "ReferenceSynthProcessor.h"
#include "ReferenceSynthEditor.h"
#include "ReferenceVoice.h"

namespace reference
{

namespace
{
    constexpr int numVoices = 16;
}

juce::AudioProcessor::BusesProperties ReferenceSynthProcessor::busesForThisBuild()
{
    BusesProperties buses;

    if (REFERENCE_INPUT_CHANNELS > 0)
        buses = buses.withInput ("Sidechain", juce::AudioChannelSet::canonicalChannelSet (REFERENCE_INPUT_CHANNELS), true);

    // Outputs beyond the main stereo pair come as further stereo buses, as multi-output
    // instruments usually offer them.
    buses = buses.withOutput ("Output", juce::AudioChannelSet::stereo(), true);

    for (int bus = 1; bus < REFERENCE_OUTPUT_CHANNELS / 2; ++bus)
        buses = buses.withOutput ("Aux " + juce::String (bus), juce::AudioChannelSet::stereo(), true);

    return buses;
}

ReferenceSynthProcessor::ReferenceSynthProcessor()
    : AudioProcessor (busesForThisBuild())
{
    setSettings ({});

    for (int i = 0; i < numVoices; ++i)
        synth.addVoice (new ReferenceVoice (waveformIndex, attackMs, releaseMs));

    synth.addSound (new ReferenceSound());
}

const juce::String ReferenceSynthProcessor::getName() const
{
    return JucePlugin_Name;
}

bool ReferenceSynthProcessor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    const auto monoOrStereo = [] (const juce::AudioChannelSet& set)
    {
        return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
    };

    if (! monoOrStereo (layout.getMainOutputChannelSet()))
        return false;

    for (const auto& buses : { layout.inputBuses, layout.outputBuses })
        for (const auto& bus : buses)
            if (! bus.isDisabled() && ! monoOrStereo (bus))
                return false;

    return true;
}

void ReferenceSynthProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    synth.setCurrentPlaybackSampleRate (sampleRate);
    voiceBuffer.setSize (2, juce::jmax (1, maximumBlockSize));
}

void ReferenceSynthProcessor::releaseResources()
{
    synth.allNotesOff (0, false);
}

void ReferenceSynthProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();
    const auto numIn = getTotalNumInputChannels();
    const auto numOut = juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels());

    // The input sits in the first channels already: that is the unity-gain pass-through.
    // A mono input feeds both output channels; channels without input start silent.
    const auto monoInput = numIn == 1 && buffer.getNumChannels() > 1;

    if (monoInput)
        buffer.copyFrom (1, 0, buffer, 0, 0, numSamples);

    for (int ch = monoInput ? 2 : numIn; ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, numSamples);

    if (voiceBuffer.getNumSamples() < numSamples)
        voiceBuffer.setSize (2, numSamples, false, false, true);

    voiceBuffer.clear();
    synth.renderNextBlock (voiceBuffer, midi, 0, numSamples);

    const auto voiceGain = gain.load();

    for (int ch = 0; ch < numOut; ++ch)
        buffer.addFrom (ch, 0, voiceBuffer, juce::jmin (ch, 1), 0, numSamples, voiceGain);

    switch (static_cast<OutputMode> (outputIndex.load()))
    {
        case OutputMode::stereo:
            break;
        case OutputMode::left:
            for (int ch = 1; ch < numOut; ++ch)
                buffer.clear (ch, 0, numSamples);
            break;
        case OutputMode::silent:
            buffer.clear();
            break;
        case OutputMode::nan:
            for (int ch = 0; ch < numOut; ++ch)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (ch),
                                                   std::numeric_limits<float>::quiet_NaN(), numSamples);
            break;
    }
}

juce::AudioProcessorEditor* ReferenceSynthProcessor::createEditor()
{
    return new ReferenceSynthEditor (*this);
}

void ReferenceSynthProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    const auto json = getSettings().toJson();
    destination.replaceAll (json.toRawUTF8(), json.getNumBytesAsUTF8());
}

void ReferenceSynthProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;

    const auto text = juce::String::fromUTF8 (static_cast<const char*> (data), sizeInBytes);

    if (const auto settings = ReferenceSettings::fromJson (text))
        setSettings (*settings);
}

ReferenceSettings ReferenceSynthProcessor::getSettings() const
{
    ReferenceSettings s;
    s.waveform = static_cast<Waveform> (waveformIndex.load());
    s.gain = gain.load();
    s.attackMs = attackMs.load();
    s.releaseMs = releaseMs.load();
    s.output = static_cast<OutputMode> (outputIndex.load());
    return s;
}

void ReferenceSynthProcessor::setSettings (const ReferenceSettings& s)
{
    waveformIndex = static_cast<int> (s.waveform);
    gain = s.gain;
    attackMs = s.attackMs;
    releaseMs = s.releaseMs;
    outputIndex = static_cast<int> (s.output);
}

} // namespace reference

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new reference::ReferenceSynthProcessor();
}
