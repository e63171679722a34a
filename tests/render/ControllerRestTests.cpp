#include "render/ControllerRest.h"

#include <gtest/gtest.h>

namespace quorvella
{

namespace
{
    // Facts of a plugin that maps the given controllers of every channel (to parameters named
    // after them); with none, a plugin without a mapping.
    ControllerFacts factsMapping (std::initializer_list<int> numbers)
    {
        ControllerFacts facts;
        facts.known = true;
        facts.midiMapping = numbers.size() > 0;

        for (auto& channel : facts.mappedParameter)
            for (const auto number : numbers)
                channel[static_cast<size_t> (number)] = "cc" + juce::String (number);

        return facts;
    }
}

// Which played events leave an instance that the rest cannot return to a fresh one's state: a
// controller the rest does not reset, and only where the plugin receives it.
TEST (ControllerRest, OnlyControllersTheRestLeavesAloneUnfitAnInstanceForReuse)
{
    const auto volume = juce::MidiMessage::controllerEvent (1, 7, 20);
    const auto pedal = juce::MidiMessage::controllerEvent (1, 64, 127);
    const auto bend = juce::MidiMessage::pitchWheel (1, 0);
    const auto note = juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100);

    struct Case
    {
        const char* plugin;
        ControllerFacts facts;
        juce::MidiMessage message;
        bool beyondRest;
    };

    const Case cases[] = {
        { "its controller not asked", ControllerFacts {}, volume, true },
        { "its controller not asked", ControllerFacts {}, pedal, false },
        { "its controller not asked", ControllerFacts {}, bend, false },
        { "its controller not asked", ControllerFacts {}, note, false },
        { "mapping volume", factsMapping ({ 7, 64, 129 }), volume, true },
        { "mapping volume", factsMapping ({ 7, 64, 129 }), pedal, false },
        { "mapping the pedal alone", factsMapping ({ 64 }), volume, false },
        { "without a mapping", factsMapping ({}), volume, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.plugin) + ": " + c.message.getDescription());
        EXPECT_EQ (movesControllersBeyondRest ({ { 0.0, juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90) }, { 5.0, c.message } }, c.facts), c.beyondRest);
    }
}

// A plugin without a mapping loses its controller, pressure and pitch-bend messages, and keeps
// the rest in order; one with a mapping, or whose controller was not asked, keeps everything.
TEST (ControllerRest, MessagesAPluginCannotReceiveAreDropped)
{
    const std::vector<ScriptEvent> script {
        { 0.0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) },
        { 1.0, juce::MidiMessage::controllerEvent (1, 1, 64) },
        { 2.0, juce::MidiMessage::channelPressureChange (2, 30) },
        { 3.0, juce::MidiMessage::pitchWheel (3, 0) },
        { 4.0, juce::MidiMessage::programChange (1, 2) },
        { 5.0, juce::MidiMessage::noteOff (1, 60) },
    };

    auto events = script;
    EXPECT_EQ (dropUnreachableMessages (events, factsMapping ({})), 3);
    ASSERT_EQ (events.size(), 3u);
    EXPECT_TRUE (events[0].message.isNoteOn());
    EXPECT_TRUE (events[1].message.isProgramChange());
    EXPECT_TRUE (events[2].message.isNoteOff());

    for (const auto& facts : { factsMapping ({ 1 }), ControllerFacts {} })
    {
        events = script;
        EXPECT_EQ (dropUnreachableMessages (events, facts), 0);
        EXPECT_EQ (events.size(), script.size());
    }
}

} // namespace quorvella
