// LV2 plugins: named by their bundle folder or by "lv2:" and their URI, listed with the URI, and
// rendered, batched and checked as VST3 plugins are. The reference instrument's LV2 build, from
// the same sources as its VST3 build, renders what that renders.

#include "HarnessProcess.h"

#include <gtest/gtest.h>

namespace quorvella
{

namespace
{
    struct Lv2Plugins : test::HarnessProcess
    {
        juce::MemoryBlock bytesOf (const char* name) const
        {
            juce::MemoryBlock bytes;
            (work / name).loadFileAsData (bytes);
            return bytes;
        }

        static std::string lv2Uri()
        {
            return "lv2:https://quorvella.invalid/plugins/ReferenceSynth";
        }

        // The folder the LV2 build's bundle is in, as LV2_PATH would name it: after a folder of
        // installed plugins (which the host reads anyway, and must not read again) and a folder
        // with a bundle the LV2 library cannot read (and would complain of).
        std::map<std::string, std::optional<std::string>> lv2PathWithTheReference() const
        {
            const auto broken = work / "unreadable/broken.lv2/manifest.ttl";
            broken.getParentDirectory().createDirectory();
            broken.replaceWithText ("this is not Turtle\n");

            return { { "LV2_PATH", "/usr/lib/lv2:" + (work / "unreadable").getFullPathName().toStdString() + ":"
                                       + test::referenceSynthLv2Bundle().getParentDirectory().getFullPathName().toStdString() } };
        }
    };
}

// The same script, MIDI file and options give the same WAV and metrics from both builds, through
// the bundle's folder or the URI, in one render or in a batch with a reused instance. A MIDI
// file's pitch bend and sustain pedal are played in blocks of one sample: the framework's VST3
// host hands a controller to the plugin as a parameter change at the start of the block it falls
// in, where an LV2 plugin gets it at its own sample, so in longer blocks the VST3 build bends up
// to a block early.
TEST_F (Lv2Plugins, TheReferenceInstrumentRendersAsItsVst3Build)
{
    const std::vector<std::vector<std::string>> optionSets {
        { "--script=" + example ("scripts/chord.json"), "--seconds=1.5" },
        { "--midi=" + example ("midi/bend-and-sustain.mid"), "--sample-rate=44100", "--block-size=1", "--bit-depth=32" },
        { "--script=" + example ("scripts/a440.json"), "--param=gain=0.2", "--param=waveform=0", "--seconds=0.5" },
    };

    for (const auto& options : optionSets)
    {
        SCOPED_TRACE (options.front());

        const auto render = [&] (const std::string& synth, const char* out, const std::map<std::string, std::optional<std::string>>& environment)
        {
            std::vector<std::string> arguments { "--render", synth, "--out=" + std::string (out) + ".wav", "--metrics=" + std::string (out) + ".json" };
            arguments.insert (arguments.end(), options.begin(), options.end());
            const auto result = run (arguments, environment);
            EXPECT_EQ (result.exitCode, 0) << result.standardError;
            return result.standardOutput;
        };

        const auto vst3 = render (synthOption(), "vst3", {});
        EXPECT_EQ (render (synthOption (test::referenceSynthLv2Bundle()), "bundle", {}), vst3);
        EXPECT_EQ (render ("--synth=" + lv2Uri(), "uri", lv2PathWithTheReference()), vst3);

        for (const auto* name : { "bundle", "uri" })
        {
            EXPECT_GT (bytesOf ("vst3.wav").getSize(), 1000u);
            EXPECT_EQ (bytesOf ((std::string (name) + ".wav").c_str()), bytesOf ("vst3.wav")) << name;
            EXPECT_EQ (bytesOf ((std::string (name) + ".json").c_str()), bytesOf ("vst3.json")) << name;
        }
    }

    (work / "jobs.jsonl").replaceWithText ("{\"id\": \"chord\", \"out\": \"chord.wav\", \"script\": " + juce::JSON::toString (juce::String (example ("scripts/chord.json")))
                                           + "}\n{\"id\": \"a4\", \"out\": \"a4.wav\", \"script\": " + juce::JSON::toString (juce::String (example ("scripts/a440.json"))) + "}\n");
    const auto batch = run ({ "--batch=jobs.jsonl", synthOption (test::referenceSynthLv2Bundle()), "--jobs=1", "--reuse-instance", "--seconds=0.5" });
    EXPECT_EQ (batch.exitCode, 0) << batch.standardError;
    EXPECT_EQ (run ({ "--render", synthOption(), "--script=" + example ("scripts/a440.json"), "--seconds=0.5", "--out=single.wav" }).exitCode, 0);
    EXPECT_EQ (bytesOf ("a4.wav"), bytesOf ("single.wav"));
}

// The live render, through the engine's callback, takes either spelling and plays what it plays
// with the VST3 build.
TEST_F (Lv2Plugins, TheLiveRenderTakesTheBundleOrTheUri)
{
    const auto live = [&] (const std::string& synth, const char* out, const std::map<std::string, std::optional<std::string>>& environment)
    {
        const auto result = run ({ "--render-live", synth, "--out=" + std::string (out) }, environment);
        EXPECT_EQ (result.exitCode, 0) << result.standardError;
        return juce::String (result.standardOutput).replace (out, "live.wav");
    };

    const auto printed = live (synthOption(), "vst3.wav", {});
    EXPECT_EQ (live (synthOption (test::referenceSynthLv2Bundle()), "bundle.wav", {}), printed);
    EXPECT_EQ (live ("--synth=" + lv2Uri(), "uri.wav", lv2PathWithTheReference()), printed);
    EXPECT_GT (bytesOf ("vst3.wav").getSize(), 1000u);
    EXPECT_EQ (bytesOf ("bundle.wav"), bytesOf ("vst3.wav"));
    EXPECT_EQ (bytesOf ("uri.wav"), bytesOf ("vst3.wav"));
}

// A bundle's plugins are listed with their URIs; a URI is found among the installed plugins and
// in the folders LV2_PATH names; a folder with a manifest that names no plugin, a URI that no
// plugin has, and a bundle whose plugin another bundle's hides, say why they give none.
TEST_F (Lv2Plugins, AreNamedByTheirBundleOrTheirUri)
{
    for (const auto& [synth, environment] : std::vector<std::pair<std::string, std::map<std::string, std::optional<std::string>>>> {
             { synthOption (test::referenceSynthLv2Bundle()), {} }, { "--synth=" + lv2Uri(), lv2PathWithTheReference() } })
    {
        const auto listed = run ({ "--list-plugins", synth }, environment);
        ASSERT_EQ (listed.exitCode, 0) << listed.standardError;
        EXPECT_EQ (listed.standardError, "");
        const auto plugins = juce::JSON::parse (juce::String (listed.standardOutput))["plugins"];
        ASSERT_EQ (plugins.size(), 1) << listed.standardOutput;
        EXPECT_EQ (plugins[0]["name"].toString(), "ReferenceSynth");
        EXPECT_EQ (plugins[0]["uri"].toString(), "https://quorvella.invalid/plugins/ReferenceSynth");
        EXPECT_TRUE (static_cast<bool> (plugins[0]["instrument"]));
        EXPECT_EQ (static_cast<int> (plugins[0]["outputChannels"]), 2);
    }

    // An installed plugin (Debian's zam-plugins) is known by its class as the bundles read later are.
    const auto installed = run ({ "--list-plugins", "--synth=/usr/lib/lv2/ZamComp.lv2" });
    ASSERT_EQ (installed.exitCode, 0) << installed.standardError;
    EXPECT_EQ (juce::JSON::parse (juce::String (installed.standardOutput))["plugins"][0]["category"].toString(), "Compressor Plugin");

    // A VST3 bundle's classes have no URI.
    const auto vst3 = run ({ "--list-plugins", synthOption() });
    EXPECT_FALSE (juce::JSON::parse (juce::String (vst3.standardOutput))["plugins"][0].hasProperty ("uri")) << vst3.standardOutput;

    ASSERT_TRUE ((work / "empty.lv2").createDirectory());
    ASSERT_TRUE ((work / "empty.lv2/manifest.ttl").replaceWithText ("@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"));
    // A copy of the reference's bundle, whose plugin the host already knows from LV2_PATH.
    ASSERT_TRUE (test::referenceSynthLv2Bundle().copyDirectoryTo (work / "copy/ReferenceSynth.lv2"));

    const std::tuple<std::string, std::map<std::string, std::optional<std::string>>, std::string> refused[] = {
        { "empty.lv2", {}, "RenderRunner: empty.lv2: its manifest.ttl names no LV2 plugin" },
        { "lv2:urn:quorvella:nothing", {}, "RenderRunner: lv2:urn:quorvella:nothing: no installed LV2 plugin has the URI urn:quorvella:nothing "
                                           "(nor one in the folders LV2_PATH names)" },
        { "copy/ReferenceSynth.lv2", lv2PathWithTheReference(),
          "RenderRunner: copy/ReferenceSynth.lv2: its plugin https://quorvella.invalid/plugins/ReferenceSynth has the URI of an installed plugin "
          "(or one in the folders LV2_PATH names), which the LV2 host would make in its place" },
    };

    for (const auto& [synth, environment, reason] : refused)
    {
        const auto result = run ({ "--render", "--synth=" + synth, "--seconds=0.2", "--out=none.wav" }, environment);
        EXPECT_EQ (result.exitCode, 1) << synth;
        EXPECT_TRUE (juce::String (result.standardError).contains ("RenderRunner: failed to load synth plugin\n" + reason + "\n")) << result.standardError;
        EXPECT_FALSE ((work / "none.wav").exists());
    }
}

// The suite judges an LV2 plugin as it judges a VST3 one, where the format lets it: the tail
// cannot be asked, and the allocations are the plugin library's own.
TEST_F (Lv2Plugins, TheCheckSuiteJudgesWhatTheFormatLetsItAsk)
{
    const auto result = run ({ "--check", synthOption (test::referenceSynthLv2Bundle()), "--check-only=renders,tail,state,allocations" });
    EXPECT_EQ (result.exitCode, 0) << result.standardError;

    const auto lines = juce::StringArray::fromLines (juce::String (result.standardError).trimEnd());
    ASSERT_EQ (lines.size(), 4) << result.standardError;
    EXPECT_EQ (lines[0], "PASS  renders  RMS -9.6 dBFS, peak 1.1 dBFS");
    EXPECT_EQ (lines[1], "PASS  tail  not applicable: an LV2 plugin has no way to report its tail");
    EXPECT_TRUE (lines[2].startsWith ("PASS  state  4 parameters and ")) << lines[2];
    EXPECT_EQ (lines[3], test::harnessCountsAllocations() ? "PASS  allocations  none in 265 calls of processBlock"
                                                          : "PASS  allocations  not measurable in this build");
}

// A patch saved from an LV2 render is the plugin's LV2 state, and gives that render again; a
// payload that is no state of the plugin (a VST3 build's) is warned about; a VST3 preset, which an
// LV2 plugin has none of, is refused before anything is written.
TEST_F (Lv2Plugins, APatchCarriesThePluginsLv2State)
{
    const auto lv2 = synthOption (test::referenceSynthLv2Bundle());
    const auto script = "--script=" + example ("scripts/a440.json");
    ASSERT_EQ (run ({ "--render", lv2, script, "--seconds=0.5", "--param=gain=0.2", "--param=waveform=0", "--save-patch=saved.json", "--out=first.wav" }).exitCode, 0);
    ASSERT_EQ (run ({ "--render", lv2, script, "--seconds=0.5", "--patch=saved.json", "--out=again.wav" }).exitCode, 0);
    ASSERT_EQ (run ({ "--render", lv2, script, "--seconds=0.5", "--out=plain.wav" }).exitCode, 0);

    EXPECT_EQ (bytesOf ("again.wav"), bytesOf ("first.wav"));
    EXPECT_NE (bytesOf ("plain.wav"), bytesOf ("first.wav"));

    // The VST3 build's kind of patch is no LV2 state: it is warned about, and the render plays
    // the plugin as it is.
    const auto vst3Patch = run ({ "--render", lv2, script, "--seconds=0.5", referencePatch ("vst3.json", R"({"gain": 0.2})"), "--out=vst3patch.wav" });
    EXPECT_EQ (vst3Patch.exitCode, 0) << vst3Patch.standardError;
    EXPECT_EQ (vst3Patch.standardError, "RenderRunner: warning -- could not apply preset " + (work / "vst3.json").getFullPathName().toStdString() + "\n");
    EXPECT_EQ (bytesOf ("vst3patch.wav"), bytesOf ("plain.wav"));

    const std::pair<const char*, const char*> refused[] = {
        { "--preset=saved.vstpreset", "RenderRunner: --preset= reads a VST3 preset, which an LV2 plugin has none of: --patch= gives it a state saved with --save-patch=\n" },
        { "--save-preset=saved.vstpreset", "RenderRunner: --save-preset= writes a VST3 preset, which an LV2 plugin has none of: --save-patch= saves its state\n" },
    };

    for (const auto& [option, message] : refused)
    {
        const auto result = run ({ "--render", lv2, script, "--seconds=0.5", option, "--out=refused.wav" });
        EXPECT_EQ (result.exitCode, 2) << option;
        EXPECT_EQ (result.standardError, message);
        EXPECT_FALSE ((work / "refused.wav").exists());
        EXPECT_FALSE ((work / "saved.vstpreset").exists());
    }
}

} // namespace quorvella
