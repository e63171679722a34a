#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quorvella
{

/** Hands rendered audio, in order, to a consumer running on a thread of its own, so that
    storing and measuring it overlaps with rendering what follows. Blocks are gathered into the
    buffers of a fixed ring and handed over a buffer at a time (few hand-overs, so waking the
    consumer costs little); the producer waits while the ring is full. Once the consumer reports
    a failure, nothing further is consumed. */
class BlockConsumerThread
{
public:
    /** Receives numSamples samples of every channel; returns false on failure. */
    using Consumer = std::function<bool (const float* const* channels, int numSamples)>;

    BlockConsumerThread (int numChannels, Consumer);

    /** Waits for every handed-over block to be consumed. */
    ~BlockConsumerThread();

    /** Copies the first channels of a block for the consumer. False once the consumer has
        failed. */
    bool push (const juce::AudioBuffer<float>& block);

    /** The same for the block's first numSamples samples only. */
    bool push (const juce::AudioBuffer<float>& block, int numSamples);

    /** Hands over what is gathered and waits until everything has been consumed. False when the
        consumer failed. */
    bool finish();

private:
    struct Slot
    {
        juce::AudioBuffer<float> audio;
        int numSamples = 0;
    };

    Slot* waitForFreeSlot();
    void publishFilledSlot();
    void consumeUntilFinished();

    const Consumer consumer;
    std::vector<Slot> ring;

    std::mutex lock;
    std::condition_variable changed;
    Slot* filling = nullptr;       // owned by the producer until published
    size_t published = 0, consumed = 0;
    bool finishing = false, failed = false;

    std::thread thread;
};

} // namespace quorvella
