// Whether a saved state brings the sound back.

#include "check/CheckFindings.h"
#include "check/CheckRegistry.h"
#include "check/CheckRendering.h"
#include "common/ConsoleOutput.h"

namespace quorvella
{

namespace
{
    // Moves the parameters of one instance, loads its saved state into a second, and compares what
    // the two then play. Both get the same stimulus and both have been through letChangesArrive,
    // so a difference in sound points to something the state did not carry over. The order
    // matters: set, let arrive, save, restore, let arrive, render.
    CheckResult state (const InstanceMaker& make, int)
    {
        auto changed = make (checkRate, checkBlock), restored = make (checkRate, checkBlock);

        if (changed == nullptr || restored == nullptr)
            return notMade ("state");

        const auto parameters = automatableParameters (*changed);

        // The values are normalised, so 0.25 is a quarter of the way through each parameter's
        // range, whatever its unit.
        for (auto* parameter : parameters)
            parameter->setValueNotifyingHost (0.25f);

        // Has to run before the state is read, so that the new values have reached the plugin and
        // are in what it saves.
        letChangesArrive (*changed);
        juce::MemoryBlock saved;
        changed->getStateInformation (saved);
        restored->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
        // Both have then processed one block.
        letChangesArrive (*restored);

        const auto total = static_cast<int> (1.5 * checkRate);
        const auto s = stimulus (*changed, checkRate, total, 1.0);
        auto fromState = render (*restored, s, total, checkRate, checkBlock), original = render (*changed, s, total, checkRate, checkBlock);
        // A negative firstSample means that no sample differs by more than sameDbFs allows, which
        // is the passing case below.
        const auto d = sampleDifference (fromState, original, sameDbFs);
        auto measured = differenceJson (d);
        // The var shares its object by reference, so properties set through the pointer end up in
        // measured.
        measured.getDynamicObject()->setProperty ("parametersChanged", static_cast<int> (parameters.size()));
        measured.getDynamicObject()->setProperty ("stateBytes", static_cast<juce::int64> (saved.getSize()));

        return passOrFail ("state",
                           d.firstSample < 0 ? juce::String() : formatText ("the restored state sounds different: up to %.1f dBFS from %s",
                                                                            static_cast<double> (d.largestDbFs), secondsAt (d.firstSample, checkRate).toRawUTF8()),
                           formatText ("%d parameters and %d bytes of state restored", static_cast<int> (parameters.size()), static_cast<int> (saved.getSize())),
                           measured, jsonObject ({ { "largestDifferenceDbFsAtMost", sameDbFs } }),
                           comparison (std::move (fromState), std::move (original), "the restored instance against the one whose state it got"));
    }

    // name, position in the suite, level it runs from, what it needs, when it passes, the check
    const CheckRegistration stateCheck ({ "state", 70, 3, CheckNeeds::anyPlugin,
                                          "a saved state loaded into a fresh instance sounds the same",
                                          state });
}

} // namespace quorvella
