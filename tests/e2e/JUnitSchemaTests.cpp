// The JUnit reports of the three modes that write them (the check suite, the comparison and the
// batch), passed and failed, judged by xmllint against the JUnit schema that CI servers read
// (schemas/junit.xsd); and reports the format does not allow, which xmllint must refuse.

#include "HarnessProcess.h"

#include <gtest/gtest.h>

namespace quorvella
{

namespace
{
    struct JUnitSchema : test::HarnessProcess
    {
        // xmllint's judgement of a file of the work folder against the schema: exit code 0 when
        // the file is valid, else 3 and its messages on standard error.
        test::ProcessResult validate (const std::string& file)
        {
            return startProgram (juce::File ("/usr/bin/xmllint"),
                                 { "--noout", "--schema", test::schemasFolder().getChildFile ("junit.xsd").getFullPathName().toStdString(), file })->wait();
        }
    };
}

TEST_F (JUnitSchema, TheReportsOfEveryModeAreValid)
{
    const auto chord = "--script=" + example ("scripts/chord.json");
    ASSERT_EQ (run ({ "--render", synthOption(), chord, "--seconds=0.2", "--out=reference.wav" }).exitCode, 0);

    // A job that renders, one whose length its render refuses, and a line that names no render.
    (work / "jobs.jsonl").replaceWithText (R"({"id": "good", "out": "good.wav", "seconds": 0.2})" "\n"
                                           R"({"id": "refused", "out": "refused.wav", "seconds": -1})" "\n"
                                           "[]\n");

    struct Case
    {
        const char* report;
        std::vector<std::string> arguments;
        int exitCode;
        std::vector<const char*> holds;     // what the case is there to put in the report
    };

    const Case cases[] = {
        { "compare-same.xml", { "--render", chord, "--seconds=0.2", "--out=same.wav", "--compare=reference.wav" }, 0, { "<system-out>" } },
        { "compare-differs.xml", { "--render", chord, "--seconds=0.2", "--out=sine.wav", "--patch=" + example ("patches/sine.json"),
                                   "--compare=reference.wav" }, 5, { "<failure message=" } },
        // At level 3 the fault's blocks of 37 differ from blocks of 512 (a warning), and allocations
        // is skipped: it runs from level 5.
        { "check-passes.xml", { "--check", referencePatch ("control-rate.json", R"({"fault": "controlRate"})"),
                                "--check-only=renders,blockSize,allocations", "--check-level=3" }, 0,
          { "<property name=\"level\" value=\"3\"/>", "<system-out>warning: ", "<skipped message=" } },
        { "check-fails.xml", { "--check", referencePatch ("nan.json", R"({"fault": "nan"})"), "--check-only=renders" }, 6, { "<failure message=" } },
        { "batch.xml", { "--batch=jobs.jsonl" }, 2, { "<system-out>", "name=\"refused\"", "name=\"line-3\"" } },
    };

    for (const auto& c : cases)
    {
        auto arguments = c.arguments;
        arguments.push_back (synthOption());
        arguments.push_back (std::string ("--junit=") + c.report);
        const auto result = run (arguments);
        ASSERT_EQ (result.exitCode, c.exitCode) << c.report << ": " << result.standardError;

        const auto report = (work / c.report).loadFileAsString();

        for (const auto* text : c.holds)
            EXPECT_TRUE (report.contains (text)) << c.report << " lacks " << text << ":\n" << report;

        const auto judged = validate (c.report);
        EXPECT_EQ (judged.exitCode, 0) << c.report << ":\n" << judged.standardError;
    }
}

// The schema holds reports to the format: xmllint refuses each of these, for its fault.
TEST_F (JUnitSchema, ReportsTheFormatDoesNotAllowAreRefused)
{
    struct Case
    {
        const char* report;
        const char* xml;
        const char* message;
    };

    const Case cases[] = {
        { "unnamed.xml", R"(<testsuites><testsuite name="s" tests="1" failures="0" errors="0"><testcase classname="s"/></testsuite></testsuites>)",
          "Element 'testcase': The attribute 'name' is required but missing." },
        { "uncounted.xml", R"(<testsuites><testsuite name="s"><testcase name="c"/></testsuite></testsuites>)",
          "Element 'testsuite': The attribute 'tests' is required but missing." },
        { "skipped-in-testsuites.xml", R"(<testsuites skipped="1"><testsuite name="s" tests="0" failures="0" errors="0"/></testsuites>)",
          "Element 'testsuites', attribute 'skipped': The attribute 'skipped' is not allowed." },
        { "time-in-words.xml", R"(<testsuites><testsuite name="s" tests="0" failures="0" errors="0" time="2 s"/></testsuites>)",
          "Element 'testsuite', attribute 'time': [facet 'pattern'] The value '2 s' is not accepted by the pattern" },
        { "failure-outside-a-case.xml",
          R"(<testsuites><testsuite name="s" tests="1" failures="1" errors="0"><failure message="m"/></testsuite></testsuites>)",
          "Element 'failure': This element is not expected." },
    };

    for (const auto& c : cases)
    {
        (work / c.report).replaceWithText (c.xml);
        const auto judged = validate (c.report);
        EXPECT_EQ (judged.exitCode, 3) << c.report;
        EXPECT_NE (judged.standardError.find (c.message), std::string::npos) << c.report << ":\n" << judged.standardError;
    }
}

} // namespace quorvella
