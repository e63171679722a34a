/*
 * Feeds the engine with the host's parameter changes and note events and has it render the audio
 * between them. The settings live in atomics: setState() and applyParameter() write them,
 * getState() saves them, and process() hands them to the engine at the start of a block. Within
 * the block, process() alternates between applying what is due and rendering up to the next
 * offset. The bus calls rely on the buses that initialize() adds, and setupProcessing() gives the
 * engine its sample rate.
 */
#include "plain/PlainProcessor.h"

#include <pluginterfaces/base/ibstream.h>

#include <algorithm>
#include <cmath>

namespace plain
{

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
    constexpr double bendRangeSemitones = 2.0;
    constexpr int sustainController = 64;
    constexpr int allSoundOffController = 120;
    constexpr int allNotesOffController = 123;
}

PlainProcessor::PlainProcessor (const FUID& controller, bool withMidiStandIns)
    : midiStandIns (withMidiStandIns),
      changes (static_cast<size_t> (ownParameterCount + (withMidiStandIns ? standInCount : 0)))
{
    setControllerClass (controller);
}

tresult PLUGIN_API PlainProcessor::initialize (FUnknown* context)
{
    const auto result = Component::initialize (context);

    if (result != kResultOk)
        return result;

    audioOutputs.push_back (IPtr<Bus> (new AudioBus (STR16 ("Output"), kMain, BusInfo::kDefaultActive, SpeakerArr::kStereo), false));
    eventInputs.push_back (IPtr<Bus> (new EventBus (STR16 ("MIDI In"), kMain, BusInfo::kDefaultActive, midiChannels), false));
    return kResultOk;
}

// Activation either way starts, or ends, in silence.
tresult PLUGIN_API PlainProcessor::setActive (TBool state)
{
    engine.reset();
    return Component::setActive (state);
}

tresult PLUGIN_API PlainProcessor::setState (IBStream* state)
{
    if (state == nullptr)
        return kInvalidArgument;

    const auto settings = readSettings (*state);

    // A refused state returns before anything is stored, so the settings in effect survive it.
    if (! settings)
        return kResultFalse;

    volume = settings->volume;
    octave = settings->octave;
    bright = settings->bright;
    stateLoaded = true;
    return kResultOk;
}

tresult PLUGIN_API PlainProcessor::getState (IBStream* state)
{
    if (state == nullptr)
        return kInvalidArgument;

    return writeSettings (*state, currentSettings()) ? kResultOk : kResultFalse;
}

// Refuses everything but the main output alone, in stereo or mono.
tresult PLUGIN_API PlainProcessor::setBusArrangements (SpeakerArrangement*, int32 numIns,
                                                       SpeakerArrangement* outputs, int32 numOuts)
{
    if (numIns != 0 || numOuts != 1 || outputs == nullptr || audioOutputs.empty())
        return kResultFalse;

    if (outputs[0] != SpeakerArr::kStereo && outputs[0] != SpeakerArr::kMono)
        return kResultFalse;

    // The cast holds because initialize() puts nothing but an AudioBus in this list.
    static_cast<AudioBus*> (audioOutputs.front().get())->setArrangement (outputs[0]);
    return kResultTrue;
}

tresult PLUGIN_API PlainProcessor::getBusArrangement (BusDirection dir, int32 index, SpeakerArrangement& arrangement)
{
    const auto* buses = getBusList (kAudio, dir);

    if (buses == nullptr || index < 0 || index >= static_cast<int32> (buses->size()))
        return kInvalidArgument;

    arrangement = static_cast<const AudioBus*> (buses->at (static_cast<size_t> (index)).get())->getArrangement();
    return kResultTrue;
}

tresult PLUGIN_API PlainProcessor::canProcessSampleSize (int32 symbolicSampleSize)
{
    return symbolicSampleSize == kSample32 ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API PlainProcessor::setupProcessing (ProcessSetup& setup)
{
    // NaN would pass the test for <= 0, since that comparison is false for it; isfinite() catches
    // it.
    if (canProcessSampleSize (setup.symbolicSampleSize) != kResultTrue || ! std::isfinite (setup.sampleRate) || setup.sampleRate <= 0.0)
        return kResultFalse;

    engine.prepare (setup.sampleRate);
    return kResultOk;
}

uint32 PLUGIN_API PlainProcessor::getTailSamples()
{
    return static_cast<uint32> (engine.releaseSamples());
}

tresult PLUGIN_API PlainProcessor::process (ProcessData& data)
{
    // The settings as they stand: a parameter change of the last block, or a state loaded since.
    const auto settings = currentSettings();
    // exchange() clears the flag as it reads it, so after a loaded state one block jumps and later
    // ones smooth again.
    const auto change = stateLoaded.exchange (false) ? PlainEngine::Change::immediate : PlainEngine::Change::smooth;
    engine.setGain (settings.volume, change);
    engine.setOctave (settings.octave);
    engine.setBright (settings.bright, change);

    // A block of no samples (a host passing parameter changes on) may come without buffers.
    const auto numSamples = std::max (data.numSamples, int32 { 0 });
    // These stay null and 0 when the host gives no buffers; the loop still runs, so changes and
    // notes are not lost.
    float* const* channels = nullptr;
    int32 numChannels = 0;

    if (numSamples > 0)
    {
        if (data.symbolicSampleSize != kSample32)
            return kInvalidArgument;

        if (data.numOutputs > 0 && data.outputs != nullptr && data.outputs[0].channelBuffers32 != nullptr)
        {
            channels = data.outputs[0].channelBuffers32;
            numChannels = data.outputs[0].numChannels;
            data.outputs[0].silenceFlags = 0;
        }
    }

    // The block is rendered in stretches between the samples where something changes; at each,
    // the parameter changes are taken before the events. What a host placed beyond the block's
    // end is taken at its end.
    auto* events = data.inputEvents;
    const auto eventCount = events != nullptr ? events->getEventCount() : 0;
    int32 eventIndex = 0;
    int32 position = 0;
    changes.start (data.inputParameterChanges);

    // With 64 samples and a note at 20, the passes render 0 to 20, apply the note, render 20 to
    // 64, then make a last pass that takes whatever is left and stops. With 0 samples only that
    // last pass runs.
    for (;;)
    {
        const auto atEnd = position >= numSamples;
        const auto until = atEnd ? ParameterChangeCursor::none : position;
        changes.takeUntil (until, [this] (ParamID id, ParamValue value) { applyParameter (id, value); });

        auto nextEvent = ParameterChangeCursor::none;

        for (; eventIndex < eventCount; ++eventIndex)
        {
            Event event {};

            if (events->getEvent (eventIndex, event) != kResultOk)
                continue;

            // The index stays on this event, so a later pass reads it again. An event listed after
            // it with an earlier offset waits its turn and is applied late, not dropped.
            if (event.sampleOffset > until)
            {
                nextEvent = event.sampleOffset;
                break;
            }

            applyEvent (event);
        }

        if (atEnd)
            break;

        // The lower bound makes each pass render at least one sample, so the loop ends even if an
        // offset lies behind position; the upper one keeps rendering inside the block. At position
        // 10 of 64, a next offset of 300 gives 64.
        const auto next = std::clamp (std::min (changes.nextOffset(), nextEvent), position + 1, numSamples);
        engine.render (channels, numChannels, position, next);
        position = next;
    }

    return kResultOk;
}

PlainSettings PlainProcessor::currentSettings() const
{
    return { volume.load(), octave.load(), bright.load() };
}

void PlainProcessor::applyParameter (ParamID id, ParamValue value)
{
    // clamp() would let NaN through, and it would then reach the stored settings.
    if (std::isnan (value))
        return;

    value = std::clamp (value, 0.0, 1.0);

    if (id == volumeId)
    {
        // Stored as well as sent on: process() hands the stored value to the engine at the next
        // block's start and would otherwise undo this change.
        volume = value;
        engine.setGain (value, PlainEngine::Change::smooth);
    }
    else if (id == octaveId)
    {
        octave = octaveFromNormalised (value);
        engine.setOctave (octave);
    }
    else if (id == brightId)
    {
        bright = brightFromNormalised (value);
        engine.setBright (bright, PlainEngine::Change::smooth);
    }
    else if (const auto controller = standInFor (id); controller && midiStandIns)
    {
        applyController (*controller, value);
    }
}

// A stand-in's change is its controller's message, as a host turned the MIDI into it.
void PlainProcessor::applyController (const StandIn& controller, ParamValue value)
{
    switch (controller.number)
    {
        // If the host maps 0 to 127 evenly onto 0 to 1, 63 (0.496) is pedal up and 64 (0.504)
        // pedal down.
        case sustainController:       engine.setSustain (controller.channel, value >= 0.5); break;
        case allSoundOffController:   engine.allSoundOff(); break;
        case allNotesOffController:   engine.allNotesOff(); break;
        // A centred 0.5 gives no bend, 0 gives -2 semitones, and 0.75 gives 0.25 x 2 x 2 = 1
        // semitone.
        case pitchBendNumber:         engine.setPitchBend (controller.channel, (value - 0.5) * 2.0 * bendRangeSemitones); break;
        default:                      break;
    }
}

void PlainProcessor::applyEvent (const Event& event)
{
    if (event.busIndex != 0)
        return;

    switch (event.type)
    {
        case Event::kNoteOnEvent:
            // A note-on of velocity 0 is MIDI's other note-off.
            if (event.noteOn.velocity > 0.0f)
                engine.noteOn (event.noteOn.channel, event.noteOn.pitch, std::min (event.noteOn.velocity, 1.0f));
            else
                engine.noteOff (event.noteOn.channel, event.noteOn.pitch);
            break;

        case Event::kNoteOffEvent:
            engine.noteOff (event.noteOff.channel, event.noteOff.pitch);
            break;

        default:
            break;
    }
}

} // namespace plain
