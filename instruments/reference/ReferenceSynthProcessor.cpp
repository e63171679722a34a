/*
 * Runs a test synthesiser as a JUCE plugin whose settings can make it misbehave in chosen ways.
 * The settings live in atomics: setSettings, the programs and the parameter listener write them,
 * and the audio path reads them. A block goes through process in a fixed order: input
 * pass-through, voices at the gain, output mode, faults that replace the output, beat clicks,
 * delay, and last misbehave, which starts its faults once enough audio has been rendered.
 * prepareToPlay has to come before the first block, since it sets the sample rate and restarts
 * that count.
 */
#include "ReferenceSynthProcessor.h"
#include "ReferenceSynthEditor.h"

#include <thread>

namespace reference
{

// createPluginFilter takes no arguments, so the constructor reads its variant from here. It must
// be set on the thread that creates the instance, just before; other threads keep their own value,
// which starts as plain.
thread_local Variant variantToCreate = Variant::plain;

namespace
{
    constexpr int numVoices = 16;

    ReferenceSettings defaultsFor (Variant variant)
    {
        ReferenceSettings settings;

        if (variant == Variant::square)
            settings.waveform = Waveform::square;

        return settings;
    }
}

// Runs while the base class is being constructed, so it must not touch members of this class.
juce::AudioProcessor::BusesProperties ReferenceSynthProcessor::busesForThisBuild()
{
    BusesProperties buses;

    if (REFERENCE_INPUT_CHANNELS > 0)
        buses = buses.withInput ("Sidechain", juce::AudioChannelSet::canonicalChannelSet (REFERENCE_INPUT_CHANNELS), true);

    // Outputs beyond the main stereo pair come as further stereo buses, as multi-output
    // instruments usually offer them.
    buses = buses.withOutput ("Output", juce::AudioChannelSet::stereo(), true);

    // With 10 output channels this adds Aux 1 to Aux 4 beside the main pair; with 2 it adds none.
    for (int bus = 1; bus < REFERENCE_OUTPUT_CHANNELS / 2; ++bus)
        buses = buses.withOutput ("Aux " + juce::String (bus), juce::AudioChannelSet::stereo(), true);

    return buses;
}

// The parameters must exist before setSettings, which writes through their pointers.
ReferenceSynthProcessor::ReferenceSynthProcessor()
    : AudioProcessor (busesForThisBuild()), variant (variantToCreate)
{
    addParameters();
    setSettings (defaultsFor (variant));

    for (int i = 0; i < numVoices; ++i)
        synth.addVoice (new ReferenceVoice (waveformIndex, attackMs, releaseMs, faultIndex));

    synth.addSound (new ReferenceSound());
}

void ReferenceSynthProcessor::addParameters()
{
    const auto defaults = defaultsFor (variant);
    const auto milliseconds = juce::AudioParameterFloatAttributes().withLabel ("ms");
    // Interval 0 leaves the times continuous. The skew of 0.25 gives short times most of the
    // travel: a normalised 0.5 is 10000 * 0.5^4 = 625 ms.
    const juce::NormalisableRange<float> timeRange (0.0f, 10000.0f, 0.0f, 0.25f);

    juce::StringArray waveforms;

    // Same order as the enumeration, since the choice's index is stored and cast back as a
    // Waveform.
    for (auto w : { Waveform::sine, Waveform::saw, Waveform::square, Waveform::triangle })
        waveforms.add (toString (w));

    addParameter (waveformParameter = new juce::AudioParameterChoice ({ "waveform", 1 }, "waveform", waveforms,
                                                                      static_cast<int> (defaults.waveform)));
    addParameter (gainParameter = new juce::AudioParameterFloat ({ "gain", 1 }, "gain", 0.0f, 4.0f, defaults.gain));
    addParameter (attackParameter = new juce::AudioParameterFloat ({ "attack", 1 }, "attack", timeRange, defaults.attackMs, milliseconds));
    addParameter (releaseParameter = new juce::AudioParameterFloat ({ "release", 1 }, "release", timeRange, defaults.releaseMs, milliseconds));

    for (auto* parameter : getParameters())
        parameter->addListener (this);
}

// Carries a parameter change into the atomic that the audio path reads. The host may call it on
// the audio thread or on another one.
void ReferenceSynthProcessor::parameterValueChanged (int parameterIndex, float)
{
    if (static_cast<Fault> (faultIndex.load()) == Fault::racesParameters)
    {
        // An empty id means that no thread is inside process. A change made by the processing
        // thread itself is no race, so only a different thread sets torn, which then stays set.
        const auto inside = processingThread.load();
        torn = torn || (inside != std::thread::id() && inside != std::this_thread::get_id());
    }

    if (parameterIndex == waveformParameter->getParameterIndex())
        waveformIndex = waveformParameter->getIndex();
    else if (parameterIndex == gainParameter->getParameterIndex())
        gain = static_cast<Fault> (faultIndex.load()) == Fault::wholeNumberGain ? std::round (gainParameter->get()) : gainParameter->get();
    else if (parameterIndex == attackParameter->getParameterIndex())
        attackMs = attackParameter->get();
    else if (parameterIndex == releaseParameter->getParameterIndex())
        releaseMs = releaseParameter->get();
}

const juce::String ReferenceSynthProcessor::getName() const
{
    return variant == Variant::square ? JucePlugin_Name " Square" : JucePlugin_Name;
}

// The reported latency is not part of the tail. A release of 200 ms with an echo of 500 ms gives
// 0.7 s; underReportsTail gives a quarter of the release alone, 0.05 s.
double ReferenceSynthProcessor::getTailLengthSeconds() const
{
    // A released voice ends when its linear release does, and sounds as an echo that much later.
    if (static_cast<Fault> (faultIndex.load()) == Fault::underReportsTail)
        return releaseMs.load() / 4000.0;

    return (releaseMs.load() + echoMs.load()) / 1000.0;
}

// The square variant has one program for each Waveform, so a program index casts straight to a
// waveform.
int ReferenceSynthProcessor::getNumPrograms()
{
    return variant == Variant::square ? 4 : 1;
}

// A program is its waveform: whatever sets the waveform (a program, the parameter, a state) sets
// the program with it.
int ReferenceSynthProcessor::getCurrentProgram()
{
    return variant == Variant::square ? waveformIndex.load() : 0;
}

void ReferenceSynthProcessor::setCurrentProgram (int index)
{
    if (variant != Variant::square || ! juce::isPositiveAndBelow (index, getNumPrograms()))
        return;

    *waveformParameter = index;
    // Setting the parameter to the value it already holds notifies nobody, so the index is stored
    // here as well.
    waveformIndex = index;
}

const juce::String ReferenceSynthProcessor::getProgramName (int index)
{
    return variant == Variant::square && juce::isPositiveAndBelow (index, getNumPrograms()) ? toString (static_cast<Waveform> (index))
                                                                                           : juce::String ("Default");
}

// The main output cannot be disabled, since a disabled set is neither mono nor stereo; the other
// buses may be.
bool ReferenceSynthProcessor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    const auto monoOrStereo = [] (const juce::AudioChannelSet& set)
    {
        return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
    };

    if (! monoOrStereo (layout.getMainOutputChannelSet()))
        return false;

    for (const auto& buses : { layout.inputBuses, layout.outputBuses })
        for (const auto& bus : buses)
            if (! bus.isDisabled() && ! monoOrStereo (bus))
                return false;

    return true;
}

// Called both when the rate changes and when the settings do, because either can change which rate
// the voices should play at.
void ReferenceSynthProcessor::applyPlaybackRate()
{
    synth.setCurrentPlaybackSampleRate (static_cast<Fault> (faultIndex.load()) == Fault::staleSampleRate ? rateWhenMade : sampleRate);
}

void ReferenceSynthProcessor::prepareToPlay (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate;
    // Left for instances made later: the staleSampleRate fault plays at a rate from an earlier
    // instance.
    lastPreparedSampleRate() = newSampleRate;
    // Restarts the wait of faultAfterMs, so a fault under way pauses until that much audio has
    // been rendered again.
    samplesProcessed = 0;
    applyPlaybackRate();
    synth.forgetOverrun();
    voiceBuffer.setSize (2, juce::jmax (1, maximumBlockSize));
    // Takes memory only when the host has chosen double precision.
    doubleVoiceBuffer.setSize (2, isUsingDoublePrecision() ? juce::jmax (1, maximumBlockSize) : 0);
    // Reserves room in advance, so that rewriting a block's events in process does not normally
    // allocate on the audio thread.
    blockStartEvents.ensureSize (4096);
    // Silences the delay but keeps its size, so nothing from before sounds after a restart. If the
    // new rate calls for another length, delayOutput resizes it.
    delayLine.clear();
    delayPosition = 0;
}

namespace
{
    // A store through an address the compiler cannot know to be null, so that it really happens;
    // kept from the sanitizers, which would otherwise report it and end the process themselves.
    __attribute__ ((no_sanitize ("undefined"), noinline)) void crashOnPurpose()
    {
        static volatile std::uintptr_t address = 0;
        *reinterpret_cast<volatile int*> (address) = 1;
    }
}

void ReferenceSynthProcessor::releaseResources()
{
    const auto fault = static_cast<Fault> (faultIndex.load());

    // Sleeping in the loop hangs the caller without keeping a core busy.
    if (fault == Fault::hangsOnRelease)
        for (;;)
            std::this_thread::sleep_for (std::chrono::milliseconds (100));

    if (fault == Fault::crashesOnRelease)
        crashOnPurpose();

    // Channel 0 means all channels, and false stops the voices at once without their release. With
    // keepsVoices they are left as they are and sound on after the next prepareToPlay.
    if (fault != Fault::keepsVoices)
        synth.allNotesOff (0, false);
}

void ReferenceSynthProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    process (buffer, midi);
}

void ReferenceSynthProcessor::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi)
{
    process (buffer, midi);
}

// One template serves both precisions, so that float and double hosts get the same order of steps.
// The order shows in the sound: clicks come after the output mode and so are heard even when it is
// silent, while misbehave comes after the delay, so its faults are not delayed.
template <typename Sample>
void ReferenceSynthProcessor::process (juce::AudioBuffer<Sample>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    const auto fault = static_cast<Fault> (faultIndex.load());

    // Only the fault of threads watches which thread is inside.
    if (fault == Fault::racesParameters)
        processingThread = std::this_thread::get_id();

    const auto numSamples = buffer.getNumSamples();
    const auto numIn = getTotalNumInputChannels();
    const auto numOut = juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels());

    // The input sits in the first channels already: that is the unity-gain pass-through.
    // A mono input feeds both output channels; channels without input start silent.
    const auto monoInput = numIn == 1 && buffer.getNumChannels() > 1;

    if (monoInput)
        buffer.copyFrom (1, 0, buffer, 0, 0, numSamples);

    // Channels without input may hold leftovers, and the voices are added to what is there, so
    // they must be cleared first. With a mono input, channel 1 already holds the copy and clearing
    // starts at 2.
    for (int ch = monoInput ? 2 : numIn; ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, numSamples);

    // Picks the scratch buffer of the right precision. The local name hides the member, hence the
    // explicit this-> in the lambda.
    auto& voiceBuffer = [this]() -> juce::AudioBuffer<Sample>&
    {
        if constexpr (std::is_same_v<Sample, float>)
            return this->voiceBuffer;
        else
            return doubleVoiceBuffer;
    }();

    // A host may send a longer block than it announced; the buffer then grows, and it is not
    // shrunk again for shorter ones.
    if (voiceBuffer.getNumSamples() < numSamples)
        voiceBuffer.setSize (2, numSamples, false, false, true);

    // Voices add to the buffer, so the last block's sound would otherwise be heard again.
    voiceBuffer.clear();

    if (fault == Fault::crashesOnMono && getMainBusNumOutputChannels() == 1)
        crashOnPurpose();       // as code that writes a second channel it assumes is there

    // Under controlRate an event at sample 45 moves to 45 / 32 * 32 = 32. Under stuckNote a
    // note-on at 10 with its note-off at 100 becomes off at 0, on at 10: the release finds no note
    // to end, and the note sounds on.
    if (fault == Fault::controlRate || fault == Fault::stuckNote)
    {
        // controlRate: every event at the start of the 32-sample stretch of the block it falls
        // in. stuckNote: the block's note-offs first, at its start, then everything else.
        if (fault == Fault::stuckNote)
            for (const auto event : midi)
                if (event.getMessage().isNoteOff())
                    blockStartEvents.addEvent (event.getMessage(), 0);

        for (const auto event : midi)
            if (fault == Fault::controlRate)
                blockStartEvents.addEvent (event.getMessage(), event.samplePosition / 32 * 32);
            else if (! event.getMessage().isNoteOff())
                blockStartEvents.addEvent (event.getMessage(), event.samplePosition);

        // After the swap blockStartEvents holds the block's original events, which must go or they
        // would be played again with the next rewritten block.
        midi.swapWith (blockStartEvents);
        blockStartEvents.clear();
    }

    synth.renderNextBlock (voiceBuffer, midi, 0, numSamples);

    // Read once, so that one block has the same gain on all channels. At a gain of 0.5, channel 4
    // carries the second voice channel at 0.5 / 5 = 0.1.
    const auto voiceGain = gain.load();

    // The main pair carries the voices at the gain; every further output channel at a level of
    // its own, 1 / (channel + 1) of that (a third on channel 2, a tenth on channel 9), so that a
    // host's routing of the outputs shows in what each carries.
    for (int ch = 0; ch < numOut; ++ch)
        buffer.addFrom (ch, 0, voiceBuffer, juce::jmin (ch, 1), 0, numSamples,
                        static_cast<Sample> (ch < 2 ? voiceGain : voiceGain / static_cast<float> (ch + 1)));

    switch (static_cast<OutputMode> (outputIndex.load()))
    {
        case OutputMode::stereo:
            break;
        case OutputMode::left:
            for (int ch = 1; ch < numOut; ++ch)
                buffer.clear (ch, 0, numSamples);
            break;
        // Clears the passed-through input as well as the voices.
        case OutputMode::silent:
            buffer.clear();
            break;
        case OutputMode::nan:
            for (int ch = 0; ch < numOut; ++ch)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (ch),
                                                   std::numeric_limits<Sample>::quiet_NaN(), numSamples);
            break;
    }

    // These faults do not wait for faultAfterMs. They come before the delay, so their NaN samples
    // pass through it like other output. nanProgram needs more than one program: in the square
    // variant it is index 3, the triangle.
    if ((fault == Fault::voiceOverflow && synth.overranItsVoices())
        || (fault == Fault::nanProgram && getNumPrograms() > 1 && getCurrentProgram() == getNumPrograms() - 1)
        || (fault == Fault::racesParameters && torn))
        for (int ch = 0; ch < numOut; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), std::numeric_limits<Sample>::quiet_NaN(), numSamples);

    // Measured in real time, not in rendered samples, so an offline render faster than real time
    // may stay silent for much more than a second of audio.
    if (fault == Fault::silentFirstSecond && juce::Time::getMillisecondCounterHiRes() - madeAtMs < 1000.0)
        buffer.clear();

    if (beatClicks.load())
        addBeatClicks (buffer, numOut);

    // delayOutput wraps its position by the length, so it must not be called with 0.
    if (const auto length = delayLength(); length > 0)
    {
        // All Sound Off silences what the delay holds too.
        if (std::any_of (midi.begin(), midi.end(), [] (const auto& event) { return event.getMessage().isAllSoundOff(); }))
            delayLine.clear();

        delayOutput (buffer, numOut, length);
    }

    misbehave (buffer, numOut);
    // Counted after misbehave, which therefore sees the audio rendered before this block: 0 in the
    // first one.
    samplesProcessed += numSamples;

    if (fault == Fault::racesParameters)
        processingThread = std::thread::id();
}

// Places the clicks from the transport position at the block's start, and adds none when the host
// gives no position, is stopped, or leaves out the beat position or tempo.
template <typename Sample>
void ReferenceSynthProcessor::addBeatClicks (juce::AudioBuffer<Sample>& buffer, int numOut)
{
    const auto* head = getPlayHead();
    const auto position = head != nullptr ? head->getPosition() : juce::nullopt;

    if (! position.hasValue() || ! position->getIsPlaying())
        return;

    const auto ppq = position->getPpqPosition(), bpm = position->getBpm(), barStart = position->getPpqPositionOfLastBarStart();
    const auto signature = position->getTimeSignature();

    // Written as a negated comparison so that a NaN tempo is refused along with zero and negative
    // ones, before it is divided by.
    if (! ppq.hasValue() || ! bpm.hasValue() || ! (*bpm > 0.0))
        return;

    const auto samplesPerQuarter = 60.0 / *bpm * getSampleRate();
    // In quarter notes: 6/8 gives 6 * 4 / 8 = 3. Without a signature, 4/4 is assumed.
    const auto barLength = signature.hasValue() ? signature->numerator * 4.0 / signature->denominator : 4.0;

    // Each quarter note in the block's stretch of the transport, [ppq, ppq + its length), so
    // that every beat falls in one block only, at the first sample at or after it.
    const auto blockEnd = *ppq + buffer.getNumSamples() / samplesPerQuarter;

    // At 120 bpm and 48000 Hz a quarter is 24000 samples. A block of 512 from 3.99 ends near
    // 4.011, so beat 4 falls in it, at offset 0.01 * 24000 = 240. An empty block has no beats, so
    // the limit below is never -1.
    for (auto beat = std::ceil (*ppq); beat < blockEnd; beat += 1.0)
    {
        // The small subtraction keeps rounding noise from pushing a beat one sample late. A beat
        // after the last sample but before the block's end rounds up to the block's length, and
        // the limit brings it back inside.
        const auto offset = juce::jlimit (0, buffer.getNumSamples() - 1, static_cast<int> (std::ceil ((beat - *ppq) * samplesPerQuarter - 1.0e-6)));

        // The bar start belongs to the block's start, so a later beat may lie in the next bar:
        // beat 4 from a bar start of 0 wraps to 0, a downbeat.
        const auto intoBar = std::fmod (beat - barStart.orFallback (0.0), barLength);
        // The second test catches a remainder that rounding has left just below a whole bar.
        const auto downbeat = std::abs (intoBar) < 1.0e-6 || std::abs (intoBar - barLength) < 1.0e-6;

        for (int ch = 0; ch < numOut; ++ch)
            buffer.addSample (ch, offset, static_cast<Sample> (downbeat ? 1.0 : 0.5));
    }
}

// Latency and echo share one delay line: 64 samples and 100 ms at 48000 Hz make 64 + 4800 = 4864.
int ReferenceSynthProcessor::delayLength() const
{
    return latency.load() + juce::roundToInt (echoMs.load() * sampleRate / 1000.0);
}

// A ring exactly as long as the delay, with one position for all channels.
template <typename Sample>
void ReferenceSynthProcessor::delayOutput (juce::AudioBuffer<Sample>& buffer, int numOut, int length)
{
    // Made anew (silent) when the latency changes: the one allocation, outside steady playing.
    if (delayLine.getNumSamples() != length || delayLine.getNumChannels() < numOut)
    {
        delayLine.setSize (numOut, length);
        delayLine.clear();
        delayPosition = 0;
    }

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        for (int ch = 0; ch < numOut; ++ch)
        {
            // The old sample is read before the new one takes its slot, so each returns exactly
            // length samples later: with a length of 3, the input a, b, c, d comes out as 0, 0, 0,
            // a.
            const auto delayed = delayLine.getSample (ch, delayPosition);
            delayLine.setSample (ch, delayPosition, buffer.getSample (ch, i));
            buffer.setSample (ch, i, static_cast<Sample> (delayed));
        }

        delayPosition = (delayPosition + 1) % length;
    }
}

template <typename Sample>
void ReferenceSynthProcessor::misbehave (juce::AudioBuffer<Sample>& buffer, int numOut)
{
    const auto fault = static_cast<Fault> (faultIndex.load());

    // Compares rendered audio time with the wait, at block boundaries. For 500 ms at 48000 Hz the
    // fault starts with the first block that has 24000 samples before it: in blocks of 512, after
    // 47 of them (24064). A wait of 0 starts it in the first block.
    if (fault == Fault::none || static_cast<double> (samplesProcessed) * 1000.0 < faultAfterMs.load() * sampleRate)
        return;

    const auto fill = [&] (Sample value)
    {
        for (int ch = 0; ch < numOut; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), value, buffer.getNumSamples());
    };

    switch (fault)
    {
        case Fault::none:
            break;
        case Fault::hang:
            for (;;)
                std::this_thread::sleep_for (std::chrono::milliseconds (100));
        case Fault::crash:
            crashOnPurpose();
            break;
        case Fault::nan:
            fill (std::numeric_limits<Sample>::quiet_NaN());
            break;
        case Fault::inf:
            fill (std::numeric_limits<Sample>::infinity());
            break;
        case Fault::denormal:
            fill (std::numeric_limits<Sample>::denorm_min() * 1000);
            break;
        case Fault::allocate:
            // Both ways a synth commonly allocates by mistake: an array of its own (operator new)
            // and a JUCE buffer grown each block (malloc).
            lastAllocation = std::make_unique<float[]> (static_cast<size_t> (buffer.getNumSamples()) + 1);
            // Grows by one sample a block because a request for the same size would leave the
            // buffer's memory alone.
            lastBuffer.setSize (1, lastBuffer.getNumSamples() + 1, false, false, false);
            break;
        case Fault::exit:
            // Ends the whole process as if all had gone well, as a plugin calling exit() does.
            std::exit (0);
        case Fault::contendedLock:
            blocking.lockContendedMutex();
            break;
        case Fault::sleeps:
            blocking.sleep();
            break;
        case Fault::writesFile:
            blocking.writeFile();
            break;
        case Fault::writesStandardError:
            blocking.writeStandardError();
            break;
        case Fault::systemCall:
            blocking.makeSystemCall();
            break;
        // Listed one by one, without a default, so that a compiler can warn when a new fault is
        // not handled here.
        case Fault::controlRate:
        case Fault::keepsVoices:
        case Fault::invertedVelocity:
        case Fault::detunedOctave:
        case Fault::ignoresSustain:
        case Fault::ignoresAllNotesOff:
        case Fault::forgetsParameter:
        case Fault::underReportsTail:
        case Fault::stuckNote:
        case Fault::voiceOverflow:
        case Fault::crashesOnMono:
        case Fault::nanProgram:
        case Fault::silentFirstSecond:
        case Fault::racesParameters:
        case Fault::abruptNoteOff:
        case Fault::sharesState:
        case Fault::staleSampleRate:
        case Fault::randomises:
        case Fault::wholeNumberGain:
        case Fault::hangsOnRelease:
        case Fault::crashesOnRelease:
        case Fault::latchesPitchBend:
            break;      // faults of playing, of the state and of the end: elsewhere
    }
}

// The caller owns the editor and deletes it.
juce::AudioProcessorEditor* ReferenceSynthProcessor::createEditor()
{
    return new ReferenceSynthEditor (*this);
}

void ReferenceSynthProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    auto settings = getSettings();

    // Saves the variant's default release in place of the current one; the sound of the running
    // instance does not change.
    if (settings.fault == Fault::forgetsParameter)
        settings.releaseMs = defaultsFor (variant).releaseMs;

    const auto json = settings.toJson();
    // The byte count leaves out the terminating null, so the saved state is the bare text and its
    // length comes from the block.
    destination.replaceAll (json.toRawUTF8(), json.getNumBytesAsUTF8());
}

void ReferenceSynthProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // The state this instrument writes is UTF-8 text (JSON); bytes that are not are no state of it.
    if (data == nullptr || sizeInBytes <= 0 || ! juce::CharPointer_UTF8::isValidString (static_cast<const char*> (data), sizeInBytes))
        return;

    const auto text = juce::String::fromUTF8 (static_cast<const char*> (data), sizeInBytes);

    // Text that is not a JSON object leaves the current settings as they are.
    if (const auto settings = ReferenceSettings::fromJson (text))
        setSettings (*settings);
}

// Reads the atomics rather than the parameters, whose trip through a normalised value can change a
// number slightly.
ReferenceSettings ReferenceSynthProcessor::getSettings() const
{
    ReferenceSettings s;
    s.waveform = static_cast<Waveform> (waveformIndex.load());
    s.gain = gain.load();
    s.attackMs = attackMs.load();
    s.releaseMs = releaseMs.load();
    s.output = static_cast<OutputMode> (outputIndex.load());
    s.fault = static_cast<Fault> (faultIndex.load());
    s.faultAfterMs = faultAfterMs.load();
    s.beatClicks = beatClicks.load();
    s.latencySamples = latency.load();
    s.echoMs = echoMs.load();
    return s;
}

void ReferenceSynthProcessor::setSettings (const ReferenceSettings& s)
{
    // Rounded by the incoming fault, not the current one, and halves go up: 0.4 becomes 0, 0.5
    // becomes 1.
    const auto settingGain = s.fault == Fault::wholeNumberGain ? std::round (s.gain) : s.gain;

    // The parameters first: what they report back is then replaced by the exact settings.
    *waveformParameter = static_cast<int> (s.waveform);
    *gainParameter = settingGain;
    *attackParameter = s.attackMs;
    *releaseParameter = s.releaseMs;

    // While the parameters were being set, the listener still saw the old fault. Going from
    // wholeNumberGain to none with a gain of 0.4, it stored 0, which the line for gain now
    // replaces with 0.4.
    waveformIndex = static_cast<int> (s.waveform);
    gain = settingGain;
    attackMs = s.attackMs;
    releaseMs = s.releaseMs;
    outputIndex = static_cast<int> (s.output);
    faultIndex = static_cast<int> (s.fault);
    faultAfterMs = s.faultAfterMs;

    // Counts each call with this fault, so giving one instance the same state twice counts twice.
    if (s.fault == Fault::sharesState)
        ++setUpsOfSharedState();

    beatClicks = s.beatClicks;
    latency = s.latencySamples;
    echoMs = s.echoMs;
    // Tells the host about the latency only; the echo shows in the tail length instead.
    setLatencySamples (s.latencySamples);
    // Must follow the store of faultIndex, which decides the rate.
    applyPlaybackRate();
}

} // namespace reference

// The function through which JUCE's plugin wrappers make an instance, which then belongs to the
// caller.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new reference::ReferenceSynthProcessor();
}
