// Where the harness's outputs go and what it says about them: pipes are written (and never
// waited on), outputs that cannot be written are warned about, two outputs never share one
// file, inputs that are not regular files are refused, and a replaced file keeps its
// permissions, as writing it in place would.

#include "HarnessProcess.h"

#include "platform/FileSystem.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace quorvella
{

namespace
{
    // Fixture for the output tests. They name most files relative to the work folder, as in
    // --out=ref.wav, and then look for them under work, so a row's expected message can repeat the
    // option's text exactly.
    struct OutputFiles : test::HarnessProcess
    {
        // Uses EXPECT, because the fatal ASSERT macros work only in functions that return nothing.
        // mkfifo fails on a name that exists, so a test can make each pipe only once.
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
            // writing. The harness starts only after this, so the test would wait forever.
            explicit PipeReader (const std::string& pipe) : descriptor (::open (pipe.c_str(), O_RDONLY | O_NONBLOCK)) {}
            ~PipeReader() { ::close (descriptor); }

            // Call this after the harness has ended. The read stops at end of file, when no writer
            // is left, but also when the pipe is merely empty for the moment, so an earlier call
            // could miss the rest. What has been read is gone from the pipe.
            juce::String received() const
            {
                juce::MemoryBlock bytes;
                char chunk[4096];

                // A report of 10000 bytes comes as 4096, 4096 and 1808, and the next read gives 0.
                // An error gives -1 and ends the loop as well.
                for (ssize_t count; (count = ::read (descriptor, chunk, sizeof (chunk))) > 0;)
                    bytes.append (chunk, static_cast<size_t> (count));

                return bytes.toString();
            }

            int descriptor;
        };

        // The extra options go after the common ones and keep their order, so the last one passed
        // in is the last argument of the command. ReportsReachAPipeWhole relies on that.
        std::vector<std::string> render (std::vector<std::string> extra)
        {
            // The short length keeps each run quick, yet 0.2 s at 48000 Hz is still 9600 frames,
            // and at 24 bits in stereo 57600 bytes of audio. The size checks below rest on that.
            std::vector<std::string> arguments { "--render", synthOption(), "--script=" + example ("scripts/a440.json"), "--seconds=0.2",
                                                 "--timeout=60" };
            arguments.insert (arguments.end(), extra.begin(), extra.end());
            return arguments;
        }

        // Only the end is trimmed, so a message of two lines keeps the line break between them,
        // and the expected texts are written without a final one.
        static juce::String statusLine (const test::ProcessResult& result)
        {
            return juce::String (result.standardError).trimEnd();
        }

        // Whether a thread of the process is waiting in flock(), as the kernel shows it.
        static bool waitsForAFileLock (pid_t process)
        {
            // The kernel has one folder here for each thread, and its "syscall" file starts with
            // the number of the call the thread is blocked in, or with the word "running". The
            // number is compared as text, and a thread that has ended meanwhile gives an empty
            // text, which matches nothing.
            for (const auto& task : juce::File ("/proc/" + juce::String (process) + "/task").findChildFiles (juce::File::findDirectories, false))
                if (task.getChildFile ("syscall").loadFileAsString().upToFirstOccurrenceOf (" ", false, false) == juce::String (SYS_flock))
                    return true;

            return false;
        }
    };
}

// The pipe must be open for reading before the harness starts and be read after it ends: a pipe
// without a reader only brings a warning, as the next test shows.
TEST_F (OutputFiles, ReportsReachAPipeWhole)
{
    // Rendered with the same script and length as the comparisons below, so these find no
    // difference and exit with 0.
    ASSERT_EQ (run (render ({ "--out=ref.wav" })).exitCode, 0);

    struct Case { std::vector<std::string> arguments; const char* member; };
    // The pipes are made while this table is filled, by the calls to fifo(). In each row the
    // option that names the pipe has to come last, as the loop takes the path from there.
    const Case cases[] = {
        { render ({ "--metrics=" + fifo ("metrics") }), "peakDbFs" },
        { render ({ "--compare=ref.wav", "--compare-report=" + fifo ("compare") }), "differs" },
        { render ({ "--compare=ref.wav", "--junit=" + fifo ("junit") }), "<testsuite" },
        { { "--check", synthOption(), "--check-only=silence", "--report=" + fifo ("report") }, "checks" },
    };

    for (const auto& c : cases)
    {
        // Takes what follows the first "=" of the last argument, so "--metrics=/some/pipe" gives
        // "/some/pipe".
        const PipeReader reader (juce::String (c.arguments.back()).fromFirstOccurrenceOf ("=", false, false).toStdString());
        const auto result = run (c.arguments);
        ASSERT_EQ (result.exitCode, 0) << result.standardError;
        // Standard error is not compared as a whole, since a comparison also prints its verdict
        // there.
        EXPECT_FALSE (juce::String (result.standardError).contains ("warning")) << result.standardError;

        const auto received = reader.received();
        EXPECT_TRUE (received.contains (c.member)) << received;
        // This is the check for "whole": JSON that was cut short does not parse to an object, and
        // a cut JUnit report lacks its closing tag. The first character tells the two formats
        // apart.
        EXPECT_TRUE (received.startsWith ("{") ? juce::JSON::parse (received).isObject() : received.trimEnd().endsWith ("</testsuites>"))
            << received;
    }
}

// Covers three ways to fail: /dev/full opens but refuses every write for lack of space, a-file/
// uses a plain file as a folder, and the pipe has no reader. The render or check itself succeeded,
// so the exit code stays 0.
TEST_F (OutputFiles, OutputsThatCannotBeWrittenAreWarnedAbout)
{
    ASSERT_TRUE ((work / "a-file").replaceWithText ("not a folder"));
    ASSERT_EQ (run (render ({ "--out=ref.wav" })).exitCode, 0);
    fifo ("unread");

    struct Case { std::vector<std::string> arguments; const char* warning; };
    // Each text is the whole of standard error, so the order of lines counts too: warnings about
    // the comparison and JUnit reports come before the verdict, those about the HTML page after
    // it.
    const Case cases[] = {
        { render ({ "--metrics=/dev/full" }), "RenderRunner: warning -- could not write metrics file /dev/full" },
        { render ({ "--metrics=a-file/m.json" }), "RenderRunner: warning -- could not write metrics file a-file/m.json" },
        // A pipe nobody reads is not waited on.
        { render ({ "--metrics=unread" }), "RenderRunner: warning -- could not write metrics file unread" },
        { render ({ "--compare=ref.wav", "--compare-report=/dev/full" }),
          "RenderRunner: warning -- could not write comparison report /dev/full\nRenderRunner: compare: the same as ref.wav" },
        { render ({ "--compare=ref.wav", "--junit=a-file/j.xml" }),
          "RenderRunner: warning -- could not write JUnit report a-file/j.xml\nRenderRunner: compare: the same as ref.wav" },
        { render ({ "--compare=ref.wav", "--html=a-file/page.html" }),
          "RenderRunner: compare: the same as ref.wav\nRenderRunner: warning -- could not write HTML report a-file/page.html" },
        { render ({ "--compare=ref.wav", "--html=/dev/full" }),
          "RenderRunner: compare: the same as ref.wav\nRenderRunner: warning -- could not write HTML report /dev/full" },
        { { "--check", synthOption(), "--check-only=silence", "--report=/dev/full" },
          "PASS  silence  peak -144.0 dBFS\nCheckRunner: warning -- could not write check report /dev/full" },
        { { "--check", synthOption(), "--check-only=silence", "--html=a-file/page.html" },
          "PASS  silence  peak -144.0 dBFS\nCheckRunner: warning -- could not write HTML report a-file/page.html" },
        { { "--render-live", synthOption(), "--seconds=0.1", "--metrics=a-file/l.json" },
          "render-live: warning -- could not write metrics file a-file/l.json" },
    };

    for (const auto& c : cases)
    {
        const auto result = run (c.arguments);
        EXPECT_EQ (result.exitCode, 0) << c.warning;
        // Matters most for the unread pipe: opening it for writing in the ordinary way would block
        // until a reader came.
        EXPECT_FALSE (result.timedOut);
        EXPECT_EQ (statusLine (result), c.warning);
    }
}

TEST_F (OutputFiles, TwoOutputsNamingOneFileAreRefusedBeforeRendering)
{
    // Plain text is enough as a reference. The pair of names is refused before the reference is
    // read, or the message would be about the audio.
    ASSERT_TRUE ((work / "ref.wav").replaceWithText ("a reference"));
    // One of the two names is a link to the other, and there is no file behind either. That they
    // are one file must therefore come from following the link, not from comparing files that
    // exist.
    ASSERT_TRUE ((work / "link.wav").createSymbolicLink (work / "x.wav", true));

    struct Case { std::vector<std::string> arguments; const char* message; int exitCode; };
    // A message shows a path as it was typed, so --plot=./x.wav is reported as ./x.wav although it
    // clashes with x.wav.
    const Case cases[] = {
        { render ({ "--out=x.wav", "--metrics=x.wav" }), "RenderRunner: --out= and --metrics= both name x.wav", 2 },
        { render ({ "--out=x.wav", "--plot=./x.wav" }), "RenderRunner: --out= and --plot= both name ./x.wav", 2 },
        { render ({ "--out=x.wav", "--metrics=link.wav" }), "RenderRunner: --out= and --metrics= both name link.wav", 2 },
        { render ({ "--metrics=m.json", "--compare=ref.wav", "--compare-report=m.json" }),
          "RenderRunner: --metrics= and --compare-report= both name m.json", 2 },
        { render ({ "--out=x.wav", "--compare=ref.wav", "--html=x.wav" }), "RenderRunner: --out= and --html= both name x.wav", 2 },
        { render ({ "--compare=ref.wav", "--junit=r.html", "--html=r.html" }), "RenderRunner: --junit= and --html= both name r.html", 2 },
        { { "--render-live", synthOption(), "--out=l.wav", "--metrics=l.wav" }, "render-live: --out= and --metrics= both name l.wav", 2 },
        { { "--check", synthOption(), "--report=r.xml", "--junit=r.xml" }, "CheckRunner: --report= and --junit= both name r.xml", 2 },
        { { "--check", synthOption(), "--junit=r.html", "--html=r.html" }, "CheckRunner: --junit= and --html= both name r.html", 2 },
        // The page's judged audio goes beside it.
        { { "--check", synthOption(), "--report=p-audio/renders.png", "--html=p.html" },
          "CheckRunner: --report= and --html= both name p-audio/renders.png", 2 },
    };

    for (const auto& c : cases)
    {
        const auto result = run (c.arguments);
        EXPECT_EQ (result.exitCode, c.exitCode) << c.message;
        EXPECT_EQ (statusLine (result), juce::String (c.message) + ": each output needs a file of its own");
        EXPECT_EQ (result.standardOutput, "");
        EXPECT_FALSE ((work / "x.wav").exists());
        // Renders without --out= or --metrics= use default files under "tasks", so a missing
        // folder shows that those were not written either.
        EXPECT_FALSE ((work / "tasks").exists());
    }
}

// Two outputs are one file when the system reaches one file through their paths: every symbolic
// link followed, in the folders too, a link's text read from where the link is, and ".." taken
// from where the links before it lead; folders that do not exist yet are taken as they are.
// Outputs that only look alike stay allowed, and each is written where the system finds it.
TEST_F (OutputFiles, OutputsAreTheFilesTheSystemReachesThroughEveryLink)
{
    // Makes "o" and "o/sub" in one call. The links below lead into these two folders.
    ASSERT_TRUE ((work / "o/sub").createDirectory());
    ASSERT_EQ (::symlink (path ("o").c_str(), path ("l").c_str()), 0);
    // A link to a link: ll/b.wav leads to l/b.wav and from there to o/b.wav.
    ASSERT_EQ (::symlink ("l", path ("ll").c_str()), 0);
    // The parent of "d" is "o" and not the work folder, because ".." is taken where the link
    // leads. So d/../c.wav is o/c.wav.
    ASSERT_EQ (::symlink ("o/sub", path ("d").c_str()), 0);
    // The link's text counts from o/sub, where the link is, so it means o/real.json, a file that
    // does not exist yet.
    ASSERT_EQ (::symlink ("../real.json", path ("o/sub/m.json").c_str()), 0);

    // A refused pair names the file both would be (which stays unwritten); an allowed one, where
    // the WAV file and the metrics go.
    struct Case { const char* out; const char* metrics; bool refused; const char* wavAt; const char* metricsAt; };
    // The row with f.wav guards against shortening paths as text: "d/../f.wav" would become
    // "f.wav" and be refused, while the system finds o/f.wav, a different file. The rows with
    // o/new and o/real.json have targets that do not exist beforehand.
    const Case cases[] = {
        { "o/a.wav",     "l/a.wav",        true,  "o/a.wav",     nullptr },
        { "o/b.wav",     "ll/b.wav",       true,  "o/b.wav",     nullptr },
        { "o/c.wav",     "d/../c.wav",     true,  "o/c.wav",     nullptr },
        { "o/d.wav",     "o/sub/../d.wav", true,  "o/d.wav",     nullptr },
        { "o/new/e.wav", "l/new/e.wav",    true,  "o/new",       nullptr },
        { "o/real.json", "d/m.json",       true,  "o/real.json", nullptr },
        { "f.wav",       "d/../f.wav",     false, "f.wav",       "o/f.wav" },
        { "o/g.wav",     "o/sub/g.wav",    false, "o/g.wav",     "o/sub/g.wav" },
        { "h.wav",       "d/m.json",       false, "h.wav",       "o/real.json" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string ("--out=") + c.out + " --metrics=" + c.metrics);
        const auto result = run (render ({ std::string ("--out=") + c.out, std::string ("--metrics=") + c.metrics }));

        if (c.refused)
        {
            EXPECT_EQ (result.exitCode, 2);
            EXPECT_EQ (statusLine (result), juce::String ("RenderRunner: --out= and --metrics= both name ") + c.metrics
                                                + ": each output needs a file of its own");
            // For o/new/e.wav the path checked is the folder o/new, so a refused run must not have
            // made folders either.
            EXPECT_FALSE ((work / c.wavAt).exists());
            continue;
        }

        EXPECT_EQ (result.exitCode, 0) << result.standardError;
        // The content is checked and not the name: in the row with o/f.wav the metrics go into a
        // file that is called .wav.
        EXPECT_TRUE ((work / c.wavAt).loadFileAsString().startsWith ("RIFF"));
        EXPECT_TRUE (juce::JSON::parse ((work / c.metricsAt).loadFileAsString()).hasProperty ("peakDbFs"));
    }

    // A real.json in the work folder would mean that "d/../real.json" had been shortened as text
    // on the way to the link's target.
    EXPECT_FALSE ((work / "real.json").exists());
    // The metrics went through the link into o/real.json. Moving a finished file over the link's
    // own name would have replaced the link.
    EXPECT_TRUE ((work / "o/sub/m.json").isSymbolicLink());
}

// A run's outputs go in place while no other run of the harness puts its own (which a test holds
// up here): two runs writing the same files leave one run's WAV and metrics, never a mix.
TEST_F (OutputFiles, OutputsGoInPlaceWhileNoOtherRunPutsItsOwn)
{
    // A temporary folder of its own gives this test a lock file of its own, so other harness runs
    // on the machine neither hold it up nor wait for it.
    const auto temporary = work / "tmp";
    ASSERT_TRUE (temporary.createDirectory());
    ASSERT_TRUE ((work / "a.wav").replaceWithText ("old"));

    // Held by pointer so that the test can let go of the lock part-way. The file name has to be
    // the one the harness uses, or the harness would never wait.
    auto other = std::make_unique<platform::FileLock> (temporary.getChildFile ("quorvella-outputs.lock"));
    ASSERT_EQ (other->state(), platform::FileLock::State::held);

    const auto harness = start (render ({ "--out=a.wav", "--metrics=a.json" }), { { "TMPDIR", temporary.getFullPathName().toStdString() } });
    // The check of the old files means something only once the harness has reached the lock.
    // Before that they would be unchanged simply because the render was still going on.
    ASSERT_TRUE (test::waitUntil ([&] { return waitsForAFileLock (harness->processId()); }, 120000)) << harness->threadStacks();

    EXPECT_EQ ((work / "a.wav").loadFileAsString(), "old");
    EXPECT_FALSE ((work / "a.json").exists());

    // Lets the waiting harness go on. Without this, the wait() below would have nothing to wait
    // for but a stuck process.
    other.reset();
    const auto result = harness->wait();
    EXPECT_EQ (result.exitCode, 0) << result.standardError;
    // The old content has 3 bytes, the new WAV about 57600.
    EXPECT_GT ((work / "a.wav").getSize(), 10000);
    EXPECT_TRUE ((work / "a.json").existsAsFile());
}

// No process writes to the pipe, so an ordinary open for reading would block, and /dev/zero never
// ends, so reading it to its end would not finish. Both have to be recognised before they are
// read.
TEST_F (OutputFiles, InputsThatAreNotRegularFilesAreRefusedNotWaitedOn)
{
    const auto pipe = fifo ("pipe");

    struct Case { std::vector<std::string> arguments; int exitCode; const char* message; };
    const char* reason = ": it is a pipe, socket or terminal, not a regular file";
    // A MIDI file or a reference that cannot be read ends the run with 2. A script, patch or input
    // WAV only brings a warning, and the render goes on without it. The row without a message is
    // the device, whose reason is worded differently.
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
    // Giving a file to another user takes root's rights on Linux, so this test has to run as root.
    ASSERT_EQ (::chown (target.getFullPathName().toRawUTF8(), 1234, 2345), 0);

    ASSERT_EQ (run (render ({ "--out=private.wav" })).exitCode, 0);

    struct stat info {};
    ASSERT_EQ (::stat (target.getFullPathName().toRawUTF8(), &info), 0);
    // st_mode also holds the file type. The mask keeps the permission bits: 0100640 becomes 0640.
    EXPECT_EQ (info.st_mode & 07777, 0640u);
    EXPECT_EQ (info.st_uid, 1234u);
    EXPECT_EQ (info.st_gid, 2345u);
    // The earlier text has 7 bytes, so this shows that the file really was replaced and not just
    // left alone with its permissions.
    EXPECT_GT (target.getSize(), 1000);
}

// As a user without privileges (nobody): a file the user may not write is refused as writing it
// would be, and one the user may write in a folder the user may not is written where it is, once
// complete and the render's result known: a render that hangs at its end leaves it as it was.
TEST_F (OutputFiles, PermissionsAreThoseOfWritingTheFile)
{
    if (::access ("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "setpriv is not installed";

    // The other user has to be able to pass through the work folder to reach the two folders in
    // it.
    ASSERT_EQ (::chmod (work.path().getFullPathName().toRawUTF8(), 0755), 0);
    const auto open = work / "open", closed = work / "closed";
    ASSERT_TRUE (open.createDirectory() && closed.createDirectory());
    // Set explicitly, since the mode of a new folder is cut down by the umask of the test process.
    ASSERT_EQ (::chmod (open.getFullPathName().toRawUTF8(), 0777), 0);

    // In a folder open to everyone, a new file could be moved over this one whatever its own mode
    // is. The refusal must therefore come from the file's permissions.
    ASSERT_TRUE (open.getChildFile ("read-only.wav").replaceWithText ("earlier"));
    ASSERT_EQ (::chmod (open.getChildFile ("read-only.wav").getFullPathName().toRawUTF8(), 0444), 0);
    // The reverse case: the user may write this file but can make no temporary file beside it, so
    // it can only be written in place.
    ASSERT_TRUE (closed.getChildFile ("writable.wav").replaceWithText ("earlier"));
    ASSERT_EQ (::chmod (closed.getChildFile ("writable.wav").getFullPathName().toRawUTF8(), 0666), 0);

    // setpriv changes the user and group and then runs the harness in its own place, so the exit
    // code and output are the harness's.
    const auto asNobody = [&] (const juce::File& out, std::vector<std::string> extra = {})
    {
        std::vector<std::string> arguments { "--reuid=65534", "--regid=65534", "--clear-groups", test::harnessExecutable().getFullPathName().toStdString() };
        // Put in front, so the caller's extra options still come last. The empty --metrics= turns
        // off the metrics file, whose default place is in the work folder, where this user may not
        // write.
        extra.insert (extra.begin(), { "--out=" + out.getFullPathName().toStdString(), "--metrics=" });

        for (const auto& argument : render (extra))
            arguments.push_back (argument);

        return startProgram (juce::File ("/usr/bin/setpriv"), arguments, { { "HOME", open.getFullPathName().toStdString() } })->wait();
    };

    const auto refused = asNobody (open.getChildFile ("read-only.wav"));
    EXPECT_EQ (refused.exitCode, 2);
    EXPECT_EQ (statusLine (refused), "RenderRunner: failed to write WAV: " + open.getChildFile ("read-only.wav").getFullPathName());
    EXPECT_EQ (open.getChildFile ("read-only.wav").loadFileAsString(), "earlier");

    // This fault strikes only at release, after the audio is rendered. Had the file been written
    // in place by then, "earlier" would be gone. The run must come before the successful one
    // below, which replaces that text.
    const auto hungAtTheEnd = asNobody (closed.getChildFile ("writable.wav"),
                                        { referencePatch ("hangs-on-release.json", R"({"fault": "hangsOnRelease"})"), "--timeout=3" });
    EXPECT_EQ (hungAtTheEnd.exitCode, 3) << hungAtTheEnd.standardError;
    EXPECT_EQ (closed.getChildFile ("writable.wav").loadFileAsString(), "earlier");

    const auto inPlace = asNobody (closed.getChildFile ("writable.wav"));
    EXPECT_EQ (inPlace.exitCode, 0) << inPlace.standardError;
    EXPECT_GT (closed.getChildFile ("writable.wav").getSize(), 1000);
    EXPECT_TRUE (closed.getChildFile ("writable.wav").loadFileAsString().startsWith ("RIFF"));
}

} // namespace quorvella
