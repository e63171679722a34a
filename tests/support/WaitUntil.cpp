/*
 * Polls a condition on the calling thread, sleeping between the tries, until it holds or the
 * deadline on the millisecond counter has passed.
 */
#include "WaitUntil.h"

#include <juce_core/juce_core.h>

namespace quorvella::test
{

bool waitUntil (const std::function<bool()>& condition, int timeoutMs, int intervalMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);

    // Asked before the clock is read, so a condition that already holds succeeds even with a
    // time-out of 0.
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;

        juce::Thread::sleep (intervalMs);
    }

    return true;
}

} // namespace quorvella::test
