#include "CheckSuite.h"

#include "analysis/CheckMeasures.h"
#include "render/OfflineRender.h"
#include "analysis/PitchEstimate.h"
#include "analysis/RenderMetrics.h"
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
    constexpr float silentDbFs = -100.0f;
    constexpr float sameDbFs = -90.0f;

    using Fields = std::initializer_list<std::pair<const char*, juce::var>>;

    juce::var object (Fields fields)
    {
        auto result = std::make_unique<juce::DynamicObject>();

        for (const auto& [name, value] : fields)
            result->setProperty (name, value);

        return juce::var (result.release());
    }

    juce::String secondsAt (int sample, double sampleRate)
    {
        return formatText ("%.3f s", sample / sampleRate);
    }

    // What a check plays: a chord (or one note) until it is released, or for a plugin that takes
    // no MIDI, a 440 Hz tone at -12 dBFS into its input until then.
    struct Stimulus
    {
        std::vector<ScriptEvent> events;
        std::optional<juce::AudioBuffer<float>> input;
    };

    Stimulus stimulus (const juce::AudioPluginInstance& plugin, double sampleRate, int totalSamples, double releaseSeconds,
                       std::initializer_list<int> notes = { 60, 64, 67 })
    {
        Stimulus s;

        if (plugin.acceptsMidi())
        {
            for (const auto note : notes)
                s.events.push_back ({ 0.0, juce::MidiMessage::noteOn (1, note, static_cast<juce::uint8> (100)) });

            for (const auto note : notes)
                s.events.push_back ({ releaseSeconds * 1000.0, juce::MidiMessage::noteOff (1, note) });

            return s;
        }

        s.input.emplace (2, totalSamples);
        s.input->clear();

        for (int i = 0; i < juce::jmin (totalSamples, static_cast<int> (releaseSeconds * sampleRate)); ++i)
            for (int ch = 0; ch < 2; ++ch)
                s.input->setSample (ch, i, 0.25f * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * 440.0 * i / sampleRate)));

        return s;
    }

    juce::AudioBuffer<float> render (juce::AudioPluginInstance& plugin, const Stimulus& s, int totalSamples, double sampleRate, int blockSize)
    {
        return renderOffline (plugin, s.events, totalSamples, sampleRate, blockSize, s.input.has_value() ? &*s.input : nullptr);
    }

    juce::AudioBuffer<float> renderNothing (juce::AudioPluginInstance& plugin, int totalSamples)
    {
        return renderOffline (plugin, {}, totalSamples, checkRate, checkBlock, nullptr);
    }

    juce::var differenceJson (const SampleDifference& d)
    {
        return object ({ { "largestDifferenceDbFs", static_cast<double> (d.largestDbFs) },
                         { "firstDifferingSample", d.firstSample >= 0 ? juce::var (d.firstSample) : juce::var() } });
    }

    CheckResult verdict (const juce::String& name, Verdict v, juce::String finding, juce::var measured, juce::var limit,
                         std::optional<CheckAudio> audio = {})
    {
        return { name, v, std::move (measured), std::move (limit), std::move (finding), std::move (audio) };
    }

    // Failed with the failure when there is one, else passed with the figure.
    CheckResult passOrFail (const juce::String& name, const juce::String& failure, const juce::String& figure, juce::var measured,
                            juce::var limit, std::optional<CheckAudio> audio = {})
    {
        return verdict (name, failure.isEmpty() ? Verdict::passed : Verdict::failed, failure.isEmpty() ? figure : failure,
                        std::move (measured), std::move (limit), std::move (audio));
    }

    CheckResult notMade (const juce::String& name)
    {
        return verdict (name, Verdict::failed, "the synth could not be made", object ({}), {});
    }

    CheckAudio comparison (juce::AudioBuffer<float> tested, juce::AudioBuffer<float> reference, juce::String description)
    {
        return { std::move (tested), std::move (reference), checkRate, std::move (description) };
    }

    std::vector<juce::AudioProcessorParameter*> automatableParameters (juce::AudioPluginInstance& plugin)
    {
        std::vector<juce::AudioProcessorParameter*> found;

        for (auto* parameter : plugin.getParameters())
            if (parameter->isAutomatable() && ! parameter->isMetaParameter())
                found.push_back (parameter);

        return found;
    }

    CheckResult renders (const InstanceMaker& make, int)
    {
        auto plugin = make (checkRate, checkBlock);

        if (plugin == nullptr)
            return notMade ("renders");

        const auto total = static_cast<int> (1.5 * checkRate);
        auto out = render (*plugin, stimulus (*plugin, checkRate, total, 1.0), total, checkRate, checkBlock);
        const auto levels = levelsOf (out);
        juce::String failure;

        if (levels.nanCount > 0 || levels.infCount > 0)
            failure = formatText ("%d NaN and %d infinite samples", levels.nanCount, levels.infCount);
        else if (levels.rmsDbFs <= -90.0f)
            failure = formatText ("silent: RMS %.1f dBFS", static_cast<double> (levels.rmsDbFs));
        else if (levels.peakDbFs > 6.0f)
            failure = formatText ("peak %.1f dBFS is above +6 dBFS", static_cast<double> (levels.peakDbFs));

        return passOrFail ("renders", failure,
                           formatText ("RMS %.1f dBFS, peak %.1f dBFS", static_cast<double> (levels.rmsDbFs), static_cast<double> (levels.peakDbFs)),
                           object ({ { "peakDbFs", static_cast<double> (levels.peakDbFs) }, { "rmsDbFs", static_cast<double> (levels.rmsDbFs) },
                                     { "nanCount", levels.nanCount }, { "infCount", levels.infCount } }),
                           object ({ { "peakDbFsAtMost", 6.0 }, { "rmsDbFsAbove", -90.0 } }),
                           CheckAudio { std::move (out), {}, checkRate, "a chord held for 1 s" });
    }

    CheckResult silence (const InstanceMaker& make, int)
    {
        auto plugin = make (checkRate, checkBlock);

        if (plugin == nullptr)
            return notMade ("silence");

        auto out = renderNothing (*plugin, static_cast<int> (2.0 * checkRate));
        const auto levels = levelsOf (out);
        const auto dcDbFs = metricsDb (std::abs (levels.dcOffset));
        juce::String failure;

        if (levels.nanCount > 0 || levels.infCount > 0)
            failure = formatText ("%d NaN and %d infinite samples", levels.nanCount, levels.infCount);
        else if (levels.peakDbFs >= silentDbFs)
            failure = formatText ("peak %.1f dBFS without any note", static_cast<double> (levels.peakDbFs));
        else if (dcDbFs >= silentDbFs)
            failure = formatText ("DC offset %.1f dBFS", static_cast<double> (dcDbFs));

        return passOrFail ("silence", failure, formatText ("peak %.1f dBFS", static_cast<double> (levels.peakDbFs)),
                           object ({ { "peakDbFs", static_cast<double> (levels.peakDbFs) }, { "dcOffset", static_cast<double> (levels.dcOffset) } }),
                           object ({ { "peakDbFsBelow", silentDbFs }, { "dcOffsetDbFsBelow", silentDbFs } }),
                           CheckAudio { std::move (out), {}, checkRate, "2 s without any note" });
    }

    CheckResult release (const InstanceMaker& make, int)
    {
        auto plugin = make (checkRate, checkBlock);

        if (plugin == nullptr)
            return notMade ("release");

        constexpr double releaseAt = 0.5, longest = 10.0;
        const auto total = static_cast<int> ((releaseAt + longest) * checkRate);
        auto out = render (*plugin, stimulus (*plugin, checkRate, total, releaseAt, { 69 }), total, checkRate, checkBlock);
        const auto quiet = std::pow (10.0f, silentDbFs / 20.0f);
        int lastLoud = -1;

        for (int ch = 0; ch < out.getNumChannels(); ++ch)
            for (int i = out.getNumSamples(); --i > lastLoud;)
                if (! (std::abs (out.getSample (ch, i)) < quiet))
                {
                    lastLoud = i;
                    break;
                }

        const auto endsQuiet = lastLoud + 1 < total;
        const auto releaseSeconds = juce::jmax (0.0, (lastLoud + 1) / checkRate - releaseAt);

        return passOrFail ("release",
                           endsQuiet ? juce::String() : formatText ("still above %.0f dBFS %.0f s after the note-off",
                                                                    static_cast<double> (silentDbFs), longest),
                           formatText ("%.2f s", releaseSeconds),
                           object ({ { "releaseS", endsQuiet ? juce::var (releaseSeconds) : juce::var() } }),
                           object ({ { "releaseSAtMost", longest }, { "belowDbFs", silentDbFs } }),
                           CheckAudio { std::move (out), {}, checkRate, "A4 released at 0.5 s" });
    }

    CheckResult deterministic (const InstanceMaker& make, int)
    {
        auto first = make (checkRate, checkBlock), second = make (checkRate, checkBlock);

        if (first == nullptr || second == nullptr)
            return notMade ("deterministic");

        const auto total = static_cast<int> (1.5 * checkRate);
        const auto s = stimulus (*first, checkRate, total, 1.0);
        auto a = render (*first, s, total, checkRate, checkBlock), b = render (*second, s, total, checkRate, checkBlock);
        const auto d = sampleDifference (a, b, -144.0f);

        return passOrFail ("deterministic",
                           d.firstSample < 0 ? juce::String() : formatText ("two fresh instances differ by up to %.1f dBFS from %s",
                                                                            static_cast<double> (d.largestDbFs), secondsAt (d.firstSample, checkRate).toRawUTF8()),
                           "identical samples", differenceJson (d), "identical samples",
                           comparison (std::move (b), std::move (a), "a second fresh instance against the first"));
    }

    // How far two renders' loudness may differ at a level (see loudnessDifference) before they
    // count as sounding different rather than differing in detail.
    float loudnessLimitDb (int level)
    {
        return level >= 8 ? 1.0f : level >= 5 ? 3.0f : 6.0f;
    }

    // Output that depends on the block size is a design choice of many instruments (they update
    // their envelopes or modulation once a block, or take events at a control rate): it is a
    // warning unless the loudness differs (a note that ends in one and not in the other); at the
    // highest level the samples must match.
    CheckResult blockSize (const InstanceMaker& make, int level)
    {
        auto reference = make (checkRate, checkBlock);

        if (reference == nullptr)
            return notMade ("blockSize");

        const auto total = static_cast<int> (1.5 * checkRate);
        const auto s = stimulus (*reference, checkRate, total, 1.0);
        const auto expected = render (*reference, s, total, checkRate, checkBlock);
        const auto loudnessLimit = loudnessLimitDb (level);
        const auto samplesMustMatch = level >= highestCheckLevel;
        auto measured = object ({});
        auto worstVerdict = Verdict::passed;
        juce::String finding = "every block size gives the same samples";
        std::optional<CheckAudio> audio;

        for (const auto size : { 1, 37, 4096 })
        {
            auto plugin = make (checkRate, size);

            if (plugin == nullptr)
                return notMade ("blockSize");

            auto out = render (*plugin, s, total, checkRate, size);
            const auto samples = sampleDifference (out, expected, sameDbFs);
            const auto loudness = loudnessDifference (out, expected, checkRate);
            auto figures = differenceJson (samples);
            figures.getDynamicObject()->setProperty ("loudnessDifferenceDb", static_cast<double> (loudness.largestDb));
            figures.getDynamicObject()->setProperty ("loudnessDifferenceAtS", loudness.atSample >= 0 ? juce::var (loudness.atSample / checkRate) : juce::var());
            measured.getDynamicObject()->setProperty (juce::String (size), figures);

            const auto fails = samplesMustMatch ? samples.firstSample >= 0 : loudness.largestDb > loudnessLimit;
            const auto sizeVerdict = fails ? Verdict::failed : samples.firstSample >= 0 ? Verdict::warning : Verdict::passed;

            if (sizeVerdict <= worstVerdict)
                continue;

            worstVerdict = sizeVerdict;
            finding = fails && ! samplesMustMatch
                        ? formatText ("blocks of %d differ in loudness from blocks of %d by %.1f dB at %s", size, checkBlock,
                                      static_cast<double> (loudness.largestDb), secondsAt (loudness.atSample, checkRate).toRawUTF8())
                        : formatText ("blocks of %d differ from blocks of %d by up to %.1f dBFS from %s", size, checkBlock,
                                      static_cast<double> (samples.largestDbFs), secondsAt (samples.firstSample, checkRate).toRawUTF8());
            audio = comparison (std::move (out), expected, formatText ("blocks of %d against blocks of %d", size, checkBlock));
        }

        return verdict ("blockSize", worstVerdict, finding, measured,
                        samplesMustMatch ? object ({ { "largestDifferenceDbFsAtMost", sameDbFs } })
                                         : object ({ { "loudnessDifferenceDbAtMost", loudnessLimit },
                                                     { "largestDifferenceDbFsAtMostWithoutWarning", sameDbFs } }),
                        std::move (audio));
    }

    // The pitch is compared with the instrument's own at 48 kHz, in cents; the level in dB.
    double sampleRatePitchLimitCents (int level)  { return level >= 8 ? 5.0 : level >= 5 ? 20.0 : 50.0; }
    float sampleRateLevelLimitDb (int level)      { return level >= 5 ? 1.0f : 3.0f; }

    CheckResult sampleRate (const InstanceMaker& make, int level)
    {
        const auto pitchLimit = sampleRatePitchLimitCents (level);
        const auto levelLimit = sampleRateLevelLimitDb (level);
        auto measured = object ({});
        juce::String failure;
        std::optional<CheckAudio> audio;
        std::optional<float> level48k;
        std::optional<PitchEstimate> pitch48k;
        const char* noPitch = nullptr;

        for (const auto rate : { 48000.0, 44100.0, 96000.0, 192000.0 })
        {
            auto plugin = make (rate, checkBlock);

            if (plugin == nullptr)
                return notMade ("sampleRate");

            const auto total = static_cast<int> (rate);
            auto out = render (*plugin, stimulus (*plugin, rate, total, 1.0, { 69 }), total, rate, checkBlock);
            const auto from = static_cast<int> (0.25 * rate);
            const auto reading = estimatePitch (out.getReadPointer (0, from), total - from, rate);
            const auto loudness = levelsOf (out, from).rmsDbFs;

            if (! level48k.has_value())
            {
                level48k = loudness;
                pitch48k = reading.pitch;
                noPitch = reading.noPitchReason;
            }

            const auto cents = pitch48k.has_value() && reading.pitch.has_value() ? 1200.0 * std::log2 (reading.pitch->hz / pitch48k->hz) : 0.0;
            measured.getDynamicObject()->setProperty (juce::String (static_cast<int> (rate)),
                                                      object ({ { "pitchHz", reading.pitch.has_value() ? juce::var (reading.pitch->hz) : juce::var() },
                                                                { "centsFrom48000", pitch48k.has_value() && reading.pitch.has_value() ? juce::var (cents) : juce::var() },
                                                                { "rmsDbFs", static_cast<double> (loudness) } }));

            if (failure.isNotEmpty())
                continue;

            if (pitch48k.has_value() && ! reading.pitch.has_value())
                failure = formatText ("no pitch at %.0f Hz (%s) where 48000 Hz has %.1f Hz", rate, reading.noPitchReason, pitch48k->hz);
            else if (pitch48k.has_value() && std::abs (cents) > pitchLimit)
                failure = formatText ("the pitch at %.0f Hz is %.1f Hz, %+.0f cents from %.1f Hz at 48000 Hz", rate, reading.pitch->hz, cents, pitch48k->hz);
            else if (! (std::abs (loudness - *level48k) <= levelLimit))
                failure = formatText ("the level at %.0f Hz is %+.1f dB from the level at 48000 Hz", rate, static_cast<double> (loudness - *level48k));

            if (failure.isNotEmpty())
                audio = CheckAudio { std::move (out), {}, rate, formatText ("A4 at %.0f Hz", rate) };
        }

        if (! pitch48k.has_value())
        {
            measured.getDynamicObject()->setProperty ("pitch", "not applicable");
            measured.getDynamicObject()->setProperty ("reason", juce::String (noPitch));
        }

        const auto figure = pitch48k.has_value() ? formatText ("%.1f Hz at every rate", pitch48k->hz)
                                                 : "pitch not applicable (" + juce::String (noPitch) + "); levels match";

        return passOrFail ("sampleRate", failure, figure, measured,
                           object ({ { "centsFrom48000AtMost", pitchLimit }, { "levelWithinDb", levelLimit } }), std::move (audio));
    }

    // A plugin whose processor and edit controller are separate components receives new
    // parameter values in its processor with its next process call: one block is processed
    // after the values are set, before anything is saved or compared.
    void letChangesArrive (juce::AudioPluginInstance& plugin)
    {
        renderNothing (plugin, checkBlock);
    }

    CheckResult state (const InstanceMaker& make, int)
    {
        auto changed = make (checkRate, checkBlock), restored = make (checkRate, checkBlock);

        if (changed == nullptr || restored == nullptr)
            return notMade ("state");

        const auto parameters = automatableParameters (*changed);

        for (auto* parameter : parameters)
            parameter->setValueNotifyingHost (0.25f);

        letChangesArrive (*changed);
        juce::MemoryBlock saved;
        changed->getStateInformation (saved);
        restored->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
        // Both have then processed one block.
        letChangesArrive (*restored);

        const auto total = static_cast<int> (1.5 * checkRate);
        const auto s = stimulus (*changed, checkRate, total, 1.0);
        auto fromState = render (*restored, s, total, checkRate, checkBlock), original = render (*changed, s, total, checkRate, checkBlock);
        const auto d = sampleDifference (fromState, original, sameDbFs);
        auto measured = differenceJson (d);
        measured.getDynamicObject()->setProperty ("parametersChanged", static_cast<int> (parameters.size()));
        measured.getDynamicObject()->setProperty ("stateBytes", static_cast<juce::int64> (saved.getSize()));

        return passOrFail ("state",
                           d.firstSample < 0 ? juce::String() : formatText ("the restored state sounds different: up to %.1f dBFS from %s",
                                                                            static_cast<double> (d.largestDbFs), secondsAt (d.firstSample, checkRate).toRawUTF8()),
                           formatText ("%d parameters and %d bytes of state restored", static_cast<int> (parameters.size()), static_cast<int> (saved.getSize())),
                           measured, object ({ { "largestDifferenceDbFsAtMost", sameDbFs } }),
                           comparison (std::move (fromState), std::move (original), "the restored instance against the one whose state it got"));
    }

    // Sound of an earlier render after the instance has been prepared again fails: heard without
    // any note, or making the next render louder or quieter than a fresh instance's (voices that
    // were not cleared, held back until the next note). Other state kept across preparation (a
    // free-running modulator, a random generator) is a warning, and fails from level 8.
    CheckResult reset (const InstanceMaker& make, int level)
    {
        auto reused = make (checkRate, checkBlock), fresh = make (checkRate, checkBlock), quietFresh = make (checkRate, checkBlock);

        if (reused == nullptr || fresh == nullptr || quietFresh == nullptr)
            return notMade ("reset");

        const auto total = static_cast<int> (1.5 * checkRate);
        const auto quietLength = static_cast<int> (0.5 * checkRate);
        const auto s = stimulus (*reused, checkRate, total, 1.0);
        const auto prepareAgain = [&] { reused->releaseResources(); reused->prepareToPlay (checkRate, checkBlock); };
        const auto loudnessLimit = loudnessLimitDb (level);

        render (*reused, s, total, checkRate, checkBlock);
        prepareAgain();
        auto leftover = renderNothing (*reused, quietLength);
        const auto leftoverLevels = levelsOf (leftover), freshQuiet = levelsOf (renderNothing (*quietFresh, quietLength));

        if (leftoverLevels.peakDbFs >= silentDbFs && freshQuiet.peakDbFs < silentDbFs)
            return verdict ("reset", Verdict::failed,
                            formatText ("prepared again after a render, it still sounds without any note: peak %.1f dBFS",
                                        static_cast<double> (leftoverLevels.peakDbFs)),
                            object ({ { "leftoverPeakDbFs", static_cast<double> (leftoverLevels.peakDbFs) } }),
                            object ({ { "leftoverPeakDbFsBelow", silentDbFs } }),
                            CheckAudio { std::move (leftover), {}, checkRate, "0.5 s without notes after preparing again" });

        prepareAgain();
        auto again = render (*reused, s, total, checkRate, checkBlock), asNew = render (*fresh, s, total, checkRate, checkBlock);
        const auto samples = sampleDifference (again, asNew, sameDbFs);
        const auto loudness = loudnessDifference (again, asNew, checkRate);
        auto measured = differenceJson (samples);
        measured.getDynamicObject()->setProperty ("loudnessDifferenceDb", static_cast<double> (loudness.largestDb));
        measured.getDynamicObject()->setProperty ("loudnessDifferenceAtS", loudness.atSample >= 0 ? juce::var (loudness.atSample / checkRate) : juce::var());
        measured.getDynamicObject()->setProperty ("leftoverPeakDbFs", static_cast<double> (leftoverLevels.peakDbFs));
        const auto failsOnSamples = level >= 8;
        const auto louder = loudness.largestDb > loudnessLimit;
        const auto v = samples.firstSample < 0 ? Verdict::passed : louder || failsOnSamples ? Verdict::failed : Verdict::warning;
        const auto finding = v == Verdict::passed ? juce::String ("prepared again, it sounds as a fresh instance")
                           : louder ? formatText ("prepared again after a render, its loudness differs from a fresh instance's by %.1f dB at %s "
                                                  "(sound of the earlier render)", static_cast<double> (loudness.largestDb),
                                                  secondsAt (loudness.atSample, checkRate).toRawUTF8())
                                    : formatText ("prepared again, it differs from a fresh instance by up to %.1f dBFS from %s (state kept across preparation)",
                                                  static_cast<double> (samples.largestDbFs), secondsAt (samples.firstSample, checkRate).toRawUTF8());

        return verdict ("reset", v, finding, measured,
                        object ({ { "leftoverPeakDbFsBelow", silentDbFs }, { "loudnessDifferenceDbAtMost", loudnessLimit },
                                  { failsOnSamples ? "largestDifferenceDbFsAtMost" : "largestDifferenceDbFsAtMostWithoutWarning", sameDbFs } }),
                        comparison (std::move (again), std::move (asNew), "the instance prepared again against a fresh one"));
    }

    CheckResult parameters (const InstanceMaker& make, int)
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
        std::optional<CheckAudio> audio;

        for (auto* parameter : all)
        {
            for (const auto value : { 0.0f, 0.5f, 1.0f })
            {
                for (auto* other : all)
                    other->setValueNotifyingHost (other->getDefaultValue());

                parameter->setValueNotifyingHost (value);
                plugin->releaseResources();
                plugin->prepareToPlay (checkRate, checkBlock);

                auto out = render (*plugin, s, total, checkRate, checkBlock);
                const auto levels = levelsOf (out);
                const auto at = formatText ("\"%s\" at %.1f", parameter->getName (256).toRawUTF8(), static_cast<double> (value));

                if (levels.peakDbFs > worstPeak)
                {
                    worstPeak = levels.peakDbFs;
                    worstAt = at;
                }

                if (failure.isEmpty() && (levels.nanCount > 0 || levels.infCount > 0))
                    failure = formatText ("%s gives %d NaN and %d infinite samples", at.toRawUTF8(), levels.nanCount, levels.infCount);
                else if (failure.isEmpty() && levels.peakDbFs > peakLimit)
                    failure = formatText ("%s peaks at %.1f dBFS", at.toRawUTF8(), static_cast<double> (levels.peakDbFs));

                if (failure.isNotEmpty() && ! audio.has_value())
                    audio = CheckAudio { std::move (out), {}, checkRate, "A4 with " + at };
            }
        }

        return passOrFail ("parameters", failure, formatText ("%d parameters, loudest %.1f dBFS", static_cast<int> (all.size()), static_cast<double> (worstPeak)),
                           object ({ { "parameters", static_cast<int> (all.size()) }, { "renders", static_cast<int> (all.size() * 3) },
                                     { "loudestPeakDbFs", static_cast<double> (worstPeak) }, { "loudestAt", worstAt } }),
                           object ({ { "peakDbFsAtMost", peakLimit }, { "noNaNOrInf", true } }), std::move (audio));
    }

    // Plays the stimulus through processBlock in blocks of blockSize, each call made by `around`
    // (with the block's index), which may time or watch it. Returns the number of blocks.
    template <typename Around>
    int processBlocks (juce::AudioPluginInstance& plugin, const Stimulus& s, int total, int blockSize, Around&& around)
    {
        juce::AudioBuffer<float> buffer (processingChannelCount (plugin), blockSize);
        juce::MidiBuffer midi;
        auto next = s.events.begin();
        int blocks = 0;

        for (int start = 0; start + blockSize <= total; start += blockSize, ++blocks)
        {
            buffer.clear();
            midi.clear();

            for (; next != s.events.end() && next->atMs / 1000.0 * checkRate < start + blockSize; ++next)
                midi.addEvent (next->message, juce::jmax (0, static_cast<int> (next->atMs / 1000.0 * checkRate) - start));

            if (s.input.has_value())
                for (int ch = 0; ch < juce::jmin (2, buffer.getNumChannels()); ++ch)
                    buffer.copyFrom (ch, 0, *s.input, ch, start, blockSize);

            around (blocks, [&] { plugin.processBlock (buffer, midi); });
        }

        return blocks;
    }

    CheckResult realtimeCost (const InstanceMaker& make, int)
    {
        constexpr int block = 64;
        auto plugin = make (checkRate, block);

        if (plugin == nullptr)
            return notMade ("realtimeCost");

        const auto total = static_cast<int> (5.0 * checkRate);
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

        const auto average = 100.0 * sum / blocks / periodSeconds;
        const auto worstPercent = 100.0 * worst / periodSeconds;

        return passOrFail ("realtimeCost", average > 50.0 ? formatText ("processBlock takes %.1f %% of the block period on average", average) : juce::String(),
                           formatText ("%.1f %% of the block period on average", average),
                           object ({ { "averagePercent", average }, { "worstPercent", worstPercent }, { "blockSize", block },
                                     { "blockPeriodMs", periodSeconds * 1000.0 }, { "blocks", blocks } }),
                           object ({ { "averagePercentAtMost", 50.0 } }));
    }

    CheckResult allocations (const InstanceMaker& make, int)
    {
        constexpr const char* limit = "none after the first blocks";
        const auto notMeasurable = [] { return verdict ("allocations", Verdict::passed, "not measurable in this build",
                                                        object ({ { "allocations", "not measurable" } }), limit); };

        if (! platform::canCountAllocations())
            return notMeasurable();

        auto plugin = make (checkRate, checkBlock);

        if (plugin == nullptr)
            return notMade ("allocations");

        const auto ownCode = pluginCode (*plugin);

        if (ownCode.isEmpty())
            return notMeasurable();

        // The first blocks may set things up; the calls after them are watched.
        constexpr int warmUpBlocks = 16;
        const auto total = static_cast<int> (3.0 * checkRate);
        platform::AllocationCounts counted;

        const auto blocks = processBlocks (*plugin, stimulus (*plugin, checkRate, total, 2.0), total, checkBlock,
                                           [&] (int index, const auto& process)
                                           {
                                               if (index < warmUpBlocks)
                                                   return process();

                                               const platform::ScopedAllocationCount counting (ownCode);
                                               process();
                                               counted.inPlugins += counting.counts().inPlugins;
                                               counted.elsewhere += counting.counts().elsewhere;
                                           });

        const auto watched = juce::jmax (0, blocks - warmUpBlocks);

        return passOrFail ("allocations",
                           counted.inPlugins == 0 ? juce::String() : formatText ("the synth allocated %ld times in %d calls of processBlock",
                                                                                 counted.inPlugins, watched),
                           formatText ("none in %d calls of processBlock", watched),
                           object ({ { "allocations", static_cast<juce::int64> (counted.inPlugins) },
                                     { "hostAllocations", static_cast<juce::int64> (counted.elsewhere) }, { "blocksWatched", watched } }),
                           limit);
    }

    struct Check
    {
        const char* name;
        int runsFrom;       // the lowest level it runs at
        CheckResult (*run) (const InstanceMaker&, int level);
    };

    const std::vector<Check>& checks()
    {
        static const std::vector<Check> table {
            { "renders", 1, renders },
            { "silence", 1, silence },
            { "release", 1, release },
            { "deterministic", 2, deterministic },
            { "blockSize", 3, blockSize },
            { "sampleRate", 3, sampleRate },
            { "state", 3, state },
            { "reset", 3, reset },
            { "parameters", 1, parameters },
            { "realtimeCost", 4, realtimeCost },
            { "allocations", 5, allocations },
        };
        return table;
    }

    const Check* findCheck (const juce::String& name)
    {
        for (const auto& check : checks())
            if (name == check.name)
                return &check;

        return nullptr;
    }

    const char* findingMember (Verdict v)
    {
        return v == Verdict::failed ? "failure" : v == Verdict::warning ? "warning" : v == Verdict::skipped ? "reason" : "summary";
    }
}

juce::StringArray checkNames()
{
    juce::StringArray names;

    for (const auto& check : checks())
        names.add (check.name);

    return names;
}

int checkRunsFromLevel (const juce::String& name)
{
    const auto* check = findCheck (name);
    return check != nullptr ? check->runsFrom : lowestCheckLevel;
}

CheckResult runCheck (const juce::String& name, const InstanceMaker& make, int level)
{
    const auto* check = findCheck (name);

    if (check == nullptr)
        return verdict (name, Verdict::failed, "there is no such check", object ({}), {});

    if (level < check->runsFrom)
        return verdict (name, Verdict::skipped, formatText ("runs from level %d", check->runsFrom), object ({}), {});

    return check->run (make, level);
}

CheckResult failedCheck (const juce::String& name, const juce::String& failure)
{
    return verdict (name, Verdict::failed, failure, object ({}), {});
}

juce::String verdictName (Verdict v)
{
    switch (v)
    {
        case Verdict::passed:  return "passed";
        case Verdict::warning: return "warning";
        case Verdict::failed:  return "failed";
        case Verdict::skipped: return "skipped";
    }

    return {};
}

juce::var checkResultToJson (const CheckResult& r)
{
    auto json = object ({ { "name", r.name }, { "result", verdictName (r.verdict) }, { "passed", r.verdict != Verdict::failed },
                          { "measured", r.measured }, { "limit", r.limit } });
    json.getDynamicObject()->setProperty (findingMember (r.verdict), r.finding);
    return json;
}

std::optional<CheckResult> checkResultFromJson (const juce::var& json)
{
    if (! json.isObject())
        return std::nullopt;

    for (const auto v : { Verdict::passed, Verdict::warning, Verdict::failed, Verdict::skipped })
        if (json["result"].toString() == verdictName (v))
            return CheckResult { json["name"].toString(), v, json["measured"], json["limit"], json[findingMember (v)].toString(), {} };

    return std::nullopt;
}

juce::String checkLine (const CheckResult& r)
{
    const auto tag = r.verdict == Verdict::passed ? "PASS" : r.verdict == Verdict::warning ? "WARN" : r.verdict == Verdict::failed ? "FAIL" : "SKIP";
    return juce::String (tag) + "  " + r.name + "  " + r.finding;
}

} // namespace quorvella
