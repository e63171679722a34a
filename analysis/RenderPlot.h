#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

namespace quorvella
{

/** What a render's plot shows besides the audio itself. */
struct PlotInputs
{
    juce::String title;                                 // what was rendered, for the heading
    juce::var metrics;                                  // the render's metrics, for the headline figures
    std::vector<double> noteOnSeconds;                  // where notes start, marked over the waveforms
    juce::AudioFormatReader* reference = nullptr;       // with a comparison: also the reference and the difference
};

/** Where the plot puts things, for a render of one or two channels shown, with or without a
    reference. */
struct PlotLayout
{
    static constexpr int width = 1600, height = 1000;

    PlotLayout (int channelsShown, bool withReference);

    /** The waveform rows, top to bottom: the rendered channels (left, right), then with a
        reference its channels and the difference. Time runs left to right over the whole
        render; the amplitude -1..1 bottom to top. */
    std::vector<juce::Rectangle<int>> waveformRows;
    juce::Rectangle<int> rmsArea, spectrogramArea, heading;
};

/** Draws the picture of a render read through its reader (without any display): the waveform
    of each channel over time with the note starts marked, the 100 ms RMS of the channels' mix
    over time in dBFS, a spectrogram on a logarithmic frequency axis, and the headline metrics
    as text, with labelled axes, in the harness's palette; with a reference of the same shape,
    also its waveforms, RMS and the difference. PlotLayout::width x height pixels; channels
    beyond the first two are left out of the waveforms. */
juce::Image drawRenderPlot (juce::AudioFormatReader& rendered, const PlotInputs&);

} // namespace quorvella
