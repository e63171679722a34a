/*
 * Runs named acceptance checks on an audio plugin and turns each outcome into JSON. runCheck finds
 * the name in one static table and calls the matching function, which makes its own instances
 * through the maker, so no two checks share one. Most checks build a stimulus, render it offline,
 * reduce the audio to levels or to a difference between two renders, and hand the figures and a
 * failure text to result, where an empty text means a pass. realtimeCost and allocations drive
 * processBlock themselves instead, so that they can time or watch each call.
 */
#include "CheckSuite.h"

#include "OfflineRender.h"
#include "RenderMetrics.h"
#include "common/ConsoleOutput.h"
#include "hosting/PluginLoading.h"
#include "platform/AllocationCount.h"

#include <cmath>

namespace quorvella
{

namespace
{
    constexpr double checkRate = 48000.0;
    constexpr int checkBlock = 512;
    // As an amplitude this is 10^(-100/20), or 0.00001.
    constexpr float silentDbFs = -100.0f;
    // An amplitude of about 0.00003, close to one step of 16-bit audio; renders that stay this
    // near each other count as the same.
    constexpr float sameDbFs = -90.0f;

    using Fields = std::initializer_list<std::pair<const char*, juce::var>>;

    juce::var object (Fields fields)
    {
        auto result = std::make_unique<juce::DynamicObject>();

        for (const auto& [name, value] : fields)
            result->setProperty (name, value);

        // The var takes over the raw pointer and keeps the object alive by reference count.
        // Callers can therefore go on adding members through getDynamicObject, as blockSize and
        // state do.
        return juce::var (result.release());
    }

    // What a check plays: a chord (or one note) until it is released, or for a plugin that takes
    // no MIDI, a 440 Hz tone at -12 dBFS into its input until then.
    struct Stimulus
    {
        // In time order, which processBlocks relies on because it walks the list only once.
        std::vector<ScriptEvent> events;
        // Set only for a plugin that takes no MIDI; render turns an empty one into a null input
        // pointer.
        std::optional<juce::AudioBuffer<float>> input;
    };

    // The tone buffer is exactly totalSamples long, so the stimulus has to be rendered with the
    // same total and sample rate it was built for. The notes default to a C major chord; checks
    // that measure a single pitch or a release pass just note 69 (A4, 440 Hz).
    Stimulus stimulus (const juce::AudioPluginInstance& plugin, double sampleRate, int totalSamples, double releaseSeconds,
                       std::initializer_list<int> notes = { 60, 64, 67 })
    {
        Stimulus s;

        if (plugin.acceptsMidi())
        {
            for (const auto note : notes)
                s.events.push_back ({ 0.0, juce::MidiMessage::noteOn (1, note, static_cast<juce::uint8> (100)) });

            // Appending the note-offs after the note-ons at time 0 leaves the events sorted
            // without a sort. A release at 0.5 s puts them at 500 ms.
            for (const auto note : notes)
                s.events.push_back ({ releaseSeconds * 1000.0, juce::MidiMessage::noteOff (1, note) });

            return s;
        }

        s.input.emplace (2, totalSamples);
        // A new AudioBuffer holds undefined samples, and the loop below stops at the release, so
        // the part after it has to be zeroed here.
        s.input->clear();

        // The smaller bound stops the tone at the buffer's end when the release lies at or beyond
        // it. In sampleRate both are one second, so the tone fills the whole buffer.
        for (int i = 0; i < juce::jmin (totalSamples, static_cast<int> (releaseSeconds * sampleRate)); ++i)
            for (int ch = 0; ch < 2; ++ch)
                s.input->setSample (ch, i, 0.25f * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * 440.0 * i / sampleRate)));

        return s;
    }

    // The stimulus is only read, so the same one can be rendered on several instances, or twice on
    // one, and the results compared.
    juce::AudioBuffer<float> render (juce::AudioPluginInstance& plugin, const Stimulus& s, int totalSamples, double sampleRate, int blockSize)
    {
        return renderOffline (plugin, s.events, totalSamples, sampleRate, blockSize, s.input.has_value() ? &*s.input : nullptr);
    }

    struct Levels
    {
        // The levels cover the finite samples only; NaN and infinite ones show up just in the
        // counts. A check that reads the levels must therefore look at the counts as well.
        float peakDbFs = -144.0f, rmsDbFs = -144.0f, dcOffset = 0.0f;
        int nanCount = 0, infCount = 0;
    };

    // Measures from start up to but not including end, over all channels together. A negative end
    // stands for the end of the buffer.
    Levels levelsOf (const juce::AudioBuffer<float>& audio, int start = 0, int end = -1)
    {
        end = end < 0 ? audio.getNumSamples() : end;
        Levels levels;
        double sumOfSquares = 0.0, sum = 0.0;
        auto peak = 0.0f;
        // At least 1, so that an empty range gives levels of zero rather than a division by zero.
        // Two channels of 72000 samples give 144000 values.
        const auto values = static_cast<double> (juce::jmax (1, (end - start) * audio.getNumChannels()));

        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            for (int i = start; i < end; ++i)
            {
                const auto x = audio.getSample (ch, i);

                // Non-finite samples are kept out of the sums, because a single NaN would turn
                // both the RMS and the mean into NaN.
                if (std::isnan (x))
                    ++levels.nanCount;
                else if (std::isinf (x))
                    ++levels.infCount;
                else
                {
                    peak = juce::jmax (peak, std::abs (x));
                    sumOfSquares += static_cast<double> (x) * x;
                    sum += x;
                }
            }

        levels.peakDbFs = metricsDb (peak);
        levels.rmsDbFs = metricsDb (static_cast<float> (std::sqrt (sumOfSquares / values)));
        levels.dcOffset = static_cast<float> (sum / values);
        return levels;
    }

    // The largest difference between two renders and the first sample where it exceeds the
    // limit (-1 for none); NaN against NaN counts as the same, NaN against anything else as a
    // full-scale difference.
    struct Difference
    {
        float largestDbFs = -144.0f;
        int firstSample = -1;
    };

    // Compares only the channels and samples that both buffers have. The limit sets where
    // firstSample falls, while largestDbFs is measured whatever the limit is.
    Difference differenceOf (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, float limitDbFs)
    {
        Difference d;
        // A limit of -90 dBFS becomes an amplitude of about 0.0000316.
        const auto limit = std::pow (10.0f, limitDbFs / 20.0f);
        auto largest = 0.0f;
        const auto length = juce::jmin (a.getNumSamples(), b.getNumSamples());

        for (int ch = 0; ch < juce::jmin (a.getNumChannels(), b.getNumChannels()); ++ch)
            for (int i = 0; i < length; ++i)
            {
                const auto x = a.getSample (ch, i), y = b.getSample (ch, i);
                // The equality test has to come before the subtraction: two infinities of the same
                // sign are equal, but their difference is NaN and would count as full scale.
                const auto difference = (std::isnan (x) && std::isnan (y)) || x == y ? 0.0f
                                      : std::isfinite (x - y) ? std::abs (x - y) : 1.0f;
                largest = juce::jmax (largest, difference);

                // Channels are scanned one after the other, so a later channel can still hold an
                // earlier sample. If channel 0 first differs at 500 and channel 1 at 200, the
                // result is 200. A difference exactly at the limit does not count.
                if (difference > limit && (d.firstSample < 0 || i < d.firstSample))
                    d.firstSample = i;
            }

        d.largestDbFs = metricsDb (largest);
        return d;
    }

    // The sample is a void var, null in the JSON, when no difference went over the limit. That
    // keeps it apart from a difference at sample 0.
    juce::var differenceJson (const Difference& d)
    {
        return object ({ { "largestDifferenceDbFs", static_cast<double> (d.largestDbFs) },
                         { "firstDifferingSample", d.firstSample >= 0 ? juce::var (d.firstSample) : juce::var() } });
    }

    CheckResult result (const juce::String& name, juce::String failure, juce::var measured, juce::var limit)
    {
        // The members of a braced list are initialised from left to right, so isEmpty reads the
        // failure text before the last member moves it away. Deriving passed from the text means
        // the two cannot disagree.
        return { name, failure.isEmpty(), std::move (measured), std::move (limit), std::move (failure) };
    }

    CheckResult notMade (const juce::String& name)
    {
        return result (name, "the synth could not be made", object ({}), {});
    }

    // Leaves out meta parameters, since setting one may change others and a check could no longer
    // tell which setting it measured. The pointers belong to the plugin and are valid only as long
    // as the instance is.
    std::vector<juce::AudioProcessorParameter*> automatableParameters (juce::AudioPluginInstance& plugin)
    {
        std::vector<juce::AudioProcessorParameter*> found;

        for (auto* parameter : plugin.getParameters())
            if (parameter->isAutomatable() && ! parameter->isMetaParameter())
                found.push_back (parameter);

        return found;
    }

    // Plays the stimulus for one second and renders half a second more, 72000 samples in all, then
    // looks for broken samples, silence and excessive level.
    CheckResult renders (const InstanceMaker& make)
    {
        auto plugin = make (checkRate, checkBlock);

        if (plugin == nullptr)
            return notMade ("renders");

        const auto total = static_cast<int> (1.5 * checkRate);
        const auto levels = levelsOf (render (*plugin, stimulus (*plugin, checkRate, total, 1.0), total, checkRate, checkBlock));
        juce::String failure;

        // Broken samples come first because the levels leave them out: a render of nothing but NaN
        // would otherwise be reported as silent.
        if (levels.nanCount > 0 || levels.infCount > 0)
            failure = formatText ("%d NaN and %d infinite samples", levels.nanCount, levels.infCount);
        else if (levels.rmsDbFs <= -90.0f)
            failure = formatText ("silent: RMS %.1f dBFS", static_cast<double> (levels.rmsDbFs));
        else if (levels.peakDbFs > 6.0f)
            failure = formatText ("peak %.1f dBFS is above +6 dBFS", static_cast<double> (levels.peakDbFs));

        return result ("renders", failure,
                       object ({ { "peakDbFs", static_cast<double> (levels.peakDbFs) }, { "rmsDbFs", static_cast<double> (levels.rmsDbFs) },
                                 { "nanCount", levels.nanCount }, { "infCount", levels.infCount } }),
                       object ({ { "peakDbFsAtMost", 6.0 }, { "rmsDbFsAbove", -90.0 } }));
    }

    // Renders two seconds with no events and no input, so whatever comes out is the plugin's own
    // noise, hum or offset.
    CheckResult silence (const InstanceMaker& make)
    {
        auto plugin = make (checkRate, checkBlock);

        if (plugin == nullptr)
            return notMade ("silence");

        const auto total = static_cast<int> (2.0 * checkRate);
        const auto levels = levelsOf (renderOffline (*plugin, {}, total, checkRate, checkBlock, nullptr));
        // The offset is a signed amplitude; its size is converted to dB so that it can be held to
        // the same limit as the peak.
        const auto dcDbFs = metricsDb (std::abs (levels.dcOffset));
        juce::String failure;

        if (levels.nanCount > 0 || levels.infCount > 0)
            failure = formatText ("%d NaN and %d infinite samples", levels.nanCount, levels.infCount);
        else if (levels.peakDbFs >= silentDbFs)
            failure = formatText ("peak %.1f dBFS without any note", static_cast<double> (levels.peakDbFs));
        else if (dcDbFs >= silentDbFs)
            failure = formatText ("DC offset %.1f dBFS", static_cast<double> (dcDbFs));

        return result ("silence", failure,
                       object ({ { "peakDbFs", static_cast<double> (levels.peakDbFs) }, { "dcOffset", static_cast<double> (levels.dcOffset) } }),
                       object ({ { "peakDbFsBelow", silentDbFs }, { "dcOffsetDbFsBelow", silentDbFs } }));
    }

    // Holds one A4 for half a second and finds the last sample on any channel that is not below
    // -100 dBFS. The time from the note-off to just after that sample is the release.
    CheckResult release (const InstanceMaker& make)
    {
        auto plugin = make (checkRate, checkBlock);

        if (plugin == nullptr)
            return notMade ("release");

        constexpr double releaseAt = 0.5, longest = 10.0;
        // 10.5 s at 48000 Hz is 504000 samples.
        const auto total = static_cast<int> ((releaseAt + longest) * checkRate);
        const auto out = render (*plugin, stimulus (*plugin, checkRate, total, releaseAt, { 69 }), total, checkRate, checkBlock);
        const auto quiet = std::pow (10.0f, silentDbFs / 20.0f);
        int lastLoud = -1;

        // Each channel is searched backwards from its end and only down to the latest loud sample
        // found so far, since an earlier one could not change the result. The negated comparison
        // makes a NaN sample count as loud; a plain >= would pass over it.
        for (int ch = 0; ch < out.getNumChannels(); ++ch)
            for (int i = out.getNumSamples(); --i > lastLoud;)
                if (! (std::abs (out.getSample (ch, i)) < quiet))
                {
                    lastLoud = i;
                    break;
                }

        // If the very last sample is still loud, the true length is unknown, so the check fails
        // and reports null instead of a time.
        const auto endsQuiet = lastLoud + 1 < total;
        // With the last loud sample at 35999 this is 36000 / 48000 - 0.5 = 0.25 s. A sound that
        // ends before the note-off would give a negative time, which becomes 0; so does complete
        // silence, where lastLoud is still -1.
        const auto releaseSeconds = juce::jmax (0.0, (lastLoud + 1) / checkRate - releaseAt);

        return result ("release", endsQuiet ? juce::String() : formatText ("still above %.0f dBFS %.0f s after the note-off",
                                                                           static_cast<double> (silentDbFs), longest),
                       object ({ { "releaseS", endsQuiet ? juce::var (releaseSeconds) : juce::var() } }),
                       object ({ { "releaseSAtMost", longest }, { "belowDbFs", silentDbFs } }));
    }

    // Renders the same stimulus once on each of two new instances. Using one instance twice would
    // also bring in what its first render left behind, which is what reset looks at.
    CheckResult deterministic (const InstanceMaker& make)
    {
        auto first = make (checkRate, checkBlock), second = make (checkRate, checkBlock);

        if (first == nullptr || second == nullptr)
            return notMade ("deterministic");

        const auto total = static_cast<int> (1.5 * checkRate);
        const auto s = stimulus (*first, checkRate, total, 1.0);
        // The limit of -144 dBFS is an amplitude of about 0.00000006, far tighter than the
        // sameDbFs used where the two renders are made under different conditions.
        const auto d = differenceOf (render (*first, s, total, checkRate, checkBlock), render (*second, s, total, checkRate, checkBlock), -144.0f);

        return result ("deterministic",
                       d.firstSample < 0 ? juce::String() : formatText ("two fresh instances differ by up to %.1f dBFS from sample %d",
                                                                        static_cast<double> (d.largestDbFs), d.firstSample),
                       differenceJson (d), "identical samples");
    }

    // Takes the render in blocks of 512 as the reference and compares it with renders of the same
    // stimulus in other block sizes, each on an instance prepared for that size.
    CheckResult blockSize (const InstanceMaker& make)
    {
        auto reference = make (checkRate, checkBlock);

        if (reference == nullptr)
            return notMade ("blockSize");

        const auto total = static_cast<int> (1.5 * checkRate);
        const auto s = stimulus (*reference, checkRate, total, 1.0);
        const auto expected = render (*reference, s, total, checkRate, checkBlock);
        auto measured = object ({});
        juce::String failure;

        // The sizes make the release, at sample 48000, fall at different places within a block:
        // offset 384 in blocks of 512, 11 in blocks of 37 and 2944 in blocks of 4096. A plugin
        // that moves events to a block's start gives itself away here.
        for (const auto size : { 1, 37, 4096 })
        {
            auto plugin = make (checkRate, size);

            if (plugin == nullptr)
                return notMade ("blockSize");

            const auto d = differenceOf (render (*plugin, s, total, checkRate, size), expected, sameDbFs);
            // The figures are stored under the block size, for failing sizes too. The failure text
            // keeps only the first size that differs, but the loop goes on to measure the rest.
            measured.getDynamicObject()->setProperty (juce::String (size), differenceJson (d));

            if (d.firstSample >= 0 && failure.isEmpty())
                failure = formatText ("blocks of %d differ from blocks of %d by up to %.1f dBFS from sample %d", size, checkBlock,
                                      static_cast<double> (d.largestDbFs), d.firstSample);
        }

        return result ("blockSize", failure, measured, object ({ { "largestDifferenceDbFsAtMost", sameDbFs } }));
    }

    // Plays A4 at four sample rates and checks that pitch and loudness stay put. A plugin that
    // assumes a fixed rate would shift in pitch when the rate changes.
    CheckResult sampleRate (const InstanceMaker& make)
    {
        auto measured = object ({});
        juce::String failure;
        std::optional<float> level48k;

        // 48000 has to stay first, because the first pass sets the level that the others are
        // compared with.
        for (const auto rate : { 48000.0, 44100.0, 96000.0, 192000.0 })
        {
            auto plugin = make (rate, checkBlock);

            if (plugin == nullptr)
                return notMade ("sampleRate");

            // One second of audio with the release at one second, so the note is held through the
            // whole render.
            const auto total = static_cast<int> (rate);
            const auto out = render (*plugin, stimulus (*plugin, rate, total, 1.0, { 69 }), total, rate, checkBlock);
            // Skips the first quarter of a second so that the attack affects neither pitch nor
            // level. At 48000 Hz the measurement starts at sample 12000 and covers 36000 samples.
            const auto from = static_cast<int> (0.25 * rate);
            const auto hz = estimatePeakHz (out.getReadPointer (0, from), total - from, rate);
            // The pitch tolerance widens with the rate: about 10.8 Hz at 44100 Hz, 11.7 Hz at
            // 48000 Hz and 46.9 Hz at 192000 Hz.
            const auto binHz = rate / 4096.0;
            const auto level = levelsOf (out, from).rmsDbFs;

            if (! level48k.has_value())
                level48k = level;

            measured.getDynamicObject()->setProperty (juce::String (static_cast<int> (rate)),
                                                      object ({ { "peakHz", static_cast<double> (hz) }, { "binHz", binHz },
                                                                { "rmsDbFs", static_cast<double> (level) } }));

            // Pitch is judged before level, and only the first failure over all rates is kept. In
            // the first pass the level is compared with itself, so only the pitch can fail there.
            if (failure.isEmpty() && std::abs (hz - 440.0) > binHz)
                failure = formatText ("A4 measures %.1f Hz at %.0f Hz", static_cast<double> (hz), rate);
            else if (failure.isEmpty() && ! (std::abs (level - *level48k) <= 1.0f))
                failure = formatText ("the level at %.0f Hz is %.1f dB from the level at 48000 Hz", rate,
                                      static_cast<double> (level - *level48k));
        }

        return result ("sampleRate", failure, measured, object ({ { "peakHzWithinBins", 1 }, { "levelWithinDb", 1.0 } }));
    }

    // Saves the state of one instance after changing its parameters, loads it into a second one
    // and expects both to sound the same.
    CheckResult state (const InstanceMaker& make)
    {
        auto changed = make (checkRate, checkBlock), restored = make (checkRate, checkBlock);

        if (changed == nullptr || restored == nullptr)
            return notMade ("state");

        const auto parameters = automatableParameters (*changed);

        // Without this change both instances would start out alike, and a plugin that saved
        // nothing would still pass. It has to happen before the state is saved.
        for (auto* parameter : parameters)
            parameter->setValueNotifyingHost (0.25f);

        juce::MemoryBlock saved;
        changed->getStateInformation (saved);
        // Only the loaded state can bring this instance to the changed values, because its own
        // parameters are never set here.
        restored->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));

        const auto total = static_cast<int> (1.5 * checkRate);
        const auto s = stimulus (*changed, checkRate, total, 1.0);
        const auto d = differenceOf (render (*restored, s, total, checkRate, checkBlock), render (*changed, s, total, checkRate, checkBlock), sameDbFs);
        auto measured = differenceJson (d);
        measured.getDynamicObject()->setProperty ("parametersChanged", static_cast<int> (parameters.size()));
        // The size helps to explain a failure: 0 bytes means that the plugin saved nothing.
        measured.getDynamicObject()->setProperty ("stateBytes", static_cast<juce::int64> (saved.getSize()));

        return result ("state",
                       d.firstSample < 0 ? juce::String() : formatText ("the restored state sounds different: up to %.1f dBFS from sample %d",
                                                                        static_cast<double> (d.largestDbFs), d.firstSample),
                       measured, object ({ { "largestDifferenceDbFsAtMost", sameDbFs } }));
    }

    // Checks that releaseResources followed by prepareToPlay leaves nothing of an earlier render
    // behind, such as a ringing voice or a delay tail.
    CheckResult reset (const InstanceMaker& make)
    {
        auto reused = make (checkRate, checkBlock), fresh = make (checkRate, checkBlock);

        if (reused == nullptr || fresh == nullptr)
            return notMade ("reset");

        const auto total = static_cast<int> (1.5 * checkRate);
        const auto s = stimulus (*reused, checkRate, total, 1.0);
        // The audio is thrown away; this render is here only to leave the instance in a used
        // state.
        render (*reused, s, total, checkRate, checkBlock);
        reused->releaseResources();
        reused->prepareToPlay (checkRate, checkBlock);

        // The reused instance now renders for the second time and the fresh one for the first.
        const auto d = differenceOf (render (*reused, s, total, checkRate, checkBlock), render (*fresh, s, total, checkRate, checkBlock), sameDbFs);

        return result ("reset",
                       d.firstSample < 0 ? juce::String() : formatText ("prepared again, it differs from a fresh instance by up to %.1f dBFS from sample %d",
                                                                        static_cast<double> (d.largestDbFs), d.firstSample),
                       differenceJson (d), object ({ { "largestDifferenceDbFsAtMost", sameDbFs } }));
    }

    // Tries each automatable parameter at its lowest, middle and highest value with the others at
    // their defaults. Twenty parameters make 60 renders of half a second each.
    CheckResult parameters (const InstanceMaker& make)
    {
        auto plugin = make (checkRate, checkBlock);

        if (plugin == nullptr)
            return notMade ("parameters");

        constexpr float peakLimit = 12.0f;
        const auto all = automatableParameters (*plugin);
        const auto total = static_cast<int> (0.5 * checkRate);
        const auto s = stimulus (*plugin, checkRate, total, 0.4, { 69 });
        juce::String failure;
        auto worstPeak = -144.0f;
        juce::String worstAt;

        for (auto* parameter : all)
        {
            for (const auto value : { 0.0f, 0.5f, 1.0f })
            {
                // Undoes the previous pass, so that settings do not pile up. The loop also resets
                // the parameter under test, so its value must be set afterwards. The others return
                // to their own defaults, not to the values the instance was made with.
                for (auto* other : all)
                    other->setValueNotifyingHost (other->getDefaultValue());

                parameter->setValueNotifyingHost (value);
                // Preparing again after the value is set keeps the sound of the previous render
                // out of this one.
                plugin->releaseResources();
                plugin->prepareToPlay (checkRate, checkBlock);

                const auto levels = levelsOf (render (*plugin, s, total, checkRate, checkBlock));
                const auto at = formatText ("\"%s\" at %.1f", parameter->getName (256).toRawUTF8(), static_cast<double> (value));

                // On a tie the earlier setting is kept. When no render rises above -144 dBFS,
                // worstAt stays empty.
                if (levels.peakDbFs > worstPeak)
                {
                    worstPeak = levels.peakDbFs;
                    worstAt = at;
                }

                // Only the first failure is described, but the loop runs to its end so that the
                // loudest peak covers all settings. With no automatable parameters nothing is
                // rendered and the check passes.
                if (failure.isEmpty() && (levels.nanCount > 0 || levels.infCount > 0))
                    failure = formatText ("%s gives %d NaN and %d infinite samples", at.toRawUTF8(), levels.nanCount, levels.infCount);
                else if (failure.isEmpty() && levels.peakDbFs > peakLimit)
                    failure = formatText ("%s peaks at %.1f dBFS", at.toRawUTF8(), static_cast<double> (levels.peakDbFs));
            }
        }

        return result ("parameters", failure,
                       object ({ { "parameters", static_cast<int> (all.size()) }, { "renders", static_cast<int> (all.size() * 3) },
                                 { "loudestPeakDbFs", static_cast<double> (worstPeak) }, { "loudestAt", worstAt } }),
                       object ({ { "peakDbFsAtMost", peakLimit }, { "noNaNOrInf", true } }));
    }

    // Plays the stimulus through processBlock in blocks of blockSize, each call made by `around`
    // (with the block's index), which may time or watch it. Returns the number of blocks.
    template <typename Around>
    int processBlocks (juce::AudioPluginInstance& plugin, const Stimulus& s, int total, int blockSize, Around&& around)
    {
        juce::AudioBuffer<float> buffer (processingChannelCount (plugin), blockSize);
        juce::MidiBuffer midi;
        // Carries on from block to block, so each event is delivered once.
        auto next = s.events.begin();
        int blocks = 0;

        // Plays whole blocks only: 144000 samples in blocks of 512 make 281 blocks, and the last
        // 128 samples are left out.
        for (int start = 0; start + blockSize <= total; start += blockSize, ++blocks)
        {
            // The plugin writes its output over its input and may leave MIDI of its own, so both
            // buffers are emptied before each block. Channels beyond the two of the stimulus stay
            // silent.
            buffer.clear();
            midi.clear();

            // Turns the time into a sample position at checkRate, so the plugin must have been
            // prepared at that rate. A note-off at 2000 ms is sample 96000; in blocks of 512 it
            // goes into block 187, which starts at 95744, at offset 256.
            for (; next != s.events.end() && next->atMs / 1000.0 * checkRate < start + blockSize; ++next)
                midi.addEvent (next->message, juce::jmax (0, static_cast<int> (next->atMs / 1000.0 * checkRate) - start));

            if (s.input.has_value())
                for (int ch = 0; ch < juce::jmin (2, buffer.getNumChannels()); ++ch)
                    buffer.copyFrom (ch, 0, *s.input, ch, start, blockSize);

            // Filling the buffers happens outside the callable, so what around times or watches is
            // processBlock alone. It has to call the callable once for each block, or the plugin
            // misses that block's audio and events.
            around (blocks, [&] { plugin.processBlock (buffer, midi); });
        }

        return blocks;
    }

    // Measures how much of each block's duration processBlock uses up, over five seconds in blocks
    // of 64, which makes 3750 calls.
    CheckResult realtimeCost (const InstanceMaker& make)
    {
        constexpr int block = 64;
        auto plugin = make (checkRate, block);

        if (plugin == nullptr)
            return notMade ("realtimeCost");

        const auto total = static_cast<int> (5.0 * checkRate);
        // 64 / 48000 s, about 1.33 ms: the time a live host would have for one block.
        const auto periodSeconds = block / checkRate;
        double sum = 0.0, worst = 0.0;

        const auto blocks = processBlocks (*plugin, stimulus (*plugin, checkRate, total, 4.0), total, block,
                                           [&] (int, const auto& process)
                                           {
                                               const auto before = juce::Time::getHighResolutionTicks();
                                               process();
                                               const auto seconds = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - before);
                                               sum += seconds;
                                               worst = juce::jmax (worst, seconds);
                                           });

        // The mean time of a call as a share of the block period. 0.5 s in total over 3750 blocks
        // is 0.133 ms a call, or 10 %.
        const auto average = 100.0 * sum / blocks / periodSeconds;
        // Reported but not held to a limit; a single interruption by the operating system can
        // raise it.
        const auto worstPercent = 100.0 * worst / periodSeconds;

        return result ("realtimeCost", average > 50.0 ? formatText ("processBlock takes %.1f %% of the block period on average", average) : juce::String(),
                       object ({ { "averagePercent", average }, { "worstPercent", worstPercent }, { "blockSize", block },
                                 { "blockPeriodMs", periodSeconds * 1000.0 }, { "blocks", blocks } }),
                       object ({ { "averagePercentAtMost", 50.0 } }));
    }

    // Counts memory allocations made during processBlock, since an allocation can block an audio
    // thread for an unpredictable time. Where counting is not possible the check passes and says
    // "not measurable" in its figures.
    CheckResult allocations (const InstanceMaker& make)
    {
        if (! platform::canCountAllocations())
            return result ("allocations", {}, object ({ { "allocations", "not measurable" } }), "none after the first blocks");

        auto plugin = make (checkRate, checkBlock);

        if (plugin == nullptr)
            return notMade ("allocations");

        // The first blocks may set things up; the calls after them are watched.
        constexpr int warmUpBlocks = 16;
        // 281 blocks, of which 265 are watched. The note-ons fall in the warm-up, while the
        // note-off at two seconds comes in block 187 and is watched.
        const auto total = static_cast<int> (3.0 * checkRate);
        platform::AllocationCounts counted;

        const auto blocks = processBlocks (*plugin, stimulus (*plugin, checkRate, total, 2.0), total, checkBlock,
                                           [&] (int index, const auto& process)
                                           {
                                               if (index < warmUpBlocks)
                                                   return process();

                                               // Counting runs only around the call itself, so the
                                               // work of processBlocks between two blocks is not
                                               // included.
                                               platform::startCountingAllocations();
                                               process();
                                               const auto counts = platform::stopCountingAllocations();
                                               counted.inPlugins += counts.inPlugins;
                                               counted.elsewhere += counts.elsewhere;
                                           });

        const auto watched = juce::jmax (0, blocks - warmUpBlocks);

        // Only allocations attributed to plugins decide the result; the others are reported as
        // hostAllocations for information.
        return result ("allocations",
                       counted.inPlugins == 0 ? juce::String() : formatText ("the synth allocated %ld times in %d calls of processBlock",
                                                                             counted.inPlugins, watched),
                       object ({ { "allocations", static_cast<juce::int64> (counted.inPlugins) },
                                 { "hostAllocations", static_cast<juce::int64> (counted.elsewhere) }, { "blocksWatched", watched } }),
                       "none after the first blocks");
    }

    using Check = CheckResult (*) (const InstanceMaker&);

    // The table is built on first use and sets both the names on offer and their order. A new
    // check needs a function with this signature and a row here.
    const std::vector<std::pair<const char*, Check>>& checks()
    {
        static const std::vector<std::pair<const char*, Check>> table {
            { "renders", renders }, { "silence", silence }, { "release", release }, { "deterministic", deterministic },
            { "blockSize", blockSize }, { "sampleRate", sampleRate }, { "state", state }, { "reset", reset },
            { "parameters", parameters }, { "realtimeCost", realtimeCost }, { "allocations", allocations },
        };
        return table;
    }
}

juce::StringArray checkNames()
{
    juce::StringArray names;

    for (const auto& [name, check] : checks())
        names.add (name);

    return names;
}

// The name must match exactly, including case. An unknown name gives a failed result without
// making an instance, so a mistyped check cannot pass unnoticed.
CheckResult runCheck (const juce::String& name, const InstanceMaker& make)
{
    for (const auto& [checkName, check] : checks())
        if (name == checkName)
            return check (make);

    return result (name, "there is no such check", object ({}), {});
}

juce::var checkResultToJson (const CheckResult& r)
{
    auto json = object ({ { "name", r.name }, { "passed", r.passed }, { "measured", r.measured }, { "limit", r.limit } });

    // A passed result has no "failure" member at all, rather than an empty one.
    if (! r.passed)
        json.getDynamicObject()->setProperty ("failure", r.failure);

    return json;
}

} // namespace quorvella
