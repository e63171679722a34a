/*
 * Carries out one offline render from checked options to finished files. The runner refuses bad
 * input before loading the plugin, sets the instance up, gathers script, MIDI file and automation
 * into one plan, and renders that to a WAV file while a second thread stores the blocks and feeds
 * the metrics. The saved state, metrics, comparison, plot and page follow, in that order, as they
 * build on the finished WAV or must not disturb the render. A problem that spoils the result ends
 * the run with an exit code; a lesser one prints a warning and the run goes on.
 */
#include "RenderRunner.h"

#include "analysis/AudioComparison.h"
#include "audiofile/BlockConsumerThread.h"
#include "ComparePageFile.h"
#include "ControllerRest.h"
#include "EventScript.h"
#include "LatencyShift.h"
#include "MidiFileEvents.h"
#include "OfflineRender.h"
#include "QuietWatch.h"
#include "RenderMessages.h"
#include "analysis/RenderMetrics.h"
#include "analysis/RenderPlot.h"
#include "RenderProgress.h"
#include "ReusedInstance.h"
#include "audiofile/SampleSpool.h"
#include "SynthSetup.h"
#include "WarmUp.h"
#include "audiofile/WavFiles.h"
#include "common/ConsoleOutput.h"
#include "common/ExitCodes.h"
#include "common/FilePaths.h"
#include "common/FileReplacement.h"
#include "common/InputFiles.h"
#include "common/JsonText.h"
#include "common/JUnitReport.h"
#include "hosting/PatchState.h"
#include "hosting/PluginLatency.h"
#include "hosting/PluginLoading.h"
#include "hosting/Vst3Preset.h"

#include <future>

namespace quorvella
{

namespace
{
    // The channels the metrics describe: the first two, whatever the WAV holds.
    constexpr int measuredChannels = 2;
}

// A null instanceToReuse makes run load an instance of its own. The pointer is kept but not owned,
// so what it points to must outlive the runner.
RenderRunner::RenderRunner (RenderOptions o, ConsoleOutput& consoleToUse, ReusedInstance* instanceToReuse)
    : options (std::move (o)), console (consoleToUse), reused (instanceToReuse)
{
}

// Returns the exit code of the whole render. The order of the steps matters: cheap checks come
// before the plugin is loaded, settings before the warm-up, and the warm-up before the first
// event.
int RenderRunner::run()
{
    // Checked before anything is loaded or written.
    for (const auto& refusal : options.refusals)
        console.printErrorLine (renderMessage (refusal));

    if (! options.refusals.isEmpty())
        return ExitCodes::notDone;

    for (const auto& warning : options.warnings)
        console.printErrorLine (renderMessage ("warning -- " + warning));

    MidiFileEvents midiFile;
    // Starts as the length from the options; readMidiFile replaces it when the user gave none.
    auto seconds = static_cast<double> (options.seconds);

    if (options.midiPath.isNotEmpty() && ! readMidiFile (midiFile, seconds))
        return ExitCodes::notDone;

    // A length given is checked with the other values; one a MIDI file sets, as the file is read.
    const auto totalSamples = renderLengthInSamples (seconds, options.sampleRate).value_or (0);

    // Without the option the tail is 0 samples, so an empty value can only mean that a given tail
    // is out of range.
    const auto tailSamples = options.tailSeconds.has_value() ? renderLengthInSamples (*options.tailSeconds, options.sampleRate)
                                                             : std::optional<int> (0);

    // Subtracting from the maximum avoids the overflow that adding the two lengths could cause. At
    // 48000 Hz, a render of 2000000000 samples leaves room for 147483647 more, a tail of about
    // 3072 seconds. The message may dereference the tail option, because a tail of 0 never gets
    // here.
    if (! tailSamples.has_value() || *tailSamples > std::numeric_limits<int>::max() - totalSamples)
    {
        console.printErrorLine (renderMessage (formatText ("invalid --tail= value %g: the render and its longest tail must be at most "
                                                           "%d samples at %.0f Hz",
                                                           *options.tailSeconds, std::numeric_limits<int>::max(), options.sampleRate)));
        return ExitCodes::notDone;
    }

    // The reference is checked before anything is rendered, and held open until the end.
    std::unique_ptr<juce::AudioFormatReader> reference;

    // The reader is opened inside the condition, and only when a reference is named. It stays null
    // otherwise, which later steps take to mean that no comparison was asked for.
    if (options.comparePath.isNotEmpty() && (reference = openAudioFileReader (resolvePath (options.comparePath))) == nullptr)
    {
        console.printErrorLine (renderMessage ("could not read reference audio " + options.comparePath + nonRegularFileRemark (resolvePath (options.comparePath))));
        return ExitCodes::notDone;
    }

    // Declared before the instance loaded through it, so that it is destroyed after that instance.
    HostedFormats formats;

    // Owns the instance only when this run loads one, and stays empty when one is reused. The raw
    // pointer below serves both cases.
    std::unique_ptr<juce::AudioPluginInstance> fresh;
    auto* instance = reused != nullptr ? reused->instanceFor (options, console)
                                       : (fresh = loadSynthAndPatch (formats, options.synth, options.sampleRate, options.blockSize,
                                                                     renderMessagePrefix, console,
                                                                     options.doublePrecision ? SamplePrecision::bits64 : SamplePrecision::bits32))
                                             .get();

    if (instance == nullptr)
        return ExitCodes::synthNotLoaded;

    // Loading with 64-bit precision asked for does not guarantee it, so the instance itself is
    // asked before any sample is rendered.
    if (options.doublePrecision && ! instance->isUsingDoublePrecision())
    {
        console.printErrorLine (renderMessage ("invalid --precision= value 64: the plugin has no 64-bit processing"));
        return ExitCodes::notDone;
    }

    if (const auto refusal = applySynthSettings (*instance, options.synth))
    {
        console.printErrorLine (renderMessage (*refusal));
        return ExitCodes::notDone;
    }

    // Asked once the settings are applied, and before the warm-up, so that a refused channel count
    // costs no rendering.
    const auto wavChannels = wavChannelsFor (*instance);

    if (! wavChannels.has_value())
        return ExitCodes::notDone;

    if (options.warmUpSeconds > 0.0)
        warmUp (*instance, renderLengthInSamples (options.warmUpSeconds, options.sampleRate).value_or (0), options.sampleRate, options.blockSize);

    auto script = loadEventScript (options.scriptPath);
    // Events from the script's two lists and from the MIDI file become one list. The empty braces
    // are the parameter changes and the input audio, which are filled in further down. Problems
    // found on the way are collected in the script's list and printed together.
    RenderPlan plan { mergeEvents (mergeEvents (script.midi, script.events), midiFile.events), {}, {}, totalSamples, *tailSamples, *wavChannels };
    const auto automation = resolveAutomation (*instance, script.automation, options.sampleRate, totalSamples, script.problems);
    const auto programs = takeProgramChanges (plan.events, instance->getNumPrograms(), options.sampleRate, totalSamples, script.problems);
    plan.changes = mergeChanges (programs, automation);

    // The facts about controllers are looked up only if some event needs them; a plan of plain
    // notes skips this.
    if (std::any_of (plan.events.begin(), plan.events.end(), [] (const ScriptEvent& e) { return isControllerMessage (e.message); }))
    {
        const auto facts = reused != nullptr ? reused->controllerFacts() : controllerFactsOf (*instance);

        if (const auto dropped = dropUnreachableMessages (plan.events, facts))
            script.problems.add (formatText ("%d controller, channel-pressure and pitch-bend messages skipped: the plugin has no MIDI mapping, "
                                             "through which alone a VST3 plugin receives them", dropped));
    }

    // Told after the unreachable messages are dropped, so it hears of the events that are really
    // played.
    if (reused != nullptr)
        reused->willPlay (plan.events);

    if (script.unreadable.has_value())
        console.printErrorLine (renderMessage ("warning -- could not read script " + options.scriptPath + ": " + *script.unreadable));

    // None of these stops the render: whatever could be used from the script is still played.
    for (const auto& problem : script.problems)
        console.printErrorLine (renderMessage ("warning -- " + problem));

    if (options.inputWavPath.isNotEmpty())
    {
        // Only the first two channels reach the instrument.
        plan.input = loadInputAudio (options.inputWavPath, totalSamples, 2);

        // An input that yields no samples is only warned about, and the render goes on.
        if (plan.input->getNumSamples() == 0)
            console.printErrorLine (renderMessage ("warning -- could not load input wav " + options.inputWavPath + nonRegularFileRemark (resolvePath (options.inputWavPath))));
    }

    // The transport runs from the render's first sample: a MIDI file's tempo map, or the
    // options' tempo and time signature.
    RenderPlayHead playHead (options.midiPath.isNotEmpty()
                                 ? TransportMap (120.0, 4, 4, midiFile.tempoChanges, midiFile.meterChanges)
                                 : TransportMap (options.tempo, options.timeSignature.first, options.timeSignature.second, {}, {}),
                             options.sampleRate);
    // The instance keeps a bare pointer to the play head, which is local to this function.
    instance->setPlayHead (&playHead);
    const auto metrics = renderToWav (*instance, plan, playHead);
    // Taken away again before any return below, because a reused instance lives on after the play
    // head is gone.
    instance->setPlayHead (nullptr);

    // An empty result stands for any failure between opening the WAV and moving it into place;
    // nothing further is written then.
    if (! metrics.has_value())
    {
        console.printErrorLine (renderMessage ("failed to write WAV: " + options.outPath + wavTargetRemark (resolvePath (options.outPath))));
        return ExitCodes::notDone;
    }

    // Once the render is done, so that a second instance cannot touch it.
    const auto saved = saveStartingState (formats);
    const auto json = toJsonText (*metrics);

    if (options.metricsPath.isNotEmpty() && ! replaceFileWithText (resolvePath (options.metricsPath), json))
        console.printErrorLine (renderMessage ("warning -- could not write metrics file " + options.metricsPath));

    // Printed before the comparison, so the metrics reach the result output even when the WAV
    // turns out to differ.
    console.printResultLine (json);
    // Without a reference the report stays void, which also keeps the HTML page from being
    // written.
    const auto compared = reference != nullptr ? compareWithReference (*reference) : Compared { ExitCodes::succeeded, {} };

    // The page shows the plot --plot= writes, drawn for it also without --plot=.
    const auto page = compared.report.isObject() ? options.htmlPath : juce::String();
    // Drawn once for both uses, and only if one of them is wanted.
    const auto plot = options.plotPath.isNotEmpty() || page.isNotEmpty() ? drawPlot (*metrics, plan.events, reference.get()) : juce::MemoryBlock();

    // An empty picture means the drawing failed. It is tested first, so that an existing file is
    // not replaced by an empty one.
    if (options.plotPath.isNotEmpty()
        && (plot.isEmpty() || ! replaceFileWith (resolvePath (options.plotPath), [&] (juce::OutputStream& out) { return out.write (plot.getData(), plot.getSize()); })))
        console.printErrorLine (renderMessage ("warning -- could not write plot " + options.plotPath));

    if (page.isNotEmpty()
        && ! writeComparePage (resolvePath (page), *metrics, compared.report, plot, resolvePath (options.outPath), resolvePath (options.comparePath)))
        console.printErrorLine (renderMessage ("warning -- could not write HTML report " + page));

    // A state that was asked for and not saved outranks the comparison: the run ends as not done
    // even if the WAV matches its reference.
    return saved ? compared.exitCode : ExitCodes::notDone;
}

// Draws from the WAV read back from disk, and returns an empty block when that cannot be opened or
// the picture cannot be encoded. The reference may be null, and is then left out of the title too.
juce::MemoryBlock RenderRunner::drawPlot (const juce::var& metrics, const std::vector<ScriptEvent>& events, juce::AudioFormatReader* reference)
{
    const auto rendered = openWrittenAudio (resolvePath (options.outPath));
    PlotInputs inputs { "Quorvella render: " + options.outPath + (reference != nullptr ? " against " + options.comparePath : juce::String()),
                        metrics, {}, reference };

    // Event times are in milliseconds and the plot's in seconds, so 1500 becomes 1.5. JUCE does
    // not count a note-on with velocity 0 as one, so such note endings leave no mark.
    for (const auto& event : events)
        if (event.message.isNoteOn())
            inputs.noteOnSeconds.push_back (event.atMs / 1000.0);

    juce::MemoryOutputStream png;

    if (rendered == nullptr || ! juce::PNGImageFormat().writeImageToStream (drawRenderPlot (*rendered, inputs), png))
        return {};

    return png.getMemoryBlock();
}

// Compares the file as written, not the samples in memory, so that the bit depth of the WAV is
// part of what is judged. Failing to write a report only warns; the exit code depends on the
// comparison alone.
RenderRunner::Compared RenderRunner::compareWithReference (juce::AudioFormatReader& reference)
{
    const auto rendered = openWrittenAudio (resolvePath (options.outPath));

    if (rendered == nullptr)
    {
        console.printErrorLine (renderMessage ("could not read the written WAV back to compare it: " + options.outPath));
        // The void report tells run that there is nothing to build a page from.
        return { ExitCodes::notDone, {} };
    }

    const auto comparison = compareAudio (*rendered, reference, options.toleranceDb);
    const auto summary = describeComparison (comparison, options.comparePath);

    const auto reportJson = comparisonToJson (comparison, options.outPath, options.comparePath);
    const auto report = toJsonText (reportJson);

    if (options.compareReportPath.isNotEmpty() && ! replaceFileWithText (resolvePath (options.compareReportPath), report))
        console.printErrorLine (renderMessage ("warning -- could not write comparison report " + options.compareReportPath));

    // The comparison becomes a single test case, which passes when the audio does not differ and
    // carries the summary and the full JSON report.
    if (options.junitPath.isNotEmpty()
        && ! replaceFileWithText (resolvePath (options.junitPath),
                                  formatJUnitReport ("quorvella.compare",
                                                     { { "compare " + options.outPath + " with " + options.comparePath,
                                                         ! comparison.differs(), summary, report } })))
        console.printErrorLine (renderMessage ("warning -- could not write JUnit report " + options.junitPath));

    // Goes to the error output, so that the metrics JSON stays the only result line.
    console.printErrorLine (renderMessage ("compare: " + summary));
    return { comparison.differs() ? ExitCodes::differsFromReference : ExitCodes::succeeded, reportJson };
}

// Returns true when nothing was to be saved or all of it was saved.
bool RenderRunner::saveStartingState (HostedFormats& formats)
{
    if (options.savePresetPath.isEmpty() && options.savePatchPath.isEmpty())
        return true;

    // The state is taken from a second instance set up as the rendering one was, whose processor
    // is handed the parameter changes in a block of silence first (a plugin whose processor and
    // controller are apart keeps them in its state only then): the render stays as it is without
    // saving.
    auto twin = loadSynthForRender (formats, options.synth.synthPath, options.sampleRate, options.blockSize, options.synth.pluginName);

    // The patch goes on before the other settings, the same order as for the rendering instance.
    if (twin != nullptr && options.synth.patchPath.isNotEmpty())
        applyPatch (twin.get(), options.synth.patchPath);

    // A value from applySynthSettings is a refusal. The twin is then dropped, so that a state only
    // partly set up cannot be saved; both writes below see a null twin and fail.
    if (twin != nullptr && ! applySynthSettings (*twin, options.synth).has_value())
        deliverParameterChanges (*twin, options.blockSize);
    else
        twin.reset();

    auto saved = true;

    if (options.savePresetPath.isNotEmpty())
    {
        const auto preset = twin != nullptr ? vst3PresetOf (*twin) : std::nullopt;

        // Without a preset the file is not touched, since the second test is then skipped.
        if (! preset.has_value() || ! replaceFileWith (resolvePath (options.savePresetPath),
                                                       [&] (juce::OutputStream& out) { return out.write (preset->getData(), preset->getSize()); }))
        {
            console.printErrorLine (renderMessage ("could not write preset " + options.savePresetPath
                                                   + (preset.has_value() ? juce::String() : juce::String (": the plugin does not give its state as a VST3 preset"))));
            saved = false;
        }
    }

    // Tried even if the preset failed, so one run reports both problems.
    if (options.savePatchPath.isNotEmpty())
    {
        const auto patch = twin != nullptr ? patchTextOf (*twin) : std::nullopt;

        if (! patch.has_value() || ! replaceFileWithText (resolvePath (options.savePatchPath), *patch))
        {
            console.printErrorLine (renderMessage ("could not write patch " + options.savePatchPath
                                                   + (patch.has_value() ? juce::String() : juce::String (": the plugin does not give its component state"))));
            saved = false;
        }
    }

    return saved;
}

// For a plugin with 6 outputs, "all" gives 6, 4 gives 4, and 8 is refused with a message and an
// empty result. Without the option the answer is 2, whatever the plugin has.
std::optional<int> RenderRunner::wavChannelsFor (const juce::AudioProcessor& instance)
{
    if (! options.outChannels.has_value())
        return measuredChannels;

    const auto outputs = instance.getTotalNumOutputChannels();

    // A plugin without outputs still gets one channel, so the WAV never has none.
    if (*options.outChannels == allOutputChannels)
        return juce::jmax (1, outputs);

    if (*options.outChannels <= outputs)
        return *options.outChannels;

    console.printErrorLine (renderMessage (formatText ("invalid --out-channels= value %d: the plugin has %d output channel%s",
                                                       *options.outChannels, outputs, outputs == 1 ? "" : "s")));
    return std::nullopt;
}

// Fills the contents, and sets the length only when the user gave none. Returns false after
// printing the reason, and the caller must then not use either.
bool RenderRunner::readMidiFile (MidiFileEvents& contents, double& seconds)
{
    auto midi = readMidiFileEvents (resolvePath (options.midiPath));

    // The result holds either the events or a text saying why they could not be read.
    if (const auto* reason = std::get_if<juce::String> (&midi))
    {
        console.printErrorLine (renderMessage ("could not read MIDI file " + options.midiPath + ": " + *reason));
        return false;
    }

    contents = std::move (std::get<MidiFileEvents> (midi));

    if (options.secondsGiven)
        return true;

    // Two seconds are left after the last event, so a file whose last event is at 58 s renders 60
    // s.
    seconds = contents.lastEventMs / 1000.0 + 2.0;

    // Checked here because the options were checked before this length was known. It is also why
    // run can count on a valid number of samples.
    if (renderLengthInSamples (seconds, options.sampleRate).has_value())
        return true;

    console.printErrorLine (renderMessage (formatText ("could not read MIDI file %s: its last event at %.3f s makes the render "
                                                       "longer than %d samples at %.0f Hz",
                                                       options.midiPath.toRawUTF8(), contents.lastEventMs / 1000.0,
                                                       std::numeric_limits<int>::max(), options.sampleRate)));
    return false;
}

// Returns the metrics, or nothing on any failure. The instance renders on the calling thread; the
// blocks pass through keep to the storing thread, and the WAV is finished only once every block is
// stored.
std::optional<juce::var> RenderRunner::renderToWav (juce::AudioPluginInstance& instance, const RenderPlan& plan, RenderPlayHead& playHead)
{
    auto wav = WavFileWriter::open (resolvePath (options.outPath), plan.wavChannels, options.sampleRate, options.bitDepth);

    if (wav == nullptr)
        return std::nullopt;

    // Without a tail the length is known and the metrics follow the render; with one, the
    // samples wait in a spool until the tail has ended.
    RenderMetricsAccumulator metrics (measuredChannels, plan.totalSamples, options.sampleRate);
    std::unique_ptr<SampleSpool> spool;

    // The accumulator is told its length when it is made, and with a tail that length is unknown
    // until the end. The spool holds the measured channels until then.
    if (plan.maxTailSamples > 0)
        spool = std::make_unique<SampleSpool> (measuredChannels);

    RenderProgress progress (console, options.sampleRate, plan.totalSamples);
    QuietWatch quiet (options.sampleRate);
    // Counts the tail as well, for the progress line; tailRendered counts the tail alone, for the
    // length of the metrics.
    juce::int64 rendered = 0;
    int tailRendered = 0;

    {
        // The WAV file and the metrics take each block on a second thread, in order, while the
        // plugin renders the next one.
        BlockConsumerThread store (juce::jmax (measuredChannels, plan.wavChannels),
                                   [&] (const float* const* channels, int numSamples)
                                   {
                                       if (spool != nullptr)
                                       {
                                           // Returning false reports that the block could not be
                                           // stored, which ends the render as failed.
                                           if (! spool->write (channels, numSamples))
                                               return false;
                                       }
                                       else
                                       {
                                           // The block has at least two channels even when the WAV
                                           // holds one, so the metrics find both of theirs.
                                           metrics.addBlock (channels, numSamples);
                                       }

                                       return wav->write (channels, numSamples);
                                   });

        // The one way into the store, for the main part and the tail alike. Its result tells the
        // renderer whether to go on.
        const auto keep = [&] (const juce::AudioBuffer<float>& block, int numSamples)
        {
            rendered += numSamples;
            progress.update (rendered);
            return store.push (block, numSamples);
        };

        // With --compensate-latency the plugin's latency is dropped from the front of what it
        // renders (and as much more rendered at the end); without it nothing is.
        const PluginLatency latency (instance);
        // Asked anew for each block, since a plugin may change its latency while it renders.
        // Without the option it is 0 throughout.
        const auto latencyNow = [&] { return options.compensateLatency ? latency.now() : 0; };
        LatencyShift shift (latencyNow(), plan.totalSamples);

        const auto keepShifted = [&] (const juce::AudioBuffer<float>& block)
        {
            const auto [drop, count] = shift.take (block.getNumSamples(), latencyNow());
            // A view of the block, not a copy: a drop of 188 and a count of 324 keep samples 188
            // to 511 of a block of 512. The const_cast only satisfies the constructor, as the view
            // is itself const.
            const juce::AudioBuffer<float> kept (const_cast<float* const*> (block.getArrayOfReadPointers()), block.getNumChannels(), drop, count);

            // Only a tail needs the quiet. Watching the main part too means that a render which
            // already ends in silence gets no tail.
            if (spool != nullptr)
                quiet.observe (kept);

            return keep (kept, count);
        };

        // Every part of the render goes through the instance at the render's rate and in its
        // blocks, moving the play head on; only the first plays the events and the input.
        const auto part = [&] (int samples)
        {
            return OfflineRender { instance, samples, options.sampleRate, options.blockSize, nullptr, nullptr, nullptr, {}, &playHead };
        };

        // The first part covers what the shift still wants, which with compensation includes the
        // extra samples that make up for those dropped.
        auto played = part (shift.stillToRender());
        played.events = &plan.events;
        played.changes = &plan.changes;
        played.input = plan.input.has_value() ? &*plan.input : nullptr;
        // The loop that follows stops after 16 extra parts, so a latency that keeps growing cannot
        // make the render endless.
        auto stored = renderOffline (played, keepShifted);

        // A latency that grew during the render: the samples it pushed past the end.
        for (int round = 0; stored && shift.stillToRender() > 0 && round < 16; ++round)
            stored = renderOffline (part (shift.stillToRender()), keepShifted);

        if (const auto fall = shift.fall())
            console.printErrorLine (renderMessage (formatText ("warning -- the plugin's latency fell from %d to %d samples during the "
                                                               "render; what it rendered after that is early by the difference",
                                                               fall->first, fall->second)));

        // The tail: no events and no input, until the output has been quiet long enough.
        if (stored && spool != nullptr && ! quiet.isQuiet())
            renderOffline (part (plan.maxTailSamples),
                           [&] (const juce::AudioBuffer<float>& block)
                           {
                               // Samples after the one that completes the quiet are cut off: if
                               // that is the 200th of a block of 512, 200 are kept and 312
                               // dropped.
                               const auto kept = quiet.follow (block);
                               tailRendered += kept;
                               // Noted separately because the callback returns false both when
                               // storing fails and when the quiet is reached; the renderer's own
                               // result could not tell the two apart, and is not used.
                               stored = keep (block, kept);
                               return stored && ! quiet.isQuiet();
                           });

        // Waits for the storing thread's verdict on the blocks still queued. Leaving here skips
        // the WAV's finish, so a failed render is not moved over the target.
        if (! (stored && store.finish()))
            return std::nullopt;
    }

    const auto finalMetrics = [&]() -> std::optional<juce::var>
    {
        // The storing thread has already fed every block to the accumulator, and has ended with
        // the scope above, so the result can be read here.
        if (spool == nullptr)
            return metrics.getResult();

        // Now the length is known: 480000 samples and a tail of 96200 make 576200. The sum fits an
        // int because run limits the render and its longest tail together.
        RenderMetricsAccumulator withTail (measuredChannels, plan.totalSamples + tailRendered, options.sampleRate);

        if (! spool->replay ([&] (const float* const* channels, int numSamples) { withTail.addBlock (channels, numSamples); }))
            return std::nullopt;

        return withTail.getResult();
    };

    // The WAV file is completed (its header written, the file moved over its target) while the
    // metrics are worked out; without a thread for it, one after the other.
    auto wavFinished = std::async (std::launch::async | std::launch::deferred, [&wav] { return wav->finish(); });
    const auto result = finalMetrics();

    // Waits for the other thread, which uses the writer through a reference, before this function
    // can return. If no thread was started, the WAV is finished inside this call.
    if (! wavFinished.get())
        return std::nullopt;

    return result;
}

namespace
{
    // Wraps a render for the supervisor, which is told the time limit and the files at stake
    // before the render itself runs.
    class RenderCommand final : public Command
    {
    public:
        explicit RenderCommand (RenderOptions o) : options (std::move (o)) {}

        std::optional<SupervisedRun> supervision() const override
        {
            SupervisedRun run { renderMessagePrefix, options.timeLimit, {} };

            // Outputs that were not asked for have an empty path and are skipped. Paths are
            // resolved here just as the runner resolves them, so both mean the same files.
            for (const auto& [option, path] : renderOutputTargets (options))
                if (path.isNotEmpty())
                    run.protectedFiles.push_back (resolvePath (path));

            return run;
        }

        // No instance is handed over, so a render started this way loads its own. The runner gets
        // a copy of the options, and the command's stay unchanged.
        int run (const juce::String&, ConsoleOutput& console) override
        {
            return RenderRunner (options, console).run();
        }

    private:
        const RenderOptions options;
    };
}

// Refused values do not fail the parsing; they travel inside the options and are printed when the
// command runs.
std::unique_ptr<Command> parseRenderCommand (const juce::StringArray& tokens)
{
    return std::make_unique<RenderCommand> (parseRenderOptions (tokens));
}

} // namespace quorvella
