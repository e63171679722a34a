/*
 * Gives combo boxes and popup menus their look. The constructor stores the menu colours for the
 * stock JUCE menu drawing to look up, while the combo box itself is painted here from its size and
 * focus state alone. The font getter also feeds the text placement, so both give the same face.
 */
#include "NeomorphicLookAndFeel.h"

#include "common/Palette.h"

namespace quorvella
{

namespace
{
    constexpr float comboBoxCornerSize = 9.0f;
}

NeomorphicLookAndFeel::NeomorphicLookAndFeel()
{
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (Palette::panel));
    setColour (juce::PopupMenu::textColourId, juce::Colour (Palette::text));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (Palette::accent));
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (Palette::onAccent));
}

void NeomorphicLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const auto w = static_cast<float> (juce::jmax (width - 4, 0));
    const auto h = static_cast<float> (juce::jmax (height - 4, 0));

    // The wider, fainter pair goes down first: n = 2 gives offset 3 at alpha 0.09, then n = 1
    // gives offset 1.5 at alpha 0.18. The face is filled last and leaves just the shadows' edges
    // showing.
    for (const int n : { 2, 1 })
    {
        const auto alpha = 0.18f / static_cast<float> (n);
        const auto offset = 1.5f * static_cast<float> (n);

        g.setColour (juce::Colour (Palette::shadowDark).withAlpha (alpha));
        g.fillRoundedRectangle (2.0f + offset, 2.0f + offset, w, h, comboBoxCornerSize);
        g.setColour (juce::Colour (Palette::shadowLight).withAlpha (alpha));
        g.fillRoundedRectangle (2.0f - offset, 2.0f - offset, w, h, comboBoxCornerSize);
    }

    g.setColour (juce::Colour (Palette::face));
    g.fillRoundedRectangle (2.0f, 2.0f, w, h, comboBoxCornerSize);

    g.setColour (juce::Colour (box.hasKeyboardFocus (false) ? Palette::accentRim : Palette::rim));
    // The half-pixel inset keeps the one-pixel stroke within the face. The clamp matters for boxes
    // up to 4 pixels wide or high, where the size would become -1.
    g.drawRoundedRectangle (2.5f, 2.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), comboBoxCornerSize, 1.0f);

    const auto right = static_cast<float> (width), middle = static_cast<float> (height) / 2.0f;
    juce::Path chevron;
    chevron.startNewSubPath (right - 18.0f, middle - 2.0f);
    chevron.lineTo (right - 14.0f, middle + 2.0f);
    chevron.lineTo (right - 10.0f, middle - 2.0f);

    g.setColour (juce::Colour (Palette::accent));
    g.strokePath (chevron, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

juce::Font NeomorphicLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return juce::Font ("Inter", 12.5f, juce::Font::plain);
}

void NeomorphicLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // A box 190 wide gets text from x = 8 to 174.
    label.setBounds (8, 1, box.getWidth() - 24, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
}

} // namespace quorvella
