// A bundle whose factory names its class only in its Unicode class information, under a name in
// non-Latin letters, as some instruments do: its plain class information (getClassInfo,
// getClassInfo2) describes no class. The instrument itself is the reference instrument's
// library, to which this module forwards.

#include "hosting/forwarding/ForwardedModule.h"
#include "hosting/forwarding/ForwardingPluginFactory.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include <cstring>

namespace quorvella
{

namespace
{
    using namespace Steinberg;

    // Letters of the Basic Multilingual Plane only: Steinberg's validator converts names one
    // UTF-16 unit at a time and stops at a surrogate pair.
    constexpr char16_t className[] = u"Синтезатор 参照";
    constexpr char16_t vendorName[] = u"Квинта Звук";

    // (The SDK's char16 is wchar_t on Windows: 16 bits there too.)
    template <size_t size>
    void copyText (const char16_t* text, char16 (&into)[size])
    {
        size_t i = 0;

        for (; text[i] != 0 && i + 1 < size; ++i)
            into[i] = static_cast<char16> (text[i]);

        into[i] = 0;
    }

    class UnicodeOnlyNames final : public ForwardingPluginFactory
    {
    public:
        using ForwardingPluginFactory::ForwardingPluginFactory;

        tresult PLUGIN_API getClassInfo (int32, PClassInfo*) override    { return kNotImplemented; }
        tresult PLUGIN_API getClassInfo2 (int32, PClassInfo2*) override  { return kNotImplemented; }

        tresult PLUGIN_API getClassInfoUnicode (int32 index, PClassInfoW* info) override
        {
            const auto result = ForwardingPluginFactory::getClassInfoUnicode (index, info);

            if (result == kResultOk && std::strcmp (info->category, kVstAudioEffectClass) == 0)
            {
                copyText (className, info->name);
                copyText (vendorName, info->vendor);
            }

            return result;
        }
    };
}

IPluginFactory* forwardedFactory (IPluginFactory& forwarded)
{
    return new UnicodeOnlyNames (forwarded);
}

} // namespace quorvella
