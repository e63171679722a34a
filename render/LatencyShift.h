#pragma once

#include <optional>
#include <utility>

namespace quorvella
{

/** Takes a plugin's latency out of its output: the first samples it renders, as many as the
    latency it reports, are dropped, so that the kept output starts where its input and events
    start. A latency that grows during the render drops that many more samples where the render
    has got to; one that falls cannot give back samples already dropped, and is noted. */
class LatencyShift
{
public:
    /** samplesWanted: how many samples are to be kept in all. */
    LatencyShift (int initialLatency, int samplesWanted);

    /** For a block of blockLength samples just rendered, after which the plugin reports
        latencyNow: how many of its first samples are dropped, and how many after those are kept
        (never more than are still wanted). */
    std::pair<int, int> take (int blockLength, int latencyNow);

    /** Samples still to be rendered to keep as many as wanted, the drops still due included. */
    int stillToRender() const   { return wanted - kept + (latency - dropped); }

    /** The latency at the start and the smallest it fell to, once it fell below what had been
        dropped; nothing while it has not. */
    std::optional<std::pair<int, int>> fall() const;

private:
    const int initial, wanted;
    int latency, dropped = 0, kept = 0;
    std::optional<int> lowest;
};

} // namespace quorvella
