#include "LatencyShift.h"

#include <algorithm>

namespace quorvella
{

LatencyShift::LatencyShift (int initialLatency, int samplesWanted)
    : initial (std::max (0, initialLatency)), wanted (samplesWanted), latency (initial)
{
}

std::pair<int, int> LatencyShift::take (int blockLength, int latencyNow)
{
    // The block was rendered under the latency known before it; a change shows from the next.
    const auto drop = std::min (blockLength, latency - dropped);
    const auto keep = std::min (blockLength - drop, wanted - kept);
    dropped += drop;
    kept += keep;

    if (latencyNow < dropped)
        lowest = std::min (lowest.value_or (latencyNow), std::max (0, latencyNow));

    latency = std::max (latency, latencyNow);
    return { drop, keep };
}

std::optional<std::pair<int, int>> LatencyShift::fall() const
{
    if (! lowest.has_value())
        return std::nullopt;

    return std::make_pair (initial, *lowest);
}

} // namespace quorvella
