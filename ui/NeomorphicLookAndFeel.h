#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quorvella
{

/** The input selector's look: a pale pill lifted off the panel by a dark lower-right and a light
    upper-left shadow, a rim that turns accent blue while the box has keyboard focus, a blue
    chevron, the "Inter" face and a light drop-down menu with a blue highlight. */
class NeomorphicLookAndFeel final : public juce::LookAndFeel_V4
{
public:
    NeomorphicLookAndFeel();

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
};

} // namespace quorvella
