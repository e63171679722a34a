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
    static constexpr juce::uint32 faceColour = 0xfff1f4f8;
    static constexpr juce::uint32 darkShadowColour = 0xffb8bfcc;
    static constexpr juce::uint32 lightShadowColour = 0xffffffff;
    static constexpr juce::uint32 focusedRimColour = 0x552f6bff;
    static constexpr juce::uint32 rimColour = 0xb2ffffff;
    static constexpr juce::uint32 chevronColour = 0xff2f6bff;

    NeomorphicLookAndFeel();

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
};

} // namespace quorvella
