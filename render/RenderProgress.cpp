/*
 * Shows how far a render has come, on a status line that is rewritten in place. The render calls
 * update for each block, which drops most calls by time, and the destructor clears the line if one
 * was shown.
 */
#include "RenderProgress.h"

#include "RenderMessages.h"
#include "common/ConsoleOutput.h"

namespace quorvella
{

namespace
{
    constexpr double firstShownAfterMs = 1000.0;
    constexpr double shownEveryMs = 250.0;
}

RenderProgress::RenderProgress (ConsoleOutput& consoleToUse, double rate, int expected)
    : console (consoleToUse),
      sampleRate (rate),
      expectedSamples (expected),
      onTerminal (consoleToUse.errorIsTerminal()),
      startMs (juce::Time::getMillisecondCounterHiRes())
{
}

RenderProgress::~RenderProgress()
{
    if (showing)
        console.showErrorStatus ({});
}

void RenderProgress::update (juce::int64 samplesDone)
{
    if (! onTerminal)
        return;

    const auto nowMs = juce::Time::getMillisecondCounterHiRes();

    // With a start at 5000 ms, the line first appears at 6000 ms or later, then again no sooner
    // than 250 ms after the last one.
    if (nowMs - startMs < firstShownAfterMs || nowMs - lastShownMs < shownEveryMs)
        return;

    console.showErrorStatus (describeRenderProgress (samplesDone, expectedSamples, sampleRate, (nowMs - startMs) / 1000.0));
    lastShownMs = nowMs;
    showing = true;
}

juce::String describeRenderProgress (juce::int64 samplesDone, int expectedSamples, double sampleRate, double elapsedSeconds)
{
    const auto doneSeconds = static_cast<double> (samplesDone) / sampleRate;
    const auto speed = elapsedSeconds > 0.0 ? doneSeconds / elapsedSeconds : 0.0;

    if (samplesDone > expectedSamples)
        return renderMessage (formatText ("%.1f s rendered (tail), %.1f x real time", doneSeconds, speed));

    // The product is 64-bit, so it does not overflow, and the division rounds down: 600000 of
    // 2880000 samples gives 20. A length of 0 counts as 100.
    const auto percent = expectedSamples > 0 ? static_cast<int> (100 * samplesDone / expectedSamples) : 100;
    return renderMessage (formatText ("%.1f of %.1f s rendered (%d %%), %.1f x real time",
                                      doneSeconds, expectedSamples / sampleRate, percent, speed));
}

} // namespace quorvella
