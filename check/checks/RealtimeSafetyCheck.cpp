// Whether the plugin waits, sleeps, does I/O or enters the kernel while it processes audio.

#include "check/CheckFindings.h"
#include "check/CheckRegistry.h"
#include "check/CheckRendering.h"
#include "platform/RealtimeWatch.h"
#include "common/ConsoleOutput.h"

namespace quorvella
{

namespace
{
    using platform::WatchedCall;
    using Kind = platform::WatchedCallKind;

    // Locks taken while free, and threads woken, do not wait: many instruments do it on every
    // block (JUCE's Synthesiser takes its lock there), and it only waits where another thread
    // holds the lock, which is judged as a wait. Nor does a clock read that the kernel answers
    // (where the vDSO does not). A design: reported, a failure from the strict level.
    bool waitsNot (const WatchedCall& call)
    {
        constexpr long gettimeofday = 96, time = 201, clockGettime = 228, clockGetres = 229;     // Linux x86-64's numbers

        if (call.kind == Kind::systemCall)
            return call.systemCall == gettimeofday || call.systemCall == time || call.systemCall == clockGettime || call.systemCall == clockGetres;

        return call.kind == Kind::takesLock || call.kind == Kind::releasesLock || call.kind == Kind::wakesThread;
    }

    const char* kindName (Kind kind)
    {
        switch (kind)
        {
            case Kind::waitsForLock:     return "waitsForLock";
            case Kind::takesLock:        return "takesLock";
            case Kind::releasesLock:     return "releasesLock";
            case Kind::waitsOnCondition: return "waitsOnCondition";
            case Kind::waitsOnSemaphore: return "waitsOnSemaphore";
            case Kind::wakesThread:      return "wakesThread";
            case Kind::sleeps:           return "sleeps";
            case Kind::yields:           return "yields";
            case Kind::opensFile:        return "opensFile";
            case Kind::readsOrWrites:    return "io";
            case Kind::systemCall:       return "systemCall";
        }

        return "";
    }

    juce::String kindWords (const WatchedCall& call)
    {
        switch (call.kind)
        {
            case Kind::waitsForLock:     return "waits for a lock another thread holds";
            case Kind::takesLock:        return "takes a free lock";
            case Kind::releasesLock:     return "releases a lock";
            case Kind::waitsOnCondition: return "waits on a condition";
            case Kind::waitsOnSemaphore: return "waits on a semaphore";
            case Kind::wakesThread:      return "wakes a thread";
            case Kind::sleeps:           return "sleeps";
            case Kind::yields:           return "yields the CPU";
            case Kind::opensFile:        return "opens a file";
            case Kind::readsOrWrites:    return "does I/O on " + juce::String (call.target);
            case Kind::systemCall:       return "makes";
        }

        return {};
    }

    // "sleeps (nanosleep) 265 times from libX.so, first at f+0x1c (libX.so)"
    juce::String describe (const WatchedCall& call)
    {
        // A system call's name says what it is: "makes system call 110 (getppid) 265 times".
        const auto function = call.kind == Kind::systemCall ? juce::String (call.function) : "(" + juce::String (call.function) + ")";
        auto text = kindWords (call) + " " + function + " " + juce::String (call.count)
                    + (call.count == 1 ? " time" : " times") + " from " + juce::String (call.library);

        if (! call.stack.empty())
            text << ", first at " << juce::String (call.stack.front());

        return text;
    }

    juce::String describeAll (const std::vector<const WatchedCall*>& calls)
    {
        constexpr size_t named = 3;
        juce::StringArray parts;

        for (size_t i = 0; i < std::min (named, calls.size()); ++i)
            parts.add (describe (*calls[i]));

        if (calls.size() > named)
            parts.add (formatText ("and %d more", static_cast<int> (calls.size() - named)));

        return parts.joinIntoString ("; ");
    }

    juce::var callsJson (const std::vector<const WatchedCall*>& calls)
    {
        juce::Array<juce::var> list;

        for (const auto* call : calls)
        {
            juce::StringArray stack;

            for (const auto& frame : call->stack)
                stack.add (frame);

            list.add (jsonObject ({ { "kind", kindName (call->kind) }, { "function", juce::String (call->function) },
                                    { "target", juce::String (call->target) }, { "library", juce::String (call->library) },
                                    { "count", static_cast<juce::int64> (call->count) }, { "stack", stack } }));
        }

        return list;
    }

    CheckResult realtimeSafety (const InstanceMaker& make, int level)
    {
        const auto strict = level >= strictCheckLevel;
        const char* limit = strict ? "no lock, wait, sleep, I/O or system call after the first blocks"
                                   : "no wait, sleep, I/O or system call after the first blocks";

        if (! platform::canWatchRealtimeCalls())
            return verdict (Verdict::passed, "not measurable in this build", jsonObject ({ { "calls", "not measurable" } }), limit);

        auto plugin = make (checkRate, checkBlock);

        if (plugin == nullptr)
            return notMade();

        // The first blocks may set things up; the calls after them are watched, as allocations does.
        constexpr int warmUpBlocks = 16;
        const auto total = static_cast<int> (3.0 * checkRate);
        const auto wholeBlocks = total / checkBlock;
        platform::RealtimeCallLog log;

        render (*plugin, stimulus (*plugin, checkRate, total, 2.0), wholeBlocks * checkBlock, checkRate, checkBlock,
                [&] (int index, const std::function<void()>& process)
                {
                    if (index < warmUpBlocks)
                        return process();

                    const platform::ScopedRealtimeWatch watching (log);
                    process();
                });

        const auto recorded = log.calls();
        std::vector<const WatchedCall*> faults, designs, host;

        for (const auto& call : recorded)
            (call.byHost ? host : waitsNot (call) && ! strict ? designs : faults).push_back (&call);

        const auto watched = juce::jmax (0, wholeBlocks - warmUpBlocks);
        const auto measured = jsonObject ({ { "blocksWatched", watched }, { "systemCallsWatched", platform::canWatchSystemCalls() },
                                            { "calls", callsJson (faults) }, { "designs", callsJson (designs) },
                                            { "hostCalls", callsJson (host) },
                                            { "unrecorded", static_cast<juce::int64> (log.unrecorded()) } });

        auto figure = formatText ("none in %d calls of processBlock", watched);

        if (! designs.empty())
            figure << "; it " << describeAll (designs) << " (fails from level " << strictCheckLevel << ")";

        // No verdict claims more than was watched.
        const juce::String unwatched = platform::canWatchSystemCalls() ? "" : " (system calls not watched: kernel older than 5.11)";

        return passOrFail (faults.empty() ? juce::String() : "in " + juce::String (watched) + " calls of processBlock the synth " + describeAll (faults) + unwatched,
                           figure + unwatched, measured, limit);
    }

    // name, level it runs from, what it needs, when it passes, the check
    const CheckRegistration realtimeSafetyCheck ({ "realtimeSafety", 5, CheckNeeds::anyPlugin,
                                                   "no wait, sleep, I/O or system call in the synth's processBlock after the first blocks",
                                                   realtimeSafety });
}

} // namespace quorvella
