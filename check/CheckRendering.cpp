/*
 * Plays notes, a tone or nothing through a plugin offline and returns the audio for the checks to
 * measure. Most helpers here come down to renderOffline, at checkRate and checkBlock unless the
 * caller of render chooses otherwise. The plugin's state runs on between calls: renderUntilHeard
 * counts on each further piece continuing the one before, so the order of renders on one instance
 * matters.
 */
#include "CheckRendering.h"

#include "analysis/CheckMeasures.h"
#include "common/ConsoleOutput.h"

namespace quorvella
{

Stimulus stimulus (const juce::AudioPluginInstance& plugin, double sampleRate, int totalSamples, double releaseSeconds,
                   std::initializer_list<int> notes)
{
    Stimulus s;

    if (plugin.acceptsMidi())
    {
        // Every note starts at 0 ms, so several notes make a chord. Event times are in
        // milliseconds, hence the factor of 1000 on the release below.
        for (const auto note : notes)
            s.events.push_back ({ 0.0, juce::MidiMessage::noteOn (1, note, static_cast<juce::uint8> (100)) });

        for (const auto note : notes)
            s.events.push_back ({ releaseSeconds * 1000.0, juce::MidiMessage::noteOff (1, note) });

        return s;
    }

    // Without MIDI the notes go unused and the plugin hears a 440 Hz stereo sine, peaking near -12
    // dBFS, that stops at the release. The buffer is cleared first because its samples start out
    // undefined and the loop fills only the part before the release, or all of it when the release
    // lies past the end.
    s.input.emplace (2, totalSamples);
    s.input->clear();

    for (int i = 0; i < juce::jmin (totalSamples, static_cast<int> (releaseSeconds * sampleRate)); ++i)
        for (int ch = 0; ch < 2; ++ch)
            s.input->setSample (ch, i, 0.25f * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * 440.0 * i / sampleRate)));

    return s;
}

juce::AudioBuffer<float> render (juce::AudioPluginInstance& plugin, const Stimulus& s, int totalSamples, double sampleRate, int blockSize,
                                 const ProcessCallWatch& watch)
{
    return renderOffline ({ plugin, totalSamples, sampleRate, blockSize, &s.events, &s.changes, s.input.has_value() ? &*s.input : nullptr, watch });
}

HeardRender renderUntilHeard (juce::AudioPluginInstance& plugin, const Stimulus& s, int totalSamples, double longestMoreSeconds)
{
    HeardRender heard { render (plugin, s, totalSamples, checkRate, checkBlock), {}, false };

    // RMS over the stretch, or anything that is not a number.
    const auto sounds = [] (const juce::AudioBuffer<float>& audio, int start, int end)
    {
        const auto levels = levelsOf (audio, start, end);
        // NaN fails every > comparison, so the level alone could miss it; the counts are tested as
        // well.
        return levels.rmsDbFs > inaudibleRmsDbFs || levels.nanCount > 0 || levels.infCount > 0;
    };

    if (sounds (heard.audio, 0, totalSamples))
    {
        // Zero stands for the whole first render, even if the sound begins partway through it.
        heard.soundStartsS = 0.0;
        return heard;
    }

    const auto piece = static_cast<int> (0.5 * checkRate);

    // The time is tested before each piece, so a limit of 1.2 s renders up to three half-second
    // pieces. If none sounds, soundStartsS stays as initialised and the audio keeps all the
    // pieces.
    for (auto rendered = 0; rendered < static_cast<int> (longestMoreSeconds * checkRate); rendered += piece)
    {
        const auto more = renderNothing (plugin, piece);
        const auto start = heard.audio.getNumSamples();
        heard.audio.setSize (heard.audio.getNumChannels(), start + piece, true, true);

        // A piece with fewer channels repeats its last one to fill the rest.
        for (int ch = 0; ch < heard.audio.getNumChannels(); ++ch)
            heard.audio.copyFrom (ch, start, more, juce::jmin (ch, more.getNumChannels() - 1), 0, piece);

        heard.extended = true;

        if (sounds (heard.audio, start, start + piece))
        {
            // Its first sample above -90 dBFS (or not a number).
            const auto threshold = juce::Decibels::decibelsToGain (inaudibleRmsDbFs);
            // Starts one past the piece and only moves down, so the result is the earliest sample
            // over all channels. The negated <= below also holds for NaN, which a plain > would
            // pass over.
            auto first = start + piece;

            for (int ch = 0; ch < heard.audio.getNumChannels(); ++ch)
                for (int i = start; i < first; ++i)
                    if (const auto x = heard.audio.getSample (ch, i); ! (std::abs (x) <= threshold))
                        first = i;

            heard.soundStartsS = first / checkRate;
            break;
        }
    }

    return heard;
}

ScriptEvent noteOnAt (double seconds, int note, int velocity)
{
    return { seconds * 1000.0, juce::MidiMessage::noteOn (1, note, static_cast<juce::uint8> (velocity)) };
}

ScriptEvent noteOffAt (double seconds, int note)
{
    return { seconds * 1000.0, juce::MidiMessage::noteOff (1, note) };
}

ScriptEvent controllerAt (double seconds, int controller, int value)
{
    return { seconds * 1000.0, juce::MidiMessage::controllerEvent (1, controller, value) };
}

MeasuredRelease measureRelease (juce::AudioPluginInstance& plugin, double releasedAt, int note)
{
    // Leaves longestRelease seconds after the release for the sound to die away in.
    const auto total = static_cast<int> ((releasedAt + longestRelease) * checkRate);
    MeasuredRelease measured { render (plugin, stimulus (plugin, checkRate, total, releasedAt, { note }), total, checkRate, checkBlock), {} };
    measured.seconds = soundsOnAfter (measured.audio, releasedAt);
    return measured;
}

std::optional<double> soundsOnAfter (const juce::AudioBuffer<float>& audio, double seconds)
{
    const auto quiet = quietFrom (audio, silentDbFs);
    // A quiet point at the buffer's end means it still sounds there, so there is no value. At
    // 48000 Hz, quiet from sample 120000 with a release at 2 s gives 0.5; sound that ended before
    // the release gives 0.
    return quiet < audio.getNumSamples() ? std::optional<double> (juce::jmax (0.0, quiet / checkRate - seconds)) : std::nullopt;
}

juce::String releaseOutlastsTheCheck()
{
    return formatText ("a released note still sounds %.0f s after its note-off", longestRelease);
}

juce::AudioBuffer<float> renderNotes (juce::AudioPluginInstance& plugin, const std::vector<ScriptEvent>& events, int totalSamples)
{
    return renderOffline ({ plugin, totalSamples, checkRate, checkBlock, &events });
}

std::optional<juce::AudioBuffer<float>> renderNotesOnFreshInstance (const InstanceMaker& make, const std::vector<ScriptEvent>& events, int totalSamples)
{
    // The instance lives only for this render; when none could be made, the result is empty.
    auto plugin = make (checkRate, checkBlock);
    return plugin != nullptr ? std::optional<juce::AudioBuffer<float>> (renderNotes (*plugin, events, totalSamples)) : std::nullopt;
}

juce::AudioBuffer<float> renderWithMessageLoop (juce::AudioPluginInstance& plugin, const Stimulus& s, int totalSamples)
{
    return render (plugin, s, totalSamples, checkRate, checkBlock,
                   [] (int, const std::function<void()>& process)
                   {
                       // The block is processed first, then the messages already waiting are
                       // dispatched, so work the plugin posted can take effect before the next
                       // block. This has to run on the message thread.
                       process();
                       juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
                   });
}

void runMessageLoopFor (double seconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (juce::roundToInt (seconds * 1000.0));
}

juce::AudioBuffer<float> renderNothing (juce::AudioPluginInstance& plugin, int totalSamples)
{
    return renderNotes (plugin, {}, totalSamples);
}

void letChangesArrive (juce::AudioPluginInstance& plugin)
{
    renderNothing (plugin, checkBlock);
}

void letChangesSettle (juce::AudioPluginInstance& plugin)
{
    // One block delivers the changes, then a quarter of a second of further audio is rendered and
    // dropped. Notes still held sound on through it, so the plugin ends up that much later in
    // time.
    letChangesArrive (plugin);
    renderNothing (plugin, static_cast<int> (0.25 * checkRate));
}

} // namespace quorvella
