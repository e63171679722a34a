// The check suite's HTML page (--html=) through the real harness and a real browser (Debian's
// chromium, headless): the page a person opens from disk shows every check with its verdict, the
// plot and playable audio of the checks that did not pass, order and filter buttons that work,
// a layout that fits a phone, and the very figures and findings of the JSON report.

#include "HarnessProcess.h"

#include "common/JsonText.h"
#include "support/HeadlessBrowser.h"
#include "support/PageMarkup.h"

#include <gtest/gtest.h>

namespace quorvella
{

namespace
{
    using namespace test;

    struct CheckPage : test::HarnessProcess
    {
        // The report's checks, in its order.
        static std::vector<juce::var> checksOf (const juce::var& report)
        {
            const auto* checks = report["checks"].getArray();
            return checks != nullptr ? std::vector<juce::var> (checks->begin(), checks->end()) : std::vector<juce::var>();
        }

        // The checks' names in the order the page shows them failed first: failed, then warned,
        // then the others, each in the suite's order.
        static juce::StringArray failedFirst (const juce::var& report)
        {
            auto checks = checksOf (report);
            const auto rank = [] (const juce::var& check) { return check["result"] == "failed" ? 0 : check["result"] == "warning" ? 1 : 2; };
            std::stable_sort (checks.begin(), checks.end(), [&] (const auto& a, const auto& b) { return rank (a) < rank (b); });
            juce::StringArray names;

            for (const auto& check : checks)
                names.add (check["name"].toString());

            return names;
        }

        // The page framed at a phone's width in a page of its own, which copies what the framed
        // page shows (its body's marks and rows) into its own document for --dump-dom.
        juce::String phoneView (const juce::File& page, const juce::String& fragment) const
        {
            const auto frame = page.getSiblingFile ("phone.html");
            frame.replaceWithText (R"(<!DOCTYPE html><html><body style="margin:0"><iframe id="framed" src=")" + HeadlessBrowser::fileUrl (page, fragment)
                                   + R"(" style="width:390px;height:844px;border:0"></iframe><script>
window.addEventListener("load", function () {
    var framed = document.getElementById("framed").contentDocument.body, copy = document.createElement("section");
    copy.id = "framed";
    Array.prototype.forEach.call(framed.attributes, function (a) { copy.setAttribute(a.name, a.value); });
    copy.innerHTML = framed.innerHTML;
    document.body.appendChild(copy);
});
</script></body></html>)");
            return HeadlessBrowser::fileUrl (frame);
        }
    };
}

// A passing run and a failing one, each page opened as a person would: at a desktop's width in
// its first view (failed first, every check shown), then at a phone's width in the suite's order
// showing one verdict, and pictured.
TEST_F (CheckPage, ShowsEveryCheckWithItsEvidenceAndItsButtonsWork)
{
    struct Case { const char* name; const char* fault; std::vector<std::string> options; int exitCode; const char* shown; bool linksClips; };
    const Case cases[] = {
        // Every check's audio, passed ones too: release's ten seconds are linked, not held.
        { "passing", nullptr, { "--check-only=renders,silence,release,realtimeCost", "--check-level=3", "--check-audio-all" }, 0, "skipped", true },
        // The restored state sounds different: state and stateParameters fail with a reference.
        { "failing", "forgetsParameter", { "--check-only=renders,state,stateParameters,release,realtimeCost", "--check-level=3" }, 6, "failed", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto page = work / (juce::String (c.name) + ".html");
        std::vector<std::string> arguments { "--check", synthOption(), "--html=" + page.getFullPathName().toStdString(), "--report=report.json" };
        arguments.insert (arguments.end(), c.options.begin(), c.options.end());

        if (c.fault != nullptr)
            arguments.push_back (referencePatch ("fault.json", juce::String (R"({"fault": ")") + c.fault + "\"}"));

        const auto result = run (arguments);
        ASSERT_EQ (result.exitCode, c.exitCode) << result.standardError;
        const auto report = juce::JSON::parse (work / "report.json");
        const auto checks = checksOf (report);
        ASSERT_TRUE (page.existsAsFile());

        // The first view: failed first, every check shown with its verdict in words; the evidence
        // of each check the report names audio for, and of no other.
        const auto desktop = HeadlessBrowser::dumpDom (HeadlessBrowser::fileUrl (page), 1280, 2000);
        ASSERT_EQ (desktop.exitCode, 0) << desktop.standardError;
        const juce::String dom (desktop.standardOutput);
        auto linkedClips = 0;
        const auto body = elements (dom, "body").at (0).attributes;
        EXPECT_EQ (body.count ("data-script-error"), 0u) << body.at ("data-script-error");
        EXPECT_EQ (body.at ("data-script"), "ran");
        EXPECT_EQ (body.at ("data-order"), "failed-first");

        const auto rows = elements (dom, "article");
        juce::StringArray shownOrder;

        for (const auto& row : rows)
            shownOrder.add (row.attributes.at ("data-check"));

        EXPECT_EQ (shownOrder, failedFirst (report));

        for (const auto& check : checks)
        {
            const auto name = check["name"].toString();
            SCOPED_TRACE (name);
            const auto row = std::find_if (rows.begin(), rows.end(), [&] (const auto& r) { return r.attributes.at ("data-check") == name; });
            ASSERT_NE (row, rows.end());
            EXPECT_EQ (row->attributes.count ("hidden"), 0u);
            EXPECT_EQ (row->attributes.at ("data-verdict"), check["result"].toString());
            EXPECT_TRUE (row->inner.contains ("<span class=\"verdict\">" + check["result"].toString() + "</span>"));

            const auto pictures = elements (row->inner, "img");
            const auto players = elements (row->inner, "audio");
            const auto& audio = check["audio"];
            ASSERT_EQ (pictures.size(), audio.isObject() ? 1u : 0u);
            ASSERT_EQ (players.size(), ! audio.isObject() ? 0u : audio["reference"].isString() ? 2u : 1u);

            for (const auto& picture : pictures)
            {
                const auto size = pngSize (contentAt (picture.attributes.at ("src"), page.getParentDirectory()));
                ASSERT_TRUE (size.has_value());
                EXPECT_GT (size->first, 0);
                EXPECT_GT (size->second, 0);
            }

            // A clip of at most 2 MiB is held in the page, a larger one linked beside it.
            for (const auto& player : players)
            {
                const auto& source = player.attributes.at ("src");
                const auto wav = contentAt (source, page.getParentDirectory());
                EXPECT_EQ (player.attributes.count ("controls"), 1u);
                EXPECT_GT (wavSamples (wav), 0);
                EXPECT_EQ (source.startsWith ("data:audio/wav;base64,"), wav.getSize() <= 2 * 1024 * 1024) << wav.getSize();
                linkedClips += source.startsWith ("data:") ? 0 : 1;
            }
        }

        EXPECT_EQ (linkedClips > 0, c.linksClips);

        // At a phone's width, in the suite's order, one verdict shown: the buttons the address
        // names were pressed, and nothing but a table of figures scrolls sideways.
        const auto phone = HeadlessBrowser::dumpDom (phoneView (page, juce::String ("order=suite&show=") + c.shown), 1280, 900);
        ASSERT_EQ (phone.exitCode, 0) << phone.standardError;
        const auto framed = elements (juce::String (phone.standardOutput), "section");
        ASSERT_EQ (framed.size(), 1u) << phone.standardOutput;
        const auto& phoneBody = framed[0].attributes;
        EXPECT_EQ (phoneBody.at ("data-script"), "ran");
        EXPECT_EQ (phoneBody.at ("data-view-width"), "390");
        EXPECT_LE (phoneBody.at ("data-page-width").getIntValue(), 390);

        const auto phoneRows = elements (framed[0].inner, "article");
        ASSERT_EQ (phoneRows.size(), checks.size());

        for (size_t i = 0; i < phoneRows.size(); ++i)
        {
            const auto& check = checks[i];
            EXPECT_EQ (phoneRows[i].attributes.at ("data-check"), check["name"].toString());
            EXPECT_EQ (phoneRows[i].attributes.count ("hidden") == 0, check["result"] == c.shown) << check["name"].toString();
        }

        for (const auto& button : elements (framed[0].inner, "button"))
            EXPECT_EQ (button.attributes.at ("aria-pressed"),
                       button.attributes.count ("data-order") ? (button.attributes.at ("data-order") == "suite" ? "true" : "false")
                                                              : (button.attributes.at ("data-show") == c.shown ? "true" : "false"));

        // A picture of the page, kept in the build folder for a person to look at.
        const auto screenshot = test::testOutputFolder().getChildFile (juce::String ("check-page-") + c.name + ".png");
        screenshot.deleteFile();
        const auto pictured = HeadlessBrowser::screenshot (HeadlessBrowser::fileUrl (page), screenshot, 1280, 2000);
        ASSERT_EQ (pictured.exitCode, 0) << pictured.standardError;
        const auto image = juce::ImageFileFormat::loadFrom (screenshot);
        EXPECT_EQ (image.getWidth(), 1280);
        EXPECT_TRUE (hasMoreThanOneColour (image));
    }
}

// Every figure the report holds of a check — what it measured, its limit, its time — and its
// finding are on the page, in the check's row, as the report writes them; the instrument's names
// are shown as the text they are, markup in them escaped (here the reference instrument's library
// in a bundle whose name is markup).
TEST_F (CheckPage, ShowsTheReportsFiguresFindingsAndNamesAsTheyAre)
{
    const juce::String instrument ("<b>Synth & \"Co\" <b>");
    const auto bundle = work / (instrument + ".vst3");
    const auto library = test::referenceSynthBundle().getChildFile ("Contents/x86_64-linux/ReferenceSynth.so");
    ASSERT_TRUE (bundle.getChildFile ("Contents/x86_64-linux").createDirectory());
    ASSERT_TRUE (library.createSymbolicLink (bundle.getChildFile ("Contents/x86_64-linux/" + instrument + ".so"), false));

    const auto result = run ({ "--check", synthOption (bundle), referencePatch ("voices.json", R"({"fault": "keepsVoices"})"), "--html=page.html",
                               "--report=report.json" });
    ASSERT_EQ (result.exitCode, 6) << result.standardError;
    const auto report = juce::JSON::parse (work / "report.json");

    const auto shown = HeadlessBrowser::dumpDom (HeadlessBrowser::fileUrl (work / "page.html"), 1280, 2000);
    ASSERT_EQ (shown.exitCode, 0) << shown.standardError;
    const juce::String dom (shown.standardOutput);
    const auto between = [&dom] (const char* start, const char* end) { return dom.fromFirstOccurrenceOf (start, false, false).upToFirstOccurrenceOf (end, false, false); };
    EXPECT_EQ (markupText (between ("<h1>", "</h1>")), instrument);
    EXPECT_EQ (markupText (between ("<dt>Bundle</dt><dd>", "</dd>")), bundle.getFullPathName());

    const auto rows = elements (dom, "article");
    ASSERT_EQ (rows.size(), CheckPage::checksOf (report).size());

    for (const auto& check : CheckPage::checksOf (report))
    {
        const auto name = check["name"].toString();
        SCOPED_TRACE (name);
        const auto row = std::find_if (rows.begin(), rows.end(), [&] (const auto& r) { return r.attributes.at ("data-check") == name; });
        ASSERT_NE (row, rows.end());

        std::map<juce::String, juce::String> expected;
        collectFigures ("measured", check["measured"], expected);
        collectFigures ("limit", check["limit"], expected);
        expected["seconds"] = toJsonText (check["seconds"]);
        EXPECT_EQ (markedFigures (row->inner), expected);

        const std::map<juce::String, const char*> findingMember { { "passed", "summary" }, { "warning", "warning" },
                                                                  { "failed", "failure" }, { "skipped", "reason" } };
        EXPECT_EQ (markupText (elements (row->inner, "p").at (0).inner), check[findingMember.at (check["result"].toString())].toString());
    }
}

} // namespace quorvella
