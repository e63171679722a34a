// The module's class factory and entry points. The bundle holds two plugin classes, each an
// audio processor and an edit controller of its own (four classes in the factory):
// "PlainSynth", with the MIDI-controller stand-ins and the MIDI mapping that leads a host to
// them, and "PlainSynth Unmapped", the same instrument without either, to which a host can
// deliver no MIDI controller.

#include "plain/MidiMappedController.h"
#include "plain/PlainController.h"
#include "plain/PlainProcessor.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <array>
#include <atomic>
#include <cstring>

using namespace Steinberg;

namespace plain
{

namespace
{
    constexpr const char* vendor = "Quorvella Test";
    constexpr const char* version = "1.0.0";

    const FUID mappedProcessorId (0x16FFA1B9, 0x4AB84CA3, 0x8312149A, 0x246B9FCF);
    const FUID mappedControllerId (0xB01848C3, 0x779B4270, 0x9E19EBB5, 0xC77AA86C);
    const FUID unmappedProcessorId (0x53C2B3E6, 0xD9684826, 0xAB939B9D, 0xD126DA4B);
    const FUID unmappedControllerId (0x3E0B74A5, 0x6BD14F43, 0x88C7F6B7, 0xFB10BC91);

    // Each makes one object of a class, holding the one reference to it.
    FUnknown* createMappedProcessor()     { return static_cast<Vst::IAudioProcessor*> (new PlainProcessor (mappedControllerId, true)); }
    FUnknown* createMappedController()    { return static_cast<Vst::IEditController*> (new MidiMappedController); }
    FUnknown* createUnmappedProcessor()   { return static_cast<Vst::IAudioProcessor*> (new PlainProcessor (unmappedControllerId, false)); }
    FUnknown* createUnmappedController()  { return static_cast<Vst::IEditController*> (new PlainController); }

    struct ClassEntry
    {
        const FUID& id;
        const char* category;
        const char* name;
        int32 flags;
        const char* subCategories;
        FUnknown* (*create)();
    };

    // The processors may run apart from their controllers (they never talk to them).
    const std::array<ClassEntry, 4> classes { {
        { mappedProcessorId, kVstAudioEffectClass, "PlainSynth", Vst::kDistributable, "Instrument|Synth", createMappedProcessor },
        { mappedControllerId, kVstComponentControllerClass, "PlainSynth Controller", 0, "", createMappedController },
        { unmappedProcessorId, kVstAudioEffectClass, "PlainSynth Unmapped", Vst::kDistributable, "Instrument|Synth", createUnmappedProcessor },
        { unmappedControllerId, kVstComponentControllerClass, "PlainSynth Unmapped Controller", 0, "", createUnmappedController },
    } };

    const ClassEntry* entryAt (int32 index)
    {
        return index >= 0 && index < static_cast<int32> (classes.size()) ? &classes[static_cast<size_t> (index)] : nullptr;
    }

    class PlainFactory final : public IPluginFactory2
    {
    public:
        PlainFactory() = default;
        virtual ~PlainFactory() = default;
        PlainFactory (const PlainFactory&) = delete;
        PlainFactory& operator= (const PlainFactory&) = delete;

        tresult PLUGIN_API queryInterface (const TUID requested, void** obj) override
        {
            QUERY_INTERFACE (requested, obj, FUnknown::iid, IPluginFactory)
            QUERY_INTERFACE (requested, obj, IPluginFactory::iid, IPluginFactory)
            QUERY_INTERFACE (requested, obj, IPluginFactory2::iid, IPluginFactory2)
            *obj = nullptr;
            return kNoInterface;
        }

        uint32 PLUGIN_API addRef() override  { return ++references; }

        uint32 PLUGIN_API release() override
        {
            const auto left = --references;

            if (left == 0)
                delete this;

            return left;
        }

        tresult PLUGIN_API getFactoryInfo (PFactoryInfo* info) override
        {
            if (info == nullptr)
                return kInvalidArgument;

            *info = PFactoryInfo (vendor, "", "", PFactoryInfo::kUnicode);
            return kResultOk;
        }

        int32 PLUGIN_API countClasses() override  { return static_cast<int32> (classes.size()); }

        tresult PLUGIN_API getClassInfo (int32 index, PClassInfo* info) override
        {
            const auto* entry = entryAt (index);

            if (entry == nullptr || info == nullptr)
                return kInvalidArgument;

            TUID cid;
            entry->id.toTUID (cid);
            *info = PClassInfo (cid, PClassInfo::kManyInstances, entry->category, entry->name);
            return kResultOk;
        }

        tresult PLUGIN_API getClassInfo2 (int32 index, PClassInfo2* info) override
        {
            const auto* entry = entryAt (index);

            if (entry == nullptr || info == nullptr)
                return kInvalidArgument;

            TUID cid;
            entry->id.toTUID (cid);
            *info = PClassInfo2 (cid, PClassInfo::kManyInstances, entry->category, entry->name, entry->flags,
                                 entry->subCategories, vendor, version, kVstVersionString);
            return kResultOk;
        }

        tresult PLUGIN_API createInstance (FIDString cid, FIDString requested, void** obj) override
        {
            if (cid == nullptr || requested == nullptr || obj == nullptr)
                return kInvalidArgument;

            *obj = nullptr;

            for (const auto& entry : classes)
            {
                // Compared byte by byte: neither ID need be aligned as the SDK's comparison wants.
                TUID candidate;
                entry.id.toTUID (candidate);

                if (std::memcmp (cid, candidate, sizeof (TUID)) != 0)
                    continue;

                auto* created = entry.create();
                const auto result = created->queryInterface (requested, obj);
                created->release();
                return result == kResultOk ? kResultOk : kNoInterface;
            }

            return kNoInterface;
        }

    private:
        std::atomic<uint32> references { 1 };
    };
}

} // namespace plain

// Nothing in the module needs setting up when a host loads it or tearing down when it unloads.
extern "C"
{
#if defined (_WIN32)
SMTG_EXPORT_SYMBOL bool PLUGIN_API InitDll()  { return true; }
SMTG_EXPORT_SYMBOL bool PLUGIN_API ExitDll()  { return true; }
#else
SMTG_EXPORT_SYMBOL bool PLUGIN_API ModuleEntry (void*)  { return true; }
SMTG_EXPORT_SYMBOL bool PLUGIN_API ModuleExit()         { return true; }
#endif

// Each caller is given a factory of its own, which it releases when done.
SMTG_EXPORT_SYMBOL IPluginFactory* PLUGIN_API GetPluginFactory()  { return new plain::PlainFactory; }
}
