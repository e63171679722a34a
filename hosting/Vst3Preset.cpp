/*
 * Turns VST3 preset bytes into a checked layout, takes an instance's state out as such bytes, and
 * loads a preset file into an instance. Loading runs from cheap checks on the file, through
 * reading and parsing, to handing the unchanged bytes to the plugin. The parsed layout serves to
 * refuse bad files early and to compare class IDs; the plugin is given the whole file, not the
 * chunks. Failures travel as phrases, and an empty optional from the loader means success.
 */
#include "Vst3Preset.h"

#include "common/InputFiles.h"

#include <cstring>
#include <functional>

namespace quorvella
{

namespace
{
    constexpr size_t classIdLength = 32;
    // Comes to 48 bytes: "VST3" at 0, the version at 4, the class ID at 8 and the list offset at
    // 40.
    constexpr size_t headerBytes = 4 + 4 + classIdLength + 8;
    constexpr size_t listEntryBytes = 4 + 8 + 8;
    constexpr juce::int32 mostListEntries = 128;   // the most the SDK's reader takes

    // Little-endian integers at a position the caller has checked.
    juce::int32 int32At (const juce::uint8* bytes, size_t at)   { return static_cast<juce::int32> (juce::ByteOrder::littleEndianInt (bytes + at)); }
    juce::int64 int64At (const juce::uint8* bytes, size_t at)   { return static_cast<juce::int64> (juce::ByteOrder::littleEndianInt64 (bytes + at)); }

    bool idAt (const juce::uint8* bytes, size_t at, const char* id)
    {
        return std::memcmp (bytes + at, id, 4) == 0;
    }

    // A chunk ID as text, its unprintable bytes as \xNN.
    juce::String describeId (const juce::uint8* bytes, size_t at)
    {
        juce::String text;

        for (size_t i = 0; i < 4; ++i)
        {
            const auto c = bytes[at + i];
            // A byte of 0x0a gives "a", padded to two digits, so it is shown as \x0a.
            text += c >= 0x20 && c < 0x7f ? juce::String::charToString (static_cast<juce::juce_wchar> (c))
                                          : "\\x" + juce::String::toHexString (static_cast<int> (c)).paddedLeft ('0', 2);
        }

        return "\"" + text + "\"";
    }

    // Calls use with the client interface of a hosted VST3 plugin, when the instance is one.
    // The interface lives only while the instance visits: it is used there, not kept.
    void withVst3Client (juce::AudioPluginInstance& instance, const std::function<void (const juce::ExtensionsVisitor::VST3Client&)>& use)
    {
        struct Visitor final : juce::ExtensionsVisitor
        {
            explicit Visitor (const std::function<void (const VST3Client&)>& u) : use (u) {}
            void visitVST3Client (const VST3Client& client) override  { use (client); }
            // A reference is enough, because the visitor ends before the caller's function object
            // does.
            const std::function<void (const VST3Client&)>& use;
        } visitor (use);

        instance.getExtensions (visitor);
    }
}

// The order of the checks matters: each one proves that the bytes read after it lie inside the
// data.
std::variant<Vst3PresetLayout, juce::String> parseVst3Preset (const void* data, size_t size)
{
    const auto* bytes = static_cast<const juce::uint8*> (data);

    if (size < headerBytes)
        return juce::String ("it is shorter than a preset file's header (" + juce::String ((int) headerBytes) + " bytes)");

    if (! idAt (bytes, 0, "VST3"))
        return juce::String ("it is not a VST3 preset file (it does not start with \"VST3\")");

    Vst3PresetLayout layout;
    const auto* classId = reinterpret_cast<const char*> (bytes + 8);

    for (size_t i = 0; i < classIdLength; ++i)
    {
        if (! juce::CharacterFunctions::isDigit (classId[i]) && juce::String ("abcdefABCDEF").indexOfChar (classId[i]) < 0)
            return juce::String ("its class ID is not 32 hexadecimal digits");

        // Upper case makes IDs comparable as plain text, whichever case a file uses.
        layout.classId += juce::String::charToString (static_cast<juce::juce_wchar> (juce::CharacterFunctions::toUpperCase (classId[i])));
    }

    const auto fileSize = static_cast<juce::int64> (size);
    const auto listOffset = int64At (bytes, 8 + classIdLength);

    // The 8 bytes kept free at the end are "List" and the count, which are read next. A bare
    // 48-byte header therefore fails here, as no offset is both at least 48 and at most 40.
    if (listOffset < static_cast<juce::int64> (headerBytes) || listOffset > fileSize - 8)
        return juce::String ("its chunk list lies outside the file");

    const auto list = static_cast<size_t> (listOffset);

    if (! idAt (bytes, list, "List"))
        return juce::String ("its chunk list does not start with \"List\"");

    const auto count = int32At (bytes, list + 4);

    if (count < 1 || count > mostListEntries)
        return "its chunk list counts " + juce::String (count) + " chunks, not 1 to " + juce::String (mostListEntries);

    // With the list at 100 and 2 entries, 40 bytes must follow the first 8, so the file needs at
    // least 148 bytes.
    if (static_cast<juce::int64> (count) * static_cast<juce::int64> (listEntryBytes) > fileSize - listOffset - 8)
        return juce::String ("its chunk list runs past the end of the file");

    // A separate flag is needed because a found chunk with offset 0 and size 0 would look just
    // like the default layout.
    bool hasComponentState = false;

    for (juce::int32 i = 0; i < count; ++i)
    {
        const auto entry = list + 8 + static_cast<size_t> (i) * listEntryBytes;
        const Vst3PresetLayout::Chunk chunk { int64At (bytes, entry + 4), int64At (bytes, entry + 12) };

        // The size is compared with what remains after the offset, since adding two 64-bit values
        // from the file could overflow. An empty chunk exactly at the end of the file passes.
        if (chunk.offset < 0 || chunk.size < 0 || chunk.offset > fileSize || chunk.size > fileSize - chunk.offset)
            return "its chunk " + describeId (bytes, entry) + " lies outside the file";

        // The first of an ID counts, as the SDK's reader takes it.
        if (idAt (bytes, entry, "Comp") && ! hasComponentState)
        {
            layout.componentState = chunk;
            hasComponentState = true;
        }
        else if (idAt (bytes, entry, "Cont") && ! layout.controllerState.has_value())
        {
            layout.controllerState = chunk;
        }
    }

    if (! hasComponentState)
        return juce::String ("it holds no component state (no \"Comp\" chunk)");

    return layout;
}

std::optional<juce::MemoryBlock> vst3PresetOf (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock preset;
    // The block stays empty when the visitor is not called, so another kind of plugin and a failed
    // preset both end as nothing.
    withVst3Client (instance, [&] (const auto& client) { preset = client.getPreset(); });

    if (preset.isEmpty())
        return std::nullopt;

    return preset;
}

std::optional<juce::String> loadVst3Preset (juce::AudioPluginInstance& instance, const juce::File& file)
{
    if (! file.exists())
        return juce::String ("there is no such file");

    // Must come before the file is read, as reading a pipe could block.
    if (auto why = whyNotARegularFile (file))
        return why;

    // Checked before loading, so that an oversized file is not brought into memory.
    if (file.getSize() > maxPresetFileBytes)
        return "it is larger than " + juce::String (maxPresetFileBytes / (1024 * 1024)) + " MB";

    juce::MemoryBlock bytes;

    if (! file.loadFileAsData (bytes))
        return juce::String ("it cannot be read");

    const auto parsed = parseVst3Preset (bytes.getData(), bytes.getSize());

    if (const auto* why = std::get_if<juce::String> (&parsed))
        return *why;

    // Two flags tell apart an instance that has no VST3 client from one whose client refused the
    // bytes.
    auto vst3 = false, loaded = false;
    withVst3Client (instance, [&] (const auto& client) { vst3 = true; loaded = client.setPreset (bytes); });

    if (loaded)
        return std::nullopt;

    if (! vst3)
        return juce::String ("the plugin is not a VST3 plugin");

    // The SDK's reader refuses a file of another class before it hands the plugin anything; the
    // plugin's own class ID, for saying so, is the one its own preset names.
    const auto own = vst3PresetOf (instance);
    // If the plugin gives no preset, or one that does not parse, ownClass stays null and the
    // general refusal is reported.
    const auto ownLayout = own.has_value() ? std::optional (parseVst3Preset (own->getData(), own->getSize())) : std::nullopt;
    const auto* ownClass = ownLayout.has_value() ? std::get_if<Vst3PresetLayout> (&*ownLayout) : nullptr;
    // Cannot throw: the error alternative has already returned above.
    const auto& layout = std::get<Vst3PresetLayout> (parsed);

    if (ownClass != nullptr && ownClass->classId != layout.classId)
        return "it is for the plugin class " + layout.classId + ", not this plugin's class " + ownClass->classId;

    return juce::String ("the plugin refused its state");
}

} // namespace quorvella
