#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quorvella
{

class ConsoleOutput;
class SynthHarnessComponent;

/** The one top-level window of the interactive mode: the harness component as its content, a
    native title bar, a corner resizer, and a size remembered between runs (except in test
    mode, where it is always 1060 × 750 and the size file is left alone). */
class MainWindow final : public juce::DocumentWindow,
                         private juce::Timer
{
public:
    /** The window's log lines go to the console. */
    MainWindow (const juce::String& windowTitle, const juce::String& screenshotPath, bool testMode, bool minimized, ConsoleOutput&);
    ~MainWindow() override;

    /** The content; never null once constructed. */
    SynthHarnessComponent* const harnessComponent;

    void resized() override;
    void closeButtonPressed() override;

    /** True while a size change waits to settle (storeDelayMs after the last one) before it is
        stored. */
    bool isSizeSettling() const;

    static constexpr int storeDelayMs = 200;

private:
    void timerCallback() override;
    void saveCurrentSize();

    const bool testMode;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};

} // namespace quorvella
