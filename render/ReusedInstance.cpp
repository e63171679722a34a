/*
 * Hands a render either the kept plugin, wound back to the state captured just after loading, or a
 * newly loaded one, with the patch applied last in both cases. willPlay judges events by the
 * controller facts instanceFor gathered, so it comes after it; its verdict waits in a flag for the
 * next instanceFor.
 */
#include "ReusedInstance.h"

#include "ControllerRest.h"
#include "RenderMessages.h"
#include "SynthSetup.h"

namespace quorvella
{

ReusedInstance::ReusedInstance()
{
}

juce::AudioPluginInstance* ReusedInstance::instanceFor (const RenderOptions& options, ConsoleOutput& console)
{
    const Making making { options.synth.synthPath, options.synth.pluginName, options.sampleRate, options.blockSize, options.doublePrecision };

    if (instance != nullptr && making == madeFor && ! replaceBeforeNext)
    {
        bringControllersToRest (*instance, facts);
        instance->setStateInformation (firstState.getData(), static_cast<int> (firstState.getSize()));
        instance->releaseResources();
        instance->prepareToPlay (options.sampleRate, options.blockSize);
    }
    else
    {
        // The old instance goes before the new one loads. If loading fails, the null pointer makes
        // the next call load again.
        instance.reset();
        instance = loadSynth (formats, options.synth, options.sampleRate, options.blockSize, renderMessagePrefix, console,
                              options.doublePrecision ? SamplePrecision::bits64 : SamplePrecision::bits32);

        if (instance == nullptr)
            return nullptr;

        madeFor = making;
        replaceBeforeNext = false;
        // Captured before the patch is applied, so one render's patch is not part of what the next
        // restores.
        firstState.reset();
        instance->getStateInformation (firstState);
        facts = controllerFactsOf (*instance);
    }

    applyPatchFile (*instance, options.synth.patchPath, renderMessagePrefix, console);
    return instance.get();
}

void ReusedInstance::willPlay (const std::vector<ScriptEvent>& events)
{
    replaceBeforeNext = replaceBeforeNext || movesControllersBeyondRest (events, facts);
}

} // namespace quorvella
