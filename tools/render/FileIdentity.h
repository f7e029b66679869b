#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <sys/types.h>

namespace pmrender
{

/** What a path names on disk, whatever the spelling (symlinks, "..", /proc/self/cwd, bind
    mounts): an existing file by its device and inode, a file yet to be made by its resolved
    folder's device and inode and its name. */
struct FileIdentity
{
    dev_t device = 0;
    ino_t inode = 0;
    juce::String nameInFolder;   // empty for an existing file

    bool operator== (const FileIdentity& other) const noexcept
    {
        return device == other.device && inode == other.inode && nameInFolder == other.nameInFolder;
    }
};

/** The identity of a path; nothing when neither the file nor its folder exists. */
std::optional<FileIdentity> identify (const juce::File& file);

/** True when both paths name the same file, existing or to be made. */
bool isSameFile (const juce::File& a, const juce::File& b);

/** Why an output path cannot be replaced by a new file (it is a folder, a FIFO, a device…), or
    an empty string when it is a regular file or does not exist yet. */
juce::String nonFileReason (const juce::File& file);

/** A path as messages show it: relative to the current folder when inside it, as the user would
    have typed it, else in full. */
juce::String shownName (const juce::File& file);

} // namespace pmrender
