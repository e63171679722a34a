#pragma once

#include <functional>

namespace quorvella::test
{

/** Waits (up to the time-out) until the condition holds; true when it did. */
bool waitUntil (const std::function<bool()>& condition, int timeoutMs = 5000);

} // namespace quorvella::test
