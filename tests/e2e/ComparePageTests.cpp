// The page of a render compared with its reference (--render --compare= --html=) through the real
// harness and a real browser (Debian's chromium, headless): it opens from disk with nothing
// fetched and no script, says whether the render differs and why, shows the very figures of the
// comparison report and of the metrics, the plot --plot= draws, and players whose sources are the
// rendered WAV and the reference themselves.

#include "HarnessProcess.h"

#include "support/HeadlessBrowser.h"
#include "support/PageMarkup.h"

#include <gtest/gtest.h>

namespace quorvella
{

namespace
{
    using namespace test;

    struct ComparePage : HarnessProcess
    {
        std::vector<std::string> render (const char* seconds, const std::string& out, std::vector<std::string> extra = {})
        {
            std::vector<std::string> arguments { "--render", synthOption(), "--script=" + example ("scripts/chord.json"), "--seconds=" + std::string (seconds),
                                                 "--out=" + out, "--timeout=60" };
            arguments.insert (arguments.end(), extra.begin(), extra.end());
            return arguments;
        }

        juce::MemoryBlock bytesOf (const juce::String& relative) const
        {
            juce::MemoryBlock bytes;
            EXPECT_TRUE ((work / relative).loadFileAsData (bytes)) << relative;
            return bytes;
        }
    };
}

// A render that matches its reference and two that differ, one in its sound (its clips too long
// to be held, so linked beside the page) and one in its length; each page read in the browser
// and pictured.
TEST_F (ComparePage, ShowsTheReportsFiguresThePlotAndBothClips)
{
    struct Case
    {
        const char* name;
        const char* seconds;
        const char* referenceSeconds;
        const char* fault;          // the rendered instrument's, from the reference instrument's state
        const char* out;            // the rendered WAV, its name shown as the text it is
        bool plotOption;            // --plot= given too: the page holds that very picture
        int exitCode;
        bool clipsLinked;
    };
    const Case cases[] = {
        { "same", "1", "1", nullptr, "render.wav", true, 0, false },
        { "differs", "8", "8", "silentFirstSecond", "a <b>&'x\".wav", false, 5, true },
        { "length", "1.5", "1", nullptr, "render.wav", false, 5, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto folder = juce::String (c.name) + "/";
        const auto out = folder + c.out, reference = folder + "ref.wav", page = folder + "page.html";
        ASSERT_EQ (run (render (c.referenceSeconds, reference.toStdString())).exitCode, 0);

        std::vector<std::string> extra { "--compare=" + reference.toStdString(), "--metrics=" + (folder + "m.json").toStdString(),
                                         "--compare-report=" + (folder + "c.json").toStdString(), "--html=" + page.toStdString() };

        if (c.plotOption)
            extra.push_back ("--plot=" + (folder + "plot.png").toStdString());

        if (c.fault != nullptr)
            extra.push_back (referencePatch ("fault.json", juce::String (R"({"fault": ")") + c.fault + "\"}"));

        const auto result = run (render (c.seconds, out.toStdString(), extra));
        ASSERT_EQ (result.exitCode, c.exitCode) << result.standardError;
        EXPECT_FALSE (juce::String (result.standardError).contains ("warning")) << result.standardError;
        const auto metrics = juce::JSON::parse (work / (folder + "m.json"));
        const auto report = juce::JSON::parse (work / (folder + "c.json"));
        ASSERT_TRUE (report.isObject());

        const auto shown = HeadlessBrowser::dumpDom (HeadlessBrowser::fileUrl (work / page), 1280, 2000);
        ASSERT_EQ (shown.exitCode, 0) << shown.standardError;
        const juce::String dom (shown.standardOutput);

        // Nothing runs and nothing is fetched: every address is a data: URI or a file beside the page.
        EXPECT_FALSE (dom.contains ("<script"));
        EXPECT_FALSE (dom.contains ("http:") || dom.contains ("https:"));

        EXPECT_EQ (markupText (dom.fromFirstOccurrenceOf ("<h1>", false, false).upToFirstOccurrenceOf (" <span", false, false)), juce::String (c.out));
        EXPECT_EQ (elements (dom, "p").at (0).attributes.at ("data-differs"), report["differs"] ? "true" : "false");
        EXPECT_EQ (markupText (elements (dom, "p").at (0).inner),
                   juce::String (report["differs"] ? "The render differs from its reference" : "The render matches its reference")
                       + (report["reason"].isString() ? ": " + report["reason"].toString() : juce::String()));

        // Every figure of the report and the metrics, as they write it, and no other.
        std::map<juce::String, juce::String> expected;
        collectFigures ("comparison", report, expected);
        collectFigures ("metrics", metrics, expected);
        EXPECT_EQ (markedFigures (dom), expected);

        const auto pictures = elements (dom, "img");
        ASSERT_EQ (pictures.size(), 1u);
        const auto plot = contentAt (pictures[0].attributes.at ("src"), (work / page).getParentDirectory());
        const auto size = pngSize (plot);
        ASSERT_TRUE (size.has_value());
        EXPECT_GT (size->first, 0);
        EXPECT_GT (size->second, 0);

        if (c.plotOption)
        {
            EXPECT_EQ (plot, bytesOf (folder + "plot.png"));
        }

        // The players play the rendered WAV and the reference, held when at most 2 MiB, else linked.
        const auto players = elements (dom, "audio");
        ASSERT_EQ (players.size(), 2u);

        for (const auto& [player, file] : { std::pair (players[0], out), std::pair (players[1], reference) })
        {
            const auto& source = player.attributes.at ("src");
            const auto wav = contentAt (source, (work / page).getParentDirectory());
            EXPECT_EQ (player.attributes.count ("controls"), 1u);
            EXPECT_GT (wavSamples (wav), 0);
            EXPECT_EQ (wav, bytesOf (file));
            EXPECT_EQ (! source.startsWith ("data:audio/wav;base64,"), c.clipsLinked) << wav.getSize();
        }

        // A picture of the page, kept in the build folder for a person to look at.
        const auto screenshot = testOutputFolder().getChildFile (juce::String ("compare-page-") + c.name + ".png");
        screenshot.deleteFile();
        const auto pictured = HeadlessBrowser::screenshot (HeadlessBrowser::fileUrl (work / page), screenshot, 1280, 1400);
        ASSERT_EQ (pictured.exitCode, 0) << pictured.standardError;
        const auto image = juce::ImageFileFormat::loadFrom (screenshot);
        EXPECT_EQ (image.getWidth(), 1280);
        EXPECT_TRUE (hasMoreThanOneColour (image));
    }
}

// Without --compare= there is no comparison and no page: the render writes what it writes without
// --html=, byte for byte, as it treats --compare-report= and --junit=.
TEST_F (ComparePage, WithoutAReferenceThereIsNoPage)
{
    const auto plain = run (render ("0.5", "plain.wav", { "--metrics=plain.json" }));
    const auto paged = run (render ("0.5", "paged.wav", { "--metrics=paged.json", "--html=page.html" }));
    ASSERT_EQ (paged.exitCode, 0) << paged.standardError;
    EXPECT_EQ (paged.standardError, plain.standardError);
    EXPECT_EQ (paged.standardOutput, plain.standardOutput);
    EXPECT_EQ (bytesOf ("paged.wav"), bytesOf ("plain.wav"));
    EXPECT_FALSE ((work / "page.html").exists());
}

} // namespace quorvella
