/*
 * Keeps one read position per queue of the host's block: start rewinds them, nextOffset peeks at
 * the earliest pending change, and takeUntil in the header advances them.
 */
#include "plain/ParameterChangeCursor.h"

#include <algorithm>

namespace plain
{

void ParameterChangeCursor::start (Steinberg::Vst::IParameterChanges* changes)
{
    block = changes;
    // A host sends a queue per parameter it changes; any beyond the parameters are not looked at.
    queueCount = changes != nullptr ? std::clamp (changes->getParameterCount(), Steinberg::int32 { 0 },
                                                  static_cast<Steinberg::int32> (positions.size()))
                                    : 0;
    // Resets only the entries in use; the vector keeps its size, so nothing is allocated here.
    std::fill (positions.begin(), positions.begin() + queueCount, 0);
}

Steinberg::int32 ParameterChangeCursor::nextOffset() const
{
    auto earliest = none;

    for (Steinberg::int32 q = 0; q < queueCount; ++q)
    {
        auto* queue = block->getParameterData (q);
        const auto position = positions[static_cast<size_t> (q)];
        Steinberg::int32 sample = 0;
        Steinberg::Vst::ParamValue value = 0.0;

        // Only the first untaken point of each queue is examined, which relies on points lying in
        // sample order.
        if (queue != nullptr && position < queue->getPointCount()
            && queue->getPoint (position, sample, value) == Steinberg::kResultOk)
            earliest = std::min (earliest, sample);
    }

    return earliest;
}

} // namespace plain
