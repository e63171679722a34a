/*
 * Keeps QUORVELLA_VERSION behind one function that returns it as a string.
 */
#include "HarnessVersion.h"
#include "HarnessVersionNumber.h"

namespace quorvella
{

juce::String harnessVersion()
{
    return QUORVELLA_VERSION;
}

} // namespace quorvella
