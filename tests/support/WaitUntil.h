#pragma once

#include <functional>

namespace quorvella::test
{

/** Waits (up to the time-out) until the condition holds, asking it again every interval; true
    when it did. */
bool waitUntil (const std::function<bool()>& condition, int timeoutMs = 5000, int intervalMs = 5);

} // namespace quorvella::test
