#include "SynthHarnessApplication.h"

#include "DeviceCommands.h"
#include "WindowEnvironment.h"
#include "common/CommandLine.h"
#include "common/CommandLineOptions.h"
#include "common/ConsoleOutput.h"
#include "common/ExitCodes.h"
#include "platform/ScreenCapture.h"

namespace quorvella
{

void SynthHarnessApplication::initialise (const juce::String&)
{
    // The arguments as the caller passed them, not the framework's joined text of them.
    const auto tokens = processCommandLineTokens();
    const auto options = parseWindowModeOptions (tokens);
    prepareWindowEnvironment (options);

    // Without a display a window holding a plugin editor would crash the process: say so and stop.
    if (! platform::isDisplayAvailable())
    {
        processConsole().printErrorLine ("Quorvella Test Harness: no display to open the window on (check DISPLAY); "
                                         "the render modes --render and --render-live need none.");
        setApplicationReturnValue (ExitCodes::synthNotLoaded);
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

} // namespace quorvella
