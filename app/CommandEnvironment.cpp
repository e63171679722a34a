/*
 * Points Qt at its offscreen platform on Linux when neither display variable holds a value;
 * elsewhere the function's body compiles to nothing.
 */
#include "CommandEnvironment.h"

#include "platform/ProcessEnvironment.h"

namespace quorvella
{

void prepareCommandEnvironment()
{
   #if JUCE_LINUX
    const auto noDisplay = platform::getEnvironmentVariable ("DISPLAY").isEmpty() && platform::getEnvironmentVariable ("WAYLAND_DISPLAY").isEmpty();

    if (noDisplay && platform::getEnvironmentVariable ("QT_QPA_PLATFORM").isEmpty())
        platform::setEnvironmentVariable ("QT_QPA_PLATFORM", "offscreen");
   #endif
}

} // namespace quorvella
