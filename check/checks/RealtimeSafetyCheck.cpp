// Whether the plugin allocates, waits, sleeps, does I/O or enters the kernel while it processes audio.

#include "check/CheckFindings.h"
#include "check/CheckParameters.h"
#include "check/CheckRegistry.h"
#include "check/CheckRendering.h"
#include "hosting/PluginLoading.h"
#include "platform/RealtimeWatch.h"
#include "common/ConsoleOutput.h"

namespace quorvella
{

namespace
{
    using platform::WatchedCall;
    using Kind = platform::WatchedCallKind;

    // Whose code made a call: the synth's own library, the plugin framework's code compiled into
    // it, a library the synth uses, or the harness (with the framework's hosting code).
    enum class Part { synth, framework, dependency, host };

    // The calls of one kind and function made by one part's code in one library, from one
    // place or more: their count, and the first one's stack.
    struct AttributedCall
    {
        const WatchedCall* call;
        Part part;
        juce::String framework;     // the framework's name, for its code
        long count = 0;

        bool sameAs (const AttributedCall& other) const
        {
            return call->kind == other.call->kind && call->function == other.call->function && call->target == other.call->target
                   && call->library == other.call->library && part == other.part && framework == other.framework;
        }
    };

    // A framework's code inside a plugin, told by the namespace of the first frame's function
    // (after its return type, which a template function's name begins with).
    struct FrameworkCode
    {
        const char* prefix;
        const char* name;
    };

    constexpr FrameworkCode frameworks[] = {
        { "juce::", "JUCE" }, { "DISTRHO::", "DPF" }, { "Steinberg::", "the VST3 SDK" }, { "VSTGUI::", "VSTGUI" },
        { "iplug::", "iPlug2" }, { "lvtk::", "lvtk" }, { "lvz_", "lvz" },
    };

    AttributedCall attribute (const WatchedCall& call, const platform::LoadedCode& synthCode)
    {
        if (call.byHost)
            return { &call, Part::host, {}, call.count };

        if (synthCode.isEmpty() || ! synthCode.contains (call.at))
            return { &call, Part::dependency, {}, call.count };

        const auto firstFrame = call.stack.empty() ? std::string() : call.stack.front();
        const auto name = firstFrame.substr (0, firstFrame.find ('('));

        for (const auto& framework : frameworks)
            if (name.rfind (framework.prefix, 0) == 0 || name.find (std::string (" ") + framework.prefix) != std::string::npos)
                return { &call, Part::framework, framework.name, call.count };

        return { &call, Part::synth, {}, call.count };
    }

    bool isHeapCall (const WatchedCall& call)
    {
        return call.kind == Kind::allocates || call.kind == Kind::frees;
    }

    // Below the strict level some calls do not fail. Locks taken while free, and threads woken,
    // do not wait: many instruments do it on every block (JUCE's Synthesiser takes its lock
    // there), and it only waits where another thread holds the lock, which is judged as a wait.
    // Nor does a clock read that the kernel answers (where the vDSO does not). The synth's own
    // heap calls are the allocations check's to judge (it counts those its library makes); those
    // of the libraries it uses, which that check does not see, are judged here.
    bool passesBelowStrict (const AttributedCall& attributed)
    {
        constexpr long gettimeofday = 96, time = 201, clockGettime = 228, clockGetres = 229;     // Linux x86-64's numbers
        const auto& call = *attributed.call;

        if (call.kind == Kind::systemCall)
            return call.systemCall == gettimeofday || call.systemCall == time || call.systemCall == clockGettime || call.systemCall == clockGetres;

        if (isHeapCall (call))
            return attributed.part != Part::dependency;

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
            case Kind::allocates:        return "allocates";
            case Kind::frees:            return "frees";
        }

        return "";
    }

    const char* partName (Part part)
    {
        switch (part)
        {
            case Part::synth:      return "synth";
            case Part::framework:  return "framework";
            case Part::dependency: return "dependency";
            case Part::host:       return "host";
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
            case Kind::allocates:        return "allocates";
            case Kind::frees:            return "frees";
        }

        return {};
    }

    juce::String whose (const AttributedCall& attributed)
    {
        switch (attributed.part)
        {
            case Part::synth:      return " (the synth's own code)";
            case Part::framework:  return " (" + attributed.framework + "'s code in the synth)";
            case Part::dependency: return " (a library the synth uses)";
            case Part::host:       return " (the harness)";
        }

        return {};
    }

    // "sleeps (nanosleep) 265 times from libX.so (the synth's own code), first at f+0x1c (libX.so)"
    juce::String describe (const AttributedCall& attributed)
    {
        const auto& call = *attributed.call;
        // A system call's name says what it is: "makes system call 110 (getppid) 265 times".
        const auto function = call.kind == Kind::systemCall ? juce::String (call.function) : "(" + juce::String (call.function) + ")";
        auto text = kindWords (call) + " " + function + " " + juce::String (attributed.count)
                    + (attributed.count == 1 ? " time" : " times") + " from " + juce::String (call.library) + whose (attributed);

        if (! call.stack.empty())
            text << ", first at " << juce::String (call.stack.front());

        return text;
    }

    juce::String describeAll (const std::vector<AttributedCall>& calls)
    {
        constexpr size_t named = 3;
        juce::StringArray parts;

        for (size_t i = 0; i < std::min (named, calls.size()); ++i)
            parts.add (describe (calls[i]));

        if (calls.size() > named)
            parts.add (formatText ("and %d more", static_cast<int> (calls.size() - named)));

        return parts.joinIntoString ("; ");
    }

    juce::var callsJson (const std::vector<AttributedCall>& calls)
    {
        juce::Array<juce::var> list;

        for (const auto& attributed : calls)
        {
            const auto& call = *attributed.call;
            juce::StringArray stack;

            for (const auto& frame : call.stack)
                stack.add (frame);

            auto entry = jsonObject ({ { "kind", kindName (call.kind) }, { "function", juce::String (call.function) },
                                       { "target", juce::String (call.target) }, { "library", juce::String (call.library) },
                                       { "part", partName (attributed.part) },
                                       { "count", static_cast<juce::int64> (attributed.count) }, { "stack", stack } });

            if (attributed.part == Part::framework)
                entry.getDynamicObject()->setProperty ("framework", attributed.framework);

            list.add (entry);
        }

        return list;
    }

    // What the synth is played while it is watched: the chord, released at 2 s; from 0.5 s to
    // 1 s each parameter a host automates moved by half its range; from 1.25 s to 1.75 s the next
    // program, where it has more than one; and the tempo from 120 to 90 beats a minute at 1.5 s.
    struct WatchedPlaying
    {
        Stimulus played;
        TransportMap transport;
    };

    WatchedPlaying watchedPlaying (juce::AudioPluginInstance& plugin, int totalSamples)
    {
        WatchedPlaying playing { stimulus (plugin, checkRate, totalSamples, 2.0), TransportMap (120.0, 4, 4, { { 1500.0, 90.0 } }, {}) };
        const auto at = [] (double seconds) { return static_cast<int> (seconds * checkRate); };
        const auto parameters = judgedParameters (plugin).judged;

        for (auto* parameter : parameters)
        {
            const auto value = parameter->getValue();
            playing.played.changes.push_back ({ at (0.5), parameter, nearestStep (*parameter, value < 0.5f ? value + 0.5f : value - 0.5f) });
        }

        for (auto* parameter : parameters)
            playing.played.changes.push_back ({ at (1.0), parameter, parameter->getValue() });

        if (const auto programs = plugin.getNumPrograms(); programs > 1)
        {
            const auto current = juce::jlimit (0, programs - 1, plugin.getCurrentProgram());
            playing.played.changes.push_back ({ at (1.25), nullptr, 0.0f, (current + 1) % programs });
            playing.played.changes.push_back ({ at (1.75), nullptr, 0.0f, current });
        }

        return playing;
    }

    juce::String notWatchedHere()
    {
       #if defined (_WIN32)
        return "not watched on Windows: a plugin's DLL makes its calls through its own C runtime, which the harness does not replace";
       #else
        return "not measurable in this build";
       #endif
    }

    CheckResult realtimeSafety (const InstanceMaker& make, int level)
    {
        const auto strict = level >= strictCheckLevel;
        const char* limit = strict ? "no allocation, lock, wait, sleep, I/O or system call after the first blocks"
                                   : "no wait, sleep, I/O or system call, nor a library's allocation, after the first blocks";

        if (! platform::canWatchRealtimeCalls())
            return verdict (Verdict::skipped, notWatchedHere(), jsonObject ({ { "calls", "not watched" } }), limit);

        auto plugin = make (checkRate, checkBlock);

        if (plugin == nullptr)
            return notMade();

        // The first blocks may set things up; the calls after them are watched, as allocations does.
        constexpr int warmUpBlocks = 16;
        const auto total = static_cast<int> (3.0 * checkRate);
        const auto wholeBlocks = total / checkBlock;
        auto playing = watchedPlaying (*plugin, wholeBlocks * checkBlock);
        RenderPlayHead playHead (playing.transport, checkRate);
        platform::RealtimeCallLog log;
        auto watched = 0;

        plugin->setPlayHead (&playHead);
        renderOffline ({ *plugin, wholeBlocks * checkBlock, checkRate, checkBlock, &playing.played.events, &playing.played.changes,
                         playing.played.input.has_value() ? &*playing.played.input : nullptr,
                         [&] (int index, const std::function<void()>& process)
                         {
                             if (index < warmUpBlocks)
                                 return process();

                             const platform::ScopedRealtimeWatch watching (log);
                             process();
                             ++watched;
                         },
                         &playHead });
        plugin->setPlayHead (nullptr);

        const auto recorded = log.calls();
        const auto synthCode = pluginCode (*plugin);
        std::vector<AttributedCall> faults, reported, host;

        for (const auto& call : recorded)
        {
            const auto attributed = attribute (call, synthCode);
            auto& into = attributed.part == Part::host ? host : passesBelowStrict (attributed) && ! strict ? reported : faults;
            const auto same = std::find_if (into.begin(), into.end(), [&] (const auto& a) { return a.sameAs (attributed); });

            if (same != into.end())
                same->count += attributed.count;
            else
                into.push_back (attributed);
        }

        const auto measured = jsonObject ({ { "processCallsWatched", watched }, { "systemCallsWatched", platform::canWatchSystemCalls() },
                                            { "heapCallsWatched", platform::canWatchHeapCalls() },
                                            { "calls", callsJson (faults) }, { "designs", callsJson (reported) },
                                            { "hostCalls", callsJson (host) },
                                            { "unrecorded", static_cast<juce::int64> (log.unrecorded()) } });

        auto figure = formatText ("none in %d calls of processBlock", watched);

        if (! reported.empty())
            figure << "; it " << describeAll (reported) << " (fails from level " << strictCheckLevel << ")";

        // No verdict claims more than was watched.
        juce::StringArray unwatched;

        if (! platform::canWatchSystemCalls())
            unwatched.add ("system calls not watched: kernel older than 5.11");

        if (! platform::canWatchHeapCalls())
            unwatched.add ("heap calls not watched in this build");

        const auto notWatched = unwatched.isEmpty() ? juce::String() : " (" + unwatched.joinIntoString ("; ") + ")";

        return passOrFail (faults.empty() ? juce::String() : "in " + juce::String (watched) + " calls of processBlock the synth " + describeAll (faults) + notWatched,
                           figure + notWatched, measured, limit);
    }

    // name, level it runs from, what it needs, when it passes, the check
    const CheckRegistration realtimeSafetyCheck ({ "realtimeSafety", 5, CheckNeeds::anyPlugin,
                                                   "no wait, sleep, I/O or system call in the synth's processBlock after the first blocks, "
                                                   "nor an allocation by a library it uses; from level 8 no lock or allocation either",
                                                   realtimeSafety });
}

} // namespace quorvella
