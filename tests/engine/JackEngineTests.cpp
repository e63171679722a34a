/*
 * Checks the engine while a device thread calls it back on its own, which the block-by-block tests
 * cannot show. Three tests run on a JACK server and one on a simulated ASIO machine. The test's
 * thread changes the routing, synth, block size or notes while callbacks go on, so results are
 * awaited with a time limit or read after a sleep. The last test follows the order in which the
 * engine is torn down.
 */
#include "support/JackServer.h"
#include "support/RecordingPlugin.h"
#include "support/SimulatedAudioMachine.h"
#include "support/TestPaths.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

namespace quorvella
{

namespace
{
    /** An engine on a private JACK server (the dummy driver: a real-time paced graph without
        hardware), with the user's folders and MIDI isolated. */
    struct JackEngine
    {
        // The order of these members is the order of start-up: the folders are isolated before the
        // server starts, and the server runs before the engine looks for it. Destruction is
        // reversed, so the engine lets go of the device while the server is still there.
        test::IsolatedUserFolders folders;
        test::JackServer server;
        test::InMemoryMidiInputs midi;
        test::RecordingConsole console;
        std::unique_ptr<TestAudioProcessor> engine = std::make_unique<TestAudioProcessor> (true, console, midi.createBackend());
        // Initialised after the engine, so it keeps what was printed while the engine was built
        // and opened its device.
        const juce::String startOutput = console.standardOutput();
    };
}

TEST (JackEngine, OpensTheServerAndCallsBackInRealTime)
{
    JackEngine jack;
    ASSERT_TRUE (jack.server.isRunning());

    auto* device = jack.engine->deviceManager.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr) << jack.startOutput << jack.console.standardError();
    EXPECT_EQ (device->getTypeName(), "JACK");
    EXPECT_TRUE (jack.startOutput.contains ("[device] audioDeviceAboutToStart name=" + device->getName() + " sr=48000 bs=512 cb="))
        << jack.startOutput;
    EXPECT_TRUE (juce::String (jack.server.listPorts()).contains ("QuorvellaHarness:"));

    // Counted over the time that really passed (a sleep on a busy machine lasts longer than asked).
    ASSERT_TRUE (test::waitUntil ([&] { return jack.engine->callbackCount > 0; }));
    const auto before = jack.engine->callbackCount.load();
    const auto started = juce::Time::getMillisecondCounterHiRes();
    juce::Thread::sleep (2000);
    const auto perSecond = static_cast<double> (jack.engine->callbackCount.load() - before)
                         / ((juce::Time::getMillisecondCounterHiRes() - started) / 1000.0);

    // 48000 / 512 = 93.75 callbacks a second; the tolerance accepts 78.75 to 108.75.
    EXPECT_NEAR (perSecond, 48000.0 / 512.0, 15.0);
}

TEST (JackEngine, KeyboardNoteSoundsOnTheFirstTwoOutputs)
{
    JackEngine jack;
    ASSERT_TRUE (jack.server.isRunning());

    // The outputs come back on the inputs; the instrument without an input bus ignores them.
    ASSERT_TRUE (jack.server.connect ("QuorvellaHarness:out_1", "QuorvellaHarness:in_1"));
    ASSERT_TRUE (jack.server.connect ("QuorvellaHarness:out_2", "QuorvellaHarness:in_2"));

    ASSERT_TRUE (jack.engine->loadSynth (test::referenceNoInputBundle().getFullPathName()));
    // Must come before the note, because preparing silences the voices.
    jack.engine->prepare (48000.0, 512);

    for (const int input : { 0, 1 })
    {
        jack.engine->selectedInputChannel = input;
        // 200 ms is about 19 callbacks of 512 samples, enough for the level to follow the new
        // routing.
        juce::Thread::sleep (200);
        EXPECT_EQ (jack.engine->inputLevelDb, -100.0f) << "silence before the note, input " << input;
    }

    jack.engine->keyboardState.noteOn (1, 69, 1.0f);

    // The note is never released, so it still sounds when the second input has its turn.
    for (const int input : { 0, 1 })
    {
        jack.engine->selectedInputChannel = input;
        EXPECT_TRUE (test::waitUntil ([&] { return jack.engine->inputLevelDb > -20.0f; }, 2000)) << "input " << input;
    }

    EXPECT_GT (jack.engine->masterLevelDb, -20.0f);
    EXPECT_EQ (jack.engine->heldNotesText(), "69");
}

TEST (JackEngine, SynthCanBeReplacedAndPreparedWhileTheDeviceRuns)
{
    JackEngine jack;
    ASSERT_TRUE (jack.server.isRunning());

    for (int round = 0; round < 12; ++round)
    {
        // Even rounds load the instrument with two outputs and odd rounds the one with ten, so the
        // channel count changes at every replacement under a running callback.
        ASSERT_TRUE (jack.engine->loadSynth ((round % 2 == 0 ? test::referenceSynthBundle() : test::referenceTenOutputBundle()).getFullPathName()));
        const auto hits = jack.engine->synthBlockHits.load();

        // The server goes on delivering 512 samples whatever is prepared: at 64 each callback is
        // cut into 8 pieces, and at 2048 it is shorter than the prepared size. The last value
        // matches the server again.
        for (const int blockSize : { 64, 512, 2048, 512 })
        {
            jack.engine->prepare (48000.0, blockSize);
            juce::Thread::sleep (5);
        }

        // At least four more callbacks must pass through the new synth after it was loaded.
        EXPECT_TRUE (test::waitUntil ([&] { return jack.engine->synthBlockHits > hits + 3; }, 3000)) << round;
    }

    // Preparing silences the instrument's voices; a note struck afterwards sounds.
    jack.engine->keyboardState.noteOn (1, 60, 0.8f);

    // Round 11 was the last and is odd, so the instrument heard here is the one with ten outputs.
    EXPECT_TRUE (test::waitUntil ([&] { return jack.engine->masterLevelDb > -40.0f; }, 2000));
}

TEST (JackEngine, NoCallbackReachesTheSynthOnceTeardownBegins)
{
    test::SimulatedAudioMachine machine;
    machine.asio->devices = { { "Sim ASIO", 2, 2, 48000.0, 64 } };
    machine.midi.addDevice ("Keys");

    auto engine = machine.makeEngine();
    auto plugin = std::make_unique<test::RecordingPlugin> (2, 2);
    // Valid only until the engine is reset, which destroys the plugin; what is needed from it
    // later is noted by the hooks below.
    auto* synth = plugin.get();
    engine->installSynth (std::move (plugin));
    engine->prepare (48000.0, 64);

    std::vector<juce::String> order;
    // Notes which MIDI inputs are closed at the moment of release; "Keys" in the expected text
    // means that they close first.
    synth->onRelease = [&] { order.push_back ("synth released: " + machine.midi.closedInputs().joinIntoString (",")); };
    synth->onDestroy = [&]
    {
        const auto log = machine.asio->getLog();
        // The misuse count is read here because the plugin is gone afterwards. The last log entry
        // tells whether the device was still open at that moment.
        order.push_back ("synth destroyed, misused " + juce::String (synth->misuses.load()) + " times, then: " + log[log.size() - 1]);
    };

    // More than ten blocks show that the device's thread is really using the synth when teardown
    // begins.
    ASSERT_TRUE (test::waitUntil ([&] { return synth->blockLengths().size() > 10; }));

    engine.reset();

    const auto log = machine.asio->getLog();
    // The synth is released and destroyed once each while the device is still open, its last entry
    // being "open". Closing the device follows, so the engine has to keep later callbacks away
    // from the synth itself.
    EXPECT_EQ (order, (std::vector<juce::String> { "synth released: Keys", "synth destroyed, misused 0 times, then: open Sim ASIO" }));
    EXPECT_EQ (log[log.size() - 1], "close Sim ASIO");
}

} // namespace quorvella
