#include "SynthHarnessApplication.h"

#include "DeviceCommands.h"
#include "WindowEnvironment.h"
#include "common/CommandLine.h"
#include "common/CommandLineOptions.h"
#include "common/ConsoleOutput.h"
#include "platform/ScreenCapture.h"
#include "render/CheckCommand.h"
#include "render/SynthSupervision.h"

namespace quorvella
{

namespace
{
    int runHelpCommand (const juce::StringArray&, ConsoleOutput& console)
    {
        for (const auto& line : usageLines())
            console.printLine (line);

        return 0;
    }
}

void SynthHarnessApplication::initialise (const juce::String& commandLine)
{
    const auto tokens = tokeniseCommandLine (commandLine);
    const OptionReader mode (tokens, OptionMode::any);

    // The command modes, the first given in this order winning.
    const std::pair<const char*, Command> commands[] = {
        { "--help",         runHelpCommand },
        { "--list-plugins", runSupervisedListPluginsCommand },
        { "--list-params",  runSupervisedListParamsCommand },
        { "--check",        runCheckCommand },
        { "--render-live",  runSupervisedLiveRenderCommand },
        { "--render",       runSupervisedRenderCommand },
    };

    for (const auto& [option, command] : commands)
    {
        if (mode.isGiven (option))
        {
            postCommandAndQuit (command, tokens);
            return;
        }
    }

    const auto options = parseWindowModeOptions (tokens);
    prepareWindowEnvironment (options);

    // Without a display a window holding a plugin editor would crash the process: say so and stop.
    if (! platform::isDisplayAvailable())
    {
        processConsole().printErrorLine ("Quorvella Test Harness: no display to open the window on (check DISPLAY); "
                                         "the render modes --render and --render-live need none.");
        setApplicationReturnValue (1);
        quit();
        return;
    }

    mainWindow = std::make_unique<MainWindow> (getApplicationName(), options.screenshotPath, options.testMode, options.minimized,
                                               processConsole());
    dispatchDeviceCommands (tokens);
}

void SynthHarnessApplication::shutdown()
{
    mainWindow.reset();
}

void SynthHarnessApplication::anotherInstanceStarted (const juce::String& commandLine)
{
    dispatchDeviceCommands (tokeniseCommandLine (commandLine));
}

void SynthHarnessApplication::dispatchDeviceCommands (const juce::StringArray& tokens)
{
    if (mainWindow != nullptr)
        quorvella::dispatchDeviceCommands (mainWindow->harnessComponent, tokens);
}

void SynthHarnessApplication::systemRequestedQuit()
{
    quit();
}

void SynthHarnessApplication::postCommandAndQuit (Command command, const juce::StringArray& tokens)
{
    juce::MessageManager::callAsync ([this, command, tokens]
    {
        setApplicationReturnValue (command (tokens, processConsole()));
        systemRequestedQuit();
    });
}

} // namespace quorvella
