#include "platform/NativeMidiInput.h"

#include <gtest/gtest.h>

namespace quorvella
{

// The system's own MIDI inputs (WinMM on Windows, the ALSA sequencer on Linux). These machines
// have no MIDI hardware, so what is checked is the way an input that is not there is refused.
TEST (NativeMidiInput, IndicesBeyondTheListedInputsAreRefused)
{
    const auto backend = platform::createNativeMidiInputBackend();
    ASSERT_NE (backend, nullptr);

    const auto count = backend->getNumDevices();

    for (const auto index : { count, count + 1 })
    {
        EXPECT_FALSE (backend->getDeviceName (index).has_value()) << index;
        EXPECT_EQ (backend->open (index, [] (juce::uint32) {}), nullptr) << index;
    }
}

} // namespace quorvella
