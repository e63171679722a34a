/*
 * Checks that a patch's base64 payload reaches a hosted instrument as its component state, and
 * that an unusable patch changes nothing. The fixture loads a fresh reference instrument for each
 * of its tests and writes patches as JSON files in a temporary folder. applyPatch is given such a
 * file's path, and componentStateText then reads the state back out of the instrument, so the
 * result is judged by what the instrument itself reports.
 */
#include "hosting/PatchState.h"
#include "hosting/PluginLoading.h"

#include "support/TempFolder.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

namespace quorvella
{

namespace
{
    juce::String base64 (const juce::String& text)
    {
        // The length is counted in UTF-8 bytes and not in characters, so text beyond ASCII is
        // encoded whole.
        return juce::Base64::toBase64 (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    juce::String stateOf (juce::AudioProcessor& processor)
    {
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        return juce::AudioProcessor::getXmlFromBinary (state.getData(), static_cast<int> (state.getSize()))
                   ->getChildByName ("IComponent")->getAllSubText();
    }

    juce::String componentStateText (juce::AudioProcessor& processor)
    {
        juce::MemoryBlock bytes;
        // MemoryBlock reads JUCE's own size-prefixed encoding, which is not the standard base64
        // that a patch's payload uses, so the two decoders cannot be swapped.
        bytes.fromBase64Encoding (stateOf (processor));
        return bytes.toString();
    }

    struct PatchFixture : testing::Test
    {
        PatchFixture()
        {
            instance = loadSynthForRender (formats, test::referenceSynthBundle().getFullPathName(), 48000.0, 512);
        }

        juce::String writePatch (const juce::String& text)
        {
            const auto file = temp.path().getNonexistentChildFile ("patch", ".json");
            file.replaceWithText (text);
            return file.getFullPathName();
        }

        // Members are destroyed in reverse order: the instance goes first, then the formats that
        // loaded it, and the folder last.
        test::TempFolder temp;
        quorvella::HostedFormats formats;
        std::unique_ptr<juce::AudioPluginInstance> instance;
    };
}

TEST (PatchPayload, DecodingKeepsWhatCameBeforeTheFirstFault)
{
    // Decoding goes by groups of four characters. In the third and fifth cases "aGVs" gives "hel"
    // and the newline or asterisk after it ends the decoding; in the fourth the last group, "bG",
    // is incomplete and unpadded, and is dropped.
    const std::pair<const char*, const char*> cases[] = {
        { "aGVsbG8=", "hello" },
        { "aGVsbG8h", "hello!" },
        { "aGVs\nbG8=", "hel" },
        { "aGVsbG", "hel" },
        { "aGVs*G8=", "hel" },
        { "", "" },
    };

    for (const auto& [text, expected] : cases)
        EXPECT_EQ (decodePatchPayload (text).toString(), juce::String (expected)) << text;
}

TEST_F (PatchFixture, PayloadReachesTheInstrumentAsItsComponentState)
{
    ASSERT_NE (instance, nullptr);
    const juce::String settings = R"({"waveform": "square", "gain": 0.25, "attackMs": 1.5, "releaseMs": 20, "output": "left"})";

    // Being base64, the settings' own quotes need no escaping inside the patch's JSON string.
    EXPECT_TRUE (applyPatch (instance.get(), writePatch (R"({"name": "x", "payload": ")" + base64 (settings) + "\"}")));

    const auto state = juce::JSON::parse (componentStateText (*instance));
    EXPECT_EQ (state["waveform"].toString(), "square");
    EXPECT_DOUBLE_EQ (static_cast<double> (state["gain"]), 0.25);
    EXPECT_DOUBLE_EQ (static_cast<double> (state["attackMs"]), 1.5);
    EXPECT_EQ (state["output"].toString(), "left");
}

TEST_F (PatchFixture, RejectedPatchesLeaveTheStateUntouched)
{
    ASSERT_NE (instance, nullptr);
    const auto before = componentStateText (*instance);

    // In order: no path, no file, JSON that is not an object, text that is not JSON, an empty
    // payload, and an object without a payload.
    const juce::String rejected[] = {
        {},
        (temp / "missing.json").getFullPathName(),
        writePatch ("[1, 2]"),
        writePatch ("not json"),
        writePatch (R"({"payload": ""})"),
        writePatch (R"({"other": "eyJ9"})"),
    };

    for (const auto& path : rejected)
        EXPECT_FALSE (applyPatch (instance.get(), path)) << path;

    EXPECT_FALSE (applyPatch (nullptr, writePatch (R"({"payload": "eyJ9"})")));
    EXPECT_EQ (componentStateText (*instance), before);
}

TEST_F (PatchFixture, TruncatedOrNonTextPayloadsAreStillApplied)
{
    ASSERT_NE (instance, nullptr);

    // In a raw string the \n stays a JSON escape, so the newline appears in the payload only once
    // the file is parsed. The 12 characters before it are three whole groups, or 9 bytes, and that
    // is enough for the patch to count as applied.
    EXPECT_TRUE (applyPatch (instance.get(), writePatch (R"({"payload": "eyJ3YXZlZm9y\nbSI6ICJzaW5lIn0="})")));
    EXPECT_TRUE (applyPatch (instance.get(), writePatch (R"({"payload": 12345678})")));
}

} // namespace quorvella
