#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace quorvella
{

/** A tempo from a time in milliseconds from the start of the render on. */
struct TempoChange
{
    double atMs = 0.0;
    double bpm = 120.0;
};

/** A time signature from a time on; a bar starts there. */
struct MeterChange
{
    double atMs = 0.0;
    int numerator = 4, denominator = 4;
};

/** The musical time of a render: its tempo and time signature at the start, then their changes
    (in time order; the last of those at one time holds). */
class TransportMap
{
public:
    TransportMap (double bpm, int numerator, int denominator,
                  const std::vector<TempoChange>& tempoChanges, const std::vector<MeterChange>& meterChanges);

    /** What a host's transport says at a sample of the render: the time in samples and seconds,
        the tempo and time signature there, the position in quarter notes, where the bar holding
        it starts and how many bars lie before it; playing. */
    juce::AudioPlayHead::PositionInfo positionAt (juce::int64 sample, double sampleRate) const;

private:
    struct TempoSegment
    {
        double ms, ppq, bpm;

        /** The position in quarter notes at a time within the segment. */
        double quartersAt (double atMs) const   { return ppq + (atMs - ms) / 60000.0 * bpm; }
    };

    struct MeterSegment
    {
        double ppq;
        juce::int64 bars;           // bars before it
        int numerator, denominator;
    };

    double ppqAt (double ms) const;
    const TempoSegment& tempoAt (double ms) const;

    std::vector<TempoSegment> tempos;
    std::vector<MeterSegment> meters;
};

/** The play head a render gives its plugin: the transport map at the render's current sample,
    which moves on as the render processes its blocks. */
class RenderPlayHead final : public juce::AudioPlayHead
{
public:
    RenderPlayHead (TransportMap, double sampleRate);

    /** Moves the position on by the samples just processed. */
    void advance (int samples)      { position += samples; }

    juce::Optional<PositionInfo> getPosition() const override;

private:
    const TransportMap map;
    const double sampleRate;
    juce::int64 position = 0;
};

} // namespace quorvella
