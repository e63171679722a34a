#pragma once

#include <juce_core/juce_core.h>

namespace quorvella
{

/** A bundle of the harness's own that stands in for a VST3 bundle whose factory names its classes
    only in its Unicode class information (which the framework's loader does not read); nothing
    for any other bundle. The bundle's factory is asked once per process. The stand-in's library
    (the harness's module "quorvella-vst3-shim", beside the executable) forwards to the bundle's
    library and fills the plain class information in from the Unicode one, names in UTF-8. Made
    once per bundle and process, in a temporary folder that goes when the process ends (or, where
    it could not, with the next process that makes one). Nothing when the harness's module is
    missing or the folder cannot be written. */
juce::File unicodeStandInFor (const juce::File& bundle);

/** Deletes the stand-ins' folders in the temporary folder whose processes have ended: a process
    killed outright cannot delete its own. For a process that ends copies of itself that may have
    made stand-ins (a batch its workers), once they have ended. */
void removeUnicodeStandInsOfEndedProcesses();

} // namespace quorvella
