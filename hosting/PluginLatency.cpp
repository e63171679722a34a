/*
 * Holds one counted reference to a VST3 plugin's audio processor from construction to destruction,
 * so the plugin instance must outlive the object.
 */
#include "PluginLatency.h"

#include "Vst3Interfaces.h"

namespace quorvella
{

QUORVELLA_CALLS_VST3_TABLES
PluginLatency::PluginLatency (juce::AudioPluginInstance& plugin)
    : instance (plugin)
{
    auto* component = vst3ComponentOf (instance);

    if (component == nullptr
        || component->queryInterface (Steinberg::Vst::IAudioProcessor::iid, reinterpret_cast<void**> (&processor)) != Steinberg::kResultOk)
        processor = nullptr;
}

QUORVELLA_CALLS_VST3_TABLES
PluginLatency::~PluginLatency()
{
    if (processor != nullptr)
        processor->release();
}

QUORVELLA_CALLS_VST3_TABLES
int PluginLatency::now() const
{
    if (processor == nullptr)
        return instance.getLatencySamples();

    const auto latency = processor->getLatencySamples();
    // The plugin's count is unsigned, so a value above int's range, such as 3000000000, becomes
    // 2147483647 instead of turning negative.
    return static_cast<int> (juce::jmin<Steinberg::uint32> (latency, static_cast<Steinberg::uint32> (std::numeric_limits<int>::max())));
}

} // namespace quorvella
