#include "MidiShortMessage.h"

namespace quorvella::platform
{

int shortMessageLength (juce::uint8 status)
{
    // The framework's table is for the status bytes of short messages; the start and the end of
    // a system exclusive message (which the table would give one byte as well) are not among them.
    if (status == 0xf0 || status == 0xf7)
        return 1;

    return juce::MidiMessage::getMessageLengthFromFirstByte (status);
}

std::optional<juce::MidiMessage> decodeShortMessage (juce::uint32 packedMessage, double timeStampSeconds)
{
    const juce::uint8 bytes[] = { static_cast<juce::uint8> (packedMessage & 0xff),
                                  static_cast<juce::uint8> ((packedMessage >> 8) & 0xff),
                                  static_cast<juce::uint8> ((packedMessage >> 16) & 0xff) };

    // Checked first because the length lookup below needs a status byte.
    if (bytes[0] < 0x80)
        return std::nullopt;

    return juce::MidiMessage (bytes, shortMessageLength (bytes[0]), timeStampSeconds);
}

juce::uint32 packShortMessage (const juce::uint8* bytes, int numBytes)
{
    juce::uint32 packed = 0;

    // Bytes 0x90, 0x3C, 0x64 pack to 0x643C90; bytes past the third are dropped, and absent ones
    // stay zero.
    for (int i = 0; i < juce::jmin (numBytes, 3); ++i)
        packed |= static_cast<juce::uint32> (bytes[i]) << (8 * i);

    return packed;
}

} // namespace quorvella::platform
