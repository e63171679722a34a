// How a supervised copy learns its role and frames its reported result and its request and answer
// lines, the same on every platform.

#include "Processes.h"

namespace quorvella::platform
{

namespace
{
    // The mark ends the block, so an output cut short before it is not taken for a report.
    constexpr char resultMark[4] = { 'Q', 'R', 'E', 'S' };
    // Two 4-byte integers and the 4-byte mark.
    constexpr size_t trailerSize = 12;
}

// Lays out the held output, the commits as UTF-8, their size in bytes, the exit code and the mark.
// Only the commits' size is stored, since the output is whatever remains in front: 100 bytes of
// output and 5 of commits make 117.
juce::MemoryBlock encodeSupervisedResult (int exitCode, const juce::MemoryBlock& heldOutput, const juce::String& heldCommits)
{
    juce::MemoryOutputStream bytes;
    bytes.write (heldOutput.getData(), heldOutput.getSize());
    bytes.write (heldCommits.toRawUTF8(), heldCommits.getNumBytesAsUTF8());
    // writeInt writes little-endian, which decodeSupervisedResult relies on.
    bytes.writeInt (static_cast<int> (heldCommits.getNumBytesAsUTF8()));
    bytes.writeInt (exitCode);
    bytes.write (resultMark, sizeof (resultMark));
    return bytes.getMemoryBlock();
}

void decodeSupervisedResult (const juce::MemoryBlock& channelBytes, CopyEnding& into)
{
    const auto size = channelBytes.getSize();
    const auto* bytes = static_cast<const char*> (channelBytes.getData());

    // The size is tested first so that the mark's address cannot fall before the block. Without a
    // mark, the ending is left as it was.
    if (size < trailerSize || std::memcmp (bytes + size - sizeof (resultMark), resultMark, sizeof (resultMark)) != 0)
        return;

    const auto commitsSize = static_cast<size_t> (juce::ByteOrder::littleEndianInt (bytes + size - trailerSize));

    // A larger size would make the unsigned subtraction below wrap round.
    if (commitsSize > size - trailerSize)
        return;

    // With 117 bytes and 5 of commits: 117 - 12 - 5 = 100.
    const auto outputSize = size - trailerSize - commitsSize;
    into.reported = true;
    into.reportedExitCode = static_cast<int> (juce::ByteOrder::littleEndianInt (bytes + size - 8));
    into.result = juce::MemoryBlock (bytes, outputSize);
    into.heldCommits = juce::String::fromUTF8 (bytes + outputSize, static_cast<int> (commitsSize));
}

// Takes the first complete line out of the bytes, without its newline. An unfinished line stays
// for a later call: "ab\ncd" gives "ab" and leaves "cd". A lone newline gives an empty string, not
// nullopt.
std::optional<juce::String> takeLine (juce::MemoryBlock& bytes)
{
    const auto* data = static_cast<const char*> (bytes.getData());
    const auto* end = bytes.isEmpty() ? nullptr : static_cast<const char*> (std::memchr (data, '\n', bytes.getSize()));

    if (end == nullptr)
        return std::nullopt;

    const auto length = static_cast<size_t> (end - data);
    auto line = juce::String::fromUTF8 (data, static_cast<int> (length));
    bytes.removeSection (0, length + 1);
    return line;
}

std::optional<CopyRole> takeCopyRole (juce::StringArray& tokens)
{
    if (tokens.isEmpty() || ! tokens[0].startsWith (supervisedCopyArgument))
        return std::nullopt;

    // PARENT:CHANNEL:ROLE, the numbers in decimal; the role is the rest, colons and all.
    const auto value = tokens[0].fromFirstOccurrenceOf (supervisedCopyArgument, false, false);
    const auto parent = value.upToFirstOccurrenceOf (":", false, false);
    const auto channel = value.fromFirstOccurrenceOf (":", false, false).upToFirstOccurrenceOf (":", false, false);
    // Any number of 18 digits fits the 64-bit channel; signs and spaces are refused.
    const auto isNumber = [] (const juce::String& text) { return text.isNotEmpty() && text.length() <= 18 && text.containsOnly ("0123456789"); };

    // The second colon is required even when the role is empty: "12:34:" passes, "12:34" does not.
    if (! isNumber (parent) || ! isNumber (channel) || ! value.fromFirstOccurrenceOf (":", false, false).contains (":"))
        return std::nullopt;

    // Only an argument that parsed is removed; a refused one stays in the tokens.
    tokens.remove (0);
    return CopyRole { parent.getIntValue(), channel.getLargeIntValue(), value.fromFirstOccurrenceOf (":", false, false).fromFirstOccurrenceOf (":", false, false) };
}

// Writes the form that takeCopyRole reads back. The role goes last because it may hold colons
// itself.
juce::String copyRoleArgument (int parentProcessId, juce::int64 channel, const juce::String& role)
{
    return juce::String (supervisedCopyArgument) + juce::String (parentProcessId) + ":" + juce::String (channel) + ":" + role;
}

} // namespace quorvella::platform
