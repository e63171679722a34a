#include "CheckCommand.h"

#include "CheckEvidence.h"
#include "CheckPageFile.h"
#include "CheckSuite.h"
#include "CheckOptions.h"
#include "common/JUnitReport.h"
#include "render/SynthSetup.h"
#include "supervision/Supervisor.h"
#include "common/ConsoleOutput.h"
#include "common/ExitCodes.h"
#include "common/FilePaths.h"
#include "common/FileReplacement.h"
#include "common/JsonText.h"
#include "hosting/PluginLoading.h"
#include "platform/Processes.h"

namespace quorvella
{

namespace
{
    juce::String checkMessage (const juce::String& text)
    {
        return juce::String (checkMessagePrefix) + ": " + text;
    }

    juce::String audioNotWritten (const juce::String& check, const juce::String& folder)
    {
        return checkMessage ("warning -- could not write the audio of check " + check + " into " + folder);
    }

    // In a supervised copy: the one check, its result as a JSON line on standard output (with the
    // files of its audio, when they are asked for).
    int runOneCheck (const juce::String& name, const CheckOptions& options, ConsoleOutput& console)
    {
        HostedFormats formats;
        std::optional<juce::String> refusal;

        const InstanceMaker::Make make = [&] (double sampleRate, int blockSize) -> std::unique_ptr<juce::AudioPluginInstance>
        {
            auto instance = loadSynthAndPatch (formats, options.synth, sampleRate, blockSize, checkMessagePrefix, console);

            if (instance != nullptr && (refusal = applySynthSettings (*instance, options.synth)).has_value())
                return nullptr;

            return instance;
        };

        // The process's first instance is made before anything else, so that a synth that does
        // not load ends the suite and what it takes is known; it is then the check's to judge
        // as the first instance a host makes (or to let go for fresh ones).
        auto first = make (48000.0, 512);

        if (first == nullptr)
        {
            if (refusal.has_value())
                console.printErrorLine (checkMessage (*refusal));

            return refusal.has_value() ? ExitCodes::notDone : ExitCodes::synthNotLoaded;
        }

        const auto traits = traitsOf (*first);
        const auto result = runCheck (name, InstanceMaker (make, std::move (first)), options.level, traits);
        auto json = checkResultToJson (result);

        if (options.audioFolder.isNotEmpty() && (options.audioOfEveryCheck || result.verdict != Verdict::passed) && result.audio.has_value())
        {
            if (const auto files = writeCheckAudio (result, resolvePath (options.audioFolder)))
                json.getDynamicObject()->setProperty ("audio", *files);
            else
                console.printErrorLine (audioNotWritten (name, options.audioFolder));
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

    // The suite: each check that runs at the level in a supervised copy of the harness started
    // for that check, the report from their results.
    int runSuite (const CheckOptions& options, ConsoleOutput& console)
    {
        for (const auto& refusal : options.refusals)
            console.printErrorLine (checkMessage (refusal));

        if (! options.refusals.isEmpty())
            return ExitCodes::notDone;

        const auto level = options.level;
        const auto& limit = options.timeLimit;

        const auto suiteStarted = juce::Time::getMillisecondCounterHiRes();
        Supervisor supervisor (platformCopyLauncher());
        juce::Array<juce::var> results;
        std::vector<JUnitCase> cases;
        auto allPass = true;

        for (const auto& name : options.checks)
        {
            std::optional<CheckResult> result;
            juce::var json;
            const auto started = juce::Time::getMillisecondCounterHiRes();

            if (level < checkRunsFromLevel (name))
            {
                result = runCheck (name, {}, level, {});
                json = checkResultToJson (*result);
            }
            else
            {
                // The copy's own standard output is not the check's: only its reported result
                // counts, and the audio it judged goes in place only with a check's result.
                std::vector<juce::File> audioFiles;

                if (options.audioFolder.isNotEmpty())
                    for (const auto& file : checkAudioFileNames (name))
                        audioFiles.push_back (resolvePath (options.audioFolder).getChildFile (file));

                const auto outcome = supervisor.runCopy (name, platform::CopyOutput::discarded,
                                                         { limit.seconds, audioFiles, KeptOutputs::whenSucceeded });

                if (outcome.interruption != 0)
                    platform::endAsInterrupted (outcome.interruption);

                // A check that could not run fails, and the suite goes on to the next.
                if (outcome.ending == SupervisedOutcome::Ending::notStarted)
                {
                    json = checkResultToJson (failedCheck (name, "its copy of the harness could not be started: " + outcome.failure));
                }
                else if (outcome.ending != SupervisedOutcome::Ending::reported)
                {
                    json = checkResultToJson (failedCheck (name, outcome.failure));
                }
                else if (outcome.exitCode != ExitCodes::succeeded)
                {
                    return outcome.exitCode;        // the synth did not load, or a setting was refused: said already
                }
                else
                {
                    json = juce::JSON::parse (outcome.result.toString().trim());

                    if (! outcome.notPutInPlace.isEmpty())
                        console.printErrorLine (audioNotWritten (name, options.audioFolder));
                }

                result = checkResultFromJson (json);

                if (! result.has_value())
                {
                    result = failedCheck (name, "the check gave no result");
                    json = checkResultToJson (*result);
                }
            }

            // The check's own wall-clock time, its copy's start and end included.
            const auto seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
            json.getDynamicObject()->setProperty ("seconds", std::round (seconds * 1000.0) / 1000.0);

            console.printErrorLine (checkLine (*result));
            const auto failed = result->verdict == Verdict::failed;
            allPass = allPass && ! failed;
            cases.push_back ({ name, ! failed, failed ? result->finding : juce::String(), toJsonText (json["measured"]),
                               result->verdict == Verdict::skipped ? result->finding : juce::String(),
                               result->verdict == Verdict::warning ? result->finding : juce::String() });
            results.add (json);
        }

        auto report = std::make_unique<juce::DynamicObject>();
        report->setProperty ("synth", options.synth.synthPath);
        report->setProperty ("plugin", options.synth.pluginName.isNotEmpty() ? juce::var (options.synth.pluginName) : juce::var());
        report->setProperty ("level", level);
        report->setProperty ("passed", allPass);
        report->setProperty ("checks", results);
        const juce::var reportJson (report.release());
        const auto json = toJsonText (reportJson);

        if (options.reportPath.isNotEmpty() && ! replaceFileWithText (resolvePath (options.reportPath), json))
            console.printErrorLine (checkMessage ("warning -- could not write check report " + options.reportPath));

        if (options.junitPath.isNotEmpty()
            && ! replaceFileWithText (resolvePath (options.junitPath), formatJUnitReport ("quorvella.check", cases, levelProperty (level))))
            console.printErrorLine (checkMessage ("warning -- could not write JUnit report " + options.junitPath));

        const auto suiteSeconds = (juce::Time::getMillisecondCounterHiRes() - suiteStarted) / 1000.0;

        if (options.htmlPath.isNotEmpty() && ! writeCheckPage (resolvePath (options.htmlPath), reportJson, suiteSeconds))
            console.printErrorLine (checkMessage ("warning -- could not write HTML report " + options.htmlPath));

        console.printResultLine (json);
        return allPass ? ExitCodes::succeeded : ExitCodes::checkFailed;
    }

    // Holds the options for both roles; the check name given to run picks the role.
    class CheckCommand final : public Command
    {
    public:
        explicit CheckCommand (CheckOptions o) : options (std::move (o)) {}

        int run (const juce::String& check, ConsoleOutput& console) override
        {
            return check.isEmpty() ? runSuite (options, console) : runOneCheck (check, options, console);
        }

    private:
        const CheckOptions options;
    };
}

// Parsing does not fail: refused values travel inside the options until runSuite reports them.
std::unique_ptr<Command> parseCheckCommand (const juce::StringArray& tokens)
{
    return std::make_unique<CheckCommand> (parseCheckOptions (tokens));
}

} // namespace quorvella
