/*
 * Gives the fuzz targets a real file to read, a way to stop on a failed check, and measures of
 * nesting. Every input goes through one scratch folder per process, which remembers the names it
 * handed out so that it can delete those files at exit. Failures to write end in the same abort as
 * failed checks, so a target never goes on with a partly written file.
 */
#include "FuzzSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace quorvella::fuzz
{

namespace
{
    // The scratch folder, made on first use and removed with what is in it when the process
    // exits normally (a crashing input leaves it behind, as the input is kept anyway).
    class ScratchFolder
    {
    public:
        ScratchFolder()
        {
            struct stat info {};
            const std::string base = (::stat ("/dev/shm", &info) == 0 && S_ISDIR (info.st_mode)) ? "/dev/shm" : "/tmp";
            // The process id keeps fuzzers running side by side out of each other's files.
            path = base + "/quorvella-fuzz-" + std::to_string (::getpid());
            ::mkdir (path.c_str(), 0700);
        }

        ~ScratchFolder()
        {
            // rmdir removes only an empty folder, so the files have to go first.
            for (const auto& name : written)
                ::unlink ((path + "/" + name).c_str());

            ::rmdir (path.c_str());
        }

        std::string fileFor (const char* fileName)
        {
            const std::string name (fileName);

            // Targets reuse the same name for each input; recording it once keeps the list from
            // growing over a long run.
            if (std::find (written.begin(), written.end(), name) == written.end())
                written.push_back (name);

            return path + "/" + name;
        }

    private:
        std::string path;
        std::vector<std::string> written;
    };

    ScratchFolder& scratchFolder()
    {
        static ScratchFolder folder;
        return folder;
    }

    // depth is the number of containers around the value, and scalars leave deepest alone: {"a":
    // [1, []]} gives 1 for the object, 2 for the array and 3 for the empty one inside.
    void collectDepth (const juce::var& value, int depth, int& deepest)
    {
        if (const auto* array = value.getArray())
        {
            deepest = juce::jmax (deepest, depth + 1);

            for (const auto& element : *array)
                collectDepth (element, depth + 1, deepest);
        }
        else if (auto* object = value.getDynamicObject())
        {
            deepest = juce::jmax (deepest, depth + 1);

            for (const auto& property : object->getProperties())
                collectDepth (property.value, depth + 1, deepest);
        }
    }
}

juce::File writeInputFile (const uint8_t* data, size_t size, const char* fileName)
{
    const auto path = scratchFolder().fileFor (fileName);
    auto* out = std::fopen (path.c_str(), "wb");

    if (out == nullptr)
        fail ("the scratch file cannot be opened", juce::String (path));

    const auto written = size == 0 ? 0 : std::fwrite (data, 1, size, out);
    // Closing flushes buffered bytes, so a full disk may show up only here.
    const auto closed = std::fclose (out) == 0;

    if (written != size || ! closed)
        fail ("the scratch file cannot be written", juce::String (path));

    return juce::File (juce::String (path));
}

void fail (const char* what, const juce::String& details)
{
    std::fprintf (stderr, "\n==== fuzz check failed: %s\n", what);

    if (details.isNotEmpty())
        std::fprintf (stderr, "     %s\n", details.toRawUTF8());

    std::fflush (stderr);
    std::abort();
}

int nestingDepth (const juce::var& value)
{
    auto deepest = 0;
    collectDepth (value, 0, deepest);
    return deepest;
}

int nestingDepth (const juce::XmlElement& element)
{
    // Iterative, one level at a time, so that a deep document cannot exhaust the stack here.
    std::vector<const juce::XmlElement*> level { &element };
    auto depth = 0;

    while (! level.empty())
    {
        ++depth;
        std::vector<const juce::XmlElement*> next;

        for (const auto* e : level)
            for (const auto* child : e->getChildIterator())
                if (! child->isTextElement())
                    next.push_back (child);

        // Once the deepest level has been counted, next is empty and the loop ends.
        level = std::move (next);
    }

    return depth;
}

} // namespace quorvella::fuzz
