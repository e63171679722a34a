/*
 * Turns tempo and meter changes given in milliseconds into two lists of segments, where each
 * segment holds the quarter-note position reached at its start and a meter segment also the bars
 * before it. The constructor builds the tempo list first, because meter changes are placed in
 * quarter notes by means of it. A query finds the tempo segment by time and the meter segment by
 * quarter notes, then works out the bar from those two alone. The play head asks this map at its
 * own running sample count.
 */
#include "Transport.h"

#include <algorithm>
#include <cmath>

namespace quorvella
{

namespace
{
    // 6/8 gives 6 * 4 / 8 = 3 quarter notes.
    double quartersPerBar (int numerator, int denominator)
    {
        return numerator * 4.0 / denominator;
    }

    // A small allowance, in quarter notes, for rounding at a bar line.
    constexpr double onTheLine = 1.0e-9;
}

TransportMap::TransportMap (double bpm, int numerator, int denominator,
                            const std::vector<TempoChange>& tempoChanges, const std::vector<MeterChange>& meterChanges)
{
    // A segment at 0 means a search for any time from 0 on has a predecessor to step back to.
    tempos.push_back ({ 0.0, 0.0, bpm });

    for (const auto& change : tempoChanges)
    {
        const auto ms = juce::jmax (0.0, change.atMs);

        // A further change at the same time replaces the tempo, so no segment has zero length.
        if (ms == tempos.back().ms)
            tempos.back().bpm = change.bpm;
        else
            tempos.push_back ({ ms, ppqAt (ms), change.bpm });
    }

    meters.push_back ({ 0.0, 0, numerator, denominator });

    for (const auto& change : meterChanges)
    {
        const auto ppq = ppqAt (juce::jmax (0.0, change.atMs));
        auto& last = meters.back();

        if (ppq <= last.ppq + onTheLine)
        {
            last.numerator = change.numerator;
            last.denominator = change.denominator;
            continue;
        }

        // A bar cut short by the change still counts as one.
        const auto bars = std::ceil ((ppq - last.ppq) / quartersPerBar (last.numerator, last.denominator) - onTheLine);
        // In 4/4, a change 6 quarter notes in adds ceil (1.5) = 2 bars. One that rounding puts at
        // 8.0000000001 adds 2 as well, not 3.
        meters.push_back ({ ppq, last.bars + static_cast<juce::int64> (bars), change.numerator, change.denominator });
    }
}

const TransportMap::TempoSegment& TransportMap::tempoAt (double ms) const
{
    const auto next = std::upper_bound (tempos.begin(), tempos.end(), ms, [] (double t, const TempoSegment& s) { return t < s.ms; });
    return *std::prev (next);
}

double TransportMap::ppqAt (double ms) const
{
    return tempoAt (ms).quartersAt (ms);
}

juce::AudioPlayHead::PositionInfo TransportMap::positionAt (juce::int64 sample, double sampleRate) const
{
    const auto seconds = static_cast<double> (sample) / sampleRate;
    const auto& tempo = tempoAt (seconds * 1000.0);
    const auto ppq = tempo.quartersAt (seconds * 1000.0);
    const auto next = std::upper_bound (meters.begin(), meters.end(), ppq + onTheLine,
                                        [] (double q, const MeterSegment& s) { return q < s.ppq; });
    const auto& meter = *std::prev (next);
    const auto barLength = quartersPerBar (meter.numerator, meter.denominator);
    // The allowance lets a position rounded to just below a bar line count as the new bar,
    // matching the meter search above.
    const auto barsIn = std::floor ((ppq - meter.ppq) / barLength + onTheLine);

    juce::AudioPlayHead::PositionInfo info;
    info.setTimeInSamples (sample);
    info.setTimeInSeconds (seconds);
    info.setBpm (tempo.bpm);
    info.setTimeSignature (juce::AudioPlayHead::TimeSignature { meter.numerator, meter.denominator });
    info.setPpqPosition (ppq);
    info.setPpqPositionOfLastBarStart (meter.ppq + barsIn * barLength);
    info.setBarCount (meter.bars + static_cast<juce::int64> (barsIn));
    info.setIsPlaying (true);
    return info;
}

RenderPlayHead::RenderPlayHead (TransportMap mapToUse, double rate)
    : map (std::move (mapToUse)), sampleRate (rate)
{
}

juce::Optional<juce::AudioPlayHead::PositionInfo> RenderPlayHead::getPosition() const
{
    return map.positionAt (position, sampleRate);
}

} // namespace quorvella
