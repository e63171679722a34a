// The framing of a supervised copy's reported result, the same on every platform.

#include "Processes.h"

namespace quorvella::platform
{

namespace
{
    constexpr char resultMark[4] = { 'Q', 'R', 'E', 'S' };
    constexpr size_t trailerSize = 8;
}

juce::MemoryBlock encodeSupervisedResult (int exitCode, const juce::MemoryBlock& heldOutput)
{
    juce::MemoryOutputStream bytes;
    bytes.write (heldOutput.getData(), heldOutput.getSize());
    bytes.writeInt (exitCode);
    bytes.write (resultMark, sizeof (resultMark));
    return bytes.getMemoryBlock();
}

void decodeSupervisedResult (const juce::MemoryBlock& channelBytes, CopyEnding& into)
{
    const auto size = channelBytes.getSize();
    const auto* bytes = static_cast<const char*> (channelBytes.getData());

    if (size < trailerSize || std::memcmp (bytes + size - sizeof (resultMark), resultMark, sizeof (resultMark)) != 0)
        return;

    into.reported = true;
    into.reportedExitCode = static_cast<int> (juce::ByteOrder::littleEndianInt (bytes + size - trailerSize));
    into.result = juce::MemoryBlock (bytes, size - trailerSize);
}

} // namespace quorvella::platform
