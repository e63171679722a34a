/*
 * Explains why a path cannot serve as an input file, and loads whole files as checked UTF-8, so
 * that callers get either a valid string or nothing.
 */
#include "InputFiles.h"

#include "platform/FileSystem.h"

#include <cstring>
#include <limits>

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

    // The switch has no default, so a compiler can warn when a new path kind lacks its phrase.
    return juce::String ("it is not a regular file");
}

juce::String nonRegularFileRemark (const juce::File& file)
{
    const auto why = file.exists() ? whyNotARegularFile (file) : std::nullopt;
    return why.has_value() ? ": " + *why : juce::String();
}

std::optional<juce::String> readUtf8Text (const juce::File& file)
{
    juce::MemoryBlock bytes;

    if (! file.loadFileAsData (bytes))
        return std::nullopt;

    // An empty file counts as text, not as a failure, and leaves before its data pointer is used.
    if (bytes.isEmpty())
        return juce::String();

    auto* data = static_cast<const char*> (bytes.getData());
    auto size = bytes.getSize();

    if (size >= 3 && std::memcmp (data, "\xef\xbb\xbf", 3) == 0)
    {
        data += 3;
        size -= 3;
    }

    // The size is tested first because both casts to int rely on it. A file of only a byte-order
    // mark gets here with size 0 and yields an empty string.
    if (size > static_cast<size_t> (std::numeric_limits<int>::max()) || std::memchr (data, 0, size) != nullptr
        || ! juce::CharPointer_UTF8::isValidString (data, static_cast<int> (size)))
        return std::nullopt;

    return juce::String::fromUTF8 (data, static_cast<int> (size));
}

} // namespace quorvella
