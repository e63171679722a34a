#include "DeviceCommands.h"

#include "CommandLine.h"
#include "ui/SynthHarnessComponent.h"

namespace quorvella
{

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
