#pragma once

#include <cmath>
#include <optional>

namespace quorvella
{

/** Whether two samples are the same: equal, both NaN, or the same infinity. The one meaning of
    "the same" for every comparison of audio the harness makes. */
inline bool sameSample (float a, float b) noexcept
{
    return a == b || (std::isnan (a) && std::isnan (b));
}

/** How far apart two samples are, when that is a finite number; nothing when either is NaN or
    infinite, or they are too far apart for a float (a mismatch no distance measures, unless
    sameSample). */
inline std::optional<float> finiteDistance (float a, float b) noexcept
{
    const auto distance = std::abs (a - b);
    return std::isfinite (distance) ? std::optional<float> (distance) : std::nullopt;
}

} // namespace quorvella
