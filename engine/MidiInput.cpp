/*
 * Opens the hardware MIDI inputs and formats MIDI state for display. Each opened input decodes its
 * messages on its own thread and queues them in midiCollector, and its index is remembered so that
 * a rescan tries only the others. The held-note and controller texts read atomics without locking,
 * so they never hold up the thread that writes them.
 */
#include "TestAudioProcessor.h"

#include "platform/MidiShortMessage.h"

namespace quorvella
{

namespace
{
    constexpr juce::int64 controllerTextLifetimeMs = 1500;
}

void TestAudioProcessor::openMidiInput (int index)
{
    const auto name = midiInputs->getDeviceName (index);

    // An index the backend has no name for is skipped and not listed as busy.
    if (! name.has_value())
        return;

    // Runs on the input's own thread: stamp the message in seconds, the collector's time base.
    auto input = midiInputs->open (index, [collector = &midiCollector] (juce::uint32 packed)
    {
        if (const auto message = platform::decodeShortMessage (packed, juce::Time::getMillisecondCounterHiRes() * 0.001))
            collector->addMessageToQueue (*message);
    });

    if (input == nullptr)
        busyMidiInputs.add (*name);
    else
        openedMidiInputs.push_back ({ std::move (input), *name, index });
}

void TestAudioProcessor::openAllMidiInputs()
{
    const auto count = midiInputs->getNumDevices();

    for (int index = 0; index < count; ++index)
        openMidiInput (index);
}

bool TestAudioProcessor::rescanMidiInputs()
{
    std::vector<int> openIndices;

    for (const auto& opened : openedMidiInputs)
        openIndices.push_back (opened.index);

    const auto count = midiInputs->getNumDevices();
    // The list is rebuilt: an input that was busy earlier is tried again below and returns to the
    // list only if it still cannot be opened.
    busyMidiInputs.clear();

    const auto openedBefore = openedMidiInputs.size();

    for (int index = 0; index < count; ++index)
        if (std::find (openIndices.begin(), openIndices.end(), index) == openIndices.end())
            openMidiInput (index);

    return openedMidiInputs.size() > openedBefore;
}

juce::StringArray TestAudioProcessor::openMidiInputNames() const
{
    juce::StringArray names;

    for (const auto& opened : openedMidiInputs)
        names.add (opened.name);

    return names;
}

juce::String TestAudioProcessor::heldNotesText() const
{
    juce::StringArray notes;

    // Walking the notes upwards gives the ascending order; with 60, 64 and 67 held the text is
    // "60, 64, 67".
    for (size_t note = 0; note < heldNotes.size(); ++note)
        if (heldNotes[note].load (std::memory_order_relaxed))
            notes.add (juce::String (static_cast<int> (note)));

    return notes.isEmpty() ? juce::String ("None") : notes.joinIntoString (", ");
}

juce::String TestAudioProcessor::lastControllerText() const
{
    const auto number = lastCcNumber.load (std::memory_order_relaxed);

    // The number is -1 until a controller arrives. The age test keeps the text at exactly 1500 ms
    // and drops it at 1501.
    if (juce::Time::currentTimeMillis() - lastCcTimeMs.load (std::memory_order_relaxed) > controllerTextLifetimeMs || number < 0)
        return {};

    return "CC#" + juce::String (number) + " ch" + juce::String (lastCcChannel.load (std::memory_order_relaxed))
         + " val=" + juce::String (lastCcValue.load (std::memory_order_relaxed));
}

} // namespace quorvella
