#include "RecordingPlugin.h"

namespace quorvella::test
{

RecordingPlugin::RecordingPlugin (int inputs, int outputs)
    : AudioPluginInstance (busesFor (inputs, outputs))
{
}

RecordingPlugin::~RecordingPlugin()
{
    if (onDestroy)
        onDestroy();
}

juce::AudioProcessor::BusesProperties RecordingPlugin::busesFor (int inputs, int outputs)
{
    BusesProperties buses;

    if (inputs > 0)
        buses = buses.withInput ("In", juce::AudioChannelSet::discreteChannels (inputs), true);

    return buses.withOutput ("Out", juce::AudioChannelSet::discreteChannels (outputs), true);
}

void RecordingPlugin::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    if (! prepared)
        ++misuses;

    const std::lock_guard<std::mutex> guard (lock);

    for (const auto metadata : midi)
        recordedEvents.push_back ({ position, metadata.samplePosition,
                                    std::vector<juce::uint8> (metadata.data, metadata.data + metadata.numBytes) });

    lengths.push_back (buffer.getNumSamples());
    widths.push_back (buffer.getNumChannels());
    position += buffer.getNumSamples();
}

std::vector<RecordingPlugin::Event> RecordingPlugin::events() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return recordedEvents;
}

std::vector<int> RecordingPlugin::blockLengths() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return lengths;
}

std::vector<int> RecordingPlugin::blockWidths() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return widths;
}

} // namespace quorvella::test
