// Where the harness's outputs go and what it says about them: pipes are written (and never
// waited on), outputs that cannot be written are warned about, two outputs never share one
// file, inputs that are not regular files are refused, and a replaced file keeps its
// permissions, as writing it in place would.

#include "HarnessProcess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvella
{

namespace
{
    // What the tests below share: a named pipe, a reader that holds one open, and a short render
    // of 0.2 s to which each case adds the options it is about.
    struct OutputFiles : test::HarnessProcess
    {
        // Returns the full path so that a call can stand inside an option string. EXPECT is used
        // because a googletest ASSERT returns without a value and would not compile here. A name
        // can be used once per test, as mkfifo fails when the path exists.
        std::string fifo (const char* name)
        {
            EXPECT_EQ (::mkfifo (path (name).c_str(), 0666), 0);
            return path (name);
        }

        // The pipe held open for reading while the harness writes into it (smaller than the
        // pipe's buffer), then read.
        struct PipeReader
        {
            // Without O_NONBLOCK, opening a pipe for reading waits until someone opens it for
            // writing, and the harness is only started after this constructor returns.
            explicit PipeReader (const std::string& pipe) : descriptor (::open (pipe.c_str(), O_RDONLY | O_NONBLOCK)) {}
            ~PipeReader() { ::close (descriptor); }

            juce::String received() const
            {
                juce::MemoryBlock bytes;
                char chunk[4096];

                // Ends at 0, once the writers have closed their end, and also at -1, which a
                // non-blocking read gives when the pipe is empty but still open for writing.
                // Either way it does not wait, so call it after the harness has ended.
                for (ssize_t count; (count = ::read (descriptor, chunk, sizeof (chunk))) > 0;)
                    bytes.append (chunk, static_cast<size_t> (count));

                return bytes.toString();
            }

            // Owned by this object. It must stay open across the whole run: the system discards
            // what is left in a pipe once its last descriptor closes.
            int descriptor;
        };

        // The extra options go last, which ReportsReachAPipeWhole relies on to find the pipe's
        // path in the final argument.
        std::vector<std::string> render (std::vector<std::string> extra)
        {
            std::vector<std::string> arguments { "--render", synthOption(), "--script=" + example ("scripts/a440.json"), "--seconds=0.2",
                                                 "--timeout=60" };
            arguments.insert (arguments.end(), extra.begin(), extra.end());
            return arguments;
        }

        // Drops the final newline, so the tables can give messages without it. Newlines between
        // two messages stay and must be matched.
        static juce::String statusLine (const test::ProcessResult& result)
        {
            return juce::String (result.standardError).trimEnd();
        }
    };
}

TEST_F (OutputFiles, ReportsReachAPipeWhole)
{
    // The comparisons below use the same script and length as this reference, so they find no
    // difference and exit with 0.
    ASSERT_EQ (run (render ({ "--out=ref.wav" })).exitCode, 0);

    struct Case { std::vector<std::string> arguments; const char* member; };
    // The pipes are all made while this table is built, before the first run.
    const Case cases[] = {
        { render ({ "--metrics=" + fifo ("metrics") }), "peakDbFs" },
        { render ({ "--compare=ref.wav", "--compare-report=" + fifo ("compare") }), "differs" },
        { render ({ "--compare=ref.wav", "--junit=" + fifo ("junit") }), "<testsuite" },
        { { "--check", synthOption(), "--check-only=silence", "--report=" + fifo ("report") }, "checks" },
    };

    for (const auto& c : cases)
    {
        // Takes the path after the first "=" of the last argument, so "--junit=/w/junit" gives
        // "/w/junit". The reader has to exist before the run, because a pipe without one is given
        // up on with a warning, as the next test shows.
        const PipeReader reader (juce::String (c.arguments.back()).fromFirstOccurrenceOf ("=", false, false).toStdString());
        const auto result = run (c.arguments);
        ASSERT_EQ (result.exitCode, 0) << result.standardError;
        EXPECT_FALSE (juce::String (result.standardError).contains ("warning")) << result.standardError;

        const auto received = reader.received();
        EXPECT_TRUE (received.contains (c.member)) << received;
        // Each format is checked for its end as well as its start: a JSON report cut short would
        // not parse to an object, and a cut JUnit report would lack its closing tag.
        EXPECT_TRUE (received.startsWith ("{") ? juce::JSON::parse (received).isObject() : received.trimEnd().endsWith ("</testsuites>"))
            << received;
    }
}

TEST_F (OutputFiles, OutputsThatCannotBeWrittenAreWarnedAbout)
{
    // A regular file used as a folder makes "a-file/m.json" impossible to create even for root,
    // whom permission bits would not stop.
    ASSERT_TRUE ((work / "a-file").replaceWithText ("not a folder"));
    ASSERT_EQ (run (render ({ "--out=ref.wav" })).exitCode, 0);
    fifo ("unread");

    struct Case { std::vector<std::string> arguments; const char* warning; };
    // /dev/full can be opened, but writing to it fails as on a full disk, so these cases fail
    // later than the a-file ones. The order of lines counts too: the comparison result follows its
    // report's warning, while the check's PASS line comes before it.
    const Case cases[] = {
        { render ({ "--metrics=/dev/full" }), "RenderRunner: warning -- could not write metrics file /dev/full" },
        { render ({ "--metrics=a-file/m.json" }), "RenderRunner: warning -- could not write metrics file a-file/m.json" },
        // A pipe nobody reads is not waited on.
        { render ({ "--metrics=unread" }), "RenderRunner: warning -- could not write metrics file unread" },
        { render ({ "--compare=ref.wav", "--compare-report=/dev/full" }),
          "RenderRunner: warning -- could not write comparison report /dev/full\nRenderRunner: compare: the same as ref.wav" },
        { render ({ "--compare=ref.wav", "--junit=a-file/j.xml" }),
          "RenderRunner: warning -- could not write JUnit report a-file/j.xml\nRenderRunner: compare: the same as ref.wav" },
        { { "--check", synthOption(), "--check-only=silence", "--report=/dev/full" },
          "PASS  silence  peak -144.0 dBFS\nCheckRunner: warning -- could not write check report /dev/full" },
        { { "--render-live", synthOption(), "--seconds=0.1", "--metrics=a-file/l.json" },
          "render-live: warning -- could not write metrics file a-file/l.json" },
    };

    for (const auto& c : cases)
    {
        const auto result = run (c.arguments);
        // A report that is lost does not change the exit code: the render, comparison or check
        // itself succeeded.
        EXPECT_EQ (result.exitCode, 0) << c.warning;
        EXPECT_FALSE (result.timedOut);
        EXPECT_EQ (statusLine (result), c.warning);
    }
}

TEST_F (OutputFiles, TwoOutputsNamingOneFileAreRefusedBeforeRendering)
{
    // Text is enough for a reference here, as the clash of names is expected to be reported before
    // its content matters.
    ASSERT_TRUE ((work / "ref.wav").replaceWithText ("a reference"));
    // Ties the two names together by a symbolic link whose target does not exist, so a clash has
    // to be found without a file to look at.
    ASSERT_TRUE ((work / "link.wav").createSymbolicLink (work / "x.wav", true));

    struct Case { std::vector<std::string> arguments; const char* message; int exitCode; };
    // The message repeats the second option's value as it was typed: x.wav and ./x.wav are
    // reported as ./x.wav.
    const Case cases[] = {
        { render ({ "--out=x.wav", "--metrics=x.wav" }), "RenderRunner: --out= and --metrics= both name x.wav", 2 },
        { render ({ "--out=x.wav", "--plot=./x.wav" }), "RenderRunner: --out= and --plot= both name ./x.wav", 2 },
        { render ({ "--out=x.wav", "--metrics=link.wav" }), "RenderRunner: --out= and --metrics= both name link.wav", 2 },
        { render ({ "--metrics=m.json", "--compare=ref.wav", "--compare-report=m.json" }),
          "RenderRunner: --metrics= and --compare-report= both name m.json", 2 },
        { { "--render-live", synthOption(), "--out=l.wav", "--metrics=l.wav" }, "render-live: --out= and --metrics= both name l.wav", 2 },
        { { "--check", synthOption(), "--report=r.xml", "--junit=r.xml" }, "CheckRunner: --report= and --junit= both name r.xml", 2 },
    };

    for (const auto& c : cases)
    {
        const auto result = run (c.arguments);
        EXPECT_EQ (result.exitCode, c.exitCode) << c.message;
        EXPECT_EQ (statusLine (result), juce::String (c.message) + ": each output needs a file of its own");
        EXPECT_EQ (result.standardOutput, "");
        // exists() follows links, so the dangling link made above does not count as an output.
        EXPECT_FALSE ((work / "x.wav").exists());
        EXPECT_FALSE ((work / "tasks").exists());
    }
}

TEST_F (OutputFiles, InputsThatAreNotRegularFilesAreRefusedNotWaitedOn)
{
    const auto pipe = fifo ("pipe");

    struct Case { std::vector<std::string> arguments; int exitCode; const char* message; };
    const char* reason = ": it is a pipe, socket or terminal, not a regular file";
    // The exit code depends on the input's role. Without its MIDI file or reference audio the run
    // is refused with 2, whereas a script, patch or input WAV is skipped with a warning and the
    // render goes on to exit with 0. A null message selects the wording for devices below.
    const Case cases[] = {
        { render ({ "--midi=pipe" }), 2, "RenderRunner: could not read MIDI file pipe" },
        { render ({ "--compare=pipe" }), 2, "RenderRunner: could not read reference audio pipe" },
        { render ({ "--script=pipe" }), 0, "RenderRunner: warning -- could not read script pipe" },
        { render ({ "--patch=pipe" }), 0, "RenderRunner: warning -- could not apply preset pipe" },
        { render ({ "--input-wav=pipe" }), 0, "RenderRunner: warning -- could not load input wav pipe" },
        { render ({ "--midi=/dev/zero" }), 2, nullptr },
    };

    for (const auto& c : cases)
    {
        const auto result = run (c.arguments);
        // Nothing opens the pipe for writing, so a plain blocking open would keep the harness
        // waiting until the time limit.
        EXPECT_FALSE (result.timedOut);
        EXPECT_EQ (result.exitCode, c.exitCode) << result.standardError;

        if (c.message != nullptr)
            EXPECT_EQ (statusLine (result), juce::String (c.message) + reason);
        else
            EXPECT_EQ (statusLine (result), "RenderRunner: could not read MIDI file /dev/zero: it is a device, not a regular file");
    }
}

TEST_F (OutputFiles, AReplacedFileKeepsItsPermissionsAndOwner)
{
    const auto target = work / "private.wav";
    ASSERT_TRUE (target.replaceWithText ("earlier"));
    ASSERT_EQ (::chmod (target.getFullPathName().toRawUTF8(), 0640), 0);
    // Giving a file to another user needs root's privileges, so this test has to run as root. The
    // ids are arbitrary, chosen to differ from those a newly created file would get.
    ASSERT_EQ (::chown (target.getFullPathName().toRawUTF8(), 1234, 2345), 0);

    ASSERT_EQ (run (render ({ "--out=private.wav" })).exitCode, 0);

    struct stat info {};
    ASSERT_EQ (::stat (target.getFullPathName().toRawUTF8(), &info), 0);
    // The mask drops the file type and keeps the permission bits with setuid, setgid and sticky,
    // so an added special bit would fail too.
    EXPECT_EQ (info.st_mode & 07777, 0640u);
    EXPECT_EQ (info.st_uid, 1234u);
    EXPECT_EQ (info.st_gid, 2345u);
    // Shows that the file was replaced: "earlier" is 7 bytes, while 0.2 s of 48 kHz stereo at 24
    // bits is 9600 * 6 = 57600 bytes of samples.
    EXPECT_GT (target.getSize(), 1000);
}

// As a user without privileges (nobody): a file the user may not write is refused as writing it
// would be, and one the user may write in a folder the user may not is written where it is.
TEST_F (OutputFiles, PermissionsAreThoseOfWritingTheFile)
{
    if (::access ("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "setpriv is not installed";

    // The other user has to pass through the work folder to reach anything in it.
    ASSERT_EQ (::chmod (work.path().getFullPathName().toRawUTF8(), 0755), 0);
    const auto open = work / "open", closed = work / "closed";
    ASSERT_TRUE (open.createDirectory() && closed.createDirectory());
    // Anyone may create and rename files here, so putting a new file in place of read-only.wav
    // would succeed. Only the file's own mode can be the ground for refusing it.
    ASSERT_EQ (::chmod (open.getFullPathName().toRawUTF8(), 0777), 0);

    ASSERT_TRUE (open.getChildFile ("read-only.wav").replaceWithText ("earlier"));
    ASSERT_EQ (::chmod (open.getChildFile ("read-only.wav").getFullPathName().toRawUTF8(), 0444), 0);
    ASSERT_TRUE (closed.getChildFile ("writable.wav").replaceWithText ("earlier"));
    // The opposite pairing: the file takes writes from anyone, but its folder, left as it was
    // created, has no room for a temporary file of this user.
    ASSERT_EQ (::chmod (closed.getChildFile ("writable.wav").getFullPathName().toRawUTF8(), 0666), 0);

    const auto asNobody = [&] (const juce::File& out)
    {
        // Dropping the supplementary groups matters, as a group kept from root could still grant
        // access. What follows the options is the program setpriv runs.
        std::vector<std::string> arguments { "--reuid=65534", "--regid=65534", "--clear-groups", test::harnessExecutable().getFullPathName().toStdString() };

        // The empty metrics option leaves the WAV as the only file written, so the exit code
        // speaks for that file alone.
        for (const auto& argument : render ({ "--out=" + out.getFullPathName().toStdString(), "--metrics=" }))
            arguments.push_back (argument);

        // HOME is moved to a folder this user can write, as the inherited one may belong to root.
        return startProgram (juce::File ("/usr/bin/setpriv"), arguments, { { "HOME", open.getFullPathName().toStdString() } })->wait();
    };

    const auto refused = asNobody (open.getChildFile ("read-only.wav"));
    EXPECT_EQ (refused.exitCode, 2);
    EXPECT_EQ (statusLine (refused), "RenderRunner: failed to write WAV: " + open.getChildFile ("read-only.wav").getFullPathName());
    EXPECT_EQ (open.getChildFile ("read-only.wav").loadFileAsString(), "earlier");

    const auto inPlace = asNobody (closed.getChildFile ("writable.wav"));
    EXPECT_EQ (inPlace.exitCode, 0) << inPlace.standardError;
    EXPECT_GT (closed.getChildFile ("writable.wav").getSize(), 1000);
    EXPECT_TRUE (closed.getChildFile ("writable.wav").loadFileAsString().startsWith ("RIFF"));
}

} // namespace quorvella
