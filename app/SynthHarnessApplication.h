#pragma once

#include "MainWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quorvella
{

/** The harness's application object: the window mode (the command modes run without it, see
    Main.cpp). It prepares the window mode's environment, opens the main window, runs the device
    options and serves until it is asked to quit. */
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
    std::unique_ptr<MainWindow> mainWindow;
};

} // namespace quorvella
