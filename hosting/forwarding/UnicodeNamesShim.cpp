// The module the harness loads in place of a VST3 bundle whose factory names its classes only in
// its Unicode class information (IPluginFactory3::getClassInfoUnicode). A host reads the plain
// class information (getClassInfo, getClassInfo2) to find and create classes and so finds none
// there; this module forwards to the bundle's library and fills the plain information in from
// the Unicode one, names in UTF-8 (cut at a whole character where they do not fit).

#include "ForwardedModule.h"
#include "ForwardingPluginFactory.h"
#include "Utf8FromUtf16.h"

#include <cstring>

namespace quorvella
{

namespace
{
    using namespace Steinberg;

    template <size_t size>
    void copyText (const char8 (&text)[size], char8 (&into)[size])
    {
        std::memcpy (into, text, size);
        into[size - 1] = 0;
    }

    template <size_t sizeFrom, size_t sizeInto>
    void copyText (const char16 (&text)[sizeFrom], char8 (&into)[sizeInto])
    {
        char16 terminated[sizeFrom + 1] {};
        std::memcpy (terminated, text, sizeof (text));
        copyAsUtf8 (terminated, into, sizeInto);
    }

    class PlainNamesFromUnicode final : public ForwardingPluginFactory
    {
    public:
        using ForwardingPluginFactory::ForwardingPluginFactory;

        tresult PLUGIN_API getClassInfo (int32 index, PClassInfo* info) override
        {
            return plainOrFromUnicode (index, info, [&] { return ForwardingPluginFactory::getClassInfo (index, info); });
        }

        tresult PLUGIN_API getClassInfo2 (int32 index, PClassInfo2* info) override
        {
            return plainOrFromUnicode (index, info, [&] { return ForwardingPluginFactory::getClassInfo2 (index, info); });
        }

    private:
        // The factory's plain answer where it describes a class at all, else one made from the
        // class's Unicode information.
        template <typename Info, typename AskPlainly>
        tresult plainOrFromUnicode (int32 index, Info* info, AskPlainly&& askPlainly)
        {
            if (info == nullptr)
                return kInvalidArgument;

            *info = Info();
            const auto plainResult = askPlainly();
            PClassInfoW wide {};

            if ((plainResult == kResultOk && info->category[0] != 0)
                || third == nullptr || third->getClassInfoUnicode (index, &wide) != kResultOk)
                return plainResult;

            *info = Info();
            fill (*info, wide);
            return kResultOk;
        }

        static void fill (PClassInfo& info, const PClassInfoW& wide)
        {
            std::memcpy (info.cid, wide.cid, sizeof (TUID));
            info.cardinality = wide.cardinality;
            copyText (wide.category, info.category);
            copyText (wide.name, info.name);
        }

        static void fill (PClassInfo2& info, const PClassInfoW& wide)
        {
            std::memcpy (info.cid, wide.cid, sizeof (TUID));
            info.cardinality = wide.cardinality;
            info.classFlags = wide.classFlags;
            copyText (wide.category, info.category);
            copyText (wide.name, info.name);
            copyText (wide.subCategories, info.subCategories);
            copyText (wide.vendor, info.vendor);
            copyText (wide.version, info.version);
            copyText (wide.sdkVersion, info.sdkVersion);
        }
    };
}

IPluginFactory* forwardedFactory (IPluginFactory& forwarded)
{
    return new PlainNamesFromUnicode (forwarded);
}

} // namespace quorvella
