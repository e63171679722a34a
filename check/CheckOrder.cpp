#include "CheckOrder.h"

namespace quorvella
{

const juce::StringArray& suiteOrder()
{
    // A new check's name goes where it is to run; the suite refuses to run while a declared
    // check is missing here or a name here has no check.
    static const juce::StringArray order {
        "renders",
        "ready",
        "silence",
        "release",
        "tail",
        "deterministic",
        "blockSize",
        "sampleRate",
        "state",
        "stateParameters",
        "reset",
        "parameters",
        "velocity",
        "tuning",
        "sustain",
        "allNotesOff",
        "stuckNotes",
        "polyphony",
        "programs",
        "buses",
        "denormals",
        "realtimeCost",
        "clicks",
        "threadSafety",
        "allocations",
        "realtimeSafety",
    };
    return order;
}

} // namespace quorvella
