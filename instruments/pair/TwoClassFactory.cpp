// The class factory of a bundle that holds two plugin classes: the reference instrument as JUCE's
// wrapper registers it, and beside it "<name> Square", the same instrument with a square wave by
// default. JUCE's wrapper offers one class per bundle; this factory stands in front of it (the
// wrapper's own entry point is renamed for this bundle) and creates the second class through the
// first one's, telling the new processor which it is.

#include "reference/ReferenceSynthProcessor.h"

#include "hosting/forwarding/ForwardingPluginFactory.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include <cstring>

using namespace Steinberg;

// This bundle is built with GetPluginFactory renamed to juceGetPluginFactory, so that JUCE's
// wrapper defines the latter; the bundle's real entry point is the one defined here.
#undef GetPluginFactory

extern "C" IPluginFactory* PLUGIN_API juceGetPluginFactory();

namespace
{
    class TwoClassFactory final : public quorvella::ForwardingPluginFactory
    {
    public:
        explicit TwoClassFactory (IPluginFactory& juceFactory) : ForwardingPluginFactory (juceFactory)
        {
            for (int32 i = 0; i < ForwardingPluginFactory::countClasses(); ++i)
            {
                PClassInfo2 info;

                if (ForwardingPluginFactory::getClassInfo2 (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
                {
                    squareClass = info;
                    std::memcpy (componentId, info.cid, sizeof (TUID));
                }
            }

            // The second class's ID: the first one's with its last byte changed.
            squareClass.cid[15] = static_cast<char> (squareClass.cid[15] ^ 0x5a);
            std::strncat (squareClass.name, " Square", sizeof (squareClass.name) - std::strlen (squareClass.name) - 1);
        }

        int32 PLUGIN_API countClasses() override  { return squareIndex() + 1; }

        tresult PLUGIN_API getClassInfo (int32 index, PClassInfo* info) override
        {
            return classInfo (index, info, [&] { return ForwardingPluginFactory::getClassInfo (index, info); },
                              [&] { *info = PClassInfo (squareClass.cid, squareClass.cardinality, squareClass.category, squareClass.name); });
        }

        tresult PLUGIN_API getClassInfo2 (int32 index, PClassInfo2* info) override
        {
            return classInfo (index, info, [&] { return ForwardingPluginFactory::getClassInfo2 (index, info); }, [&] { *info = squareClass; });
        }

        tresult PLUGIN_API getClassInfoUnicode (int32 index, PClassInfoW* info) override
        {
            return classInfo (index, info, [&] { return ForwardingPluginFactory::getClassInfoUnicode (index, info); }, [&] { info->fromAscii (squareClass); });
        }

        tresult PLUGIN_API createInstance (FIDString cid, FIDString iid, void** obj) override
        {
            // Compared byte by byte: the SDK's iidEqual reads 8-byte words, and neither ID need
            // be aligned to 8.
            if (cid == nullptr || std::memcmp (cid, squareClass.cid, sizeof (TUID)) != 0)
                return ForwardingPluginFactory::createInstance (cid, iid, obj);

            // The processor is made inside this call, on this thread.
            reference::variantToCreate = reference::Variant::square;
            const auto result = ForwardingPluginFactory::createInstance (componentId, iid, obj);
            reference::variantToCreate = reference::Variant::plain;
            return result;
        }

    private:
        int32 squareIndex()  { return ForwardingPluginFactory::countClasses(); }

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

        PClassInfo2 squareClass;
        TUID componentId {};
    };
}

extern "C" SMTG_EXPORT_SYMBOL IPluginFactory* PLUGIN_API GetPluginFactory()
{
    // JUCE's factory answers for every version of the interface.
    auto* juceFactory = juceGetPluginFactory();
    return juceFactory != nullptr ? new TwoClassFactory (*juceFactory) : nullptr;
}
