/*
 * Reads the same tokens through two readers, one for the check options and one for the render
 * options a check run shares, and fills one CheckOptions. A bad value does not stop the parsing:
 * it adds a message to the refusals, so that a user sees the problems together, and the suite has
 * to look at these before it starts. The checks are chosen before the outputs are compared, since
 * their names decide which audio files there are.
 */
#include "CheckOptions.h"

#include "CheckEvidence.h"
#include "CheckPageEvidence.h"
#include "CheckRegistry.h"

#include "common/CommandLineOptions.h"
#include "common/OutputTargets.h"

#include <variant>

namespace quorvella
{

namespace
{
    // The checks --check-only= and --check-skip= leave, or the message naming an unknown one.
    std::variant<juce::StringArray, juce::String> chosenChecks (const OptionReader& given)
    {
        const auto all = checkNames();
        // Starts from the full list and only removes, so the order is kept whatever order the
        // options name the checks in. With both options given, --check-only=reset,tuning and
        // --check-skip=reset leave tuning.
        auto chosen = all;

        for (const auto* option : { "--check-only=", "--check-skip=" })
        {
            const auto value = given.text (option);

            if (! value.has_value())
                continue;

            const auto names = juce::StringArray::fromTokens (*value, ",", {});

            for (const auto& name : names)
                if (! all.contains (name.trim()))
                    return "unknown check \"" + name.trim() + "\" in " + option + *value + "; the checks are " + all.joinIntoString (", ");

            // One comparison serves both options: for --check-only= a check goes when it is not
            // listed, for --check-skip= when it is.
            for (const auto& name : all)
                if (names.contains (name) != (juce::String (option) == "--check-only="))
                    chosen.removeString (name);
        }

        return chosen;
    }
}

CheckOptions parseCheckOptions (const juce::StringArray& tokens)
{
    const OptionReader given (tokens, OptionMode::check), render (tokens, OptionMode::render);
    CheckOptions options;

    // A build whose checks and the suite's order do not match runs no suite.
    options.refusals.addArray (suiteRegisterFaults());

    options.synth = readSynthChoice (render);
    options.timeLimit = readTimeLimit (render);
    options.junitPath = render.textOrDefault ("--junit=");
    options.reportPath = given.textOrDefault ("--report=");
    options.htmlPath = given.textOrDefault ("--html=");
    options.audioFolder = given.textOrDefault ("--check-audio=");

    // The page's judged audio goes into a folder beside it unless --check-audio= names one.
    const auto audioBesidePage = options.audioFolder.isEmpty() && options.htmlPath.isNotEmpty();
    // The option the folder came from, for the message about clashing outputs. It rests on a test
    // made before the folder is filled in below, after which the folder no longer tells the two
    // cases apart.
    const auto* audioOption = audioBesidePage ? "--html=" : "--check-audio=";

    if (audioBesidePage)
        options.audioFolder = pageAudioFolder (options.htmlPath);

    options.audioOfEveryCheck = given.isGiven ("--check-audio-all");

    const auto level = given.integer ("--check-level=");
    options.level = *level.value;

    if (level.refusal.has_value())
        options.refusals.add (*level.refusal);

    auto checks = chosenChecks (given);

    // With an unknown name the list of checks stays empty, so no audio files join the comparison
    // of outputs below.
    if (auto* unknown = std::get_if<juce::String> (&checks))
        options.refusals.add (*unknown);
    else
        options.checks = std::get<juce::StringArray> (checks);

    // The judged audio's files too: each check's, in the folder --check-audio= names.
    std::vector<OutputTarget> outputs { { "--report=", options.reportPath }, { "--junit=", options.junitPath }, { "--html=", options.htmlPath } };

    // Lists each file a check may write, even a reference it may turn out not to have: folder out
    // and check tail add out/tail-tested.wav, out/tail-reference.wav and out/tail.png.
    if (options.audioFolder.isNotEmpty())
        for (const auto& name : options.checks)
            for (const auto& file : checkAudioFileNames (name))
                outputs.push_back ({ audioOption, options.audioFolder + "/" + file });

    if (const auto clash = outputsNamingOneFile (outputs))
        options.refusals.add (*clash + ": each output needs a file of its own");

    // Read early but added last, to keep the order of messages that CheckOptions promises.
    if (options.timeLimit.refusal.has_value())
        options.refusals.add (*options.timeLimit.refusal);

    return options;
}

} // namespace quorvella
