/*
 * Runs the chosen checks on a synth, each in a supervised copy of this program, and gathers their
 * results into a JSON report and, if asked for, a JUnit one. The same command plays both roles:
 * with the supervision marker in its environment it runs the single check named there and hands
 * back one JSON line, otherwise it validates the options and starts the copies one after another.
 * A copy that ends without a usable result counts as a failed check and the suite goes on, whereas
 * a synth that does not load or a refused setting ends the suite with that exit code.
 */
#include "CheckCommand.h"

#include "CheckSuite.h"
#include "JUnitReport.h"
#include "PluginQueries.h"
#include "RenderOptions.h"
#include "SynthSupervision.h"
#include "common/CommandLineOptions.h"
#include "common/ConsoleOutput.h"
#include "common/FilePaths.h"
#include "common/FileReplacement.h"
#include "common/JsonText.h"
#include "common/OutputTargets.h"
#include "hosting/PluginLoading.h"
#include "platform/ProcessEnvironment.h"

namespace quorvella
{

namespace
{
    // Names the one check a supervised copy runs.
    const char* const checkNameVariable = "QUORVELLA_CHECK_NAME";

    // Both roles return these codes, but a copy's allPassed says only that its check gave a
    // result; whether the check passed stands in the JSON.
    enum CheckExitCode
    {
        allPassed = 0,
        synthNotLoaded = 1,
        refused = 2,
        someFailed = 6
    };

    // The checks --check-only= and --check-skip= choose, or the message naming an unknown one.
    std::optional<juce::StringArray> chosenChecks (const juce::StringArray& tokens, ConsoleOutput& console)
    {
        const OptionReader given (tokens, OptionMode::check);
        const auto all = checkNames();
        // Starts with every check and only ever removes, so the two options combine: of a, b and
        // c, "--check-only=a,b" with "--check-skip=b" leaves a. The order stays that of
        // checkNames(), whatever order the options use.
        auto chosen = all;

        for (const auto* option : { "--check-only=", "--check-skip=" })
        {
            const auto value = given.text (option);

            if (! value.has_value())
                continue;

            const auto names = juce::StringArray::fromTokens (*value, ",", {});

            for (const auto& name : names)
            {
                if (! all.contains (name.trim()))
                {
                    console.printErrorLine ("CheckRunner: unknown check \"" + name.trim() + "\" in " + option + *value
                                            + "; the checks are " + all.joinIntoString (", "));
                    return std::nullopt;
                }
            }

            for (const auto& name : all)
                if (names.contains (name) != (juce::String (option) == "--check-only="))
                    chosen.removeString (name);
        }

        return chosen;
    }

    // In a supervised copy: the one check, its result as a JSON line on standard output.
    int runOneCheck (const juce::String& name, const RenderOptions& options, ConsoleOutput& console)
    {
        juce::AudioPluginFormatManager formatManager;
        addHostedFormats (formatManager);
        std::optional<juce::String> refusal;

        // Each call loads a new instance at the sample rate and block size the check asks for, in
        // place of those in the options. A null return has two causes, and refusal tells them
        // apart: it holds a message only when a parameter setting was refused. The lambda refers
        // to locals of this function, so it must not outlive the call.
        const InstanceMaker make = [&] (double sampleRate, int blockSize) -> std::unique_ptr<juce::AudioPluginInstance>
        {
            auto o = options;
            o.sampleRate = sampleRate;
            o.blockSize = blockSize;
            auto instance = loadSynthAndPatch (formatManager, o, console);

            if (instance != nullptr && (refusal = applyParameterSettings (*instance, options.parameterSettings)).has_value())
                return nullptr;

            return instance;
        };

        // The synth is made once up front, so that a synth that does not load ends the suite.
        if (make (48000.0, 512) == nullptr)
        {
            if (refusal.has_value())
                console.printErrorLine ("CheckRunner: " + *refusal);

            return refusal.has_value() ? refused : synthNotLoaded;
        }

        console.printResultLine (toJsonText (checkResultToJson (runCheck (name, make))));
        // A failed check ends with this code too, because any other would make the parent stop the
        // suite instead of reading the result.
        return allPassed;
    }

    // Gives a check whose copy left no usable result an entry of the same shape as the others, not
    // passed and with the reason as its failure.
    CheckResult failedCheck (const juce::String& name, const juce::String& failure)
    {
        return { name, false, juce::var (new juce::DynamicObject()), {}, failure };
    }
}

int runCheckCommand (const juce::StringArray& tokens, ConsoleOutput& console)
{
    const auto options = parseRenderOptions (tokens);

    // This has to come before any copy is started: a copy gets the same command, and without this
    // branch it would start copies of its own.
    if (platform::getEnvironmentVariable (supervisedCopyMarker).isNotEmpty())
    {
        platform::prepareSupervisedCopy (supervisedCopyMarker);
        return runOneCheck (platform::getEnvironmentVariable (checkNameVariable), options, console);
    }

    const auto chosen = chosenChecks (tokens, console);

    if (! chosen.has_value())
        return refused;

    const auto reportPath = OptionReader (tokens, OptionMode::check).text ("--report=").value_or ("tasks/agent-results/agent-check.json");

    // Looked at before any check runs, so a clash costs no time and neither report overwrites the
    // other.
    if (const auto clash = outputsNamingOneFile ({ { "--report=", reportPath }, { "--junit=", options.junitPath } }))
    {
        console.printErrorLine ("CheckRunner: " + *clash + ": each output needs a file of its own");
        return refused;
    }

    // The limit is handed to each copy separately, not to the suite: with 60 seconds, three checks
    // may take 180 in all.
    const auto limit = readTimeLimit (tokens, OptionMode::render);

    if (limit.refused.has_value())
    {
        console.printErrorLine ("CheckRunner: invalid --timeout= value " + *limit.refused + ": the time limit must be a positive number of seconds");
        return refused;
    }

    juce::Array<juce::var> results;
    std::vector<JUnitCase> cases;
    auto allPass = true;

    for (const auto& name : *chosen)
    {
        // The copy learns from its environment which check to run, so the name must be set before
        // it starts.
        platform::setEnvironmentVariable (checkNameVariable, name);
        // The copy's own standard output is not the check's: only its reported result counts.
        const auto ending = platform::runSupervisedCopy (supervisedCopyMarker, limit.seconds, {});
        const auto verdict = judgeEnding (ending, "CheckRunner", limit.seconds.value_or (0.0));
        juce::var result;

        if (ending.kind == platform::CopyEnding::Kind::notStarted)
            return runOneCheck (name, options, console);

        if (ending.kind == platform::CopyEnding::Kind::interrupted)
            platform::endAsInterrupted (ending.interruption);

        // A result passed on with another exit code ends the suite, since the later checks would
        // load the same synth with the same settings. Without a result, the error line minus its
        // "CheckRunner: " prefix becomes the failure text.
        if (verdict.passesResultOn && verdict.exitCode == allPassed)
            result = juce::JSON::parse (ending.result.toString().trim());
        else if (verdict.passesResultOn)
            return verdict.exitCode;        // the synth did not load, or a setting was refused: said already
        else
            result = checkResultToJson (failedCheck (name, verdict.errorLine.fromFirstOccurrenceOf ("CheckRunner: ", false, false)));

        // Text that is not valid JSON parses to a void value, which would otherwise go into the
        // report as an entry without a name.
        if (! result.isObject())
            result = checkResultToJson (failedCheck (name, "the check gave no result"));

        // A missing "passed" reads as void and so as false: such a result counts as a failure.
        const auto passed = static_cast<bool> (result["passed"]);
        allPass = allPass && passed;
        cases.push_back ({ name, passed, result["failure"].toString(), toJsonText (result["measured"]) });
        results.add (result);
    }

    auto report = std::make_unique<juce::DynamicObject>();
    report->setProperty ("synth", options.synthPath);
    report->setProperty ("plugin", options.pluginName.isNotEmpty() ? juce::var (options.pluginName) : juce::var());
    report->setProperty ("passed", allPass);
    report->setProperty ("checks", results);
    // The var takes over the object by reference count, so the unique_ptr has to release it or it
    // would be deleted twice.
    const auto json = toJsonText (juce::var (report.release()));

    // An empty path writes no report. A failed write only warns: the exit code still follows the
    // checks, and the same JSON goes to standard output below.
    if (reportPath.isNotEmpty() && ! replaceFileWithText (resolvePath (reportPath), json))
        console.printErrorLine ("CheckRunner: warning -- could not write check report " + reportPath);

    if (options.junitPath.isNotEmpty() && ! replaceFileWithText (resolvePath (options.junitPath), formatJUnitReport ("quorvella.check", cases)))
        console.printErrorLine ("CheckRunner: warning -- could not write JUnit report " + options.junitPath);

    console.printResultLine (json);
    return allPass ? allPassed : someFailed;
}

} // namespace quorvella
