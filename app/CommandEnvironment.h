#pragma once

namespace quorvella
{

/** Prepares the process environment that the plugins of the command modes (renders, checks,
    batches, queries) read, before any is loaded: with no display to draw on (DISPLAY and
    WAYLAND_DISPLAY empty or unset), QT_QPA_PLATFORM becomes "offscreen" unless the caller set it,
    so that a plugin built on Qt draws off screen instead of ending the process for want of a
    display. Nothing changes on Windows. */
void prepareCommandEnvironment();

} // namespace quorvella
