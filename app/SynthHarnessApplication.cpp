#include "SynthHarnessApplication.h"

#include "CommandLine.h"
#include "render/LiveRender.h"
#include "render/RenderRunner.h"

namespace quorvella
{

void SynthHarnessApplication::initialise (const juce::String& commandLine)
{
    const auto tokens = tokeniseCommandLine (commandLine);

    if (hasExactToken (tokens, "--render-live"))
    {
        postCommandAndQuit (runLiveRenderCommand, tokens);
        return;
    }

    if (hasExactToken (tokens, "--render"))
    {
        postCommandAndQuit (runRenderCommand, tokens);
        return;
    }

    windowOptions = parseWindowModeOptions (tokens);
    prepareWindowEnvironment (windowOptions);
}

void SynthHarnessApplication::shutdown()
{
}

void SynthHarnessApplication::systemRequestedQuit()
{
    quit();
}

void SynthHarnessApplication::postCommandAndQuit (Command command, const juce::StringArray& tokens)
{
    juce::MessageManager::callAsync ([this, command, tokens]
    {
        setApplicationReturnValue (command (tokens));
        systemRequestedQuit();
    });
}

} // namespace quorvella
