// MIDI input through the Windows multimedia interface (WinMM): every input device, opened with
// a callback function that receives short messages on a WinMM thread.

#include "NativeMidiInput.h"

#if JUCE_WINDOWS

#include <windows.h>
#include <mmsystem.h>

namespace quorvella::platform
{

namespace
{
    // Lists the devices by index and opens them as Input objects. WinMM gets the address of an
    // Input at opening and passes it back with each callback, which is how a message finds its
    // receiver.
    class WinMidiInputBackend final : public MidiInputBackend
    {
    public:
        int getNumDevices() override
        {
            return static_cast<int> (midiInGetNumDevs());
        }

        std::optional<juce::String> getDeviceName (int index) override
        {
            MIDIINCAPSA caps;
            ZeroMemory (&caps, sizeof (caps));

            if (midiInGetDevCapsA (static_cast<UINT_PTR> (index), &caps, sizeof (caps)) != MMSYSERR_NOERROR)
                return std::nullopt;

            return juce::String (caps.szPname);
        }

        std::unique_ptr<OpenMidiInput> open (int index, ShortMessageReceiver receiver) override
        {
            auto input = std::make_unique<Input> (std::move (receiver));

            // The Input is created before the device is opened because its address is the
            // callback's instance value. It stays on the heap at that address when the unique_ptr
            // is returned.
            if (midiInOpen (&input->handle, static_cast<UINT> (index), reinterpret_cast<DWORD_PTR> (&midiInputProc),
                            reinterpret_cast<DWORD_PTR> (input.get()), CALLBACK_FUNCTION) != MMSYSERR_NOERROR)
                return nullptr;

            // An opened device delivers no messages until it is started.
            midiInStart (input->handle);
            return input;
        }

    private:
        struct Input final : OpenMidiInput
        {
            explicit Input (ShortMessageReceiver r) : receiver (std::move (r)) {}

            ~Input() override
            {
                if (handle != nullptr)
                {
                    // Input is stopped and reset before the handle is closed. The receiver is
                    // destroyed after this body has run, so it still exists while the device is
                    // being shut down.
                    midiInStop (handle);
                    midiInReset (handle);
                    midiInClose (handle);
                }
            }

            ShortMessageReceiver receiver;
            HMIDIIN handle = nullptr;
        };

        static void CALLBACK midiInputProc (HMIDIIN, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR)
        {
            // Other notifications, such as opening and closing, are ignored. The message comes
            // packed with its status in the lowest byte: 0x007F3C90 is status 0x90, note 60,
            // velocity 127.
            if (message == MIM_DATA)
                reinterpret_cast<Input*> (instance)->receiver (static_cast<juce::uint32> (param1));
        }
    };
}

std::unique_ptr<MidiInputBackend> createNativeMidiInputBackend()
{
    return std::make_unique<WinMidiInputBackend>();
}

} // namespace quorvella::platform

#endif
