/*
 * Tells LV2 from VST3 by a path's prefix or folder contents, or by a description's format name,
 * and hands out one lazily made object per format.
 */
#include "HostedFormat.h"

#include "Lv2Format.h"
#include "Vst3Format.h"

#include "common/FilePaths.h"

namespace quorvella
{

PluginFormat formatOfPath (const juce::String& path)
{
    if (path.startsWith (lv2UriPrefix))
        return PluginFormat::lv2;

    const auto folder = resolvePath (path);
    // An empty path is VST3, whatever folder it resolves to.
    return path.isNotEmpty() && folder.isDirectory() && folder.getChildFile ("manifest.ttl").existsAsFile() ? PluginFormat::lv2 : PluginFormat::vst3;
}

PluginFormat formatOf (const juce::PluginDescription& description)
{
    return description.pluginFormatName == juce::LV2PluginFormat::getFormatName() ? PluginFormat::lv2 : PluginFormat::vst3;
}

HostedFormats::HostedFormats() = default;
HostedFormats::~HostedFormats() = default;

HostedFormat& HostedFormats::formatFor (const juce::String& path)
{
    return format (formatOfPath (path));
}

HostedFormat& HostedFormats::format (PluginFormat which)
{
    // Refers to the member itself, so what is made below is kept for later calls.
    auto& made = which == PluginFormat::lv2 ? lv2 : vst3;

    // The branches' pointer types share no common type until one is converted to the base's.
    if (made == nullptr)
        made = which == PluginFormat::lv2 ? std::unique_ptr<HostedFormat> (std::make_unique<Lv2Format>()) : std::make_unique<Vst3Format>();

    return *made;
}

} // namespace quorvella
