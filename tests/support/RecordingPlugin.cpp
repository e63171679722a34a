/*
 * Acts as a plugin that leaves its audio untouched and writes down what the host passes in. Each
 * processed block adds one entry to the lists of lengths, widths and parameter values, so the same
 * index in them means the same block; MIDI events go into a list of their own. The getters return
 * copies under the mutex that processBlock() holds while recording, so a test can look while audio
 * runs.
 */
#include "RecordingPlugin.h"

namespace quorvella::test
{

namespace
{
    class PlainParameter final : public juce::HostedAudioProcessorParameter
    {
    public:
        explicit PlainParameter (juce::String idToUse) : id (std::move (idToUse)) {}

        float getValue() const override                                   { return value; }
        void setValue (float newValue) override                           { value = newValue; }
        float getDefaultValue() const override                            { return 0.0f; }
        juce::String getName (int maximumLength) const override           { return id.substring (0, maximumLength); }
        juce::String getLabel() const override                            { return {}; }
        float getValueForText (const juce::String& text) const override   { return text.getFloatValue(); }
        juce::String getParameterID() const override                      { return id; }

    private:
        juce::String id;
        // Atomic because a host may set the value on one thread while processBlock() reads it on
        // another.
        std::atomic<float> value { 0.0f };
    };
}

RecordingPlugin::RecordingPlugin (int inputs, int outputs)
    : AudioPluginInstance (busesFor (inputs, outputs))
{
}

RecordingPlugin::~RecordingPlugin()
{
    // The callback runs while the plugin's members still exist, and an empty one is skipped.
    if (onDestroy)
        onDestroy();
}

juce::AudioProcessor::BusesProperties RecordingPlugin::busesFor (int inputs, int outputs)
{
    BusesProperties buses;

    // With no inputs the plugin has no input bus at all, rather than one with zero channels.
    if (inputs > 0)
        buses = buses.withInput ("In", juce::AudioChannelSet::discreteChannels (inputs), true);

    return buses.withOutput ("Out", juce::AudioChannelSet::discreteChannels (outputs), true);
}

void RecordingPlugin::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // A block that arrives while the plugin is not prepared is counted and still recorded.
    if (! prepared)
        ++misuses;

    const std::lock_guard<std::mutex> guard (lock);

    for (const auto metadata : midi)
        recordedEvents.push_back ({ position, metadata.samplePosition,
                                    std::vector<juce::uint8> (metadata.data, metadata.data + metadata.numBytes) });

    std::vector<float> values;

    // The values are read once per block, in the order the parameters were added.
    for (auto* parameter : getParameters())
        values.push_back (parameter->getValue());

    parameterValues.push_back (std::move (values));
    lengths.push_back (buffer.getNumSamples());
    widths.push_back (buffer.getNumChannels());
    // This moves on after the events are stored, so they carry the start of their own block.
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

juce::AudioProcessorParameter& RecordingPlugin::addPlainParameter (const juce::String& id)
{
    auto parameter = std::make_unique<PlainParameter> (id);
    // The reference is taken before the pointer is moved away. It stays valid because the plugin
    // then owns the same heap object, and it must not be used after the plugin is gone.
    auto& added = *parameter;
    addHostedParameter (std::move (parameter));
    return added;
}

std::vector<std::vector<float>> RecordingPlugin::blockParameterValues() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return parameterValues;
}

std::vector<int> RecordingPlugin::blockWidths() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return widths;
}

} // namespace quorvella::test
