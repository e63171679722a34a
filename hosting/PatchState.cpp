#include "PatchState.h"

#include "HostedFormat.h"
#include "Lv2Format.h"

#include "common/BoundedParsing.h"
#include "common/FilePaths.h"
#include "common/InputFiles.h"
#include "common/JsonText.h"

namespace quorvella
{

juce::MemoryBlock decodePatchPayload (const juce::String& base64Text)
{
    juce::MemoryOutputStream decoded (256);
    // A false result only means decoding stopped early; the bytes before that point stand.
    juce::Base64::convertFromBase64 (decoded, base64Text);
    return decoded.getMemoryBlock();
}

juce::MemoryBlock wrapAsVst3ComponentState (const juce::MemoryBlock& componentState)
{
    juce::XmlElement state ("VST3PluginState");
    // This is JUCE's own encoding, a byte count, a dot and then characters, not the standard
    // Base64 of the patch file: three bytes give "3." and four characters.
    state.createNewChildElement ("IComponent")->addTextElement (componentState.toBase64Encoding());

    juce::MemoryBlock wrapped;
    juce::AudioProcessor::copyXmlToBinary (state, wrapped);
    return wrapped;
}

namespace
{
    // An LV2 plugin's state is what its state interface saves, as the framework's LV2 host gives
    // it whole (a Turtle document); a VST3 plugin's is its component state.
    bool keepsLv2State (juce::AudioProcessor& processor)
    {
        const auto* plugin = dynamic_cast<juce::AudioPluginInstance*> (&processor);
        return plugin != nullptr && formatOf (plugin->getPluginDescription()) == PluginFormat::lv2;
    }
}

bool applyPatch (juce::AudioProcessor* instance, const juce::String& patchPath)
{
    if (instance == nullptr || patchPath.isEmpty())
        return false;

    const auto patchFile = resolvePath (patchPath);

    if (whyNotARegularFile (patchFile).has_value())
        return false;

    const auto patch = parseJsonWithinDepth (patchFile.loadFileAsString());

    if (! patch.isObject())
        return false;

    const auto payload = patch.getProperty ("payload", {}).toString();

    if (payload.isEmpty())
        return false;

    const auto decoded = decodePatchPayload (payload);

    // The framework's LV2 host passes over a state it cannot read without a word: a payload that
    // is no state of this plugin (a VST3 build's, say) is refused here.
    if (keepsLv2State (*instance))
    {
        const auto uri = static_cast<juce::AudioPluginInstance*> (instance)->getPluginDescription().fileOrIdentifier;

        if (! isLv2StateOf (uri, decoded))
            return false;

        instance->setStateInformation (decoded.getData(), static_cast<int> (decoded.getSize()));
        return true;
    }

    const auto state = wrapAsVst3ComponentState (decoded);
    instance->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    return true;
}

std::optional<juce::String> patchTextOf (juce::AudioProcessor& instance)
{
    juce::MemoryBlock wrapped;
    instance.getStateInformation (wrapped);

    if (keepsLv2State (instance))
    {
        if (wrapped.isEmpty())
            return std::nullopt;

        auto patch = std::make_unique<juce::DynamicObject>();
        patch->setProperty ("payload", juce::Base64::toBase64 (wrapped.getData(), wrapped.getSize()));
        return toJsonText (juce::var (patch.release())) + "\n";
    }

    const auto state = juce::AudioProcessor::getXmlFromBinary (wrapped.getData(), static_cast<int> (wrapped.getSize()));
    const auto* component = state != nullptr && state->hasTagName ("VST3PluginState") ? state->getChildByName ("IComponent") : nullptr;
    juce::MemoryBlock componentState;

    if (component == nullptr || ! componentState.fromBase64Encoding (component->getAllSubText().trim()))
        return std::nullopt;

    auto patch = std::make_unique<juce::DynamicObject>();
    patch->setProperty ("payload", juce::Base64::toBase64 (componentState.getData(), componentState.getSize()));
    return toJsonText (juce::var (patch.release())) + "\n";
}

} // namespace quorvella
