#pragma once

namespace quorvella
{

/** How a hosted LV2 instance does the work its plugin schedules through the worker extension.

    The framework's LV2 host always hands that work to its background thread, offline too (its
    offline switch never reaches its scheduler), and frees an instance without waiting for work
    that thread is doing, or will still do, for it: an instrument that loads its samples or kit
    that way renders silence offline, and a process that ends while the work runs crashes in code
    that is no longer loaded. The harness stands between the host and every plugin it
    instantiates, so that

    - an offline instance does its work at once, inside the processing call that scheduled it,
      and takes the response before that call returns (as an offline LV2 host does);
    - a realtime instance's work still goes to the host's thread, and freeing the instance waits
      for work under way and drops the work still queued for it. */
enum class Lv2WorkMode { realtime, offline };

/** The mode of the LV2 instances made from now on, on any thread: those the harness makes, and
    those the framework's host makes again in their place on each prepareToPlay (it cannot change
    an instance's rate otherwise), which must keep the mode of the one they replace. A process
    hosts offline instances (a render, a check, a batch worker) or realtime ones (the live render,
    the window), so the mode of the last instance the harness made is the mode of all; realtime
    until one is made. */
void setLv2WorkMode (Lv2WorkMode);

} // namespace quorvella
