#include "WarmUp.h"

#include "OfflineRender.h"

namespace quorvella
{

void warmUp (juce::AudioProcessor& processor, int samples, double sampleRate, int blockSize)
{
    auto* messages = juce::MessageManager::getInstance();
    const auto startMs = juce::Time::getMillisecondCounterHiRes();
    juce::int64 processed = 0;

    renderOffline ({ processor, samples, sampleRate, blockSize },
                   [&] (const juce::AudioBuffer<float>& block)
                   {
                       processed += block.getNumSamples();
                       const auto playsAtMs = startMs + static_cast<double> (processed) / sampleRate * 1000.0;

                       // Dispatched at least once, so that pending work is done even when the
                       // blocks take longer than they play.
                       do
                           messages->runDispatchLoopUntil (juce::jlimit (0, 20, juce::roundToInt (playsAtMs - juce::Time::getMillisecondCounterHiRes())));
                       while (juce::Time::getMillisecondCounterHiRes() < playsAtMs);

                       return true;
                   });
}

} // namespace quorvella
