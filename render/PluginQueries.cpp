#include "PluginQueries.h"

#include "RenderOptions.h"
#include "common/ConsoleOutput.h"
#include "common/FilePaths.h"
#include "common/JsonText.h"
#include "hosting/PatchState.h"
#include "hosting/PluginLoading.h"

namespace quorvella
{

namespace
{
    int editDistance (const juce::String& a, const juce::String& b)
    {
        std::vector<int> previous (static_cast<size_t> (b.length()) + 1), current (previous.size());

        for (size_t j = 0; j < previous.size(); ++j)
            previous[j] = static_cast<int> (j);

        for (int i = 1; i <= a.length(); ++i)
        {
            current[0] = i;

            for (int j = 1; j <= b.length(); ++j)
            {
                const auto substitution = previous[static_cast<size_t> (j - 1)] + (a[i - 1] == b[j - 1] ? 0 : 1);
                current[static_cast<size_t> (j)] = juce::jmin (substitution, previous[static_cast<size_t> (j)] + 1,
                                                               current[static_cast<size_t> (j - 1)] + 1);
            }

            std::swap (previous, current);
        }

        return previous.back();
    }

    juce::String parameterId (juce::AudioPluginInstance& instance, int index)
    {
        if (auto* hosted = instance.getHostedParameter (index))
            return hosted->getParameterID();

        return juce::String (index);
    }

    juce::String quoted (juce::AudioPluginInstance& instance, juce::AudioProcessorParameter& parameter)
    {
        return "\"" + parameter.getName (256) + "\" (id " + parameterId (instance, parameter.getParameterIndex()) + ")";
    }
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& name)
{
    const auto& parameters = instance.getParameters();

    for (auto* parameter : parameters)
        if (parameterId (instance, parameter->getParameterIndex()) == name)
            return parameter;

    for (auto* parameter : parameters)
        if (parameter->getName (1024) == name)
            return parameter;

    return nullptr;
}

juce::StringArray closestParameters (juce::AudioPluginInstance& instance, const juce::String& name)
{
    std::vector<std::pair<int, juce::AudioProcessorParameter*>> ranked;
    const auto wanted = name.toLowerCase();

    for (auto* parameter : instance.getParameters())
    {
        const auto byName = editDistance (wanted, parameter->getName (1024).toLowerCase());
        const auto byId = editDistance (wanted, parameterId (instance, parameter->getParameterIndex()).toLowerCase());
        ranked.emplace_back (juce::jmin (byName, byId), parameter);
    }

    std::stable_sort (ranked.begin(), ranked.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });

    juce::StringArray closest;

    for (size_t i = 0; i < ranked.size() && i < 3; ++i)
        closest.add (quoted (instance, *ranked[i].second));

    return closest;
}

std::optional<juce::String> applyParameterSettings (juce::AudioPluginInstance& instance, const juce::StringArray& settings)
{
    for (const auto& setting : settings)
    {
        // Names may hold "=" themselves; a value never does.
        const auto name = setting.upToLastOccurrenceOf ("=", false, false);
        const auto valueText = setting.fromLastOccurrenceOf ("=", false, false).trim();

        if (! setting.containsChar ('=') || name.isEmpty())
            return "invalid --param= value " + setting + ": give NAME=VALUE, VALUE a normalised number from 0 to 1";

        auto* parameter = findParameter (instance, name);

        if (parameter == nullptr)
        {
            const auto closest = closestParameters (instance, name);
            return "unknown parameter \"" + name + "\" in --param=" + setting
                 + (closest.isEmpty() ? juce::String ("; the plugin has no parameters") : "; closest: " + closest.joinIntoString (", "));
        }

        const auto value = valueText.getDoubleValue();

        if (! valueText.containsOnly ("0123456789.+-eE") || valueText.isEmpty() || ! (value >= 0.0 && value <= 1.0))
            return "invalid --param= value " + setting + ": the value of " + quoted (instance, *parameter)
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
        entry->setProperty ("id", parameterId (instance, parameter->getParameterIndex()));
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

std::unique_ptr<juce::AudioPluginInstance> loadSynthAndPatch (juce::AudioPluginFormatManager& formatManager,
                                                              const RenderOptions& options,
                                                              ConsoleOutput& console)
{
    auto instance = loadSynthForRender (formatManager, options.synthPath, options.sampleRate, options.blockSize, options.pluginName);

    if (instance == nullptr)
    {
        const auto missingClass = missingPluginClassMessage (options.synthPath, options.pluginName);
        console.printErrorLine ("RenderRunner: " + (missingClass.isNotEmpty() ? missingClass : "failed to load synth plugin"));
        return nullptr;
    }

    if (options.patchPath.isNotEmpty() && ! applyPatch (instance.get(), options.patchPath))
        console.printErrorLine ("RenderRunner: warning -- could not apply preset " + options.patchPath);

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
        return 1;
    }

    console.printLine (toJsonText (describePluginClasses (options.synthPath, classes)));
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

    console.printLine (toJsonText (describeParameters (*instance)));
    return 0;
}

} // namespace quorvella
