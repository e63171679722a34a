#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

namespace quorvella::test
{

/** A plugin that plays nothing: it leaves the buffer as it came (so whatever was fed in comes
    out again), records the blocks and MIDI events it is given, and notes when it is used while
    not prepared or after its destruction began. */
class RecordingPlugin final : public juce::AudioPluginInstance
{
public:
    struct Event
    {
        juce::int64 blockStart;
        int offset;
        std::vector<juce::uint8> bytes;
    };

    RecordingPlugin (int inputs, int outputs);
    ~RecordingPlugin() override;

    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using AudioProcessor::processBlock;

    void prepareToPlay (double, int) override     { prepared = true; }
    void releaseResources() override              { prepared = false; ++releases; if (onRelease) onRelease(); }

    const juce::String getName() const override                 { return "Recorder"; }
    void fillInPluginDescription (juce::PluginDescription&) const override {}
    double getTailLengthSeconds() const override                { return 0.0; }
    bool acceptsMidi() const override                           { return true; }
    bool producesMidi() const override                          { return false; }
    juce::AudioProcessorEditor* createEditor() override         { return nullptr; }
    bool hasEditor() const override                             { return false; }
    int getNumPrograms() override                               { return 1; }
    int getCurrentProgram() override                            { return 0; }
    void setCurrentProgram (int) override                       {}
    const juce::String getProgramName (int) override            { return {}; }
    void changeProgramName (int, const juce::String&) override  {}
    void getStateInformation (juce::MemoryBlock&) override      {}
    void setStateInformation (const void*, int) override        {}

    /** Adds a plain parameter (0 to 1, default 0) with this ID as its name too. */
    juce::AudioProcessorParameter& addPlainParameter (const juce::String& id);

    /** The events so far, and the length and width of every block and the values its
        parameters had, in order. */
    std::vector<Event> events() const;
    std::vector<int> blockLengths() const;
    std::vector<int> blockWidths() const;
    std::vector<std::vector<float>> blockParameterValues() const;

    std::atomic<bool> prepared { false };
    std::atomic<int> releases { 0 };
    std::atomic<int> misuses { 0 };           // blocks processed while not prepared
    std::function<void()> onRelease, onDestroy;

private:
    static BusesProperties busesFor (int inputs, int outputs);

    mutable std::mutex lock;
    std::vector<Event> recordedEvents;
    std::vector<int> lengths, widths;
    std::vector<std::vector<float>> parameterValues;
    juce::int64 position = 0;
};

} // namespace quorvella::test
