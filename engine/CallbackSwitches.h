#pragma once

namespace quorvella
{

/** The device callback's test switches, read from the environment once per process; each is on
    only for the exact text "1". */
struct CallbackSwitches
{
    bool injectSidechain = false;   // QUORVELLA_INJECT_SIDECHAIN: a 440 Hz tone replaces the routed input
    bool minimalCallback = false;   // QUORVELLA_MINIMAL_CALLBACK: outputs silenced after the input stage
    bool selfTestTone = false;      // QUORVELLA_SELFTEST_TONE: a 660 Hz tone added to every output

    static const CallbackSwitches& get();
};

} // namespace quorvella
