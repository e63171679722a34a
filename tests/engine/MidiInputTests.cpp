/*
 * Follows MIDI from an input or the on-screen keyboard through the engine's callback to the synth,
 * and checks the texts that show held notes and the last controller. Messages are sent from a
 * second thread, and the callback is then run by hand to take them, so nothing reaches the
 * recording synth until a block runs. Opening and rescanning of inputs is tested on engines
 * without that callback driver. Inputs must be opened before a message can be delivered.
 */
#include "engine/CallbackDriver.h"
#include "engine/TestAudioProcessor.h"

#include "support/InMemoryMidiInputs.h"
#include "support/RecordingConsole.h"
#include "support/RecordingPlugin.h"
#include "support/SimulatedAudioMachine.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <thread>

namespace quorvella
{

namespace
{
    // Packs a short message with the status in the lowest byte: packed (0x90, 60, 100) gives
    // 0x00643c90, as 60 is 0x3c and 100 is 0x64.
    juce::uint32 packed (int status, int data1, int data2 = 0)
    {
        return static_cast<juce::uint32> (status | (data1 << 8) | (data2 << 16));
    }

    /** An engine without a device whose callback the test runs by hand, with a recording
        synthesizer and MIDI inputs in memory. */
    struct MidiEngine
    {
        // All members, including those declared further down, are ready when this body runs. The
        // device must be added before the inputs are opened, and the synth pointer is taken before
        // ownership moves to the engine.
        MidiEngine()
        {
            midi.addDevice ("Keys");
            engine.openAllMidiInputs();

            auto plugin = std::make_unique<test::RecordingPlugin> (2, 2);
            synth = plugin.get();
            engine.installSynth (std::move (plugin));
            engine.prepare (48000.0, 256);
        }

        void runBlock() { device.runBlock (256); }

        // Sends from a thread of its own, as a driver would, then lets the callback take it.
        void sendFromDriverThread (std::vector<juce::uint32> messages)
        {
            std::thread driver ([&] { for (auto m : messages) EXPECT_TRUE (midi.send ("Keys", m)); });
            // Joining first guarantees that each message has been handed over before the callback
            // runs; it also keeps the captured references valid.
            driver.join();
            juce::Thread::sleep (10);
            runBlock();
        }

        // Reduces the recorded events to their bytes, so that tests can compare them with literal
        // lists.
        std::vector<std::vector<juce::uint8>> synthMessages() const
        {
            std::vector<std::vector<juce::uint8>> messages;

            for (const auto& event : synth->events())
                messages.push_back (event.bytes);

            return messages;
        }

        test::InMemoryMidiInputs midi;
        test::RecordingConsole console;
        TestAudioProcessor engine { false, console, midi.createBackend() };
        test::RecordingPlugin* synth = nullptr;
        CallbackDriver device { engine, 0, 2, 256 };
    };

    using Bytes = std::vector<juce::uint8>;
}

TEST (MidiInput, OpeningAndRescanning)
{
    test::InMemoryMidiInputs midi;
    midi.addDevice ("Keys");
    // The second argument makes the input busy: it is listed but cannot be opened.
    midi.addDevice ("Pads", true);
    test::RecordingConsole console;
    TestAudioProcessor engine (false, console, midi.createBackend());

    engine.openAllMidiInputs();
    EXPECT_EQ (engine.openMidiInputNames(), juce::StringArray ("Keys"));
    EXPECT_EQ (engine.busyMidiInputs, juce::StringArray ("Pads"));

    // A rescan returns true only when it opened something, so with "Pads" still busy it returns
    // false and keeps the name in the busy list.
    EXPECT_FALSE (engine.rescanMidiInputs());
    EXPECT_EQ (engine.busyMidiInputs, juce::StringArray ("Pads"));

    midi.setBusy ("Pads", false);
    EXPECT_TRUE (engine.rescanMidiInputs());
    EXPECT_TRUE (engine.busyMidiInputs.isEmpty());
    EXPECT_EQ (engine.openMidiInputNames(), juce::StringArray ({ "Keys", "Pads" }));

    midi.addDevice ("Plugged In Later");
    EXPECT_TRUE (engine.rescanMidiInputs());
    EXPECT_EQ (engine.openMidiInputNames().size(), 3);
    // Everything present is already open, so another rescan reports no change and must not open an
    // input twice.
    EXPECT_FALSE (engine.rescanMidiInputs());
}

TEST (MidiInput, EngineWithoutDeviceOpensNothingByItself)
{
    test::InMemoryMidiInputs midi;
    midi.addDevice ("Keys");
    test::RecordingConsole console;
    TestAudioProcessor engine (false, console, midi.createBackend());

    EXPECT_TRUE (engine.openMidiInputNames().isEmpty());
    // The send is refused because nobody has opened the input.
    EXPECT_FALSE (midi.send ("Keys", packed (0x90, 60, 100)));
}

TEST (MidiInput, EngineWithDeviceOpensEveryInputAndClosesThemFirst)
{
    test::SimulatedAudioMachine machine;
    machine.asio->devices = { { "Sim ASIO" } };
    machine.midi.addDevice ("Keys");
    machine.midi.addDevice ("Pads");

    auto engine = machine.makeEngine();
    EXPECT_EQ (engine->openMidiInputNames(), juce::StringArray ({ "Keys", "Pads" }));

    engine.reset();
    // The closed list survives the engine because it belongs to the machine.
    EXPECT_EQ (machine.midi.closedInputs(), juce::StringArray ({ "Keys", "Pads" }));
}

TEST (MidiInput, ShortMessagesFromTheDriverThreadReachTheSynth)
{
    MidiEngine m;
    // The fourth value, 0x00643c, has 0x3c where the status should be. A status byte is at least
    // 0x80, so the engine drops it, and four of the five messages arrive. The program change is
    // two bytes long, not three.
    m.sendFromDriverThread ({ packed (0x90, 60, 100), packed (0x90, 64, 90), packed (0x90, 67, 80), 0x00643c, packed (0xc5, 7) });

    EXPECT_EQ (m.synthMessages(), (std::vector<Bytes> { { 0x90, 60, 100 }, { 0x90, 64, 90 }, { 0x90, 67, 80 }, { 0xc5, 7 } }));
    EXPECT_EQ (m.engine.heldNotesText(), "60, 64, 67");

    // A note-on with velocity 0 counts as a release, so 64 goes as well as 60, and only 67 is
    // still held.
    m.sendFromDriverThread ({ packed (0x90, 64, 0), packed (0x80, 60, 0) });
    EXPECT_EQ (m.engine.heldNotesText(), "67");

    m.sendFromDriverThread ({ packed (0x80, 67, 0) });
    EXPECT_EQ (m.engine.heldNotesText(), "None");
}

TEST (MidiInput, ControlChangesAreShownAndReachTheSynthTwice)
{
    MidiEngine m;
    EXPECT_EQ (m.engine.lastControllerText(), "");

    m.sendFromDriverThread ({ packed (0xb0, 7, 100) });
    EXPECT_EQ (m.engine.lastControllerText(), "CC#7 ch1 val=100");
    // One controller message was sent but two are expected: this pins that the synth receives each
    // control change twice, unlike notes.
    EXPECT_EQ (m.synthMessages(), (std::vector<Bytes> { { 0xb0, 7, 100 }, { 0xb0, 7, 100 } }));

    // The low four bits of 0xbf are 15, and channels are shown from 1, hence channel 16.
    m.sendFromDriverThread ({ packed (0xbf, 1, 64) });
    EXPECT_EQ (m.engine.lastCcChannel, 16);
    EXPECT_EQ (m.engine.lastControllerText(), "CC#1 ch16 val=64");

    // Moving the time stamp back makes the text expire at once, without a wait of a second and a
    // half.
    m.engine.lastCcTimeMs = juce::Time::currentTimeMillis() - 1501;
    EXPECT_EQ (m.engine.lastControllerText(), "");
}

TEST (MidiInput, KeyboardEventsJoinTheHardwareOnes)
{
    MidiEngine m;
    m.engine.keyboardState.noteOn (1, 72, 0.5f);
    m.sendFromDriverThread ({ packed (0x90, 48, 100) });

    const auto messages = m.synthMessages();
    // Just the number is checked, not the order of the two sources. Two also means that the
    // hardware note, which is entered into the keyboard state as well, is not sent to the synth a
    // second time from there.
    ASSERT_EQ (messages.size(), 2u);
    EXPECT_EQ (m.engine.heldNotesText(), "48, 72");
    EXPECT_TRUE (m.engine.keyboardState.isNoteOn (1, 48));
}

} // namespace quorvella
