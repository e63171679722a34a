#include "PluginQueries.h"

#include "ParameterLookup.h"
#include "RenderOptions.h"
#include "common/ConsoleOutput.h"
#include "common/FilePaths.h"
#include "common/InputFiles.h"
#include "common/JsonText.h"
#include "hosting/PatchState.h"
#include "hosting/PluginLoading.h"
#include "platform/Vst3ModuleProbe.h"

namespace quorvella
{

std::optional<juce::String> applyParameterSettings (juce::AudioPluginInstance& instance, const juce::StringArray& settings)
{
    const ParameterLookup parameters (instance);

    for (const auto& setting : settings)
    {
        // Names may hold "=" themselves; a value never does.
        const auto name = setting.upToLastOccurrenceOf ("=", false, false);
        const auto valueText = setting.fromLastOccurrenceOf ("=", false, false).trim();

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

        if (! valueText.containsOnly ("0123456789.+-eE") || valueText.isEmpty() || ! (value >= 0.0 && value <= 1.0))
            return "invalid --param= value " + setting + ": the value of " + parameters.describe (*parameter)
                 + " must be a normalised number from 0 to 1";

        parameter->setValueNotifyingHost (static_cast<float> (value));
    }

    return std::nullopt;
}

juce::var describeParameters (juce::AudioPluginInstance& instance)
{
    juce::Array<juce::var> list;

    for (auto* parameter : instance.getParameters())
    {
        auto* entry = new juce::DynamicObject();
        const auto steps = parameter->getNumSteps();
        entry->setProperty ("index", parameter->getParameterIndex());
        entry->setProperty ("id", ParameterLookup::idOf (instance, parameter->getParameterIndex()));
        entry->setProperty ("name", parameter->getName (1024));
        entry->setProperty ("label", parameter->getLabel());
        entry->setProperty ("default", static_cast<double> (parameter->getDefaultValue()));
        entry->setProperty ("value", static_cast<double> (parameter->getValue()));
        entry->setProperty ("text", parameter->getCurrentValueAsText());
        entry->setProperty ("steps", steps < juce::AudioProcessor::getDefaultNumParameterSteps() ? juce::var (steps) : juce::var());
        entry->setProperty ("automatable", parameter->isAutomatable());
        entry->setProperty ("discrete", parameter->isDiscrete());
        entry->setProperty ("boolean", parameter->isBoolean());
        list.add (juce::var (entry));
    }

    auto* result = new juce::DynamicObject();
    result->setProperty ("plugin", instance.getName());
    result->setProperty ("parameters", list);
    return juce::var (result);
}

juce::var describePluginClasses (const juce::String& bundlePath, const juce::OwnedArray<juce::PluginDescription>& classes)
{
    juce::Array<juce::var> list;

    for (const auto* description : classes)
    {
        auto* entry = new juce::DynamicObject();
        entry->setProperty ("name", description->name);
        entry->setProperty ("category", description->category);
        entry->setProperty ("instrument", description->isInstrument);
        entry->setProperty ("manufacturer", description->manufacturerName);
        entry->setProperty ("inputChannels", description->numInputChannels);
        entry->setProperty ("outputChannels", description->numOutputChannels);
        list.add (juce::var (entry));
    }

    auto* result = new juce::DynamicObject();
    result->setProperty ("synth", bundlePath);
    result->setProperty ("plugins", list);
    return juce::var (result);
}

juce::String missingPluginClassMessage (const juce::String& bundlePath, const juce::String& className)
{
    const auto bundle = resolvePath (bundlePath);

    if (className.isEmpty() || bundlePath.isEmpty() || ! bundle.exists())
        return {};

    juce::StringArray names;

    for (const auto* description : findPluginClasses (bundle.getFullPathName()))
        names.add ("\"" + description->name + "\"");

    if (names.isEmpty() || names.contains ("\"" + className + "\""))
        return {};

    return "no plugin class named \"" + className + "\" in " + bundlePath + "; it holds " + names.joinIntoString (", ");
}

void printLoadProblem (ConsoleOutput& console, const juce::String& messagePrefix, const juce::String& bundlePath)
{
    if (bundlePath.isNotEmpty())
        console.printErrorLine (messagePrefix + ": " + bundlePath + ": " + platform::vst3ModuleProblem (resolvePath (bundlePath)));
}

std::unique_ptr<juce::AudioPluginInstance> loadSynthAndPatch (juce::AudioPluginFormatManager& formatManager,
                                                              const RenderOptions& options,
                                                              ConsoleOutput& console)
{
    auto instance = loadSynthForRender (formatManager, options.synthPath, options.sampleRate, options.blockSize, options.pluginName);

    if (instance == nullptr)
    {
        const auto missingClass = missingPluginClassMessage (options.synthPath, options.pluginName);
        console.printErrorLine ("RenderRunner: " + (missingClass.isNotEmpty() ? missingClass : "failed to load synth plugin"));

        if (missingClass.isEmpty())
            printLoadProblem (console, "RenderRunner", options.synthPath);

        return nullptr;
    }

    if (options.patchPath.isNotEmpty() && ! applyPatch (instance.get(), options.patchPath))
        console.printErrorLine ("RenderRunner: warning -- could not apply preset " + options.patchPath + nonRegularFileRemark (resolvePath (options.patchPath)));

    return instance;
}

int runListPluginsCommand (const juce::StringArray& tokens, ConsoleOutput& console)
{
    const auto options = parseRenderOptions (tokens);
    const auto bundle = resolvePath (options.synthPath);
    const auto classes = options.synthPath.isNotEmpty() && bundle.exists() ? findPluginClasses (bundle.getFullPathName())
                                                                            : juce::OwnedArray<juce::PluginDescription>();

    if (classes.isEmpty())
    {
        console.printErrorLine ("RenderRunner: failed to load synth plugin");
        printLoadProblem (console, "RenderRunner", options.synthPath);
        return 1;
    }

    console.printResultLine (toJsonText (describePluginClasses (options.synthPath, classes)));
    return 0;
}

int runListParamsCommand (const juce::StringArray& tokens, ConsoleOutput& console)
{
    const auto options = parseRenderOptions (tokens);
    juce::AudioPluginFormatManager formatManager;
    addHostedFormats (formatManager);

    const auto instance = loadSynthAndPatch (formatManager, options, console);

    if (instance == nullptr)
        return 1;

    console.printResultLine (toJsonText (describeParameters (*instance)));
    return 0;
}

} // namespace quorvella
