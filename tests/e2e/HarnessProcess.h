#pragma once

#include "support/ProcessRunner.h"
#include "support/TempFolder.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

namespace quorvella::test
{

/** Runs the built harness in a fresh working folder, with the user's folders inside it and the
    environment's synthesizer variables cleared unless a test sets them. */
struct HarnessProcess : testing::Test
{
    ProcessResult run (std::vector<std::string> arguments,
                       std::map<std::string, std::optional<std::string>> environment = {})
    {
        return start (std::move (arguments), std::move (environment))->wait();
    }

    /** The harness started in the background, for tests that act on it while it runs. */
    std::unique_ptr<StartedProcess> start (std::vector<std::string> arguments,
                                           std::map<std::string, std::optional<std::string>> environment = {})
    {
        return startProgram (harnessExecutable(), std::move (arguments), std::move (environment));
    }

    /** Another program (a build of the harness for elsewhere, or what runs one) started the same way. */
    std::unique_ptr<StartedProcess> startProgram (const juce::File& program, std::vector<std::string> arguments,
                                                  std::map<std::string, std::optional<std::string>> environment = {})
    {
        LaunchOptions launch;
        launch.arguments = std::move (arguments);
        launch.workingDirectory = work.path().getFullPathName().toStdString();
        launch.environment = { { "QUORVELLA_SYNTH_VST3", std::nullopt }, { "QUORVELLA_VST3_DIR", std::nullopt },
                             { "HOME", work.path().getFullPathName().toStdString() },
                             { "XDG_CONFIG_HOME", (work / ".config").getFullPathName().toStdString() } };

        for (const auto& [name, value] : environment)
            launch.environment[name] = value;

        return std::make_unique<StartedProcess> (program.getFullPathName().toStdString(), launch);
    }

    static std::string synthOption (const juce::File& bundle = referenceSynthBundle())
    {
        return "--synth=" + bundle.getFullPathName().toStdString();
    }

    static std::string example (const char* name)
    {
        return examplesFolder().getChildFile (name).getFullPathName().toStdString();
    }

    /** Writes a patch file of the reference instrument whose payload is this state (its JSON
        members, such as {"fault": "nan"}) into the work folder; returns its "--patch=" option. */
    std::string referencePatch (const juce::String& name, const juce::String& state) const
    {
        const auto file = work / name;
        file.replaceWithText (R"({"payload": ")" + juce::Base64::toBase64 (state.toRawUTF8(), state.getNumBytesAsUTF8()) + "\"}");
        return "--patch=" + file.getFullPathName().toStdString();
    }

    std::string path (const char* relative) const
    {
        return (work / relative).getFullPathName().toStdString();
    }

    TempFolder work;
};

} // namespace quorvella::test
