// Patch files (hosting/PatchState.h): the JSON file read by applyPatch and the Base64 payload
// decoding. The instance the patch is applied to only records the state it is handed.

#include "FuzzSupport.h"

#include "common/BoundedParsing.h"
#include "hosting/PatchState.h"

#include <cstring>

using namespace quorvella;

namespace
{
    class StateRecordingProcessor final : public juce::AudioProcessor
    {
    public:
        StateRecordingProcessor()
            : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
        {
        }

        int timesSet = 0;
        juce::MemoryBlock lastState;

        void setStateInformation (const void* data, int sizeInBytes) override
        {
            ++timesSet;
            lastState.replaceAll (data, static_cast<size_t> (sizeInBytes));
        }

        void getStateInformation (juce::MemoryBlock&) override {}
        const juce::String getName() const override { return "StateRecordingProcessor"; }
        void prepareToPlay (double, int) override {}
        void releaseResources() override {}
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        double getTailLengthSeconds() const override { return 0.0; }
        bool acceptsMidi() const override { return true; }
        bool producesMidi() const override { return false; }
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool hasEditor() const override { return false; }
        int getNumPrograms() override { return 1; }
        int getCurrentProgram() override { return 0; }
        void setCurrentProgram (int) override {}
        const juce::String getProgramName (int) override { return {}; }
        void changeProgramName (int, const juce::String&) override {}
    };

    // MemoryBlock's own comparison hands memcmp the null data pointer of an empty block, which the
    // sanitizer rightly reports; this one compares empty blocks without it.
    bool sameBytes (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
    {
        return a.getSize() == b.getSize() && (a.isEmpty() || std::memcmp (a.getData(), b.getData(), a.getSize()) == 0);
    }

    bool isBase64Character (juce::juce_wchar c)
    {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' || c == '=';
    }

    // The component state inside a wrapped state, read back the way the framework's VST3 host
    // reads it when the state is set: the "IComponent" child's text in the framework's own
    // Base64 form.
    std::optional<juce::MemoryBlock> unwrapComponentState (const juce::MemoryBlock& wrapped)
    {
        const auto xml = juce::AudioProcessor::getXmlFromBinary (wrapped.getData(), static_cast<int> (wrapped.getSize()));

        if (xml == nullptr || ! xml->hasTagName ("VST3PluginState"))
            return std::nullopt;

        const auto* component = xml->getChildByName ("IComponent");

        if (component == nullptr)
            return std::nullopt;

        juce::MemoryBlock state;

        if (! state.fromBase64Encoding (component->getAllSubText()))
            return std::nullopt;

        return state;
    }

    // The input's bytes as text, one character (U+0001 to U+00FF) per byte, NUL bytes left out: a
    // payload comes out of the JSON parser as valid UTF-8, whatever bytes the file held.
    juce::String bytesAsText (const uint8_t* data, size_t size)
    {
        juce::String text;
        text.preallocateBytes (size * 2);

        for (size_t i = 0; i < size; ++i)
            if (data[i] != 0)
                text += static_cast<juce::juce_wchar> (data[i]);

        return text;
    }

    void checkDecoding (const juce::String& payload)
    {
        const auto decoded = decodePatchPayload (payload);

        // Four characters give at most three bytes.
        const auto length = static_cast<size_t> (payload.length());
        QUORVELLA_FUZZ_CHECK (decoded.getSize() <= (length + 3) / 4 * 3,
                              juce::String ((int) decoded.getSize()) + " bytes from " + juce::String ((int) length) + " characters");

        // Decoding stops at the first character outside the alphabet: what follows it is never
        // read.
        auto end = payload.getCharPointer();

        while (! end.isEmpty() && isBase64Character (*end))
            ++end;

        if (! end.isEmpty())
        {
            const auto prefix = juce::String (payload.getCharPointer(), end);
            QUORVELLA_FUZZ_CHECK (sameBytes (decodePatchPayload (prefix), decoded), "decoded past a character outside the alphabet");
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // The input as a patch file.
    const auto file = fuzz::writeInputFile (data, size, "patch.json");
    StateRecordingProcessor instance;
    const auto applied = applyPatch (&instance, file.getFullPathName());

    const auto patch = parseJsonWithinDepth (file.loadFileAsString());
    const auto depth = fuzz::nestingDepth (patch);
    QUORVELLA_FUZZ_CHECK (depth <= maxNestingDepth, "nesting depth " + juce::String (depth));

    const auto payload = patch.getProperty ("payload", {}).toString();
    QUORVELLA_FUZZ_CHECK (applied == (patch.isObject() && payload.isNotEmpty()), "applied: " + juce::String (applied ? "yes" : "no"));
    QUORVELLA_FUZZ_CHECK (instance.timesSet == (applied ? 1 : 0), juce::String (instance.timesSet) + " states set");

    if (applied)
    {
        // The instance is handed exactly the decoded payload as its component state.
        const auto state = unwrapComponentState (instance.lastState);
        QUORVELLA_FUZZ_CHECK (state.has_value(), "the wrapped state cannot be read back");
        QUORVELLA_FUZZ_CHECK (sameBytes (*state, decodePatchPayload (payload)), "the component state differs from the payload");
        checkDecoding (payload);
    }

    // The input as payload text, and as bytes that must survive encoding and decoding whole.
    checkDecoding (bytesAsText (data, size));

    const auto encoded = juce::Base64::toBase64 (data, size);
    QUORVELLA_FUZZ_CHECK (sameBytes (decodePatchPayload (encoded), juce::MemoryBlock (data, size)), "Base64 of the input does not decode to it");

    return 0;
}
