/*
 * Copies audio from the producer into ring slots and lets a second thread pass the published ones
 * to the consumer callback. published and consumed are running totals: their difference is the
 * number of slots in use, and each modulo the ring size gives an index. The mutex guards both
 * totals and the two flags, while filling belongs to the producer alone. Nothing may be pushed
 * after finish(), since no thread is left to empty the ring.
 */
#include "BlockConsumerThread.h"

namespace quorvella
{

namespace
{
    constexpr size_t ringSize = 8;
    constexpr int slotSamples = 16384;
}

BlockConsumerThread::BlockConsumerThread (int numChannels, Consumer c)
    : consumer (std::move (c)), ring (ringSize)
{
    for (auto& slot : ring)
        slot.audio.setSize (numChannels, slotSamples);

    thread = std::thread ([this] { consumeUntilFinished(); });
}

BlockConsumerThread::~BlockConsumerThread()
{
    finish();
}

bool BlockConsumerThread::push (const juce::AudioBuffer<float>& block)
{
    return push (block, block.getNumSamples());
}

bool BlockConsumerThread::push (const juce::AudioBuffer<float>& block, int numSamples)
{
    for (int done = 0; done < numSamples;)
    {
        if (filling == nullptr && (filling = waitForFreeSlot()) == nullptr)
            return false;

        // 20000 samples pushed into an empty slot go as 16384, which publishes it, and 3616, which
        // wait in the next slot for later pushes or finish().
        const auto count = juce::jmin (numSamples - done, slotSamples - filling->numSamples);

        for (int ch = 0; ch < filling->audio.getNumChannels(); ++ch)
            filling->audio.copyFrom (ch, filling->numSamples, block, ch, done, count);

        filling->numSamples += count;
        done += count;

        if (filling->numSamples == slotSamples)
            publishFilledSlot();
    }

    const std::lock_guard<std::mutex> guard (lock);
    return ! failed;
}

BlockConsumerThread::Slot* BlockConsumerThread::waitForFreeSlot()
{
    std::unique_lock<std::mutex> guard (lock);
    changed.wait (guard, [this] { return failed || published - consumed < ring.size(); });

    if (failed)
        return nullptr;

    // The consumer does not touch this slot until it is published.
    auto& slot = ring[published % ring.size()];
    slot.numSamples = 0;
    return &slot;
}

void BlockConsumerThread::publishFilledSlot()
{
    const std::lock_guard<std::mutex> guard (lock);
    filling = nullptr;
    ++published;
    changed.notify_all();
}

bool BlockConsumerThread::finish()
{
    if (filling != nullptr)
        publishFilledSlot();

    {
        const std::lock_guard<std::mutex> guard (lock);
        finishing = true;
        changed.notify_all();
    }

    // Joinable only the first time, so the destructor can call finish() again after an explicit
    // call.
    if (thread.joinable())
        thread.join();

    const std::lock_guard<std::mutex> guard (lock);
    return ! failed;
}

void BlockConsumerThread::consumeUntilFinished()
{
    for (;;)
    {
        std::unique_lock<std::mutex> guard (lock);
        changed.wait (guard, [this] { return consumed < published || finishing; });

        if (consumed == published)
            return; // finishing, and nothing is left

        const auto& slot = ring[consumed % ring.size()];
        guard.unlock();

        // Runs without the lock so that the producer can fill other slots meanwhile; this slot is
        // not reused, because consumed has not moved yet.
        const auto ok = consumer (slot.audio.getArrayOfReadPointers(), slot.numSamples);

        guard.lock();
        ++consumed;
        failed = ! ok;
        changed.notify_all();

        if (failed)
            return;
    }
}

} // namespace quorvella
