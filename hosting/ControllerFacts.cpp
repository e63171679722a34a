/*
 * Asks a hosted VST3 plugin's edit controller about its parameters and MIDI mapping and keeps the
 * answers as plain data. controllerFactsOf gets the component, controllerOf finds or makes a
 * controller for it, and the two read functions fill the facts before the controller is let go.
 * Parameter IDs are stored as text, so later lookups need no access to the controller. When no
 * controller can be had, the facts stay at their defaults with known false.
 */
#include "ControllerFacts.h"

#include "Vst3Interfaces.h"
#include "platform/Vst3Module.h"

#include <atomic>

namespace quorvella
{

namespace
{
    using namespace Steinberg;

    // The host a controller made for a question is started with: it has a name and makes nothing.
    // It lives on the heap and goes with its last reference, so that a controller that keeps one
    // past its end does not point at freed memory.
    class QuestionHost final : public Vst::IHostApplication
    {
    public:
        tresult PLUGIN_API getName (Vst::String128 name) override
        {
            const auto text = juce::String ("Quorvella Test Harness");
            // The limit is in bytes, not characters: a String128 is 128 UTF-16 units, so 256
            // bytes.
            text.copyToUTF16 (reinterpret_cast<juce::CharPointer_UTF16::CharType*> (name), sizeof (Vst::String128));
            return kResultOk;
        }

        tresult PLUGIN_API createInstance (TUID, TUID, void** object) override
        {
            *object = nullptr;
            return kResultFalse;
        }

        tresult PLUGIN_API queryInterface (const TUID wanted, void** object) override
        {
            if (FUnknownPrivate::iidEqual (wanted, FUnknown::iid) || FUnknownPrivate::iidEqual (wanted, Vst::IHostApplication::iid))
            {
                // The pointer handed out counts as a reference of its own, which the caller gives
                // back with release.
                addRef();
                *object = this;
                return kResultOk;
            }

            *object = nullptr;
            return kNoInterface;
        }

        uint32 PLUGIN_API addRef() override   { return ++references; }

        uint32 PLUGIN_API release() override
        {
            // The count is kept in a local because the member is gone once the object has deleted
            // itself.
            const auto left = --references;

            if (left == 0)
                delete this;

            return left;
        }

    private:
        // Starts at 1 for the code that creates the host, which must release it once itself.
        std::atomic<uint32> references { 1 };
    };

    // The instance's edit controller: its component itself when that is one, or else a new one
    // of the class the component names, started (and, when `made`, to be ended by its user).
    struct AskedController
    {
        Vst::IEditController* controller = nullptr;
        QuestionHost* host = nullptr;
        bool made = false;
    };

    // Returns either an empty result or a controller carrying one reference that the caller must
    // release. When made is true the caller must also terminate the controller and release the
    // host; when the component is its own controller, host stays null.
    QUORVELLA_CALLS_VST3_TABLES
    AskedController controllerOf (Vst::IComponent& component)
    {
        AskedController asked;

        if (component.queryInterface (Vst::IEditController::iid, reinterpret_cast<void**> (&asked.controller)) == kResultOk && asked.controller != nullptr)
            return asked;

        asked.controller = nullptr;
        TUID classId {};

        if (component.getControllerClassId (classId) != kResultOk)
            return {};

        // A COM object's first word points to its table of functions, whose entries are code of
        // the module that made it.
        const auto* functions = *reinterpret_cast<void* const* const*> (&component);
        // Entry 0 is queryInterface, the first function of every COM interface; its address serves
        // to find the loaded module, and so the factory that can create the controller class.
        auto* factory = platform::factoryOfLoadedModuleHolding (functions[0]);

        if (factory == nullptr)
            return {};

        void* object = nullptr;
        const auto created = factory->createInstance (classId, Vst::IEditController::iid, &object);
        // The factory is needed for this one call, so its reference is given back before the
        // result is checked, on success and failure alike.
        factory->release();

        if (created != kResultOk || object == nullptr)
            return {};

        asked.controller = static_cast<Vst::IEditController*> (object);
        asked.host = new QuestionHost();
        asked.made = true;

        if (asked.controller->initialize (asked.host) != kResultOk)
        {
            // A controller that failed to initialize is released without terminate, and its host
            // after it.
            asked.controller->release();
            asked.host->release();
            return {};
        }

        return asked;
    }

    // Adds each parameter's ID to the sets its flags call for. The flags are tested independently,
    // so a parameter that is both hidden and read-only lands in both sets; one whose info cannot
    // be read lands in none.
    QUORVELLA_CALLS_VST3_TABLES
    void readParameters (Vst::IEditController& controller, ControllerFacts& facts)
    {
        for (int32 i = 0; i < controller.getParameterCount(); ++i)
        {
            Vst::ParameterInfo info {};

            if (controller.getParameterInfo (i, info) != kResultOk)
                continue;

            // As the framework names a hosted parameter's ID.
            const auto id = juce::String (info.id);

            if ((info.flags & Vst::ParameterInfo::kIsHidden) != 0)
                facts.hidden.insert (id);

            if ((info.flags & Vst::ParameterInfo::kIsReadOnly) != 0)
                facts.readOnly.insert (id);

            if ((info.flags & Vst::ParameterInfo::kIsProgramChange) != 0)
                facts.programSelectors.insert (id);
        }
    }

    // Asks for the assignment of each of the 130 controller numbers on each of the 16 channels,
    // 2080 questions in all, for event bus 0. Unassigned entries stay empty, while an assignment
    // to parameter ID 0 is stored as "0" and so still counts as mapped.
    QUORVELLA_CALLS_VST3_TABLES
    void readMidiMapping (Vst::IEditController& controller, ControllerFacts& facts)
    {
        Vst::IMidiMapping* mapping = nullptr;

        if (controller.queryInterface (Vst::IMidiMapping::iid, reinterpret_cast<void**> (&mapping)) != kResultOk || mapping == nullptr)
            return;     // none: no controller reaches the plugin

        // Set as soon as the interface exists, even if it then assigns no controller at all.
        facts.midiMapping = true;

        for (size_t channel = 0; channel < facts.mappedParameter.size(); ++channel)
        {
            for (size_t number = 0; number < facts.mappedParameter[channel].size(); ++number)
            {
                Vst::ParamID id {};

                if (mapping->getMidiControllerAssignment (0, static_cast<int16> (channel), static_cast<Vst::CtrlNumber> (number), id) == kResultTrue)
                    facts.mappedParameter[channel][number] = juce::String (id);
            }
        }

        mapping->release();
    }

    // A parameter that is not a hosted one has no ID to compare, so it is in no set.
    bool holds (const std::set<juce::String>& ids, const juce::AudioProcessorParameter& parameter)
    {
        const auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (&parameter);
        return hosted != nullptr && ids.count (hosted->getParameterID()) > 0;
    }
}

bool ControllerFacts::isHidden (const juce::AudioProcessorParameter& p) const           { return holds (hidden, p); }
bool ControllerFacts::isReadOnly (const juce::AudioProcessorParameter& p) const         { return holds (readOnly, p); }
bool ControllerFacts::isProgramSelector (const juce::AudioProcessorParameter& p) const  { return holds (programSelectors, p); }

bool isControllerMessage (const juce::MidiMessage& message)
{
    return message.isController() || message.isChannelPressure() || message.isPitchWheel();
}

// Looks at whether a mapping exists, not at what it assigns: with a mapping that leaves controller
// 74 out, a message for it still gives true here, though maps (74) is false. Notes and other
// messages always pass.
bool ControllerFacts::reaches (const juce::MidiMessage& message) const
{
    return ! isControllerMessage (message) || ! known || midiMapping;
}

QUORVELLA_CALLS_VST3_TABLES
ControllerFacts controllerFactsOf (juce::AudioPluginInstance& instance)
{
    auto* component = vst3ComponentOf (instance);

    if (component == nullptr)
        return {};

    const auto asked = controllerOf (*component);

    if (asked.controller == nullptr)
        return {};

    ControllerFacts facts;
    facts.known = true;
    readParameters (*asked.controller, facts);
    readMidiMapping (*asked.controller, facts);

    // A controller made for the question was initialized here and must be terminated before its
    // release. The plugin's own component is still in use by the instance, so it is left running.
    if (asked.made)
        asked.controller->terminate();

    // Due in both cases, since queryInterface and createInstance each hand over a reference.
    asked.controller->release();

    // Released after the controller, which may use its host until it has ended.
    if (asked.host != nullptr)
        asked.host->release();

    return facts;
}

} // namespace quorvella
