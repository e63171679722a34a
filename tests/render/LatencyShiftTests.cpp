#include "render/LatencyShift.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorvella
{

// Blocks of 100 samples, 250 wanted, each block's latency as the plugin reports it after it:
// what is dropped and kept of each, and what is still to render after them.
TEST (LatencyShift, DropsTheLatencyFromTheFrontAsItIsReported)
{
    struct Case
    {
        const char* what;
        int initial;
        std::vector<int> latencies;
        std::vector<std::pair<int, int>> taken;
        int stillToRender;
        bool fell;
    };

    const Case cases[] = {
        { "none", 0, { 0, 0, 0 }, { { 0, 100 }, { 0, 100 }, { 0, 50 } }, 0, false },
        { "steady", 130, { 130, 130, 130, 130 }, { { 100, 0 }, { 30, 70 }, { 0, 100 }, { 0, 80 } }, 0, false },
        { "grows after the first block", 30, { 80, 80, 80 }, { { 30, 70 }, { 50, 50 }, { 0, 100 } }, 30, false },
        { "falls below what was dropped", 50, { 10, 10, 10 }, { { 50, 50 }, { 0, 100 }, { 0, 100 } }, 0, true },
    };

    for (const auto& c : cases)
    {
        LatencyShift shift (c.initial, 250);
        EXPECT_EQ (shift.stillToRender(), 250 + c.initial) << c.what;

        for (size_t i = 0; i < c.latencies.size(); ++i)
            EXPECT_EQ (shift.take (100, c.latencies[i]), c.taken[i]) << c.what << ", block " << i;

        EXPECT_EQ (shift.stillToRender(), c.stillToRender) << c.what;
        EXPECT_EQ (shift.fall().has_value(), c.fell) << c.what;
    }

    LatencyShift fallen (50, 250);
    fallen.take (100, 20);
    fallen.take (100, 5);
    EXPECT_EQ (fallen.fall(), std::make_pair (50, 5));
}

} // namespace quorvella
