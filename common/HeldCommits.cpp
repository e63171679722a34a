/*
 * Keeps finished output files waiting beside their targets' names until they are put in place or
 * thrown away. While a HeldCommits lives, hold() collects commits in one process-wide list guarded
 * by a mutex; take() empties it, and carryOut() or discard() settles what was taken. The two text
 * functions carry such a list as JSON.
 */
#include "HeldCommits.h"

#include "platform/FileSystem.h"

#include <mutex>

namespace quorvella
{

namespace
{
    std::mutex holderLock;
    // Null means commits are not held at all, while an empty list means holding is on with nothing
    // waiting yet.
    std::vector<PendingCommit>* holder = nullptr;   // the live HeldCommits' outputs, if one lives

    // The written file's content put into the target as it is (the target keeps its identity,
    // owner and permissions), then the written file deleted.
    bool copyInto (const juce::File& written, const juce::File& target)
    {
        juce::FileInputStream in (written);
        auto copied = false;

        {
            juce::FileOutputStream out (target, 1 << 16);

            // Writing starts at the beginning with the old content cut off, and the byte count is
            // compared with the source's length so that a short copy counts as failed.
            copied = in.openedOk() && out.openedOk() && out.setPosition (0) && out.truncate().wasOk()
                     && out.writeFromInputStream (in, -1) == in.getTotalLength();
            // Buffered bytes may fail only when flushed, so the status is read afterwards.
            out.flush();
            copied = copied && out.getStatus().wasOk();
        }

        written.deleteFile();
        return copied;
    }
}

bool PendingCommit::operator== (const PendingCommit& other) const
{
    return written == other.written && target == other.target && intoTarget == other.intoTarget;
}

HeldCommits::HeldCommits()
{
    const std::lock_guard<std::mutex> lock (holderLock);
    jassert (holder == nullptr);
    holder = new std::vector<PendingCommit>();
}

HeldCommits::~HeldCommits()
{
    // This comes before the lock because take() locks the same mutex, which is not recursive.
    discard (take());
    const std::lock_guard<std::mutex> lock (holderLock);
    delete holder;
    holder = nullptr;
}

std::vector<PendingCommit> HeldCommits::take()
{
    return takeHeld();
}

std::vector<PendingCommit> HeldCommits::takeHeld()
{
    const std::lock_guard<std::mutex> lock (holderLock);
    // The exchange leaves an empty list behind, so holding goes on after a take.
    return holder != nullptr ? std::exchange (*holder, {}) : std::vector<PendingCommit>();
}

bool HeldCommits::hold (const PendingCommit& commit)
{
    const std::lock_guard<std::mutex> lock (holderLock);

    if (holder == nullptr)
        return false;

    // Completed again: the newer content is what the target is to become.
    for (auto it = holder->begin(); it != holder->end(); ++it)
    {
        if (it->target == commit.target)
        {
            // Holding A and then B for one target leaves only B, and A is deleted; when both name
            // the same written file, it must survive.
            if (it->written != commit.written)
                it->written.deleteFile();

            holder->erase (it);
            break;
        }
    }

    holder->push_back (commit);
    return true;
}

// Lets a reader see a target's new content while it is still held back; a target without a held
// commit is returned unchanged.
juce::File writtenContentOf (const juce::File& target)
{
    const std::lock_guard<std::mutex> lock (holderLock);

    if (holder != nullptr)
        for (const auto& commit : *holder)
            if (commit.target == target)
                return commit.written;

    return target;
}

bool putInPlace (const PendingCommit& commit)
{
    if (commit.intoTarget)
        return copyInto (commit.written, commit.target);

    if (platform::moveFileOver (commit.written, commit.target))
        return true;

    // A failed move leaves no temporary file behind, so the commit cannot be tried again.
    commit.written.deleteFile();
    return false;
}

juce::Array<juce::File> carryOut (const std::vector<PendingCommit>& commits)
{
    juce::Array<juce::File> failed;

    // Returns before the lock, so a command without outputs never waits for another process.
    if (commits.empty())
        return failed;

    // One command's outputs go in place while no other harness process puts its own: two runs
    // that write the same files leave all of one run's, never a mix of both.
    const platform::FileLock others (platform::temporaryFolder().getChildFile ("quorvella-outputs.lock"), platform::FileLock::Taking::waiting);

    // A failure does not stop the rest; its target is reported to the caller.
    for (const auto& commit : commits)
        if (! putInPlace (commit))
            failed.add (commit.target);

    return failed;
}

void discard (const std::vector<PendingCommit>& commits)
{
    for (const auto& commit : commits)
        commit.written.deleteFile();
}

juce::String commitsToText (const std::vector<PendingCommit>& commits)
{
    juce::Array<juce::var> list;

    for (const auto& commit : commits)
    {
        auto entry = std::make_unique<juce::DynamicObject>();
        entry->setProperty ("written", commit.written.getFullPathName());
        entry->setProperty ("target", commit.target.getFullPathName());
        entry->setProperty ("intoTarget", commit.intoTarget);
        // The var takes over ownership through the object's reference count.
        list.add (juce::var (entry.release()));
    }

    return juce::JSON::toString (list, true);
}

std::vector<PendingCommit> commitsFromText (const juce::String& text)
{
    std::vector<PendingCommit> commits;
    const auto parsed = juce::JSON::parse (text);

    if (const auto* list = parsed.getArray())
    {
        for (const auto& entry : *list)
        {
            const auto written = entry["written"].toString(), target = entry["target"].toString();

            // Missing or relative paths drop the entry, since a relative one would depend on the
            // reading process's working directory. Text that is not a JSON array gives an empty
            // list.
            if (juce::File::isAbsolutePath (written) && juce::File::isAbsolutePath (target))
                commits.push_back ({ juce::File (written), juce::File (target), static_cast<bool> (entry["intoTarget"]) });
        }
    }

    return commits;
}

} // namespace quorvella
