// Whether the plugin survives its parameters being changed from the message thread, as an
// editor changes them, while its audio thread processes.

#include "check/CheckFindings.h"
#include "check/CheckRegistry.h"
#include "check/CheckRendering.h"
#include "common/ConsoleOutput.h"

#include <thread>

namespace quorvella
{

namespace
{
    constexpr int blocksToProcess = 2000;
    constexpr double longestWaitSeconds = 60.0;

    // What the audio thread rendered; shared with it, so that a thread that never returns does
    // not outlive what it writes to. It starts once the first round of changes is made, so that
    // a plugin that processes fast cannot finish before anything changed.
    struct AudioThreadResult
    {
        juce::AudioBuffer<float> audio;
        std::atomic<bool> changing { false }, done { false };
    };

    CheckResult threadSafety (const InstanceMaker& make, int)
    {
        auto plugin = make (checkRate, checkBlock);

        if (plugin == nullptr)
            return notMade ("threadSafety");

        const auto parameters = automatableParameters (*plugin);

        if (parameters.empty())
            return notApplicable ("threadSafety", "the plugin has no automatable parameters");

        // The chord (or the tone) held for most of the render, processed on a thread of its own
        // while this, the message thread, sets every automatable parameter in turn, round after
        // round, to values spread over their range (a golden-ratio sequence).
        const auto total = blocksToProcess * checkBlock;
        auto result = std::make_shared<AudioThreadResult>();
        auto* instance = plugin.get();
        const auto played = stimulus (*plugin, checkRate, total, 0.9 * total / checkRate);

        std::thread audioThread ([result, instance, played, total]
        {
            while (! result->changing)
                std::this_thread::yield();

            result->audio = render (*instance, played, total, checkRate, checkBlock);
            result->done = true;
        });

        const auto started = juce::Time::getMillisecondCounterHiRes();
        auto pumped = started;
        int rounds = 0;

        while (! result->done && juce::Time::getMillisecondCounterHiRes() < started + longestWaitSeconds * 1000.0)
        {
            for (size_t i = 0; i < parameters.size(); ++i)
                parameters[i]->setValueNotifyingHost (static_cast<float> (std::fmod (0.5 + 0.6180339887 * static_cast<double> (rounds + static_cast<int> (i)), 1.0)));

            ++rounds;
            result->changing = true;

            // The message loop every 5 ms, as an editor's thread runs it between its changes.
            if (const auto now = juce::Time::getMillisecondCounterHiRes(); now >= pumped + 5.0)
            {
                juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
                pumped = now;
            }
        }

        if (! result->done)
        {
            // The audio thread is stuck inside the plugin: neither may be taken down under it.
            audioThread.detach();
            plugin.release();
            return verdict ("threadSafety", Verdict::failed,
                            formatText ("processBlock did not get through %d blocks within %.0f s while the parameters changed", blocksToProcess, longestWaitSeconds),
                            jsonObject ({ { "parameters", static_cast<int> (parameters.size()) }, { "rounds", rounds } }), jsonObject ({}));
        }

        audioThread.join();
        const auto levels = levelsOf (result->audio);
        const auto figures = jsonObject ({ { "blocks", blocksToProcess }, { "parameters", static_cast<int> (parameters.size()) },
                                           { "rounds", rounds }, { "nanCount", levels.nanCount }, { "infCount", levels.infCount } });

        return passOrFail ("threadSafety",
                           levels.nanCount > 0 || levels.infCount > 0
                               ? formatText ("while another thread changed its parameters, it gave %d NaN and %d Inf samples", levels.nanCount, levels.infCount)
                               : juce::String(),
                           formatText ("%d blocks, every one of %d parameters changed %d times meanwhile", blocksToProcess, static_cast<int> (parameters.size()), rounds),
                           figures, jsonObject ({ { "nanCount", 0 }, { "infCount", 0 } }),
                           CheckAudio { std::move (result->audio), std::nullopt, checkRate, "the chord while the parameters changed" });
    }

    // name, position in the suite, level it runs from, what it needs, when it passes, the check
    const CheckRegistration threadSafetyCheck ({ "threadSafety", 105, 3, CheckNeeds::anyPlugin,
                                                 "2000 blocks processed while the message thread changes every parameter: no crash, hang, NaN or Inf",
                                                 threadSafety });
}

} // namespace quorvella
