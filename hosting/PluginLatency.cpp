#include "PluginLatency.h"

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

// A VST3 object need not be a C++ one: plugins built on a C rendering of the interfaces (DPF's)
// lay out their function tables themselves, which the check of C++ dynamic types cannot
// recognise; the calls go through the tables as the interfaces define them.
#if defined (__GNUC__)
 #define QUORVELLA_CALLS_VST3_TABLES __attribute__ ((no_sanitize ("vptr")))
#else
 #define QUORVELLA_CALLS_VST3_TABLES
#endif

namespace quorvella
{

QUORVELLA_CALLS_VST3_TABLES
PluginLatency::PluginLatency (juce::AudioPluginInstance& plugin)
    : instance (plugin)
{
    struct ComponentOfVst3 final : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override  { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;

    instance.getExtensions (visitor);

    if (visitor.component == nullptr
        || visitor.component->queryInterface (Steinberg::Vst::IAudioProcessor::iid, reinterpret_cast<void**> (&processor)) != Steinberg::kResultOk)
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
    return static_cast<int> (juce::jmin<Steinberg::uint32> (latency, static_cast<Steinberg::uint32> (std::numeric_limits<int>::max())));
}

} // namespace quorvella
