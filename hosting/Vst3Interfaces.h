#pragma once

// For sources that call a hosted VST3 plugin's own interfaces (the framework's copy of the SDK
// headers), whose macros and names stay out of the other sources' unit.

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include <juce_audio_processors/juce_audio_processors.h>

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

/** The VST3 component (its audio processor's object) of a hosted instance; null for an instance
    of another format. It lives as long as the instance. */
inline Steinberg::Vst::IComponent* vst3ComponentOf (juce::AudioPluginInstance& instance)
{
    struct ComponentOfVst3 final : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override  { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;

    instance.getExtensions (visitor);
    return visitor.component;
}

} // namespace quorvella
