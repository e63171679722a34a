/*
 * Renders a single note through a hosted synth by calling the engine's audio callback in a loop,
 * then measures how loud each output channel came out. Option tokens become settings, the engine
 * is loaded, patched and prepared in that order, and the blocks it fills are joined into one
 * buffer. Both the optional WAV and the level figures are taken from that buffer. Channels 0 and 1
 * are treated as the main stereo pair, and the figures go to the console and to a JSON file.
 */
#include "LiveRender.h"

#include "FilePaths.h"
#include "JsonText.h"
#include "WavFiles.h"
#include "app/CommandLine.h"
#include "engine/TestAudioProcessor.h"
#include "hosting/PatchState.h"
#include "hosting/SynthLocator.h"

#include <cstdio>

namespace quorvella
{

namespace
{
    // readSettings assigns every field, so a changed default takes effect only if its fallback
    // text there changes too.
    struct LiveRenderSettings
    {
        juce::String synthPath, patchPath, metricsPath, outPath;
        int note = 69;
        float seconds = 1.5f;
        int outChannels = 8;
        int blockSize = 512;
        double sampleRate = 44100.0;
    };

    // Channel count, block size and sample rate are clamped to their ranges, while the note passes
    // through as parsed and the length is left to totalFrames. The lower limit of 2 channels
    // matters: the WAV and the balance figures use channels 0 and 1 unconditionally.
    LiveRenderSettings readSettings (const juce::StringArray& tokens)
    {
        LiveRenderSettings s;
        s.synthPath = getOptionValue (tokens, "--synth=", startupSynthPath());
        s.patchPath = getOptionValue (tokens, "--patch=", {});
        s.note = decimalIntValue (getOptionValue (tokens, "--note=", "69"));
        s.seconds = static_cast<float> (getOptionValue (tokens, "--seconds=", "1.5").getDoubleValue());
        s.outChannels = juce::jlimit (2, 16, decimalIntValue (getOptionValue (tokens, "--out-channels=", "8")));
        s.metricsPath = getOptionValue (tokens, "--metrics=", "tasks/agent-results/live-metrics.json");
        s.blockSize = juce::jlimit (16, 4096, decimalIntValue (getOptionValue (tokens, "--block-size=", "512")));
        s.sampleRate = juce::jlimit (8000.0, 192000.0, getOptionValue (tokens, "--sr=", "44100").getDoubleValue());
        s.outPath = getOptionValue (tokens, "--out=", {});
        return s;
    }

    // Frames of the render: rate × seconds in single precision, rounded (halves to even). A
    // negative or meaningless length renders nothing.
    int totalFrames (const LiveRenderSettings& s)
    {
        // Converting a float of 2^31 or more to int is undefined, so longer renders are capped
        // here first. The defaults give 44100 × 1.5 = 66150 frames.
        constexpr float largestIntFloat = 2147483520.0f; // the largest float below 2^31
        const auto frames = std::nearbyint (static_cast<float> (s.sampleRate) * s.seconds);
        return std::isfinite (frames) && frames > 0.0f ? static_cast<int> (juce::jmin (frames, largestIntFloat)) : 0;
    }
}

// The first token that starts with the prefix decides, and later duplicates are ignored. The
// fallback is used only when no token matches.
juce::String getOptionValue (const juce::StringArray& tokens, const juce::String& prefix, const juce::String& fallback)
{
    for (const auto& token : tokens)
    {
        if (! token.startsWith (prefix))
            continue;

        auto value = optionValue (token);

        // A closing quote is removed only after an opening one, so a value that merely ends in a
        // quote keeps it.
        if (value.startsWithChar ('"') || value.startsWithChar ('\''))
        {
            value = value.substring (1);

            if (value.endsWithChar ('"') || value.endsWithChar ('\''))
                value = value.dropLastCharacters (1);
        }

        return value;
    }

    return fallback;
}

// RMS level in dB of at most the first second of a channel. Empty or silent input gives -144, and
// anything louder is floored at -100, so -144 stays distinct from very quiet: an RMS of 0.1 gives
// -20, one of 0.000001 gives -100.
float channelRmsDb (const juce::AudioBuffer<float>& buffer, int channel, double sampleRate)
{
    const auto length = juce::jmin (buffer.getNumSamples(), static_cast<int> (sampleRate));

    if (length <= 0)
        return -144.0f;

    const auto* samples = buffer.getReadPointer (channel);
    double sumOfSquares = 0.0;

    for (int i = 0; i < length; ++i)
        sumOfSquares += static_cast<double> (samples[i]) * samples[i];

    const auto rms = static_cast<float> (std::sqrt (sumOfSquares / length));

    // Written as a negated comparison so that a NaN level also ends up here.
    if (! (rms > 1.0e-9f))
        return -144.0f;

    return juce::jmax (-100.0f, 20.0f * std::log10 (rms));
}

// Returns 1 only when the synth does not load. A preset or WAV failure is printed and the run goes
// on to return 0.
int runLiveRenderCommand (const juce::StringArray& tokens)
{
    const auto settings = readSettings (tokens);
    auto engine = std::make_unique<TestAudioProcessor> (false);

    if (! engine->loadSynth (resolvePath (settings.synthPath)))
    {
        std::fprintf (stderr, "render-live: failed to load synth %s\n", settings.synthPath.toRawUTF8());
        std::fflush (stderr);
        return 1;
    }

    if (settings.patchPath.isNotEmpty() && ! applyPatch (engine->synth.get(), settings.patchPath))
    {
        std::fprintf (stderr, "render-live: warning -- could not apply preset %s\n", settings.patchPath.toRawUTF8());
        std::fflush (stderr);
    }

    engine->prepare (settings.sampleRate, settings.blockSize);
    std::printf ("[render-live] prepared synth at sr=%.0f bs=%d\n", settings.sampleRate, settings.blockSize);

    const auto frames = totalFrames (settings);
    const auto channels = settings.outChannels;
    juce::AudioBuffer<float> rendered (channels, frames), blockOut (channels, settings.blockSize), blockIn (2, settings.blockSize);
    rendered.clear();

    engine->keyboardState.noteOn (1, settings.note, 1.0f);
    auto released = false;
    const auto releaseAt = static_cast<int> (settings.sampleRate);

    for (int position = 0; position < frames;)
    {
        // Checked only between blocks, so the release falls on the first block start at or after
        // one second: frame 44544 with the defaults. That is always past the window channelRmsDb
        // measures, and a render of one second or less never releases the note.
        if (! released && position >= releaseAt)
        {
            engine->keyboardState.noteOff (1, settings.note, 0.0f);
            released = true;
        }

        // Clearing for each block makes a channel that the callback leaves unwritten silent
        // instead of repeating the previous block.
        blockOut.clear();
        blockIn.clear();
        // The last block may be shorter: 66150 frames in blocks of 512 leave 102 for it.
        const auto count = juce::jmin (frames - position, settings.blockSize);

        engine->audioDeviceIOCallbackWithContext (blockIn.getArrayOfReadPointers(), 2,
                                                  blockOut.getArrayOfWritePointers(), channels,
                                                  count, {});

        for (int ch = 0; ch < channels; ++ch)
            rendered.copyFrom (ch, position, blockOut, ch, 0, count);

        position += count;
    }

    if (settings.outPath.isNotEmpty())
    {
        // Refers to the first two channels of rendered without copying them, so it must not
        // outlive that buffer.
        juce::AudioBuffer<float> mainMonitor (rendered.getArrayOfWritePointers(), 2, frames);

        if (writeWavFile (resolvePath (settings.outPath), mainMonitor, settings.sampleRate))
            std::printf ("[render-live] wrote WAV %s (%d frames @ %.0f Hz)\n", settings.outPath.toRawUTF8(), frames, settings.sampleRate);
        else
            std::fprintf (stderr, "render-live: failed to write WAV %s\n", settings.outPath.toRawUTF8());
    }

    std::vector<float> levels;
    juce::Array<juce::var> perChannel;

    for (int ch = 0; ch < channels; ++ch)
    {
        levels.push_back (channelRmsDb (rendered, ch, settings.sampleRate));
        perChannel.add (static_cast<double> (levels.back()));
    }

    const auto devCh0 = levels[0], devCh1 = levels[1];

    std::printf ("[render-live] outChannels=%d note=%d  device-channel RMS (dBFS):\n", channels, settings.note);

    for (int ch = 0; ch < channels; ++ch)
        std::printf ("    devCh%-2d (%s) = %7.2f dB\n", ch, ch % 2 == 0 ? "L-feed" : "R-feed",
                     static_cast<double> (levels[static_cast<size_t> (ch)]));

    // The -90 limit lies above both the -100 floor and the -144 silence value, so either counts as
    // inaudible.
    const auto bothSpeakersAudible = devCh0 > -90.0f && devCh1 > -90.0f;
    // Two silent channels give 0 here, just like two balanced ones, so read it together with
    // bothSpeakersAudible. One channel at -20 beside a silent one gives 124.
    const auto imbalance = std::abs (devCh0 - devCh1);

    std::printf ("[render-live] mainMonitor devCh0=%.2f devCh1=%.2f imbalance=%.2f bothSpeakersAudible=%d\n",
                 static_cast<double> (devCh0), static_cast<double> (devCh1), static_cast<double> (imbalance),
                 bothSpeakersAudible ? 1 : 0);

    // The var shares ownership of the object by reference count and frees it, so result must not
    // be deleted and is valid only while json holds it.
    auto* result = new juce::DynamicObject();
    juce::var json (result);
    result->setProperty ("outChannels", channels);
    result->setProperty ("devCh0Db", static_cast<double> (devCh0));
    result->setProperty ("devCh1Db", static_cast<double> (devCh1));
    result->setProperty ("imbalanceDb", static_cast<double> (imbalance));
    result->setProperty ("bothSpeakersAudible", bothSpeakersAudible);
    result->setProperty ("perChannelDb", perChannel);

    replaceFileWithText (resolvePath (settings.metricsPath), toJsonText (json));
    return 0;
}

} // namespace quorvella
