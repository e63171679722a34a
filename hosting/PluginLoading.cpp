#include "PluginLoading.h"

#include "UnicodeStandIns.h"

#include "common/FilePaths.h"
#include "platform/Vst3ModuleProbe.h"

namespace quorvella
{

void addHostedFormats (juce::AudioPluginFormatManager& formatManager)
{
    formatManager.addFormat (new juce::VST3PluginFormat());
}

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

    juce::OwnedArray<juce::PluginDescription> scanBundle (const juce::String& bundlePath)
    {
        juce::VST3PluginFormat scanner;
        juce::OwnedArray<juce::PluginDescription> descriptions;
        scanner.findAllTypesForFile (descriptions, vst3ModulePath (bundlePath));
        return descriptions;
    }
} // namespace

juce::OwnedArray<juce::PluginDescription> findPluginClasses (const juce::String& bundlePath)
{
    auto descriptions = scanBundle (bundlePath);

    // The framework reads only the plain class information; a bundle that names its classes in
    // Unicode alone is loaded through a stand-in that fills the plain information in.
    if (descriptions.isEmpty())
        if (const auto standIn = unicodeStandInFor (juce::File (bundlePath)); standIn != juce::File())
            descriptions = scanBundle (standIn.getFullPathName());

    return descriptions;
}

std::unique_ptr<juce::AudioPluginInstance> createPluginInstance (juce::AudioPluginFormatManager& formatManager,
                                                                 const juce::String& bundlePath,
                                                                 double sampleRate,
                                                                 int blockSize,
                                                                 const juce::String& className)
{
    const auto descriptions = findPluginClasses (bundlePath);

    for (const auto* description : descriptions)
    {
        if (className.isNotEmpty() && description->name != className)
            continue;

        juce::String ignoredError;
        return formatManager.createPluginInstance (*description, sampleRate, blockSize, ignoredError);
    }

    return nullptr;
}

std::unique_ptr<juce::AudioPluginInstance> createHostedInstance (juce::AudioPluginFormatManager& formatManager,
                                                                 const juce::String& bundlePath,
                                                                 double sampleRate,
                                                                 int blockSize,
                                                                 Processing processing,
                                                                 const juce::String& className,
                                                                 SamplePrecision precision)
{
    auto instance = createPluginInstance (formatManager, bundlePath, sampleRate, blockSize, className);

    if (instance == nullptr)
        return nullptr;

    // The plugin may refuse the layout; it then keeps the one it had.
    instance->enableAllBuses();

    if (processing == Processing::offline)
    {
        if (precision == SamplePrecision::bits64 && instance->supportsDoublePrecisionProcessing())
            instance->setProcessingPrecision (juce::AudioProcessor::doublePrecision);

        instance->prepareToPlay (sampleRate, blockSize);
        instance->setNonRealtime (true);
    }
    else
    {
        instance->setNonRealtime (false);
    }

    return instance;
}

std::unique_ptr<juce::AudioPluginInstance> loadSynthForRender (juce::AudioPluginFormatManager& formatManager,
                                                               const juce::String& bundlePath,
                                                               double sampleRate,
                                                               int blockSize,
                                                               const juce::String& className,
                                                               SamplePrecision precision)
{
    if (bundlePath.isEmpty())
        return nullptr;

    const auto bundle = resolvePath (bundlePath);

    if (! bundle.exists())
        return nullptr;

    return createHostedInstance (formatManager, bundle.getFullPathName(), sampleRate, blockSize, Processing::offline, className, precision);
}

platform::LoadedCode pluginCode (juce::AudioPluginInstance& instance)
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

int processingChannelCount (const juce::AudioProcessor& processor)
{
    return juce::jmax (2, processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
}

} // namespace quorvella
