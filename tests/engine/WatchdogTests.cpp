/*
 * Drives the engine's stall watchdog by hand: a simulated ASIO device stops its callbacks, the
 * test moves the clock, and each tick's console output shows whether a reopen was tried. Callbacks
 * run in real time while the watchdog sees only the test's clock, so a test first waits for the
 * count to come to rest and then ticks at chosen times. The last two tests cover engines that must
 * stay quiet however long the clock runs.
 */
#include "support/SimulatedAudioMachine.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

namespace quorvella
{

namespace
{
    /** An engine on a simulated ASIO device whose watchdog reads a clock the test moves. */
    struct WatchedEngine
    {
        WatchedEngine()
        {
            machine.asio->devices = { { "Sim ASIO", 2, 2, 48000.0, 128 } };
            engine = machine.makeEngine();
            // The lambda holds this object's address, so the fixture must stay where it was built.
            engine->millisecondClock = [this] { return now; };
        }

        // A callback may still be under way when the stall is set, so this polls until two reads
        // 20 ms apart agree. Starting from -1 keeps the first read from counting as settled.
        void stallAndSettle()
        {
            machine.asio->stalled = true;
            juce::int64 last = -1;
            test::waitUntil ([&] { const auto c = engine->callbackCount.load(); const auto settled = c == last; last = c; juce::Thread::sleep (20); return settled; });
        }

        juce::String tickAt (juce::uint32 time)
        {
            now = time;
            machine.console.clear();
            engine->watchdogTick();
            return machine.console.standardOutput();
        }

        test::SimulatedAudioMachine machine;
        std::unique_ptr<TestAudioProcessor> engine;
        juce::uint32 now = 1000;
    };
}

TEST (Watchdog, StallLongerThan700msReopensTheDevice)
{
    WatchedEngine w;
    ASSERT_TRUE (test::waitUntil ([&] { return w.engine->callbackCount > 0; }));
    w.stallAndSettle();

    // The first tick takes the settled count as its baseline at 1000; 1700 is exactly 700 ms later
    // and still quiet, 1701 is over the limit.
    EXPECT_EQ (w.tickAt (1000), "");
    EXPECT_EQ (w.tickAt (1700), "");

    const auto count = w.engine->callbackCount.load();
    const auto logBefore = w.machine.asio->getLog().size();
    const auto printed = w.tickAt (1701);
    const auto expected = "[device] WATCHDOG: ASIO stalled at cb=" + juce::String (count) + juce::String (juce::CharPointer_UTF8 (" for 701ms \xe2\x80\x94 attempt 1 (deviceOpen=1)\n"));

    EXPECT_TRUE (printed.startsWith (expected)) << printed;
    EXPECT_TRUE (printed.contains ("[device] audioDeviceStopped cb=")) << printed;
    EXPECT_TRUE (printed.contains ("[device] audioDeviceAboutToStart name=Sim ASIO")) << printed;
    EXPECT_TRUE (printed.endsWith ("[device] WATCHDOG reopen (stall): dev='Sim ASIO' in=2 out=2 err=''\n")) << printed;
    const auto log = w.machine.asio->getLog();
    EXPECT_EQ (juce::StringArray (log.strings.begin() + logBefore, log.size() - logBefore).joinIntoString (","),
               "close Sim ASIO,open Sim ASIO");

    // The wait starts afresh at the attempt: 2401 - 1701 = 700 is quiet, 2402 gives 701.
    EXPECT_EQ (w.tickAt (2401), "");
    EXPECT_TRUE (w.tickAt (2402).contains ("attempt 2"));
}

TEST (Watchdog, AttemptsStopAfterTwenty)
{
    WatchedEngine w;
    ASSERT_TRUE (test::waitUntil ([&] { return w.engine->callbackCount > 0; }));
    w.stallAndSettle();
    w.tickAt (1000);

    juce::String printed;

    // On a 50 ms grid the first step above 700 is 750, so attempt 20 falls at 1000 + 20 * 750 =
    // 16000. The ticks run on to 19750, which leaves room for five more.
    for (juce::uint32 t = 1050; t < 1050 + 25 * 750; t += 50)
        printed << w.tickAt (t);

    EXPECT_EQ (w.engine->reopenAttempts, 20);
    EXPECT_TRUE (printed.contains ("attempt 20 (deviceOpen=1)"));
    EXPECT_FALSE (printed.contains ("attempt 21"));

    int reopens = 0;

    for (const auto& line : juce::StringArray::fromLines (printed))
        reopens += line.startsWith ("[device] WATCHDOG reopen (stall)") ? 1 : 0;

    EXPECT_EQ (reopens, 20);
}

TEST (Watchdog, RecoveryStopsReopeningButKeepsTheCount)
{
    WatchedEngine w;
    ASSERT_TRUE (test::waitUntil ([&] { return w.engine->callbackCount > 0; }));
    w.stallAndSettle();
    w.tickAt (1000);
    EXPECT_TRUE (w.tickAt (1800).contains ("attempt 1"));

    w.machine.asio->stalled = false;
    const auto before = w.engine->callbackCount.load();
    ASSERT_TRUE (test::waitUntil ([&] { return w.engine->callbackCount > before + 5; }));
    EXPECT_EQ (w.tickAt (3000), "");

    w.stallAndSettle();
    // Ticking at 3000 again takes in callbacks that ran after the previous tick, so the new stall
    // is timed from here.
    EXPECT_EQ (w.tickAt (3000), "");
    EXPECT_TRUE (w.tickAt (3800).contains ("attempt 2"));
}

TEST (Watchdog, DeviceThatNeverStartedIsLeftAlone)
{
    test::SimulatedAudioMachine machine;
    machine.asio->devices = { { "Sim ASIO" } };
    // Set before the engine is made, so that no callback ever arrives.
    machine.asio->stalled = true;

    auto engine = machine.makeEngine();
    juce::uint32 now = 1000;
    engine->millisecondClock = [&] { return now; };
    machine.console.clear();

    for (; now < 10000; now += 50)
        engine->watchdogTick();

    EXPECT_EQ (machine.console.standardOutput(), "");
    EXPECT_EQ (engine->reopenAttempts, 0);
}

TEST (Watchdog, EngineWithoutDeviceNeverWatches)
{
    test::SimulatedAudioMachine machine;
    auto engine = machine.makeEngine (false);
    // A count above zero, so that a count of zero cannot be what keeps the watchdog quiet.
    engine->callbackCount = 5;
    juce::uint32 now = 1000;
    engine->millisecondClock = [&] { return now; };

    for (; now < 5000; now += 50)
        engine->watchdogTick();

    EXPECT_EQ (machine.console.standardOutput(), "");
}

} // namespace quorvella
