// The harness's hold on the LV2 worker extension. The framework's LV2 host makes and frees its
// instances through lilv_plugin_instantiate and lilv_instance_free; the link replaces both with
// the functions below (the linker's --wrap), which call the originals as __real_...:
//
// - making an instance, the worker schedule the host offers is replaced by one of the harness's,
//   and the instance's descriptor by a copy whose extension data answers for the worker
//   interface with the harness's, which forwards to the plugin's;
// - an offline instance's schedule does the work at once and delivers its responses at once
//   (the LV2 worker's own advice for offline rendering); a realtime one's forwards to the host,
//   each message behind a byte of the harness's (the host's thread drops an empty message, which
//   the worker allows), which the harness's worker interface takes off again;
// - freeing an instance waits for work the host's thread is doing for it, and from then on that
//   thread's calls for it are refused instead of running code of a freed instance.

#include "Lv2Worker.h"

#include <lilv/lilv.h>
#include <lv2/worker/worker.h>

#include <array>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

extern "C"
{
    LilvInstance* __real_lilv_plugin_instantiate (const LilvPlugin*, double, const LV2_Feature* const*);
    void __real_lilv_instance_free (LilvInstance*);
    LilvInstance* __wrap_lilv_plugin_instantiate (const LilvPlugin*, double, const LV2_Feature* const*);
    void __wrap_lilv_instance_free (LilvInstance*);
}

namespace quorvella
{

namespace
{
    std::atomic<Lv2WorkMode> modeForNewInstances { Lv2WorkMode::realtime };

    // One instance made with the harness's schedule.
    struct GuardedInstance
    {
        LilvInstance* lilv = nullptr;
        Lv2WorkMode mode = Lv2WorkMode::realtime;
        const LV2_Worker_Schedule* hostSchedule = nullptr;
        LV2_Worker_Schedule schedule {};
        const LV2_Descriptor* pluginDescriptor = nullptr;
        LV2_Descriptor descriptor {};                       // the plugin's, with the harness's extension data
        const LV2_Worker_Interface* pluginWorker = nullptr; // none when the plugin has no worker interface
        bool shownOwnWorker = false;                        // the host calls the plugin's worker through the harness's
        std::vector<char> message;                          // a realtime message behind the harness's byte
        LV2_Feature scheduleFeature {};
        std::vector<const LV2_Feature*> features;           // the host's, with the harness's schedule
        std::recursive_mutex working;                       // held while the plugin works (work may schedule more)
        bool freed = false;
    };

    std::mutex registryLock;
    std::map<LV2_Handle, std::shared_ptr<GuardedInstance>> registry;

    std::shared_ptr<GuardedInstance> guardOf (LV2_Handle handle)
    {
        const std::scoped_lock lock (registryLock);
        const auto found = registry.find (handle);
        return found != registry.end() ? found->second : nullptr;
    }

    // The worker interface the host is shown, one per plugin descriptor's extension data (a
    // descriptor's extension data has no instance to tell it apart). The host's thread calls
    // work; the processing thread calls the other two, for a live instance, without a lock.
    struct DescriptorSlot
    {
        const void* (*pluginExtensionData) (const char*) = nullptr;
        const LV2_Worker_Interface* pluginWorker = nullptr;
        LV2_Worker_Interface shownWorker {};
    };

    constexpr std::size_t slotCount = 16;
    std::array<DescriptorSlot, slotCount> slots; // claimed under registryLock

    LV2_Worker_Status work (LV2_Handle handle, LV2_Worker_Respond_Function respond, LV2_Worker_Respond_Handle respondHandle,
                            uint32_t size, const void* data)
    {
        const auto guard = guardOf (handle);

        if (guard == nullptr || guard->pluginWorker == nullptr)
            return LV2_WORKER_ERR_UNKNOWN; // the instance is gone: its work goes with it

        if (size == 0)
            return LV2_WORKER_ERR_UNKNOWN;

        const std::scoped_lock lock (guard->working);
        const auto* body = static_cast<const char*> (data) + 1;
        return guard->freed ? LV2_WORKER_ERR_UNKNOWN : guard->pluginWorker->work (handle, respond, respondHandle, size - 1, size > 1 ? body : nullptr);
    }

    template <std::size_t N>
    const void* extensionData (const char* uri)
    {
        if (std::strcmp (uri, LV2_WORKER__interface) == 0 && slots[N].pluginWorker != nullptr)
            return &slots[N].shownWorker;

        return slots[N].pluginExtensionData (uri);
    }

    template <std::size_t N>
    LV2_Worker_Status workResponse (LV2_Handle handle, uint32_t size, const void* body)
    {
        return slots[N].pluginWorker->work_response (handle, size, body);
    }

    template <std::size_t N>
    LV2_Worker_Status endRun (LV2_Handle handle)
    {
        const auto* worker = slots[N].pluginWorker;
        return worker->end_run != nullptr ? worker->end_run (handle) : LV2_WORKER_SUCCESS;
    }

    struct SlotFunctions
    {
        const void* (*extensionData) (const char*);
        LV2_Worker_Status (*workResponse) (LV2_Handle, uint32_t, const void*);
        LV2_Worker_Status (*endRun) (LV2_Handle);
    };

    template <std::size_t... N>
    constexpr std::array<SlotFunctions, sizeof...(N)> slotFunctionsFor (std::index_sequence<N...>)
    {
        return { SlotFunctions { extensionData<N>, workResponse<N>, endRun<N> }... };
    }

    constexpr auto slotFunctions = slotFunctionsFor (std::make_index_sequence<slotCount>());

    // The slot for a descriptor's extension data, its worker interface read anew (a library
    // loaded again may answer from the same address); none when all are taken.
    const SlotFunctions* claimSlot (const LV2_Descriptor& descriptor, const LV2_Worker_Interface* pluginWorker)
    {
        const std::scoped_lock lock (registryLock);

        for (std::size_t i = 0; i < slotCount; ++i)
        {
            auto& slot = slots[i];

            if (slot.pluginExtensionData != nullptr && slot.pluginExtensionData != descriptor.extension_data)
                continue;

            slot.pluginExtensionData = descriptor.extension_data;
            slot.pluginWorker = pluginWorker;
            slot.shownWorker = { work, slotFunctions[i].workResponse, slotFunctions[i].endRun };
            return &slotFunctions[i];
        }

        return nullptr;
    }

    LV2_Worker_Status respondAtOnce (LV2_Worker_Respond_Handle handle, uint32_t size, const void* data)
    {
        const auto& guard = *static_cast<const GuardedInstance*> (handle);
        return guard.pluginWorker->work_response (guard.lilv->lv2_handle, size, data);
    }

    LV2_Worker_Status scheduleWork (LV2_Worker_Schedule_Handle handle, uint32_t size, const void* data)
    {
        auto& guard = *static_cast<GuardedInstance*> (handle);

        if (guard.mode == Lv2WorkMode::offline && guard.pluginWorker != nullptr && guard.lilv != nullptr)
        {
            const std::scoped_lock lock (guard.working);
            return guard.pluginWorker->work (guard.lilv->lv2_handle, respondAtOnce, &guard, size, data);
        }

        if (! guard.shownOwnWorker)
            return guard.hostSchedule->schedule_work (guard.hostSchedule->handle, size, data);

        // The message buffer grows on the processing thread only for a message longer than any before.
        guard.message.resize (size + 1u);
        guard.message[0] = 1;

        if (size > 0)
            std::memcpy (guard.message.data() + 1, data, size);

        return guard.hostSchedule->schedule_work (guard.hostSchedule->handle, size + 1u, guard.message.data());
    }
} // namespace

void setLv2WorkMode (Lv2WorkMode mode)
{
    modeForNewInstances = mode;
}

} // namespace quorvella

using namespace quorvella;

LilvInstance* __wrap_lilv_plugin_instantiate (const LilvPlugin* plugin, double sampleRate, const LV2_Feature* const* features)
{
    auto guard = std::make_shared<GuardedInstance>();
    guard->mode = modeForNewInstances;

    for (auto* feature = features; feature != nullptr && *feature != nullptr; ++feature)
    {
        if (std::strcmp ((*feature)->URI, LV2_WORKER__schedule) == 0 && (*feature)->data != nullptr)
            guard->hostSchedule = static_cast<const LV2_Worker_Schedule*> ((*feature)->data);
        else
            guard->features.push_back (*feature);
    }

    if (guard->hostSchedule == nullptr)
        return __real_lilv_plugin_instantiate (plugin, sampleRate, features);

    // Kept as long as the instance: a plugin may hold on to its features.
    guard->schedule = { guard.get(), scheduleWork };
    guard->scheduleFeature = { LV2_WORKER__schedule, &guard->schedule };
    guard->features.push_back (&guard->scheduleFeature);
    guard->features.push_back (nullptr);

    auto* instance = __real_lilv_plugin_instantiate (plugin, sampleRate, guard->features.data());

    if (instance == nullptr)
        return nullptr;

    guard->lilv = instance;
    guard->pluginDescriptor = instance->lv2_descriptor;

    if (guard->pluginDescriptor->extension_data != nullptr)
        guard->pluginWorker = static_cast<const LV2_Worker_Interface*> (guard->pluginDescriptor->extension_data (LV2_WORKER__interface));

    // Without a slot the host calls the plugin's worker itself, unguarded at teardown, as before.
    if (guard->pluginWorker != nullptr)
    {
        if (const auto* functions = claimSlot (*guard->pluginDescriptor, guard->pluginWorker))
        {
            guard->descriptor = *guard->pluginDescriptor;
            guard->descriptor.extension_data = functions->extensionData;
            instance->lv2_descriptor = &guard->descriptor;
            guard->shownOwnWorker = true;
            guard->message.reserve (4096);
        }
    }

    const std::scoped_lock lock (registryLock);
    registry[instance->lv2_handle] = std::move (guard);
    return instance;
}

void __wrap_lilv_instance_free (LilvInstance* instance)
{
    if (instance != nullptr)
    {
        if (auto guard = guardOf (instance->lv2_handle))
        {
            {
                const std::scoped_lock lock (guard->working);
                guard->freed = true;
            }

            instance->lv2_descriptor = guard->pluginDescriptor;
            const std::scoped_lock lock (registryLock);
            registry.erase (instance->lv2_handle);
        }
    }

    __real_lilv_instance_free (instance);
}
