#pragma once

#include "platform/FileSystem.h"
#include "platform/Processes.h"

#include <juce_core/juce_core.h>

namespace quorvella
{

/** A path as given on the command line or in the environment: absolute paths (and "~" paths)
    as they are, relative ones against the process's working directory. Its ".." parts are taken
    as the system takes them, from where the symbolic links before them lead: the framework's File
    drops "name/.." from the text, and would reach another file than every other program does
    through the same path. */
inline juce::File resolvePath (const juce::String& path)
{
    const auto named = [] (const juce::String& p)
    {
        return juce::File::isAbsolutePath (p) ? juce::File (p) : juce::File::getCurrentWorkingDirectory().getChildFile (p);
    };

    // Up to its first ".." part a path means what its text says.
    for (auto up = path.indexOf (".."); up >= 0; up = path.indexOf (up + 1, ".."))
    {
        const auto separatorAt = [&path] (int i)
        {
            return i < 0 || i >= path.length() || path[i] == '/' || path[i] == juce::File::getSeparatorChar();
        };

        if (separatorAt (up - 1) && separatorAt (up + 2))
            return platform::realFile (named (path.substring (0, up)).getFullPathName() + juce::File::getSeparatorString() + path.substring (up));
    }

    return named (path);
}

/** The file the system reaches through a path (resolved as above): every symbolic link in every
    part followed, folders too; parts that do not exist yet taken as they are. Two paths name one
    file exactly when these are the same. */
inline juce::File fileReachedBy (const juce::String& path)
{
    return platform::realFile (resolvePath (path).getFullPathName());
}

/** The file a path names once the symbolic link it ends in, if any, is followed, and every link
    that leads to (up to the depth the system itself allows); a link's text is read from where the
    link really is, as the system reads it. */
inline juce::File followSymbolicLinks (const juce::File& file)
{
    return file.isSymbolicLink() ? platform::realFile (file.getFullPathName()) : file;
}

/** A name for one of the harness's temporary files or folders: the prefix, then "PID-RANDOM",
    marked with this process. */
inline juce::String processMarkedName (const juce::String& prefix)
{
    return prefix + juce::String (platform::currentProcessId()) + "-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64());
}

/** Deletes what processes killed outright left in a folder: the files and folders (with all
    they hold) that match the wildcard and whose name's last `mark` is followed by the number of a
    process that has ended (as processMarkedName names them). Those of running processes, and
    everything else, stay. */
inline void removeLeftByEndedProcesses (const juce::File& folder, const juce::String& wildcard, const juce::String& mark)
{
    for (const auto& left : folder.findChildFiles (juce::File::findFilesAndDirectories, false, wildcard))
    {
        const auto name = left.getFileName();
        const auto at = name.lastIndexOf (mark);
        const auto maker = at < 0 ? juce::String() : name.substring (at + mark.length()).upToFirstOccurrenceOf ("-", false, false);

        if (maker.isNotEmpty() && maker.containsOnly ("0123456789") && ! platform::isProcessRunning (maker.getIntValue()))
            left.deleteRecursively();
    }
}

/** The same for the files and folders named by processMarkedName (prefix). */
inline void removeLeftByEndedProcesses (const juce::File& folder, const juce::String& prefix)
{
    removeLeftByEndedProcesses (folder, prefix + "*", prefix);
}

/** A new empty file of this process's own in a folder, named processMarkedName (prefix) + ".tmp"
    and made new (whatever else is there under any name, a folder or a pipe, is never written),
    after what ended processes left there under the prefix has gone; nothing (an empty File) when
    it cannot be made. */
inline juce::File createProcessMarkedFile (const juce::File& folder, const juce::String& prefix)
{
    removeLeftByEndedProcesses (folder, prefix);
    const auto file = folder.getChildFile (processMarkedName (prefix) + ".tmp");
    return platform::createFileLike (file, {}) ? file : juce::File();
}

} // namespace quorvella
