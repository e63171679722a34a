/*
 * Replaces the JACK library's process-wide error and information printers with handlers that
 * discard each line; elsewhere the body is empty.
 */
#include "JackClientMessages.h"

#include <juce_core/juce_core.h>

#if JUCE_LINUX || JUCE_BSD
 #include <jack/jack.h>
#endif

namespace quorvella::platform
{

void silenceJackClientMessages()
{
   #if JUCE_LINUX || JUCE_BSD
    jack_set_error_function ([] (const char*) {});
    jack_set_info_function ([] (const char*) {});
   #endif
}

} // namespace quorvella::platform
