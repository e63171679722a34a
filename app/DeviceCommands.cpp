/*
 * Applies the window mode's device options to an open window. The tokens are taken one by one in
 * the order given, so the order on the command line is the order of the calls. The shared option
 * table decides which tokens count, and the name found there picks a call on the component or on
 * its engine.
 */
#include "DeviceCommands.h"

#include "common/CommandLine.h"
#include "common/CommandLineOptions.h"
#include "ui/SynthHarnessComponent.h"

namespace quorvella
{

namespace
{
    constexpr double recordSeconds = 12.0;
    constexpr double verifySeconds = 15.0;

    // The window-mode options that act, each time they are given, in command-line order.
    bool isDeviceCommand (const OptionSpec* option)
    {
        // A null option means the lookup matched nothing; that test comes first because the next
        // one reads through the pointer.
        return option != nullptr && option->occurrence == Occurrence::each;
    }
}

void dispatchDeviceCommands (SynthHarnessComponent* component, const juce::StringArray& tokens)
{
    if (component == nullptr)
        return;

    for (const auto& token : tokens)
    {
        const auto* option = findOptionForToken (OptionMode::window, token);

        if (! isDeviceCommand (option))
            continue;

        const juce::String name (option->name);
        const auto value = optionValue (token);
        // Fetched inside the loop, so each token sees the engine as the options before it left it.
        auto* engine = component->engine.get();

        // Tested ahead of the engine check because loading goes through the component alone; the
        // branches after the check are reached only with an engine.
        if (name == "--synth=")
            component->loadSynthIntoWindow (value);
        else if (engine == nullptr)
            continue;
        else if (name == "--list-audio-devices")
            engine->listAudioDevices();
        else if (name == "--audio-loopback-test")
            engine->runLoopbackTest();
        else if (name == "--record-input")
            component->recordInput (recordSeconds, "tasks/agent-results/input-capture.wav");
        else if (name == "--verify-audio-in")
            component->startMeterLog (verifySeconds);
        else if (name == "--audio-input-device=")
            component->applyInputDevice (value);
        else if (name == "--audio-input-channel=")
            component->selectInputChannel (static_cast<int> (*readValue (option->value, value)));
    }
}

} // namespace quorvella
