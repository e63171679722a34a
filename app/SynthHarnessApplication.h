#pragma once

#include "MainWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quorvella
{

class ConsoleOutput;

/** The harness's application object. With a command mode (see CommandModes.h) it runs that
    command inside the message loop and quits with its exit code (a supervised render mode runs
    here in its supervised copy: see Main.cpp); otherwise it prepares the window
    mode's environment, opens the main window, runs the device options and serves until it is
    asked to quit. */
class SynthHarnessApplication final : public juce::JUCEApplication
{
public:
    SynthHarnessApplication() = default;

    const juce::String getApplicationName() override    { return "Quorvella Test Harness"; }
    const juce::String getApplicationVersion() override { return "1.0.0"; }
    bool moreThanOneInstanceAllowed() override          { return true; }

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;

    /** Runs the device options against the window (see DeviceCommands.h). */
    void dispatchDeviceCommands (const juce::StringArray& tokens);

private:
    using Command = int (*) (const juce::StringArray&, ConsoleOutput&);

    /** Posts one call that runs the command on the message loop, keeps its result as the
        process exit code and quits. */
    void postCommandAndQuit (Command, const juce::StringArray& tokens);

    std::unique_ptr<MainWindow> mainWindow;
};

} // namespace quorvella
