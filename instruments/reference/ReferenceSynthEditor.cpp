/*
 * Draws the instrument's name and settings, and polls the processor four times a second, so that
 * changes made elsewhere, by a host or a loaded state, show up without the processor having to
 * know its editor.
 */
#include "ReferenceSynthEditor.h"
#include "ReferenceSynthProcessor.h"

namespace reference
{

ReferenceSynthEditor::ReferenceSynthEditor (ReferenceSynthProcessor& p)
    : AudioProcessorEditor (p), processor (p), shownSettings (p.getSettings().describe())
{
    setResizable (true, false);
    setSize (640, 400);
    startTimerHz (4);
}

ReferenceSynthEditor::~ReferenceSynthEditor()
{
    stopTimer();
}

void ReferenceSynthEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (faceColour));

    auto area = getLocalBounds().reduced (24);
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (28.0f, juce::Font::bold));
    g.drawText (processor.getName(), area.removeFromTop (40), juce::Justification::centredLeft);

    g.setFont (juce::Font (16.0f));
    // Eight lines are the most describe() gives: five settings, then fault, beat clicks and
    // latency.
    g.drawFittedText (shownSettings, area.removeFromTop (140), juce::Justification::topLeft, 8);
}

void ReferenceSynthEditor::timerCallback()
{
    const auto current = processor.getSettings().describe();

    if (current != shownSettings)
    {
        shownSettings = current;
        repaint();
    }
}

} // namespace reference
