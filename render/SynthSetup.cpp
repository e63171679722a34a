/*
 * Loads a plugin and brings it to the sound a command line asks for, reporting trouble in two
 * ways. The functions that apply presets, programs and parameters return a refusal text, or
 * nothing on success, and leave printing to the caller. The loading functions print their own
 * messages under the caller's prefix and signal failure with a null instance, except that a patch
 * that cannot be applied costs only a warning.
 */
#include "SynthSetup.h"

#include "ParameterLookup.h"
#include "RenderOptions.h"
#include "common/CommandLineOptions.h"
#include "common/ConsoleOutput.h"
#include "common/FilePaths.h"
#include "common/InputFiles.h"
#include "hosting/PatchState.h"
#include "hosting/PluginLoading.h"
#include "hosting/Vst3Preset.h"
#include "platform/Vst3ModuleProbe.h"

namespace quorvella
{

// Applies the settings in order and stops at the first bad one, whose message it returns; the
// settings before it stay applied. When a parameter is given twice, the later value wins.
std::optional<juce::String> applyParameterSettings (juce::AudioPluginInstance& instance, const juce::StringArray& settings)
{
    const ParameterLookup parameters (instance);

    for (const auto& setting : settings)
    {
        // Names may hold "=" themselves; a value never does.
        const auto name = setting.upToLastOccurrenceOf ("=", false, false);
        // With "A=B=0.5" the last "=" splits off the value "0.5" and leaves the name "A=B".
        const auto valueText = setting.fromLastOccurrenceOf ("=", false, false).trim();

        // Without any "=" both halves come back as the whole text, so an empty name alone would
        // not reveal the mistake.
        if (! setting.containsChar ('=') || name.isEmpty())
            return "invalid --param= value " + setting + ": give NAME=VALUE, VALUE a normalised number from 0 to 1";

        auto* parameter = parameters.find (name);

        if (parameter == nullptr)
        {
            const auto closest = parameters.closest (name);
            return "unknown parameter \"" + name + "\" in --param=" + setting
                 + (closest.isEmpty() ? juce::String ("; the plugin has no parameters") : "; closest: " + closest.joinIntoString (", "));
        }

        const auto value = valueText.getDoubleValue();

        // getDoubleValue stops at the first character it cannot use, so "0.5x" would pass as 0.5
        // without the character test. "1e-1" is accepted as 0.1, while "1.5" fails the range.
        if (! valueText.containsOnly ("0123456789.+-eE") || valueText.isEmpty() || ! (value >= 0.0 && value <= 1.0))
            return "invalid --param= value " + setting + ": the value of " + parameters.describe (*parameter)
                 + " must be a normalised number from 0 to 1";

        parameter->setValueNotifyingHost (static_cast<float> (value));
    }

    return std::nullopt;
}

std::optional<juce::String> applyPreset (juce::AudioPluginInstance& instance, const SynthChoice& choice)
{
    if (choice.presetPath.isEmpty())
        return std::nullopt;

    if (const auto why = loadVst3Preset (instance, resolvePath (choice.presetPath)))
        return "could not load preset " + choice.presetPath + ": " + *why;

    return std::nullopt;
}

// The order matters: a preset or a program may set many parameters at once, so the single
// parameter settings come last and hold over both. The first refusal ends the sequence, with the
// earlier steps already applied.
std::optional<juce::String> applySynthSettings (juce::AudioPluginInstance& instance, const SynthChoice& choice)
{
    if (auto refusal = applyPreset (instance, choice))
        return refusal;

    if (choice.program.has_value())
    {
        const auto count = instance.getNumPrograms();
        const auto number = readValue (findOption (OptionMode::render, "--program=")->value, *choice.program);

        // Programs count from 0, so with 8 programs 7 is the last accepted number and 8 is
        // refused. With a count of 0 no number passes, and the message says so instead of giving a
        // range.
        if (! number.has_value() || *number >= count)
            return "invalid --program= value " + *choice.program + ": "
                 + (count > 0 ? formatText ("the plugin has %d programs, numbered from 0 to %d", count, count - 1)
                              : juce::String ("the plugin has no programs"));

        instance.setCurrentProgram (static_cast<int> (*number));
    }

    return applyParameterSettings (instance, choice.parameterSettings);
}

// Runs one block of silence without MIDI events through the processor, so that parameter changes
// waiting for the next processing call reach it. The output is dropped. The processor must already
// be prepared for blocks of this size, and its processing moves on by that many samples.
void deliverParameterChanges (juce::AudioProcessor& processor, int blockSize)
{
    juce::AudioBuffer<float> silence (processingChannelCount (processor), blockSize);
    // A new AudioBuffer does not zero its samples, so without this the plugin would be fed
    // leftover memory.
    silence.clear();
    juce::MidiBuffer noEvents;
    processor.processBlock (silence, noEvents);
}

// Explains a failed load only when the class name is the cause. An empty result means that no
// class or bundle was named, that no classes were found, or that the named class is there and the
// load failed for another reason.
juce::String missingPluginClassMessage (HostedFormats& formats, const juce::String& bundlePath, const juce::String& className)
{
    if (className.isEmpty() || bundlePath.isEmpty())
        return {};

    juce::StringArray names;

    for (const auto* description : findPluginClasses (formats, bundlePath))
        names.add ("\"" + description->name + "\"");

    // The list holds names with their quotes, so the wanted name is quoted too before it is looked
    // up.
    if (names.isEmpty() || names.contains ("\"" + className + "\""))
        return {};

    return "no plugin class named \"" + className + "\" in " + bundlePath + "; it holds " + names.joinIntoString (", ");
}

void printLoadProblem (HostedFormats& formats, ConsoleOutput& console, const juce::String& messagePrefix, const juce::String& bundlePath)
{
    if (bundlePath.isNotEmpty())
        console.printErrorLine (messagePrefix + ": " + bundlePath + ": " + formats.formatFor (bundlePath).loadProblem (bundlePath));
}

std::unique_ptr<juce::AudioPluginInstance> loadSynth (HostedFormats& formats,
                                                      const SynthChoice& options,
                                                      double sampleRate, int blockSize,
                                                      const juce::String& messagePrefix,
                                                      ConsoleOutput& console,
                                                      SamplePrecision precision)
{
    auto instance = loadSynthForRender (formats, options.synthPath, sampleRate, blockSize, options.pluginName, precision);

    if (instance == nullptr)
    {
        const auto missingClass = missingPluginClassMessage (formats, options.synthPath, options.pluginName);
        console.printErrorLine (messagePrefix + ": " + (missingClass.isNotEmpty() ? missingClass : "failed to load synth plugin"));

        // A wrong class name is already a full explanation; only the general failure message is
        // followed by the format's own account of the problem.
        if (missingClass.isEmpty())
            printLoadProblem (formats, console, messagePrefix, options.synthPath);
    }

    return instance;
}

void applyPatchFile (juce::AudioPluginInstance& instance, const juce::String& patchPath, const juce::String& messagePrefix, ConsoleOutput& console)
{
    if (patchPath.isNotEmpty() && ! applyPatch (&instance, patchPath))
        console.printErrorLine (messagePrefix + ": warning -- could not apply preset " + patchPath + nonRegularFileRemark (resolvePath (patchPath)));
}

// Null means only that the plugin did not load; when just the patch fails, the caller still gets
// the instance, after the warning.
std::unique_ptr<juce::AudioPluginInstance> loadSynthAndPatch (HostedFormats& formats,
                                                              const SynthChoice& options,
                                                              double sampleRate, int blockSize,
                                                              const juce::String& messagePrefix,
                                                              ConsoleOutput& console,
                                                              SamplePrecision precision)
{
    auto instance = loadSynth (formats, options, sampleRate, blockSize, messagePrefix, console, precision);

    if (instance != nullptr)
        applyPatchFile (*instance, options.patchPath, messagePrefix, console);

    return instance;
}

} // namespace quorvella
