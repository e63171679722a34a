#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace quorvella
{

/** The plugin formats the harness hosts. */
enum class PluginFormat { vst3, lv2 };

/** The format of what a plugin path names, as "--synth=" takes it: "lv2:" followed by a plugin's
    URI, or a folder that holds an LV2 bundle's "manifest.ttl", is LV2; anything else VST3. */
PluginFormat formatOfPath (const juce::String& path);

/** The format of a plugin class or instance, as its description names it. */
PluginFormat formatOf (const juce::PluginDescription&);

/** How a hosted instance will be run: by the live engine's device callback, or offline. */
enum class Processing { realtime, offline };

/** The prefix that names an LV2 plugin by its URI. */
inline const juce::String lv2UriPrefix { "lv2:" };

/** One plugin format: how its plugins are found, made and described. A format the framework
    does not host can stand behind it as well as one it does: all it gives the rest of the
    harness are descriptions and instances. */
class HostedFormat
{
public:
    virtual ~HostedFormat() = default;

    /** The plugin classes a path of this format names, in its own order: a bundle's classes, or
        the one an identifier names. A relative path is taken from the working folder. None when
        there are none or it cannot be read. */
    virtual juce::OwnedArray<juce::PluginDescription> findPluginClasses (const juce::String& path) = 0;

    /** An instance of one of those classes at the rate and block size, to be run as said;
        nothing when it cannot be made. */
    virtual std::unique_ptr<juce::AudioPluginInstance> instantiate (const juce::PluginDescription&, double sampleRate, int blockSize, Processing) = 0;

    /** Why a path of this format holds no plugin that can be made, for a load that failed
        ("its library cannot be loaded: ..."). */
    virtual juce::String loadProblem (const juce::String& path) = 0;
};

/** The formats, each made when first asked for (an LV2 world reads the system's plugin folders
    as it is made) and kept while this object lives. Instances may outlive it. */
class HostedFormats
{
public:
    HostedFormats();
    ~HostedFormats();

    HostedFormat& formatFor (const juce::String& path);
    HostedFormat& format (PluginFormat);

private:
    std::unique_ptr<HostedFormat> vst3, lv2;

    JUCE_DECLARE_NON_COPYABLE (HostedFormats)
};

} // namespace quorvella
