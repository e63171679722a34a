/*
 * Checks how program changes are taken out of a list of MIDI events and merged with parameter
 * automation into one list ordered by sample. takeProgramChanges edits the caller's event list in
 * place, returns the changes and adds a text for a program that the plugin does not have.
 * mergeChanges joins two lists that are each in sample order already.
 */
#include "render/Automation.h"

#include <gtest/gtest.h>

namespace quorvella
{

namespace
{
    ScriptEvent at (double atMs, const juce::MidiMessage& message)
    {
        return { atMs, message };
    }
}

// A plugin with programs has its program chosen at the program change's sample, on any
// channel; the other events stay. One without programs gets every event as MIDI.
TEST (ProgramChanges, BecomeChangesOfTheProgramWhenThePluginHasPrograms)
{
    const std::vector<ScriptEvent> script {
        at (0.0, juce::MidiMessage::programChange (1, 2)),
        at (0.0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100)),
        at (10.0, juce::MidiMessage::programChange (16, 3)),
        at (20.0, juce::MidiMessage::programChange (1, 4)),
        at (30.0, juce::MidiMessage::controllerEvent (1, 64, 127)),
        at (1000.0, juce::MidiMessage::programChange (1, 0)),
    };

    auto events = script;
    juce::StringArray problems;
    // At 48 kHz, 10 ms is sample 480. The change at 1000 ms is sample 48000, just past the last of
    // the 48000 samples, so it leaves the event list without being returned or reported.
    const auto programs = takeProgramChanges (events, 4, 48000.0, 48000, problems);

    ASSERT_EQ (programs.size(), 2u);
    EXPECT_EQ (programs[0].sample, 0);
    EXPECT_EQ (programs[0].program, 2);
    EXPECT_EQ (programs[1].sample, 480);
    EXPECT_EQ (programs[1].program, 3);
    EXPECT_EQ (problems, juce::StringArray ({ "program change to 4 at 20 ms skipped: the plugin has 4 programs, numbered from 0 to 3" }));

    ASSERT_EQ (events.size(), 2u);
    EXPECT_TRUE (events[0].message.isNoteOn());
    EXPECT_TRUE (events[1].message.isController());

    // The first call altered its list, so this one starts from a fresh copy.
    auto untouched = script;
    juce::StringArray none;
    EXPECT_TRUE (takeProgramChanges (untouched, 0, 48000.0, 48000, none).empty());
    EXPECT_EQ (untouched.size(), script.size());
    EXPECT_TRUE (none.isEmpty());
}

TEST (ProgramChanges, ComeBeforeAutomationAtTheSameSample)
{
    juce::AudioParameterFloat parameter (juce::ParameterID ("gain", 1), "Gain", 0.0f, 1.0f, 0.5f);
    const std::vector<ParameterChange> programs { { 0, nullptr, 0.0f, 1 }, { 100, nullptr, 0.0f, 2 } };
    const std::vector<ParameterChange> automation { { 0, &parameter, 0.25f }, { 50, &parameter, 0.5f }, { 100, &parameter, 1.0f } };

    const auto merged = mergeChanges (programs, automation);
    // The second number is the program, with -1 for a parameter change. Choosing a program can set
    // a plugin's parameters, so at sample 100 the opposite order could undo the automated value.
    const std::pair<int, int> expected[] = { { 0, 1 }, { 0, -1 }, { 50, -1 }, { 100, 2 }, { 100, -1 } };

    ASSERT_EQ (merged.size(), std::size (expected));

    for (size_t i = 0; i < merged.size(); ++i)
    {
        EXPECT_EQ (merged[i].sample, expected[i].first) << i;
        EXPECT_EQ (merged[i].program, expected[i].second) << i;
    }
}

} // namespace quorvella
