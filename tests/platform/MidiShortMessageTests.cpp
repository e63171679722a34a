/*
 * Tests the conversion between MIDI messages and the single integer that holds a short one, status
 * in the lowest byte, and the message length that follows from the status.
 */
#include "platform/MidiShortMessage.h"

#include <gtest/gtest.h>

namespace quorvella::platform
{

TEST (MidiShortMessage, LengthsByStatus)
{
    // Below 0xf0 the upper four bits decide and the channel does not matter; from 0xf0 on, each
    // status has its own length.
    const std::pair<int, int> cases[] = {
        { 0x80, 3 }, { 0x90, 3 }, { 0xa5, 3 }, { 0xbf, 3 }, { 0xc0, 2 }, { 0xd7, 2 }, { 0xdf, 2 }, { 0xe0, 3 }, { 0xef, 3 },
        { 0xf0, 1 }, { 0xf1, 2 }, { 0xf2, 3 }, { 0xf3, 2 }, { 0xf4, 1 }, { 0xf8, 1 }, { 0xfe, 1 }, { 0xff, 1 },
    };

    for (const auto& [status, length] : cases)
        EXPECT_EQ (shortMessageLength (static_cast<juce::uint8> (status)), length) << std::hex << status;
}

TEST (MidiShortMessage, Decoding)
{
    // Read from the lowest byte: 0x90 is note on, 0x3c is note 60 and 0x64 is velocity 100.
    const auto noteOn = decodeShortMessage (0x00643c90, 12.5);
    ASSERT_TRUE (noteOn.has_value());
    EXPECT_TRUE (noteOn->isNoteOn());
    EXPECT_EQ (noteOn->getNoteNumber(), 60);
    EXPECT_EQ (noteOn->getVelocity(), 100);
    EXPECT_EQ (noteOn->getTimeStamp(), 12.5);

    // The 5 in 0xc5 counts channels from zero, while getChannel() counts from one.
    const auto program = decodeShortMessage (0x000007c5, 0.0);
    ASSERT_TRUE (program.has_value());
    EXPECT_EQ (program->getRawDataSize(), 2);
    EXPECT_TRUE (program->isProgramChange());
    EXPECT_EQ (program->getChannel(), 6);

    EXPECT_EQ (decodeShortMessage (0x0000643c, 0.0), std::nullopt);   // running status: no status byte
    EXPECT_EQ (decodeShortMessage (0x000000f8, 0.0)->getRawDataSize(), 1);
}

TEST (MidiShortMessage, Packing)
{
    const juce::uint8 bytes[] = { 0xb0, 7, 100 };
    EXPECT_EQ (packShortMessage (bytes, 3), 0x006407b0u);
    // The length decides, not the array: bytes beyond it stay zero in the result.
    EXPECT_EQ (packShortMessage (bytes, 1), 0xb0u);
}

} // namespace quorvella::platform
