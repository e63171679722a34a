#pragma once

// Free of the framework: the instrument is built on the VST3 SDK's own classes.

#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <limits>
#include <vector>

namespace plain
{

/** Walks through the parameter changes a host queued for one block in the order of their
    samples, so that the processor can take each at its own sample. Allocates only when made. */
class ParameterChangeCursor
{
public:
    /** A cursor for up to maxQueues queues a block (one per parameter the host may change). */
    explicit ParameterChangeCursor (size_t maxQueues) : positions (maxQueues) {}

    /** Starts on a block's changes (which may be none). */
    void start (Steinberg::Vst::IParameterChanges* changes);

    /** The sample of the earliest change not yet taken; none: the largest int32. */
    Steinberg::int32 nextOffset() const;

    /** Hands every change not yet taken up to and including sample offset to apply (ID, value),
        queue by queue. */
    template <typename Apply>
    void takeUntil (Steinberg::int32 offset, Apply&& apply)
    {
        for (Steinberg::int32 q = 0; q < queueCount; ++q)
        {
            auto* queue = block->getParameterData (q);

            if (queue == nullptr)
                continue;

            auto& position = positions[static_cast<size_t> (q)];
            Steinberg::int32 sample = 0;
            Steinberg::Vst::ParamValue value = 0.0;

            while (position < queue->getPointCount()
                   && queue->getPoint (position, sample, value) == Steinberg::kResultOk
                   && sample <= offset)
            {
                apply (queue->getParameterId(), value);
                ++position;
            }
        }
    }

    static constexpr Steinberg::int32 none = std::numeric_limits<Steinberg::int32>::max();

private:
    Steinberg::Vst::IParameterChanges* block = nullptr;
    Steinberg::int32 queueCount = 0;
    std::vector<Steinberg::int32> positions;
};

} // namespace plain
