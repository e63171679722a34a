#include "MidiShortMessage.h"

namespace quorvella::platform
{

int shortMessageLength (juce::uint8 status)
{
    if (status < 0xc0) return 3;          // 0x80-0xbf: note off/on, aftertouch, controller
    if (status < 0xe0) return 2;          // program change, channel pressure
    if (status < 0xf0) return 3;          // pitch bend

    switch (status)
    {
        case 0xf1: return 2;              // time code quarter frame
        case 0xf2: return 3;              // song position
        case 0xf3: return 2;              // song select
        default:   return 1;
    }
}

std::optional<juce::MidiMessage> decodeShortMessage (juce::uint32 packedMessage, double timeStampSeconds)
{
    const juce::uint8 bytes[] = { static_cast<juce::uint8> (packedMessage & 0xff),
                                  static_cast<juce::uint8> ((packedMessage >> 8) & 0xff),
                                  static_cast<juce::uint8> ((packedMessage >> 16) & 0xff) };

    if (bytes[0] < 0x80)
        return std::nullopt;

    return juce::MidiMessage (bytes, shortMessageLength (bytes[0]), timeStampSeconds);
}

juce::uint32 packShortMessage (const juce::uint8* bytes, int numBytes)
{
    juce::uint32 packed = 0;

    for (int i = 0; i < juce::jmin (numBytes, 3); ++i)
        packed |= static_cast<juce::uint32> (bytes[i]) << (8 * i);

    return packed;
}

} // namespace quorvella::platform
