/*
 * The first get() reads the three variables into a function-local static, whose initialisation is
 * thread-safe; later calls return that same object, so changing a variable afterwards has no
 * effect.
 */
#include "CallbackSwitches.h"

#include "platform/ProcessEnvironment.h"

namespace quorvella
{

const CallbackSwitches& CallbackSwitches::get()
{
    static const CallbackSwitches switches = []
    {
        const auto on = [] (const char* name) { return platform::getEnvironmentVariable (name) == "1"; };

        CallbackSwitches s;
        s.injectSidechain = on ("QUORVELLA_INJECT_SIDECHAIN");
        s.minimalCallback = on ("QUORVELLA_MINIMAL_CALLBACK");
        s.selfTestTone = on ("QUORVELLA_SELFTEST_TONE");
        return s;
    }();

    return switches;
}

} // namespace quorvella
