/*
 * Checks parseVst3Preset against preset files built in memory. A test fills in a PresetBytes,
 * whose defaults give a valid header but no chunk entries, and parse() turns it into bytes and
 * returns either the layout or the reason for refusal. The reasons are compared word for word, so
 * a changed message has to be changed here too.
 */
#include "hosting/Vst3Preset.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

namespace quorvella
{

namespace
{
    // A preset file as the VST3 SDK lays it out: header, the chunks' bytes, then the chunk list.
    struct PresetBytes
    {
        // bytes() copies exactly 32 bytes of this, so a replacement must be at least that long.
        juce::String classId = "ABCDEF019182FAEB5176747352667332";
        // Written as given, with no check against the real data, so that entries can point outside
        // the file.
        std::vector<std::tuple<juce::String, juce::int64, juce::int64>> entries;   // ID, offset, size
        // An optional rather than a special number, because zero and negative offsets are
        // themselves cases to test.
        std::optional<juce::int64> listOffset;                                  // none: where the list is written
        juce::int32 count = -1;                                                 // -1: the number of entries
        juce::String magic = "VST3", listId = "List";
        size_t truncateTo = 0;                                                  // 0: whole

        juce::MemoryBlock bytes() const
        {
            // The stream writes its integers little-endian on every platform, as the format needs.
            juce::MemoryOutputStream out;
            out.write (magic.toRawUTF8(), 4);
            out.writeInt (1);
            out.write (classId.toRawUTF8(), 32);
            // Holds the place of the list offset, bytes 40 to 47, which is filled in below once
            // the list's position is known. The header is 4 + 4 + 32 + 8 = 48 bytes.
            out.writeInt64 (0);
            out.write ("component state", 15);      // offset 48, 15 bytes
            // 48 + 15 = 63 with the fixed component state above.
            const auto list = out.getPosition();
            out.write (listId.toRawUTF8(), 4);
            out.writeInt (count >= 0 ? count : static_cast<int> (entries.size()));

            // An entry takes 4 + 8 + 8 = 20 bytes, so a file with one entry is 63 + 8 + 20 = 91
            // bytes long.
            for (const auto& [id, offset, size] : entries)
            {
                out.write (id.toRawUTF8(), 4);
                out.writeInt64 (offset);
                out.writeInt64 (size);
            }

            auto block = out.getMemoryBlock();
            const auto offset = listOffset.value_or (list);
            // memcpy copies the bytes as they lie in memory, so a big-endian host has to swap them
            // first.
            const auto littleEndian = juce::ByteOrder::swapIfBigEndian (static_cast<juce::uint64> (offset));
            std::memcpy (block.begin() + 40, &littleEndian, 8);

            // Cut last, since the offset is patched into a complete header: with 47, just the
            // final byte of that offset is missing.
            if (truncateTo > 0)
                block.setSize (truncateTo);

            return block;
        }
    };

    std::variant<Vst3PresetLayout, juce::String> parse (const PresetBytes& preset)
    {
        const auto bytes = preset.bytes();
        return parseVst3Preset (bytes.getData(), bytes.getSize());
    }
}

TEST (Vst3Preset, TheLayoutOfAWellFormedFile)
{
    PresetBytes preset;
    // Lower case on purpose: the layout must give the ID in upper case.
    preset.classId = "abcdef019182faeb5176747352667332";
    // The first "Comp" entry counts, so the expected size is 15 and not 1. "Cont" is empty and
    // starts at 63, right after the component state, and is still reported as present.
    preset.entries = { { "Info", 48, 0 }, { "Comp", 48, 15 }, { "Cont", 63, 0 }, { "Comp", 50, 1 } };
    const auto parsed = parse (preset);

    // The message is evaluated only on failure, when the variant does hold the string; otherwise
    // std::get would throw.
    ASSERT_TRUE (std::holds_alternative<Vst3PresetLayout> (parsed)) << std::get<juce::String> (parsed);
    const auto& layout = std::get<Vst3PresetLayout> (parsed);
    EXPECT_EQ (layout.classId, "ABCDEF019182FAEB5176747352667332");
    EXPECT_EQ (layout.componentState.offset, 48);
    EXPECT_EQ (layout.componentState.size, 15);
    ASSERT_TRUE (layout.controllerState.has_value());
    EXPECT_EQ (layout.controllerState->offset, 63);
}

// Each way a file can be broken is refused with what is wrong, before a plugin sees any of it.
TEST (Vst3Preset, BrokenFilesAreRefusedWithTheReason)
{
    // Starts from a file with one good chunk and applies the change last, so that a case can
    // replace even the entries and differs from a good file in one respect.
    const auto withComponent = [] (auto change)
    {
        PresetBytes preset;
        preset.entries = { { "Comp", 48, 15 } };
        change (preset);
        return preset;
    };

    // The order of the checks matters too: 129 entries would also run past the end, but the count
    // is refused first. A count of 2 needs 63 + 8 + 40 = 111 bytes where the file has 91. Offset 0
    // is inside the file but in its header, and is refused as well. With the largest 64-bit size,
    // offset plus size would overflow, so the bound cannot rest on that plain sum.
    const std::pair<PresetBytes, const char*> cases[] = {
        { withComponent ([] (auto& p) { p.truncateTo = 47; }), "it is shorter than a preset file's header (48 bytes)" },
        { withComponent ([] (auto& p) { p.magic = "RIFF"; }), "it is not a VST3 preset file (it does not start with \"VST3\")" },
        { withComponent ([] (auto& p) { p.classId = "ABCDEF019182FAEB517674735266733Z"; }), "its class ID is not 32 hexadecimal digits" },
        { withComponent ([] (auto& p) { p.listOffset = 0; }), "its chunk list lies outside the file" },
        { withComponent ([] (auto& p) { p.listOffset = 1000; }), "its chunk list lies outside the file" },
        { withComponent ([] (auto& p) { p.listOffset = std::numeric_limits<juce::int64>::min(); }), "its chunk list lies outside the file" },
        { withComponent ([] (auto& p) { p.listId = "Lost"; }), "its chunk list does not start with \"List\"" },
        { withComponent ([] (auto& p) { p.count = 0; }), "its chunk list counts 0 chunks, not 1 to 128" },
        { withComponent ([] (auto& p) { p.count = 129; }), "its chunk list counts 129 chunks, not 1 to 128" },
        { withComponent ([] (auto& p) { p.count = 2; }), "its chunk list runs past the end of the file" },
        { withComponent ([] (auto& p) { p.entries = { { "Comp", 48, 1000 } }; }), "its chunk \"Comp\" lies outside the file" },
        { withComponent ([] (auto& p) { p.entries = { { "Comp", -1, 1 } }; }), "its chunk \"Comp\" lies outside the file" },
        { withComponent ([] (auto& p) { p.entries = { { "Comp", 48, std::numeric_limits<juce::int64>::max() } }; }), "its chunk \"Comp\" lies outside the file" },
        { withComponent ([] (auto& p) { p.entries = { { "Cont", 48, 15 } }; }), "it holds no component state (no \"Comp\" chunk)" },
    };

    for (const auto& [preset, reason] : cases)
    {
        const auto parsed = parse (preset);
        ASSERT_TRUE (std::holds_alternative<juce::String> (parsed)) << reason;
        EXPECT_EQ (std::get<juce::String> (parsed), reason);
    }
}

} // namespace quorvella
