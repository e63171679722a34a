// Whether the plugin survives its parameters being changed from the message thread, as an
// editor changes them, while its audio thread processes.

#include "check/CheckFindings.h"
#include "check/CheckParameters.h"
#include "check/CheckRegistry.h"
#include "check/CheckRendering.h"
#include "common/ConsoleOutput.h"
#include "platform/ThreadPlacement.h"

#include <thread>

namespace quorvella
{

namespace
{
    constexpr int blocksToProcess = 2000;
    constexpr double longestWaitSeconds = 60.0;

    // Moments at which changes were handed over while a processBlock call was under way: until
    // there are this many, the audio thread goes on with another 2000 blocks (at most 100 runs,
    // each taking less than 3 s, and none started after 20 s); fewer at the end, and the check
    // could not exercise what it judges. A plugin whose blocks take microseconds needs many runs
    // for its calls to be caught often enough.
    constexpr int fewestLandings = 20;
    constexpr int mostRuns = 100;
    constexpr double lastRunStartsBeforeSeconds = 20.0;

    // What the audio thread rendered (its latest run of blocks, and the samples that were not
    // numbers in all of them), and whether it is inside a processBlock call; shared with it, so
    // that a thread that never returns does not outlive what it writes to. It starts once the
    // first round of changes is made, so that a plugin that processes fast cannot finish before
    // anything changed.
    struct AudioThreadResult
    {
        juce::AudioBuffer<float> audio;
        int nanCount = 0, infCount = 0, runs = 0;
        std::atomic<bool> changing { false }, inside { false }, enough { false }, done { false };
    };

    CheckResult threadSafety (const InstanceMaker& make, int)
    {
        auto plugin = make (checkRate, checkBlock);

        if (plugin == nullptr)
            return notMade();

        const auto judged = judgedParameters (*plugin);
        const auto& parameters = judged.judged;

        if (parameters.empty())
            return notApplicable ("the plugin has no automatable parameters", judged.figures());

        // The chord (or the tone) held for most of the render, processed on a thread of its own
        // while this, the message thread, sets every judged parameter in turn, round after round,
        // to values spread over their range (a golden-ratio sequence). Both threads share one CPU
        // and this one sleeps a little after each round: waking, it takes the CPU from the audio
        // thread wherever that is, so that changes land inside processBlock calls on any machine
        // (on several free cores the two would rarely overlap for a plugin that processes fast).
        const auto total = blocksToProcess * checkBlock;
        auto result = std::make_shared<AudioThreadResult>();
        auto* instance = plugin.get();
        const auto played = stimulus (*plugin, checkRate, total, 0.9 * total / checkRate);

        std::thread audioThread ([result, instance, played, total]
        {
            const platform::ScopedSharedCpu sharedCpu;

            while (! result->changing)
                std::this_thread::yield();

            // Another run only while runs are quick, so that a slow plugin is not taken for a
            // stuck one.
            auto quick = true;
            const auto firstRunStarted = juce::Time::getMillisecondCounterHiRes();
            const auto early = [firstRunStarted] { return juce::Time::getMillisecondCounterHiRes() - firstRunStarted < 1000.0 * lastRunStartsBeforeSeconds; };

            while (result->runs < mostRuns && (result->runs == 0 || (! result->enough && quick && early() && result->nanCount + result->infCount == 0)))
            {
                const auto runStarted = juce::Time::getMillisecondCounterHiRes();
                result->audio = render (*instance, played, total, checkRate, checkBlock,
                                        [&result] (int, const std::function<void()>& process)
                                        {
                                            result->inside = true;
                                            process();
                                            result->inside = false;
                                        });
                const auto levels = levelsOf (result->audio);
                result->nanCount += levels.nanCount;
                result->infCount += levels.infCount;
                ++result->runs;
                quick = juce::Time::getMillisecondCounterHiRes() - runStarted < 3000.0;
            }

            result->done = true;
        });

        const platform::ScopedSharedCpu sharedCpu;
        const auto started = juce::Time::getMillisecondCounterHiRes();
        int rounds = 0, landed = 0, landings = 0;

        while (! result->done && juce::Time::getMillisecondCounterHiRes() < started + longestWaitSeconds * 1000.0)
        {
            for (size_t i = 0; i < parameters.size(); ++i)
                parameters[i]->setValueNotifyingHost (static_cast<float> (std::fmod (0.5 + 0.6180339887 * static_cast<double> (rounds + static_cast<int> (i)), 1.0)));

            ++rounds;
            result->changing = true;

            // The framework's host hands the changes to the plugin's edit controller from the
            // message loop, which runs after each round, as an editor's thread runs it: what it
            // hands over while the audio thread is inside processBlock (held there, sharing this
            // CPU, while this thread runs) lands during the call.
            if (result->inside)
            {
                landed += static_cast<int> (parameters.size());
                result->enough = ++landings >= fewestLandings;
            }

            juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
            std::this_thread::sleep_for (std::chrono::microseconds (100));
        }

        auto figures = judged.figures();
        figures.getDynamicObject()->setProperty ("rounds", rounds);
        figures.getDynamicObject()->setProperty ("changesDuringProcessBlock", landed);
        figures.getDynamicObject()->setProperty ("landings", landings);
        figures.getDynamicObject()->setProperty ("sharedCpu", sharedCpu.placed());

        if (! result->done)
        {
            // The audio thread is stuck inside the plugin: neither may be taken down under it.
            audioThread.detach();
            plugin.release();
            return verdict (Verdict::failed,
                            formatText ("processBlock did not get through %d blocks within %.0f s while the parameters changed", blocksToProcess, longestWaitSeconds),
                            figures, jsonObject ({}));
        }

        audioThread.join();
        const auto blocks = result->runs * blocksToProcess;
        figures.getDynamicObject()->setProperty ("blocks", blocks);
        figures.getDynamicObject()->setProperty ("nanCount", result->nanCount);
        figures.getDynamicObject()->setProperty ("infCount", result->infCount);
        const auto limits = jsonObject ({ { "nanCount", 0 }, { "infCount", 0 }, { "landingsAtLeast", fewestLandings } });
        CheckAudio audio { std::move (result->audio), std::nullopt, checkRate, "the chord while the parameters changed (the last 2000 blocks)" };

        if (result->nanCount > 0 || result->infCount > 0)
            return verdict (Verdict::failed,
                            formatText ("while another thread changed its parameters, it gave %d NaN and %d Inf samples", result->nanCount, result->infCount),
                            figures, limits, std::move (audio));

        // Too few changes landed while it processed to say that it copes with them.
        if (landings < fewestLandings)
            return verdict (Verdict::warning,
                            formatText ("not measured: changes were handed over during processBlock only %d times in %d blocks (%d needed)", landings, blocks,
                                        fewestLandings),
                            figures, limits, std::move (audio));

        return verdict (Verdict::passed,
                        formatText ("%d blocks, %d parameter changes while processBlock ran (%d parameters changed %d times each)", blocks, landed,
                                    static_cast<int> (parameters.size()), rounds)
                            + (judged.leftOut().isNotEmpty() ? " (" + judged.leftOut() + ")" : juce::String()),
                        figures, limits, std::move (audio));
    }

    // name, level it runs from, what it needs, when it passes, the check
    const CheckRegistration threadSafetyCheck ({ "threadSafety", 3, CheckNeeds::anyPlugin,
                                                 "blocks processed while the message thread changes every parameter, until 20 changes land inside processBlock: no crash, hang, NaN or Inf",
                                                 threadSafety });
}

} // namespace quorvella
