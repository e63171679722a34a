#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace reference
{

class ReferenceSynthProcessor;

/** Shows the instrument's name and its current settings on a plain coloured face. */
class ReferenceSynthEditor final : public juce::AudioProcessorEditor,
                                   private juce::Timer
{
public:
    /** The face colour; nothing else in a host's window is expected to paint it. */
    static constexpr juce::uint32 faceColour = 0xff1f6f5c;

    explicit ReferenceSynthEditor (ReferenceSynthProcessor&);
    ~ReferenceSynthEditor() override;

    void paint (juce::Graphics&) override;

private:
    void timerCallback() override;

    ReferenceSynthProcessor& processor;
    juce::String shownSettings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReferenceSynthEditor)
};

} // namespace reference
