/*
 * Draws combo boxes into an off-screen image and judges the result by single pixels, so a change
 * of shape or colour shows up without a stored reference picture. The font, the text position and
 * the popup menu colours are asked from the look-and-feel directly. The focus check needs a real
 * window on a display, because a component can only take the keyboard focus while it is showing.
 */
#include "ui/NeomorphicLookAndFeel.h"
#include "common/Palette.h"

#include <gtest/gtest.h>

namespace quorvella
{

namespace
{
    // The image starts transparent, so it is filled with an opaque background first; translucent
    // parts of the box then blend to predictable colours. The zeros are the button's rectangle.
    juce::Image drawBox (NeomorphicLookAndFeel& lookAndFeel, juce::ComboBox& box, int width, int height)
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xffeceff3));
        lookAndFeel.drawComboBox (g, width, height, false, 0, 0, 0, 0, box);
        return image;
    }
}

TEST (NeomorphicLookAndFeel, FaceChevronAndRimByPixels)
{
    NeomorphicLookAndFeel lookAndFeel;
    juce::ComboBox box;
    box.setBounds (0, 0, 190, 22);

    const auto unfocused = drawBox (lookAndFeel, box, 190, 22);
    EXPECT_EQ (unfocused.getPixelAt (95, 11), juce::Colour (Palette::face));

    // The chevron's tip, 14 pixels from the right edge, just below the middle.
    const auto tip = unfocused.getPixelAt (190 - 14, 11 + 2);
    // The chevron is recognised by its tint, not by an exact colour, since anti-aliasing mixes its
    // tip with the face.
    EXPECT_GT (tip.getBlue(), tip.getRed() + 80) << tip.toDisplayString (true);

    // The rim at the left edge: white over the face without focus...
    const auto rim = unfocused.getPixelAt (2, 11);
    EXPECT_GT (rim.getRed(), 245) << rim.toDisplayString (true);

    // ...accent blue while the box itself holds the keyboard focus (in a window on the screen).
    juce::DocumentWindow window ("focus", juce::Colours::white, juce::DocumentWindow::allButtons);
    window.setUsingNativeTitleBar (true);
    // The box is a local that the window must not delete, hence the non-owning call; true makes
    // the window take the box's size.
    window.setContentNonOwned (&box, true);
    window.setVisible (true);
    box.setWantsKeyboardFocus (true);
    box.grabKeyboardFocus();
    // Without the focus the pixel checks below would say nothing, so the test stops here. False
    // means that focus held by a child does not count.
    ASSERT_TRUE (box.hasKeyboardFocus (false));

    const auto focusedRim = drawBox (lookAndFeel, box, 190, 22).getPixelAt (2, 11);
    // The accent covers a third (85 of 255) of the face: 47 * 85 / 255 = 15 plus 241 * 170 / 255 =
    // 160 gives 175, so red may lie from 169 to 181.
    EXPECT_NEAR (focusedRim.getRed(), 0x2f * 85 / 255 + 0xf1 * 170 / 255, 6) << focusedRim.toDisplayString (true);
    EXPECT_GT (focusedRim.getBlue(), focusedRim.getRed() + 50) << focusedRim.toDisplayString (true);

    window.clearContentComponent();
}

TEST (NeomorphicLookAndFeel, FontTextAndPopupColours)
{
    NeomorphicLookAndFeel lookAndFeel;
    juce::ComboBox box;
    box.setBounds (0, 0, 190, 22);
    juce::Label label;

    const auto font = lookAndFeel.getComboBoxFont (box);
    EXPECT_EQ (font.getTypefaceName(), "Inter");
    EXPECT_EQ (font.getHeight(), 12.5f);
    EXPECT_FALSE (font.isBold());

    lookAndFeel.positionComboBoxText (box, label);
    // The text ends at x = 8 + 166 = 174, short of the chevron's tip at 190 - 14 = 176.
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (8, 1, 166, 20));
    EXPECT_EQ (label.getFont().getHeight(), 12.5f);

    EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::backgroundColourId), juce::Colour (0xffeceff3));
    EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::textColourId), juce::Colour (0xff1e2530));
    EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::highlightedBackgroundColourId), juce::Colour (0xff2f6bff));
    EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::highlightedTextColourId), juce::Colour (0xffffffff));
}

TEST (NeomorphicLookAndFeel, TinyBoxesStillDraw)
{
    NeomorphicLookAndFeel lookAndFeel;
    juce::ComboBox box;
    box.setBounds (0, 0, 3, 3);

    // A box too small for a face: no pixel takes the face colour.
    EXPECT_NE (drawBox (lookAndFeel, box, 3, 3).getPixelAt (1, 1), juce::Colour (Palette::face));
}

} // namespace quorvella
