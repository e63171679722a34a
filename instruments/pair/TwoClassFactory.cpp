// The class factory of a bundle that holds two plugin classes: the reference instrument as JUCE's
// wrapper registers it, and beside it "<name> Square", the same instrument with a square wave by
// default. JUCE's wrapper offers one class per bundle; this factory stands in front of it (the
// wrapper's own entry point is renamed for this bundle) and creates the second class through the
// first one's, telling the new processor which it is.

#include "reference/ReferenceSynthProcessor.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include <atomic>
#include <cstring>

using namespace Steinberg;

// This bundle is built with GetPluginFactory renamed to juceGetPluginFactory, so that JUCE's
// wrapper defines the latter; the bundle's real entry point is the one defined here.
#undef GetPluginFactory

extern "C" IPluginFactory* PLUGIN_API juceGetPluginFactory();

namespace
{
    class TwoClassFactory final : public IPluginFactory3
    {
    public:
        explicit TwoClassFactory (IPluginFactory3& wrapped) : juceFactory (wrapped)
        {
            for (int32 i = 0; i < juceFactory.countClasses(); ++i)
            {
                PClassInfo2 info;

                if (juceFactory.getClassInfo2 (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
                {
                    squareClass = info;
                    std::memcpy (componentId, info.cid, sizeof (TUID));
                }
            }

            // The second class's ID: the first one's with its last byte changed.
            squareClass.cid[15] = static_cast<char> (squareClass.cid[15] ^ 0x5a);
            std::strncat (squareClass.name, " Square", sizeof (squareClass.name) - std::strlen (squareClass.name) - 1);
        }

        tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
        {
            QUERY_INTERFACE (iid, obj, FUnknown::iid, IPluginFactory)
            QUERY_INTERFACE (iid, obj, IPluginFactory::iid, IPluginFactory)
            QUERY_INTERFACE (iid, obj, IPluginFactory2::iid, IPluginFactory2)
            QUERY_INTERFACE (iid, obj, IPluginFactory3::iid, IPluginFactory3)
            *obj = nullptr;
            return kNoInterface;
        }

        uint32 PLUGIN_API addRef() override  { return ++references; }

        uint32 PLUGIN_API release() override
        {
            const auto left = --references;

            if (left == 0)
            {
                juceFactory.release();
                delete this;
            }

            return left;
        }

        tresult PLUGIN_API getFactoryInfo (PFactoryInfo* info) override  { return juceFactory.getFactoryInfo (info); }
        int32 PLUGIN_API countClasses() override                        { return juceFactory.countClasses() + 1; }
        tresult PLUGIN_API setHostContext (FUnknown* context) override   { return juceFactory.setHostContext (context); }

        tresult PLUGIN_API getClassInfo (int32 index, PClassInfo* info) override
        {
            return classInfo (index, info, [&] { return juceFactory.getClassInfo (index, info); },
                              [&] { *info = PClassInfo (squareClass.cid, squareClass.cardinality, squareClass.category, squareClass.name); });
        }

        tresult PLUGIN_API getClassInfo2 (int32 index, PClassInfo2* info) override
        {
            return classInfo (index, info, [&] { return juceFactory.getClassInfo2 (index, info); }, [&] { *info = squareClass; });
        }

        tresult PLUGIN_API getClassInfoUnicode (int32 index, PClassInfoW* info) override
        {
            return classInfo (index, info, [&] { return juceFactory.getClassInfoUnicode (index, info); }, [&] { info->fromAscii (squareClass); });
        }

        tresult PLUGIN_API createInstance (FIDString cid, FIDString iid, void** obj) override
        {
            if (cid == nullptr || ! FUnknownPrivate::iidEqual (cid, squareClass.cid))
                return juceFactory.createInstance (cid, iid, obj);

            // The processor is made inside this call, on this thread.
            reference::variantToCreate = reference::Variant::square;
            const auto result = juceFactory.createInstance (componentId, iid, obj);
            reference::variantToCreate = reference::Variant::plain;
            return result;
        }

    private:
        int32 squareIndex()  { return juceFactory.countClasses(); }

        // The JUCE factory answers for its own classes; the square class is described here.
        template <typename Info, typename AskJuce, typename Describe>
        tresult classInfo (int32 index, Info* info, AskJuce&& askJuce, Describe&& describe)
        {
            if (index != squareIndex())
                return askJuce();

            if (info == nullptr)
                return kInvalidArgument;

            describe();
            return kResultOk;
        }

        IPluginFactory3& juceFactory;
        PClassInfo2 squareClass;
        TUID componentId {};
        std::atomic<uint32> references { 1 };
    };

    IPluginFactory3* wrappedFactory()
    {
        // JUCE's factory answers for every version of the interface.
        void* factory3 = nullptr;
        auto* factory = juceGetPluginFactory();

        if (factory == nullptr || factory->queryInterface (IPluginFactory3::iid, &factory3) != kResultOk)
            return nullptr;

        factory->release();
        return static_cast<IPluginFactory3*> (factory3);
    }
}

extern "C" SMTG_EXPORT_SYMBOL IPluginFactory* PLUGIN_API GetPluginFactory()
{
    auto* juceFactory = wrappedFactory();
    return juceFactory != nullptr ? new TwoClassFactory (*juceFactory) : nullptr;
}
