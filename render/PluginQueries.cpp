/*
 * Answers questions about a plugin without rendering anything. Each parse function builds a
 * command that holds the parsed options and a pointer to the function that answers it. When run,
 * that function loads what it needs, a describe function turns the plugin's facts into a juce::var
 * tree, and the tree is printed as one line of JSON. The parameter and program queries share one
 * loading path and differ only in the describe function handed to it. The class query makes an
 * instance of each class in turn, because latency is asked of an instance, not of a description.
 */
#include "PluginQueries.h"

#include "ParameterLookup.h"
#include "RenderMessages.h"
#include "RenderOptions.h"
#include "SynthSetup.h"
#include "common/ConsoleOutput.h"
#include "common/ExitCodes.h"
#include "common/FilePaths.h"
#include "common/JsonText.h"
#include "hosting/PluginLatency.h"
#include "hosting/PluginLoading.h"

namespace quorvella
{

// Walks the parameters in the plugin's own order. The objects made with new are reference-counted
// by JUCE: each belongs to the juce::var it is put in, so nothing is deleted here.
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
        // JUCE reports a very large default step count for a parameter with no steps of its own,
        // so only a smaller count is written: a two-way switch gives 2, a continuous parameter
        // null.
        entry->setProperty ("steps", steps < juce::AudioProcessor::getDefaultNumParameterSteps() ? juce::var (steps) : juce::var());
        entry->setProperty ("automatable", parameter->isAutomatable());
        entry->setProperty ("discrete", parameter->isDiscrete());
        entry->setProperty ("boolean", parameter->isBoolean());
        list.add (juce::var (entry));
    }

    auto* result = new juce::DynamicObject();
    result->setProperty ("plugin", instance.getName());
    result->setProperty ("latencySamples", PluginLatency (instance).now());
    result->setProperty ("parameters", list);
    return juce::var (result);
}

juce::var describePrograms (juce::AudioPluginInstance& instance)
{
    juce::Array<juce::var> names;

    for (int program = 0; program < instance.getNumPrograms(); ++program)
        names.add (instance.getProgramName (program));

    auto* result = new juce::DynamicObject();
    result->setProperty ("plugin", instance.getName());
    // The number is an index into the names, so 2 means the third one; with no names there is
    // nothing to point at, and null is written.
    result->setProperty ("current", names.isEmpty() ? juce::var() : juce::var (instance.getCurrentProgram()));
    result->setProperty ("programs", names);
    return juce::var (result);
}

// Entry i of the latencies belongs to class i, so the caller must build both lists in the same
// order.
juce::var describePluginClasses (const juce::String& bundlePath, const juce::OwnedArray<juce::PluginDescription>& classes,
                                 const std::vector<std::optional<int>>& latencies)
{
    juce::Array<juce::var> list;

    for (int i = 0; i < classes.size(); ++i)
    {
        const auto* description = classes[i];
        auto* entry = new juce::DynamicObject();
        entry->setProperty ("name", description->name);

        // An LV2 plugin is also named by its URI ("--synth=lv2:URI").
        if (formatOf (*description) == PluginFormat::lv2)
            entry->setProperty ("uri", description->fileOrIdentifier);

        entry->setProperty ("category", description->category);
        entry->setProperty ("instrument", description->isInstrument);
        entry->setProperty ("manufacturer", description->manufacturerName);
        entry->setProperty ("inputChannels", description->numInputChannels);
        entry->setProperty ("outputChannels", description->numOutputChannels);
        // The index is checked first, so a shorter list of latencies is not read past its end:
        // with 3 classes and 1 latency, the second and third classes get null, as does a class
        // whose entry is empty.
        const auto latency = static_cast<size_t> (i) < latencies.size() ? latencies[static_cast<size_t> (i)] : std::nullopt;
        entry->setProperty ("latencySamples", latency.has_value() ? juce::var (*latency) : juce::var());
        list.add (juce::var (entry));
    }

    auto* result = new juce::DynamicObject();
    result->setProperty ("synth", bundlePath);
    result->setProperty ("plugins", list);
    return juce::var (result);
}

namespace
{
    // "--list-plugins", "--list-params" and "--list-programs": supervised, replacing no file.
    class PluginQueryCommand final : public Command
    {
    public:
        // The function pointer is all that tells the three queries apart. The options are held by
        // value, so the command does not depend on the tokens they were parsed from.
        PluginQueryCommand (RenderOptions o, int (*q) (const RenderOptions&, ConsoleOutput&)) : options (std::move (o)), query (q) {}

        std::optional<SupervisedRun> supervision() const override
        {
            return SupervisedRun { renderMessagePrefix, options.timeLimit, {} };
        }

        int run (const juce::String&, ConsoleOutput& console) override
        {
            return query (options, console);
        }

    private:
        const RenderOptions options;
        int (*query) (const RenderOptions&, ConsoleOutput&);
    };

    // Having no classes is the one failure that ends this query; a class that cannot be made is
    // still listed, without a latency.
    int listPlugins (const RenderOptions& options, ConsoleOutput& console)
    {
        const auto& synthPath = options.synth.synthPath;
        HostedFormats formats;
        const auto classes = findPluginClasses (formats, synthPath);

        if (classes.isEmpty())
        {
            console.printErrorLine (renderMessage ("failed to load synth plugin"));
            printLoadProblem (formats, console, renderMessagePrefix, synthPath);
            return ExitCodes::synthNotLoaded;
        }

        // Each class is made once, as the render would make it, for the latency it reports.
        std::vector<std::optional<int>> latencies;

        for (const auto* description : classes)
        {
            // The instance lives for one turn of the loop, so the classes are loaded one at a
            // time. A failed load still adds an entry, which keeps the latencies in step with the
            // classes.
            const auto instance = loadSynthForRender (formats, synthPath, options.sampleRate, options.blockSize, description->name);
            latencies.push_back (instance != nullptr ? std::optional<int> (PluginLatency (*instance).now()) : std::nullopt);
        }

        console.printResultLine (toJsonText (describePluginClasses (synthPath, classes, latencies)));
        return ExitCodes::succeeded;
    }

    // The synth loaded, patched and given its preset as the render would, described.
    int describeLoaded (const RenderOptions& options, ConsoleOutput& console, juce::var (*describe) (juce::AudioPluginInstance&))
    {
        // Declared before the instance, and so destroyed after it.
        HostedFormats formats;

        const auto instance = loadSynthAndPatch (formats, options.synth, options.sampleRate, options.blockSize, renderMessagePrefix, console);

        if (instance == nullptr)
            return ExitCodes::synthNotLoaded;

        // A value here is the reason for a refusal; no value means the preset was applied or none
        // stood in the way. Describing comes after this, so that it shows the state the preset
        // leaves.
        if (const auto refusal = applyPreset (*instance, options.synth))
        {
            console.printErrorLine (renderMessage (*refusal));
            return ExitCodes::notDone;
        }

        console.printResultLine (toJsonText (describe (*instance)));
        return ExitCodes::succeeded;
    }

    int listParams (const RenderOptions& options, ConsoleOutput& console)
    {
        return describeLoaded (options, console, describeParameters);
    }

    int listPrograms (const RenderOptions& options, ConsoleOutput& console)
    {
        return describeLoaded (options, console, describePrograms);
    }
}

std::unique_ptr<Command> parseListPluginsCommand (const juce::StringArray& tokens)
{
    // Only the options are read at this point; the plugin is not touched until the command runs.
    // The other two parse functions work the same way.
    return std::make_unique<PluginQueryCommand> (parseRenderOptions (tokens), listPlugins);
}

std::unique_ptr<Command> parseListParamsCommand (const juce::StringArray& tokens)
{
    return std::make_unique<PluginQueryCommand> (parseRenderOptions (tokens), listParams);
}

std::unique_ptr<Command> parseListProgramsCommand (const juce::StringArray& tokens)
{
    return std::make_unique<PluginQueryCommand> (parseRenderOptions (tokens), listPrograms);
}

} // namespace quorvella
