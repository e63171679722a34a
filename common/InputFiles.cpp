#include "InputFiles.h"

#include "platform/FileSystem.h"

namespace quorvella
{

std::optional<juce::String> whyNotARegularFile (const juce::File& file)
{
    switch (platform::pathKind (file))
    {
        case platform::PathKind::regularFile: return std::nullopt;
        case platform::PathKind::absent:      return juce::String ("the file does not exist");
        case platform::PathKind::directory:   return juce::String ("it is a folder");
        case platform::PathKind::device:      return juce::String ("it is a device, not a regular file");
        case platform::PathKind::stream:      return juce::String ("it is a pipe, socket or terminal, not a regular file");
    }

    return juce::String ("it is not a regular file");
}

juce::String nonRegularFileRemark (const juce::File& file)
{
    const auto why = file.exists() ? whyNotARegularFile (file) : std::nullopt;
    return why.has_value() ? ": " + *why : juce::String();
}

} // namespace quorvella
