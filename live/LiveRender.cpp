/*
 * Plays one note through a synth in device-sized blocks, as a live audio callback would, and
 * reports how loud each output channel came out. The command line is read into settings once; the
 * command then gives its supervisor the time limit and output files, and its run does the
 * rendering. That run goes in a fixed order: refusals, synth, patch, preset, prepare, the block
 * loop, then the optional WAV, the printed levels and the JSON metrics.
 */
#include "LiveRender.h"

#include "render/SynthSetup.h"
#include "audiofile/WavFiles.h"
#include "common/CommandLineOptions.h"
#include "common/ConsoleOutput.h"
#include "common/ExitCodes.h"
#include "common/FilePaths.h"
#include "common/FileReplacement.h"
#include "common/JsonText.h"
#include "common/OutputTargets.h"
#include "engine/CallbackDriver.h"
#include "engine/TestAudioProcessor.h"
#include "hosting/Vst3Preset.h"
#include "hosting/SynthLocator.h"

namespace quorvella
{

namespace
{
    // As readSettings reads them (the defaults are the option table's).
    struct LiveRenderSettings
    {
        juce::String synthPath, patchPath, presetPath, outPath, metricsPath;
        int note = 0;
        float seconds = 0.0f;
        int outChannels = 0;
        int blockSize = 0;
        double sampleRate = 0.0;
        TimeLimit timeLimit;                // "--timeout=", for the supervisor
        juce::StringArray refusals;         // values the render cannot start with
    };

    // The numeric options are dereferenced without a test, so the reader must yield a value for
    // each, whether given or default.
    LiveRenderSettings readSettings (const juce::StringArray& tokens)
    {
        const OptionReader given (tokens, OptionMode::liveRender);
        LiveRenderSettings s;
        s.synthPath = given.text ("--synth=").value_or (startupSynthPath());
        s.patchPath = given.textOrDefault ("--patch=");
        s.presetPath = given.textOrDefault ("--preset=");
        s.note = *given.integer ("--note=").value;
        s.seconds = static_cast<float> (*given.number ("--seconds=").value);
        s.outChannels = *given.integer ("--out-channels=").value;
        s.metricsPath = given.textOrDefault ("--metrics=");
        s.blockSize = *given.integer ("--block-size=").value;
        s.sampleRate = *given.number ("--sr=").value;
        s.outPath = given.textOrDefault ("--out=");
        s.timeLimit = readTimeLimit (given);

        // Only recorded here, as there is no console to print to; renderLive reports it and stops
        // before loading the synth.
        if (const auto clash = outputsNamingOneFile ({ { "--out=", s.outPath }, { "--metrics=", s.metricsPath } }))
            s.refusals.add (*clash + ": each output needs a file of its own");

        return s;
    }

    // Frames of the render: rate × seconds in single precision, rounded (halves to even). A
    // negative or meaningless length renders nothing.
    int totalFrames (const LiveRenderSettings& s)
    {
        constexpr float largestIntFloat = 2147483520.0f; // the largest float below 2^31
        // For example, 11025 Hz for 0.5 s is 5512.5, which becomes 5512 frames.
        const auto frames = std::nearbyint (static_cast<float> (s.sampleRate) * s.seconds);
        // The limit is applied before the cast because converting a float beyond int's range is
        // undefined. 48000 Hz for 100000 s is clamped to the limit, but an infinite or NaN product
        // gives 0.
        return std::isfinite (frames) && frames > 0.0f ? static_cast<int> (juce::jmin (frames, largestIntFloat)) : 0;
    }
}

// Measures at most the first second of the channel, which in renderLive is the part before the
// note is released. The result is in dB relative to an RMS of 1, so 0.5 reads about -6.02; an
// empty or silent channel reads -144.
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

    // Written as a negated test so that NaN counts as silence too.
    if (! (rms > 1.0e-9f))
        return -144.0f;

    // Faint but non-zero signals stop at -100: an RMS of 0.000001 would be -120 dB and is reported
    // as -100. A reading of -144 therefore means silence, no samples or NaN, not merely a quiet
    // channel.
    return juce::jmax (-100.0f, 20.0f * std::log10 (rms));
}

namespace
{
    int renderLive (const LiveRenderSettings& settings, ConsoleOutput& console)
    {
        for (const auto& refusal : settings.refusals)
            console.printErrorLine ("render-live: " + refusal);

        // Leaves only after every refusal has been printed, so the user sees them all in one run.
        if (! settings.refusals.isEmpty())
            return ExitCodes::notDone;

        auto engine = std::make_unique<TestAudioProcessor> (false, console);

        if (! engine->loadSynth (settings.synthPath))
        {
            console.printErrorLine ("render-live: failed to load synth " + settings.synthPath);
            HostedFormats formats;
            printLoadProblem (formats, console, "render-live", settings.synthPath);
            return ExitCodes::synthNotLoaded;
        }

        applyPatchFile (*engine->synth, settings.patchPath, "render-live", console);

        // The preset is loaded after the patch and before prepare. One that fails to load ends the
        // run here, with no audio rendered and no output file written.
        if (settings.presetPath.isNotEmpty())
        {
            if (const auto why = loadVst3Preset (*engine->synth, resolvePath (settings.presetPath)))
            {
                console.printErrorLine ("render-live: could not load preset " + settings.presetPath + ": " + *why);
                return ExitCodes::notDone;
            }
        }

        engine->prepare (settings.sampleRate, settings.blockSize);
        console.printLine (formatText ("[render-live] prepared synth at sr=%.0f bs=%d", settings.sampleRate, settings.blockSize));

        const auto frames = totalFrames (settings);
        const auto channels = settings.outChannels;
        juce::AudioBuffer<float> rendered (channels, frames);
        rendered.clear();
        CallbackDriver device (*engine, 2, channels, settings.blockSize);

        // The keyboard state takes the notes 0 to 127 and ignores any other: another --note=
        // holds none.
        if (juce::isPositiveAndBelow (settings.note, 128))
            engine->keyboardState.noteOn (1, settings.note, 1.0f);

        auto released = false;
        // The note is held for one second of samples, but the release waits for the next block
        // start. At 44100 Hz with blocks of 512 that is frame 44544, the 88th block; a render with
        // no block starting at or after one second never releases the note.
        const auto releaseAt = static_cast<int> (settings.sampleRate);

        for (int position = 0; position < frames;)
        {
            if (! released && position >= releaseAt)
            {
                engine->keyboardState.noteOff (1, settings.note, 0.0f);
                released = true;
            }

            // The last block may be short, which keeps the copy inside the buffer: 44100 frames in
            // blocks of 512 are 86 full blocks and one of 68.
            const auto count = juce::jmin (frames - position, settings.blockSize);
            const auto& block = device.runBlock (count);

            for (int ch = 0; ch < channels; ++ch)
                rendered.copyFrom (ch, position, block, ch, 0, count);

            position += count;
        }

        if (settings.outPath.isNotEmpty())
        {
            // This buffer copies nothing: it points at the first two channels of the render, so
            // rendered must stay alive and unresized while it is in use. Further channels are
            // measured below but do not reach the WAV.
            juce::AudioBuffer<float> mainMonitor (rendered.getArrayOfWritePointers(), 2, frames);

            // Said with the result: the file is put in place with it.
            if (writeWavFile (resolvePath (settings.outPath), mainMonitor, settings.sampleRate))
                console.printResultLine (formatText ("[render-live] wrote WAV %s (%d frames @ %.0f Hz)", settings.outPath.toRawUTF8(), frames, settings.sampleRate));
            else
                console.printErrorLine ("render-live: failed to write WAV " + settings.outPath + wavTargetRemark (resolvePath (settings.outPath)));
        }

        std::vector<float> levels;
        juce::Array<juce::var> perChannel;

        for (int ch = 0; ch < channels; ++ch)
        {
            levels.push_back (channelRmsDb (rendered, ch, settings.sampleRate));
            perChannel.add (static_cast<double> (levels.back()));
        }

        // Needs at least two output channels, as does the WAV above: levels has one entry per
        // channel and is indexed unchecked.
        const auto devCh0 = levels[0], devCh1 = levels[1];

        // The levels are the render's result: a supervisor prints them only for a render that ended well.
        console.printResultLine (formatText ("[render-live] outChannels=%d note=%d  device-channel RMS (dBFS):", channels, settings.note));

        for (int ch = 0; ch < channels; ++ch)
            console.printResultLine (formatText ("    devCh%-2d (%s) = %7.2f dB", ch, ch % 2 == 0 ? "L-feed" : "R-feed",
                                                 static_cast<double> (levels[static_cast<size_t> (ch)])));

        // Both the -144 of silence and the -100 floor lie below this threshold, so a dead channel
        // fails it. With levels of -6 and -144 the flag is false and the imbalance is 138.
        const auto bothSpeakersAudible = devCh0 > -90.0f && devCh1 > -90.0f;
        const auto imbalance = std::abs (devCh0 - devCh1);

        console.printResultLine (formatText ("[render-live] mainMonitor devCh0=%.2f devCh1=%.2f imbalance=%.2f bothSpeakersAudible=%d",
                                             static_cast<double> (devCh0), static_cast<double> (devCh1), static_cast<double> (imbalance),
                                             bothSpeakersAudible ? 1 : 0));

        // The var takes shared ownership of the object, so the raw pointer must not be deleted and
        // is good only while json lives.
        auto* result = new juce::DynamicObject();
        juce::var json (result);
        result->setProperty ("outChannels", channels);
        result->setProperty ("devCh0Db", static_cast<double> (devCh0));
        result->setProperty ("devCh1Db", static_cast<double> (devCh1));
        result->setProperty ("imbalanceDb", static_cast<double> (imbalance));
        result->setProperty ("bothSpeakersAudible", bothSpeakersAudible);
        result->setProperty ("perChannelDb", perChannel);

        // A failed write is only a warning: like a failed WAV, it leaves the exit code at success,
        // so a caller that needs the file must look for it.
        if (! replaceFileWithText (resolvePath (settings.metricsPath), toJsonText (json)))
            console.printErrorLine ("render-live: warning -- could not write metrics file " + settings.metricsPath);

        return ExitCodes::succeeded;
    }

    // Holds the settings unchanged from parsing on, so the supervisor and the render work from the
    // same values.
    class LiveRenderCommand final : public Command
    {
    public:
        explicit LiveRenderCommand (LiveRenderSettings s) : settings (std::move (s)) {}

        std::optional<SupervisedRun> supervision() const override
        {
            // Paths go through resolvePath exactly as in renderLive, so the files named here are
            // the ones it writes. The WAV is listed only when one was asked for.
            SupervisedRun run { "render-live", settings.timeLimit, { resolvePath (settings.metricsPath) } };

            if (settings.outPath.isNotEmpty())
                run.protectedFiles.push_back (resolvePath (settings.outPath));

            return run;
        }

        int run (const juce::String&, ConsoleOutput& console) override
        {
            return renderLive (settings, console);
        }

    private:
        const LiveRenderSettings settings;
    };
}

// Returns a command even when the settings hold refusals; those come out as messages and an exit
// code when it runs.
std::unique_ptr<Command> parseLiveRenderCommand (const juce::StringArray& tokens)
{
    return std::make_unique<LiveRenderCommand> (readSettings (tokens));
}

} // namespace quorvella
