#include "ControllerRest.h"

#include "OfflineRender.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>

namespace quorvella
{

namespace
{
    constexpr int resetAllControllers = 121;
    constexpr int allNotesOff = 123;
    constexpr int allSoundOff = 120;

    // Controllers Reset All Controllers returns to rest, with their values there.
    struct ControllerAtRest
    {
        int number, value;
        const char* name;
    };

    constexpr std::array<ControllerAtRest, 6> controllersAtRest { { { 1, 0, "modulation" }, { 11, 127, "expression" }, { 64, 0, "sustain pedal" },
                                                                    { 65, 0, "portamento" }, { 66, 0, "sostenuto" }, { 67, 0, "soft pedal" } } };

    // The controller numbers the mapping uses for channel pressure and pitch bend.
    constexpr int channelPressureNumber = 128;
    constexpr int pitchBendNumber = 129;

    // A controller message's number as the mapping counts them.
    int mappedNumberOf (const juce::MidiMessage& message)
    {
        return message.isController() ? message.getControllerNumber() : message.isChannelPressure() ? channelPressureNumber : pitchBendNumber;
    }

    bool restReturns (int number)
    {
        return number == channelPressureNumber || number == pitchBendNumber || number == resetAllControllers || number == allNotesOff
            || number == allSoundOff
            || std::any_of (controllersAtRest.begin(), controllersAtRest.end(), [number] (const auto& c) { return c.number == number; });
    }
}

namespace
{
    // The instance's parameters by ID, for the controllers' parameters its mapping names: none
    // when that mapping cannot be trusted (it was asked of a second controller, which may not
    // know its parameters as the instance's does, as JUCE's wrapper, unconnected, names 0 for
    // every controller), which shows as one parameter named for several controllers.
    std::map<juce::String, juce::AudioProcessorParameter*> mappedParametersOf (juce::AudioPluginInstance& instance, const ControllerFacts& facts)
    {
        std::map<juce::String, juce::AudioProcessorParameter*> byId;
        std::set<juce::String> named;

        for (const auto& channel : facts.mappedParameter)
            for (const auto& id : channel)
                if (id.isNotEmpty() && ! named.insert (id).second)
                    return {};

        for (auto* parameter : instance.getParameters())
            if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter); hosted != nullptr && named.count (hosted->getParameterID()) > 0)
                byId[hosted->getParameterID()] = parameter;

        return byId;
    }
}

void bringControllersToRest (juce::AudioPluginInstance& instance, const ControllerFacts& facts)
{
    bringControllersToRest (instance, facts, [] (int) { return true; });
}

std::vector<int> restMessageNumbers()
{
    std::vector<int> numbers { resetAllControllers };

    for (const auto& c : controllersAtRest)
        numbers.push_back (c.number);

    numbers.insert (numbers.end(), { channelPressureNumber, pitchBendNumber, allNotesOff });
    return numbers;
}

juce::String restMessageName (int number)
{
    switch (number)
    {
        case resetAllControllers:   return "Reset All Controllers (CC121)";
        case allNotesOff:           return "All Notes Off (CC123)";
        case channelPressureNumber: return "channel pressure 0";
        case pitchBendNumber:       return "pitch bend centred";
        default:                    break;
    }

    for (const auto& c : controllersAtRest)
        if (c.number == number)
            return juce::String (c.name) + " " + juce::String (c.value) + " (CC" + juce::String (c.number) + ")";

    return "CC" + juce::String (number);
}

void bringControllersToRest (juce::AudioPluginInstance& instance, const ControllerFacts& facts, const std::function<bool (int)>& sends)
{
    if (facts.known && ! facts.midiMapping)
        return;     // no controller reaches it

    const auto byId = mappedParametersOf (instance, facts);
    std::vector<ScriptEvent> events;

    for (int channel = 1; channel <= 16; ++channel)
    {
        const auto& mapped = facts.mappedParameter[static_cast<size_t> (channel - 1)];

        // The parameter where the mapping names one the instance has, else the message, which
        // the host passes on by its own mapping (or drops).
        const auto rest = [&] (int number, float normalised, juce::MidiMessage message)
        {
            if (! sends (number))
                return;

            if (const auto found = byId.find (mapped[static_cast<size_t> (number)]); found != byId.end())
                found->second->setValue (normalised);
            else
                events.push_back ({ 0.0, std::move (message) });
        };

        rest (resetAllControllers, 0.0f, juce::MidiMessage::controllerEvent (channel, resetAllControllers, 0));

        for (const auto& c : controllersAtRest)
            rest (c.number, static_cast<float> (c.value) / 127.0f, juce::MidiMessage::controllerEvent (channel, c.number, c.value));

        rest (channelPressureNumber, 0.0f, juce::MidiMessage::channelPressureChange (channel, 0));
        rest (pitchBendNumber, 0.5f, juce::MidiMessage::pitchWheel (channel, 8192));
        rest (allNotesOff, 0.0f, juce::MidiMessage::allNotesOff (channel));
    }

    const auto blockSize = juce::jmax (1, instance.getBlockSize());
    renderOffline ({ instance, 2 * blockSize, instance.getSampleRate(), blockSize, &events },
                   [] (const juce::AudioBuffer<float>&) { return true; });
}

bool movesControllersBeyondRest (const std::vector<ScriptEvent>& events, const ControllerFacts& facts)
{
    return std::any_of (events.begin(), events.end(), [&] (const ScriptEvent& event)
    {
        if (! isControllerMessage (event.message) || ! facts.reaches (event.message))
            return false;

        const auto number = mappedNumberOf (event.message);
        return facts.maps (number) && ! restReturns (number);
    });
}

int dropUnreachableMessages (std::vector<ScriptEvent>& events, const ControllerFacts& facts)
{
    const auto before = events.size();
    events.erase (std::remove_if (events.begin(), events.end(), [&] (const ScriptEvent& event) { return ! facts.reaches (event.message); }),
                  events.end());
    return static_cast<int> (before - events.size());
}

} // namespace quorvella
