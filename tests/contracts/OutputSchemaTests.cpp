// The harness's JSON outputs against the schemas in schemas/, through the real harness process:
// every mode that writes JSON, on the reference instrument (some of its faults among them), its
// LV2 build and a third-party effect, with failed renders, checks and jobs among the results. And
// each schema refusing a real output made wrong, so that a schema that takes anything cannot pass.

#include "e2e/HarnessProcess.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <optional>

namespace quorvella
{

namespace
{
    // Debian's Python, for which scripts/setup.sh installs python3-jsonschema.
    const juce::File python ("/usr/bin/python3");

    // The exit code of the reference instrument's whole suite: its wrapper allocates in
    // processBlock, which only a build that counts allocations sees.
    const int referenceSuiteExit = test::harnessCountsAllocations() ? 6 : 0;

    /** One run of the harness: its arguments, the exit code it must end with, and the file its
        standard output is kept in for what it prints only there (its last line in another
        file where that line is of another kind: a batch's summary). */
    struct HarnessRun
    {
        // Placeholders stay in the text until perform expands them just before the run, because
        // paths and patch files need a live fixture.
        std::vector<std::string> arguments;
        // Several rows want a failure: 5 where a render differs from its --compare= file, 6 where
        // a check fails, 4 for a batch with a crashed job. Any other code than this one stops the
        // test.
        int exitCode = 0;
        // Empty when the run's output goes to files it names itself; perform then drops the
        // standard output once the exit code is checked.
        std::string printedTo = {};
        // Has an effect only together with printedTo, since perform returns before looking at it
        // when that is empty.
        std::string lastLineTo = {};
    };

    /** Files of the work folder that must match a schema (with `lines`, one document a line). */
    struct Checked
    {
        // The base name: "metrics" stands for metrics.schema.json in the schemas folder.
        std::string schema;
        // All of these go to the validator in one call, so a schema gets one verdict for the whole
        // list.
        std::vector<std::string> files;
        // Needed for .jsonl files of more than one line, which are not one JSON document as a
        // whole.
        bool lines = false;
    };

    // One row of the table: the inputs are written, the runs go in order and the checks come last.
    // The order of the runs matters, because a later one may read what an earlier one wrote, as
    // --compare=chord.wav does.
    struct OutputCase
    {
        // Used as the last part of the gtest name, so it must be unique in the table and hold just
        // letters, digits and underscores.
        const char* name;
        std::vector<std::pair<std::string, std::string>> inputs;    // written into the work folder first
        std::vector<HarnessRun> runs;
        std::vector<Checked> checked;
    };

    // The steps both parameterised tests share: expand a table row's text, run the harness on it,
    // and hand the resulting files to the validator.
    struct OutputSchemas : test::HarnessProcess
    {
        /** The tables' placeholders made real: {reference}, {pair}, {lv2}, {effect} and {examples}
            the paths of the build's bundles, the third-party effect and the examples folder;
            {patch:FAULT} a patch file of the reference instrument whose state holds that fault. */
        std::string expand (const std::string& text) const
        {
            // The fixed placeholders go first; replace() changes each occurrence, so a jobs file
            // may name {examples} on several lines.
            auto expanded = juce::String (text)
                                .replace ("{reference}", test::referenceSynthBundle().getFullPathName())
                                .replace ("{pair}", test::referencePairBundle().getFullPathName())
                                .replace ("{lv2}", test::referenceSynthLv2Bundle().getFullPathName())
                                .replace ("{effect}", test::thirdPartyBundle().getFullPathName())
                                .replace ("{examples}", test::examplesFolder().getFullPathName());

            // Each turn takes the first patch placeholder left and puts a path in its place, so
            // the loop ends when indexOf gives -1. That holds as long as no path itself contains
            // "{patch:".
            for (auto start = expanded.indexOf ("{patch:"); start >= 0; start = expanded.indexOf ("{patch:"))
            {
                // Searching from start matters in a JSON line, where other braces stand around the
                // placeholder. The placeholder must be closed, or end would be -1.
                const auto end = expanded.indexOfChar (start, '}');
                // Seven is the length of "{patch:". In "--patch={patch:nan}" start is 8 and end
                // 18, so characters 15 to 17 give "nan".
                const auto fault = expanded.substring (start + 7, end);
                // Writes the patch file as a side effect and gives a whole --patch= option. A
                // fault named twice uses the same file name with the same content.
                const auto option = juce::String (referencePatch (fault + ".patch", "{\"fault\": \"" + fault + "\"}"));
                // The braces go too: for {patch:nan} that is 18 + 1 - 8 = 11 characters. What
                // follows the "=" is put in, since the text around it already has its own --patch=
                // or "patch" member.
                expanded = expanded.replaceSection (start, end + 1 - start, option.fromFirstOccurrenceOf ("=", false, false));
            }

            return expanded.toStdString();
        }

        /** Runs the harness, expecting its exit code; keeps what it printed as the run says. */
        void perform (const HarnessRun& r)
        {
            // The ASSERT below needs a function that returns void, and it leaves just this
            // function. A caller must ask HasFatalFailure() before it goes on.
            std::vector<std::string> arguments;
            std::string shown;

            for (const auto& argument : r.arguments)
            {
                arguments.push_back (expand (argument));
                // Collects the arguments as expanded, so that a failure shows the command with its
                // real paths.
                shown += " " + arguments.back();
            }

            const auto result = run (arguments);
            // The harness's standard error is part of the message, as a wrong exit code alone
            // would not tell which step went wrong.
            ASSERT_EQ (result.exitCode, r.exitCode) << shown << "\n" << result.standardError;

            if (r.printedTo.empty())
                return;

            // Without trimEnd the final newline would give an empty last line, and that would be
            // taken for the summary below.
            auto printed = juce::StringArray::fromLines (juce::String (result.standardOutput).trimEnd());

            if (! r.lastLineTo.empty())
            {
                (work / r.lastLineTo).replaceWithText (printed[printed.size() - 1]);
                // Taken out after it is written, so the remaining file holds lines of one kind. A
                // batch of one job prints two lines: the first ends up in printedTo, the second in
                // lastLineTo.
                printed.remove (printed.size() - 1);
            }

            (work / r.printedTo).replaceWithText (printed.joinIntoString ("\n"));
        }

        /** The validator's verdict on files of the work folder. */
        test::ProcessResult validate (const std::string& schema, const std::vector<std::string>& files, bool lines = false)
        {
            // The program started is Python, so the script is its first argument; then come the
            // optional --lines, the schema and the files, in that order.
            std::vector<std::string> arguments { test::jsonValidatorScript().getFullPathName().toStdString() };

            if (lines)
                arguments.push_back ("--lines");

            arguments.push_back (test::schemasFolder().getChildFile (schema + ".schema.json").getFullPathName().toStdString());

            for (const auto& file : files)
                arguments.push_back (path (file.c_str()));

            // Blocks until the validator ends. The tests read exit code 0 as a match and 1 as a
            // refusal, with the reasons on standard error.
            return startProgram (python, arguments)->wait();
        }
    };

    // OutputSchemas brings the fixture and its helpers, WithParamInterface brings GetParam();
    // TEST_P needs both in one class.
    struct ValidOutputs : OutputSchemas, testing::WithParamInterface<OutputCase> {};

    // A case is shown by its name (also in the test list CTest reads), not its bytes.
    void PrintTo (const OutputCase& c, std::ostream* out) { *out << c.name; }

    // Called once, where the suite is instantiated and no fixture exists yet, which is why the
    // rows keep their placeholders. ValuesIn copies the vector, so a temporary will do.
    std::vector<OutputCase> outputCases()
    {
        const std::string chord = "--script={examples}/scripts/chord.json";

        // A row that gives no exit code expects 0. Among the renders chord.wav must come first,
        // since the comparisons read it: the same script again ends with 0, while another script,
        // a longer render and a NaN patch end with 5. The resumed batch expects 4 like the first,
        // because its crashing job is still in the jobs file. The plugin queries name a printedTo
        // file each, as their JSON goes to standard output.
        return {
            { "Renders", {},
              { { { "--render", "--synth={reference}", chord, "--seconds=1", "--out=chord.wav", "--metrics=chord.json" } },
                { { "--render", "--synth={reference}", chord, "--seconds=1", "--out=same.wav", "--metrics=same.json",
                    "--compare=chord.wav", "--compare-report=same.compare.json" } },
                { { "--render", "--synth={reference}", "--script={examples}/scripts/a440.json", "--seconds=1", "--out=a440.wav",
                    "--metrics=a440.json", "--compare=chord.wav", "--compare-report=a440.compare.json" }, 5 },
                { { "--render", "--synth={reference}", chord, "--seconds=2", "--out=longer.wav", "--metrics=longer.json",
                    "--compare=chord.wav", "--compare-report=longer.compare.json" }, 5 },
                { { "--render", "--synth={reference}", chord, "--patch={patch:nan}", "--seconds=1", "--bit-depth=32", "--out=nan.wav",
                    "--metrics=nan.json", "--compare=chord.wav", "--compare-report=nan.compare.json" }, 5 },
                { { "--render", "--synth={reference}", chord, "--patch={patch:inf}", "--seconds=0.3", "--out=inf.wav", "--metrics=inf.json" } },
                { { "--render", "--synth={reference}", chord, "--patch={patch:silentFirstSecond}", "--seconds=0.3", "--out=silent.wav",
                    "--metrics=silent.json" } },
                { { "--render", "--synth={reference}", "--seconds=0", "--out=empty.wav", "--metrics=empty.json" } },
                { { "--render", "--synth={lv2}", chord, "--seconds=0.5", "--out=lv2.wav", "--metrics=lv2.json" } },
                { { "--render", "--synth={effect}", "--input-wav={examples}/input/tone-1khz.wav", "--seconds=0.5", "--out=effect.wav",
                    "--metrics=effect.json" } } },
              { { "metrics", { "chord.json", "same.json", "a440.json", "longer.json", "nan.json", "inf.json", "silent.json", "empty.json",
                               "lv2.json", "effect.json" } },
                { "compare-report", { "same.compare.json", "a440.compare.json", "longer.compare.json", "nan.compare.json" } } } },

            { "CheckReports", {},
              { { { "--check", "--synth={reference}", "--report=reference.json", "--check-audio=reference-audio" }, referenceSuiteExit },
                { { "--check", "--synth={reference}", "--patch={patch:nan}", "--check-level=1", "--report=nan.json", "--check-audio=nan-audio",
                    "--check-audio-all" }, 6 },
                { { "--check", "--synth={reference}", "--patch={patch:crash}", "--check-level=1", "--report=crash.json" }, 6 },
                { { "--check", "--synth={reference}", "--patch={patch:randomises}", "--check-only=deterministic", "--report=randomises.json" } },
                { { "--check", "--synth={pair}", "--plugin=ReferenceSynthPair Square", "--check-only=programs", "--report=pair.json" } },
                { { "--check", "--synth={effect}", "--check-level=3", "--report=effect.json" } } },
              { { "check-report", { "reference.json", "nan.json", "crash.json", "randomises.json", "pair.json", "effect.json" } } } },

            // Jobs that render, differ, crash, hang, find no synth and name no render; then the
            // batch resumed from its report, which keeps the rendered job.
            { "Batches",
              { { "jobs.jsonl",
                  "{\"id\": \"renders\", \"script\": \"{examples}/scripts/chord.json\", \"seconds\": 0.5, \"out\": \"out/renders.wav\", \"plot\": \"out/renders.png\"}\n"
                  "{\"id\": \"differs\", \"script\": \"{examples}/scripts/a440.json\", \"seconds\": 0.5, \"out\": \"out/differs.wav\", \"compare\": \"reference.wav\"}\n"
                  "{\"id\": \"crashes\", \"patch\": \"{patch:crash}\", \"seconds\": 0.5, \"out\": \"out/crashes.wav\"}\n"
                  "{\"id\": \"hangs\", \"patch\": \"{patch:hang}\", \"seconds\": 0.5, \"timeout\": 1, \"out\": \"out/hangs.wav\"}\n"
                  "{\"id\": \"no-synth\", \"synth\": \"missing.vst3\", \"out\": \"out/no-synth.wav\"}\n"
                  "{\"id\": \"unknown-member\", \"bogus\": 1}\n"
                  "not a JSON object\n" } },
              { { { "--render", "--synth={reference}", chord, "--seconds=0.5", "--out=reference.wav", "--metrics=" } },
                { { "--batch=jobs.jsonl", "--synth={reference}", "--jobs=2", "--batch-report=report.jsonl" }, 4, "lines.jsonl", "summary.json" },
                { { "--batch=jobs.jsonl", "--synth={reference}", "--jobs=2", "--batch-report=report.jsonl", "--resume" }, 4, "resumed.jsonl",
                  "resumed-summary.json" } },
              { { "batch-job-line", { "lines.jsonl", "resumed.jsonl" }, true },
                { "batch-summary", { "summary.json", "resumed-summary.json" } },
                { "batch-report", { "report.jsonl" }, true },
                { "metrics", { "out/renders.json", "out/differs.json" } },
                { "compare-report", { "out/differs.compare.json" } } } },

            { "PluginQueries", {},
              { { { "--list-plugins", "--synth={reference}" }, 0, "plugins-reference.json" },
                { { "--list-plugins", "--synth={pair}" }, 0, "plugins-pair.json" },
                { { "--list-plugins", "--synth={lv2}" }, 0, "plugins-lv2.json" },
                { { "--list-plugins", "--synth={effect}" }, 0, "plugins-effect.json" },
                { { "--list-params", "--synth={reference}" }, 0, "params-reference.json" },
                { { "--list-params", "--synth={lv2}" }, 0, "params-lv2.json" },
                { { "--list-params", "--synth={effect}" }, 0, "params-effect.json" },
                { { "--list-programs", "--synth={reference}" }, 0, "programs-reference.json" },
                { { "--list-programs", "--synth={pair}", "--plugin=ReferenceSynthPair Square" }, 0, "programs-pair.json" },
                { { "--list-programs", "--synth={lv2}" }, 0, "programs-lv2.json" } },
              { { "list-plugins-line", { "plugins-reference.json", "plugins-pair.json", "plugins-lv2.json", "plugins-effect.json" } },
                { "list-params-line", { "params-reference.json", "params-lv2.json", "params-effect.json" } },
                { "list-programs-line", { "programs-reference.json", "programs-pair.json", "programs-lv2.json" } } } },

            { "LiveRenders", {},
              { { { "--render-live", "--synth={reference}", "--metrics=reference.json" } },
                { { "--render-live", "--synth={reference}", "--patch={patch:inf}", "--out-channels=2", "--metrics=inf.json" } },
                { { "--render-live", "--synth={effect}", "--metrics=effect.json" } } },
              { { "live-render-result", { "reference.json", "inf.json", "effect.json" } } } },
        };
    }
}

TEST_P (ValidOutputs, MatchTheirSchemas)
{
    // A reference into the parameter gtest holds, which outlives the test body.
    const auto& outputs = GetParam();

    // Expanding a jobs file also writes the patch files its lines name, so they are there before
    // the batch reads them.
    for (const auto& [name, text] : outputs.inputs)
        ASSERT_TRUE ((work / name).replaceWithText (expand (text)));

    for (const auto& r : outputs.runs)
    {
        perform (r);

        // A failed ASSERT in perform returns from perform alone. Without this the next run would
        // start without the files it depends on, and its failure would hide the first.
        if (HasFatalFailure())
            return;
    }

    for (const auto& checked : outputs.checked)
    {
        // Looked for before validating, so that a file the harness did not write is reported by
        // its name. It covers files no option named, such as out/renders.json beside the job's
        // WAV.
        for (const auto& file : checked.files)
            ASSERT_TRUE ((work / file).existsAsFile()) << file;

        const auto verdict = validate (checked.schema, checked.files, checked.lines);
        // An EXPECT, so one failing schema does not keep the rest of the case from being checked.
        EXPECT_EQ (verdict.exitCode, 0) << checked.schema << ":\n" << verdict.standardError;
    }
}

// The generator puts the case's name where gtest would put an index, as in
// Harness/ValidOutputs.MatchTheirSchemas/Renders.
INSTANTIATE_TEST_SUITE_P (Harness, ValidOutputs, testing::ValuesIn (outputCases()),
                          [] (const testing::TestParamInfo<OutputCase>& each) { return std::string (each.param.name); });

namespace
{
    /** A real output made wrong in one member: a file the run wrote, or kept of what it printed;
        the member at a dotted path ("checks.0.passed") removed or given another value (JSON
        text). The schema must take the output and refuse it made wrong, saying `expected`. */
    struct WrongCase
    {
        const char* name;
        // Goes through the same perform as the valid cases, so its placeholders, exit code and
        // printed files work alike.
        HarnessRun run;
        // Relative to the work folder. It is validated as it stands, then parsed to make the wrong
        // document.
        const char* output;
        const char* schema;
        // Numbers in the path index arrays. The last part must name a member of an object, because
        // the change is made with setProperty or removeProperty.
        const char* member;
        // Empty means the member is removed. Being optional keeps that apart from any JSON value,
        // null among them.
        std::optional<const char*> wrongValue;
        // A part of the validator's message that names the member or its value, so a refusal for
        // another reason does not pass.
        const char* expected;
    };

    // A fixture type of its own, because a parameterised suite takes its values from one parameter
    // type.
    struct WrongOutputs : OutputSchemas, testing::WithParamInterface<WrongCase> {};

    void PrintTo (const WrongCase& c, std::ostream* out) { *out << c.name; }

    // Where in a document the dotted path leads: the object that holds its last part.
    juce::DynamicObject* holderOf (const juce::var& document, const juce::StringArray& path)
    {
        // Copying a var that holds an object shares the object by reference count. The walk
        // therefore ends at the document's own object, and a change made there shows when the
        // document is written out.
        auto at = document;

        // Stops one part short. For "checks.0.result", "checks" gives the array and 0 its first
        // element, and "result" is left to the caller. For "status" there is no step, and the
        // document itself is the holder.
        for (int i = 0; i < path.size() - 1; ++i)
            at = at.isArray() ? at[path[i].getIntValue()] : at[juce::Identifier (path[i])];

        // Null when the path leads to something that is not an object; the test asserts on that.
        // The pointer stays valid while the caller keeps the document.
        return at.getDynamicObject();
    }

    // Shared by the three metrics cases, each of which changes its output in another way.
    const HarnessRun shortRender { { "--render", "--synth={reference}", "--seconds=0.2", "--out=short.wav", "--metrics=short.json" } };
    // AreRefused writes the jobs.jsonl this names. With its single good job the batch ends with 0
    // and prints one job line and one summary.
    const HarnessRun oneJobBatch { { "--batch=jobs.jsonl", "--synth={reference}", "--batch-report=report.jsonl" }, 0, "line.json", "summary.json" };

    // The member is written with dots, but the validator's message in JSON path form:
    // "checks.0.result" is reported as $.checks[0].result. A member with a value that the schema
    // does not know, such as loudnessLufs or outputs.wav, is added rather than changed. The shared
    // runs above are defined first in the same source, so they are built before this table copies
    // them.
    const WrongCase wrongCases[] = {
        { "MetricsWithoutAMember", shortRender, "short.json", "metrics", "peakDbFs", std::nullopt, "'peakDbFs' is a required property" },
        { "MetricsWithATextLevel", shortRender, "short.json", "metrics", "windows.0.rmsDb", "\"loud\"", "at $.windows[0].rmsDb:" },
        { "MetricsWithAMemberOfItsOwn", shortRender, "short.json", "metrics", "loudnessLufs", "-14.0", "'loudnessLufs' was unexpected" },
        { "ComparisonWithoutItsVerdict",
          { { "--render", "--synth={reference}", "--seconds=0.2", "--out=short.wav", "--metrics=", "--compare={examples}/input/tone-1khz.wav",
              "--compare-report=compare.json" }, 5 },
          "compare.json", "compare-report", "differs", std::nullopt, "'differs' is a required property" },
        { "CheckWithAnUnknownResult",
          { { "--check", "--synth={reference}", "--check-only=silence", "--report=check.json" } },
          "check.json", "check-report", "checks.0.result", "\"ok\"", "at $.checks[0].result: 'ok' is not one of" },
        { "CheckWithListedFigures",
          { { "--check", "--synth={reference}", "--check-only=silence", "--report=check.json" } },
          "check.json", "check-report", "checks.0.measured", "[]", "at $.checks[0].measured: [] is not of type 'object'" },
        { "JobLineWithoutItsStatus", oneJobBatch, "line.json", "batch-job-line", "status", std::nullopt, "'status' is a required property" },
        { "SummaryWithATextCount", oneJobBatch, "summary.json", "batch-summary",
          "summary.workers", "\"1\"", "at $.summary.workers: '1' is not of type 'integer'" },
        { "ReportLineWithAnUnknownOutput", oneJobBatch, "report.jsonl", "batch-report", "outputs.wav", "\"short.wav\"", "'wav' was unexpected" },
        { "PluginListWithATextFlag", { { "--list-plugins", "--synth={reference}" }, 0, "printed.json" }, "printed.json", "list-plugins-line",
          "plugins.0.instrument", "\"yes\"", "at $.plugins[0].instrument: 'yes' is not of type 'boolean'" },
        { "ParameterWithoutAnId", { { "--list-params", "--synth={pair}" }, 0, "printed.json" }, "printed.json", "list-params-line",
          "parameters.0.id", std::nullopt, "at $.parameters[0]: 'id' is a required property" },
        { "ProgramListWithATextProgram", { { "--list-programs", "--synth={pair}", "--plugin=ReferenceSynthPair Square" }, 0, "printed.json" },
          "printed.json", "list-programs-line", "current", "\"square\"", "at $.current: 'square' is not of type 'integer', 'null'" },
        { "LiveResultWithoutItsChannels", { { "--render-live", "--synth={reference}", "--seconds=0.2", "--metrics=live.json" } }, "live.json",
          "live-render-result", "perChannelDb", std::nullopt, "'perChannelDb' is a required property" },
    };
}

TEST_P (WrongOutputs, AreRefused)
{
    // The jobs file below is written for each case, though just the batch cases read it.
    const auto& wrong = GetParam();
    (work / "jobs.jsonl").replaceWithText ("{\"id\": \"short\", \"seconds\": 0.2, \"out\": \"short.wav\"}\n");
    perform (wrong.run);
    // Turns a failure inside perform into the end of this test, before its missing output is read.
    ASSERT_FALSE (HasFatalFailure());

    const auto text = (work / wrong.output).loadFileAsString();
    // The unchanged output must pass first, or a schema that refuses everything would pass this
    // test. No --lines is needed even for report.jsonl, which holds a single line here.
    const auto right = validate (wrong.schema, { wrong.output });
    ASSERT_EQ (right.exitCode, 0) << right.standardError;

    const auto document = juce::JSON::parse (text);
    // The empty last argument turns off quote handling, so the path is split at its dots alone.
    const auto path = juce::StringArray::fromTokens (wrong.member, ".", "");
    auto* holder = holderOf (document, path);
    // A path that no longer fits the output fails here, with the output shown, and not as a null
    // pointer below.
    ASSERT_NE (holder, nullptr) << wrong.member << " in " << text;

    // fromString reads a bare value, so "\"1\"" becomes the text 1 and not a number, which is what
    // the type checks are to refuse.
    if (wrong.wrongValue.has_value())
        holder->setProperty (path[path.size() - 1], juce::JSON::fromString (*wrong.wrongValue));
    else
        holder->removeProperty (path[path.size() - 1]);

    // Written under another name, which leaves the harness's own output as it was; true puts the
    // JSON on one line.
    ASSERT_TRUE ((work / "wrong.json").replaceWithText (juce::JSON::toString (document, true)));
    const auto refused = validate (wrong.schema, { "wrong.json" });
    // Python also ends with 1 on an uncaught exception, so the code alone does not prove a
    // refusal; the message below does.
    EXPECT_EQ (refused.exitCode, 1) << refused.standardError;
    EXPECT_NE (refused.standardError.find (wrong.expected), std::string::npos) << refused.standardError;
}

// Names each test by its case, as for the valid outputs.
INSTANTIATE_TEST_SUITE_P (Harness, WrongOutputs, testing::ValuesIn (wrongCases),
                          [] (const testing::TestParamInfo<WrongCase>& each) { return std::string (each.param.name); });

} // namespace quorvella
