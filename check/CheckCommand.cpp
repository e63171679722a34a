#include "CheckCommand.h"

#include "CheckEvidence.h"
#include "CheckSuite.h"
#include "analysis/JUnitReport.h"
#include "render/RenderOptions.h"
#include "render/SynthSetup.h"
#include "supervision/SynthSupervision.h"
#include "common/CommandLineOptions.h"
#include "common/ConsoleOutput.h"
#include "common/ExitCodes.h"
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

    // The checks --check-only= and --check-skip= choose, or the message naming an unknown one.
    std::optional<juce::StringArray> chosenChecks (const juce::StringArray& tokens, ConsoleOutput& console)
    {
        const OptionReader given (tokens, OptionMode::check);
        const auto all = checkNames();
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

    // --check-level=: the level, or nothing (with the message printed) for a value that is not a
    // whole number from 1 to 10.
    std::optional<int> chosenLevel (const juce::StringArray& tokens, ConsoleOutput& console)
    {
        const auto value = OptionReader (tokens, OptionMode::check).text ("--check-level=");

        if (! value.has_value())
            return defaultCheckLevel;

        const auto level = value->containsOnly ("0123456789") && value->length() <= 2 ? value->getIntValue() : 0;

        if (level >= lowestCheckLevel && level <= highestCheckLevel)
            return level;

        console.printErrorLine ("CheckRunner: invalid --check-level= value " + *value + ": the level must be a whole number from 1 to 10");
        return std::nullopt;
    }

    // Where the judged audio goes (--check-audio=), and whether every check's goes, not only
    // that of the checks that did not pass.
    struct AudioEvidence
    {
        juce::String folder;
        bool everyCheck = false;
    };

    AudioEvidence chosenAudioEvidence (const juce::StringArray& tokens)
    {
        const OptionReader given (tokens, OptionMode::check);
        return { given.text ("--check-audio=").value_or (juce::String()), given.isGiven ("--check-audio-all") };
    }

    // In a supervised copy: the one check, its result as a JSON line on standard output (with the
    // files of its audio, when they are asked for).
    int runOneCheck (const juce::String& name, const RenderOptions& options, int level, const AudioEvidence& evidence,
                     ConsoleOutput& console)
    {
        juce::AudioPluginFormatManager formatManager;
        addHostedFormats (formatManager);
        std::optional<juce::String> refusal;

        const InstanceMaker make = [&] (double sampleRate, int blockSize) -> std::unique_ptr<juce::AudioPluginInstance>
        {
            auto o = options;
            o.sampleRate = sampleRate;
            o.blockSize = blockSize;
            auto instance = loadSynthAndPatch (formatManager, o, "CheckRunner", console);

            if (instance != nullptr && (refusal = applyParameterSettings (*instance, options.parameterSettings)).has_value())
                return nullptr;

            return instance;
        };

        // The synth is made once up front, so that a synth that does not load ends the suite.
        if (make (48000.0, 512) == nullptr)
        {
            if (refusal.has_value())
                console.printErrorLine ("CheckRunner: " + *refusal);

            return refusal.has_value() ? ExitCodes::notDone : ExitCodes::synthNotLoaded;
        }

        const auto result = runCheck (name, make, level);
        auto json = checkResultToJson (result);

        if (evidence.folder.isNotEmpty() && (evidence.everyCheck || result.verdict != Verdict::passed) && result.audio.has_value())
        {
            if (const auto files = writeCheckAudio (result, resolvePath (evidence.folder)))
                json.getDynamicObject()->setProperty ("audio", *files);
            else
                console.printErrorLine ("CheckRunner: warning -- could not write the audio of check " + name + " into " + evidence.folder);
        }

        console.printResultLine (toJsonText (json));
        return ExitCodes::succeeded;
    }

    // The JUnit report's suite properties: the level it was judged at.
    juce::StringPairArray levelProperty (int level)
    {
        juce::StringPairArray properties;
        properties.set ("level", juce::String (level));
        return properties;
    }
}

int runCheckCommand (const juce::StringArray& tokens, ConsoleOutput& console)
{
    const auto options = parseRenderOptions (tokens);
    const auto level = chosenLevel (tokens, console);

    if (! level.has_value())
        return ExitCodes::notDone;

    const auto evidence = chosenAudioEvidence (tokens);

    if (platform::getEnvironmentVariable (supervisedCopyMarker).isNotEmpty())
    {
        platform::prepareSupervisedCopy (supervisedCopyMarker);
        return runOneCheck (platform::getEnvironmentVariable (checkNameVariable), options, *level, evidence, console);
    }

    const auto chosen = chosenChecks (tokens, console);

    if (! chosen.has_value())
        return ExitCodes::notDone;

    const auto reportPath = OptionReader (tokens, OptionMode::check).text ("--report=").value_or ("tasks/agent-results/agent-check.json");

    if (const auto clash = outputsNamingOneFile ({ { "--report=", reportPath }, { "--junit=", options.junitPath } }))
    {
        console.printErrorLine ("CheckRunner: " + *clash + ": each output needs a file of its own");
        return ExitCodes::notDone;
    }

    const auto limit = readTimeLimit (tokens, OptionMode::render);

    if (limit.refused.has_value())
    {
        console.printErrorLine ("CheckRunner: invalid --timeout= value " + *limit.refused + ": the time limit must be a positive number of seconds");
        return ExitCodes::notDone;
    }

    juce::Array<juce::var> results;
    std::vector<JUnitCase> cases;
    auto allPass = true;

    for (const auto& name : *chosen)
    {
        std::optional<CheckResult> result;
        juce::var json;

        if (*level < checkRunsFromLevel (name))
        {
            result = runCheck (name, {}, *level);
            json = checkResultToJson (*result);
        }
        else
        {
            platform::setEnvironmentVariable (checkNameVariable, name);
            // The copy's own standard output is not the check's: only its reported result counts.
            const auto ending = platform::runSupervisedCopy (supervisedCopyMarker, limit.seconds, {});
            const auto verdict = judgeEnding (ending, "CheckRunner", limit.seconds.value_or (0.0));

            if (ending.kind == platform::CopyEnding::Kind::notStarted)
                return runOneCheck (name, options, *level, evidence, console);

            if (ending.kind == platform::CopyEnding::Kind::interrupted)
                platform::endAsInterrupted (ending.interruption);

            if (verdict.passesResultOn && verdict.exitCode == ExitCodes::succeeded)
                json = juce::JSON::parse (ending.result.toString().trim());
            else if (verdict.passesResultOn)
                return verdict.exitCode;        // the synth did not load, or a setting was refused: said already
            else
                json = checkResultToJson (failedCheck (name, verdict.errorLine.fromFirstOccurrenceOf ("CheckRunner: ", false, false)));

            result = checkResultFromJson (json);

            if (! result.has_value())
            {
                result = failedCheck (name, "the check gave no result");
                json = checkResultToJson (*result);
            }
        }

        console.printErrorLine (checkLine (*result));
        const auto failed = result->verdict == Verdict::failed;
        allPass = allPass && ! failed;
        cases.push_back ({ name, ! failed, failed ? result->finding : juce::String(), toJsonText (json["measured"]),
                           result->verdict == Verdict::skipped ? result->finding : juce::String(),
                           result->verdict == Verdict::warning ? result->finding : juce::String() });
        results.add (json);
    }

    auto report = std::make_unique<juce::DynamicObject>();
    report->setProperty ("synth", options.synthPath);
    report->setProperty ("plugin", options.pluginName.isNotEmpty() ? juce::var (options.pluginName) : juce::var());
    report->setProperty ("level", *level);
    report->setProperty ("passed", allPass);
    report->setProperty ("checks", results);
    const auto json = toJsonText (juce::var (report.release()));

    if (reportPath.isNotEmpty() && ! replaceFileWithText (resolvePath (reportPath), json))
        console.printErrorLine ("CheckRunner: warning -- could not write check report " + reportPath);

    if (options.junitPath.isNotEmpty()
        && ! replaceFileWithText (resolvePath (options.junitPath), formatJUnitReport ("quorvella.check", cases, levelProperty (*level))))
        console.printErrorLine ("CheckRunner: warning -- could not write JUnit report " + options.junitPath);

    console.printResultLine (json);
    return allPass ? ExitCodes::succeeded : ExitCodes::checkFailed;
}

} // namespace quorvella
