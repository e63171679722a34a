#include "Vst3Format.h"

#include "UnicodeStandIns.h"

#include "common/FilePaths.h"
#include "platform/Vst3ModuleProbe.h"

namespace quorvella
{

namespace
{
    /** The file JUCE's VST3 scanner must be given for a bundle. On Windows this version of JUCE
        loads only the module inside a bundle folder (Contents/x86_64-win/<bundle name>), so a
        bundle folder is resolved to it here; a single-file plugin is taken as it is. */
    juce::String vst3ModulePath (const juce::String& bundlePath)
    {
       #if JUCE_WINDOWS
        return platform::vst3Library (juce::File (bundlePath)).getFullPathName();
       #else
        return bundlePath;
       #endif
    }

    juce::OwnedArray<juce::PluginDescription> scanBundle (juce::VST3PluginFormat& host, const juce::String& bundlePath)
    {
        juce::OwnedArray<juce::PluginDescription> descriptions;
        host.findAllTypesForFile (descriptions, vst3ModulePath (bundlePath));
        return descriptions;
    }
} // namespace

juce::OwnedArray<juce::PluginDescription> Vst3Format::findPluginClasses (const juce::String& path)
{
    const auto bundle = resolvePath (path);

    if (path.isEmpty() || ! bundle.exists())
        return {};

    auto descriptions = scanBundle (host, bundle.getFullPathName());

    // The framework reads only the plain class information; a bundle that names its classes in
    // Unicode alone is loaded through a stand-in that fills the plain information in.
    if (descriptions.isEmpty())
        if (const auto standIn = unicodeStandInFor (bundle); standIn != juce::File())
            descriptions = scanBundle (host, standIn.getFullPathName());

    return descriptions;
}

std::unique_ptr<juce::AudioPluginInstance> Vst3Format::instantiate (const juce::PluginDescription& description, double sampleRate, int blockSize, Processing)
{
    juce::String ignoredError;
    return host.createInstanceFromDescription (description, sampleRate, blockSize, ignoredError);
}

juce::String Vst3Format::loadProblem (const juce::String& path)
{
    return platform::vst3ModuleProblem (resolvePath (path));
}

platform::LoadedCode vst3PluginCode (juce::AudioPluginInstance& instance)
{
    struct ComponentOfVst3 final : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override  { component = client.getIComponentPtr(); }
        const void* component = nullptr;
    } visitor;

    instance.getExtensions (visitor);

    // A COM object's first word points to its table of functions, whose first entry
    // (queryInterface) is code of the library that made the object. The table itself need not
    // lie in that library: plugins written against a C rendering of the interfaces (DPF's) keep
    // it in the object's own memory.
    if (visitor.component == nullptr)
        return {};

    const auto* functions = *static_cast<void* const* const*> (visitor.component);
    return platform::LoadedCode::ofLibraryHolding (functions[0]);
}

} // namespace quorvella
