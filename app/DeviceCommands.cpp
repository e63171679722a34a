#include "DeviceCommands.h"

#include "CommandLine.h"
#include "ui/SynthHarnessComponent.h"

namespace quorvella
{

namespace
{
    constexpr double recordSeconds = 12.0;
    constexpr double verifySeconds = 15.0;
}

void dispatchDeviceCommands (SynthHarnessComponent* component, const juce::StringArray& tokens)
{
    if (component == nullptr)
        return;

    for (const auto& token : tokens)
    {
        const auto value = optionValue (token);
        auto* engine = component->engine.get();

        if (token.startsWith ("--synth="))
        {
            component->loadSynthIntoWindow (value);
        }
        else if (token == "--list-audio-devices")
        {
            if (engine != nullptr)
                engine->listAudioDevices();
        }
        else if (token == "--audio-loopback-test")
        {
            if (engine != nullptr)
                engine->runLoopbackTest();
        }
        else if (token == "--record-input")
        {
            if (engine != nullptr)
                component->recordInput (recordSeconds, "tasks/agent-results/input-capture.wav");
        }
        else if (token == "--verify-audio-in")
        {
            if (engine != nullptr)
                component->startMeterLog (verifySeconds);
        }
        else if (token.startsWith ("--audio-input-device="))
        {
            if (engine != nullptr)
                component->applyInputDevice (value);
        }
        else if (token.startsWith ("--audio-input-channel="))
        {
            if (engine != nullptr)
                component->selectInputChannel (decimalIntValue (value));
        }
    }
}

} // namespace quorvella
