#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quorvella
{

/** The harness's colours (32-bit ARGB), shared by the window's component, its look and feel, the
    on-screen keyboard and the render's plots. */
struct Palette
{
    static constexpr juce::uint32 background = 0xffe4e9f0;
    static constexpr juce::uint32 panel = 0xffeceff3;
    static constexpr juce::uint32 face = 0xfff1f4f8;
    static constexpr juce::uint32 shadowDark = 0xffb8bfcc;
    static constexpr juce::uint32 shadowLight = 0xffffffff;
    static constexpr juce::uint32 text = 0xff1e2530;
    static constexpr juce::uint32 mutedText = 0xff6b7686;
    static constexpr juce::uint32 ok = 0xff2fb67c;
    static constexpr juce::uint32 alert = 0xff8b6bff;
    static constexpr juce::uint32 accent = 0xff2f6bff;
    static constexpr juce::uint32 onAccent = 0xffffffff;
    static constexpr juce::uint32 accentRim = 0x552f6bff;
    static constexpr juce::uint32 rim = 0xb2ffffff;
    static constexpr juce::uint32 whiteKey = 0xfff7f9fc;
    static constexpr juce::uint32 blackKey = 0xff3a4454;
    static constexpr juce::uint32 keyShadow = 0x33a8b0be;
    static constexpr juce::uint32 keyHoverOverlay = 0x332f6bff;
    static constexpr juce::uint32 keyDownOverlay = 0xaa2f6bff;
};

} // namespace quorvella
