/*
 * Answers questions about paths from what stat() reports rather than from their spelling. One
 * helper turns a failed call into an empty optional, and both the identity lookup and the
 * file-type check build on it. Comparison works on identities alone, so two hard links to one
 * inode also count as the same file.
 */
#include "FileIdentity.h"

#include <sys/stat.h>

namespace pmrender
{

namespace
{
    std::optional<struct stat> statOf (const juce::File& file)
    {
        struct stat info {};
        if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
            return std::nullopt;
        return info;
    }
}

std::optional<FileIdentity> identify (const juce::File& file)
{
    if (const auto info = statOf (file))
        return FileIdentity { info->st_dev, info->st_ino, {} };

    // stat() follows every symlink of the folder's path, so two spellings of one folder agree.
    if (const auto folder = statOf (file.getParentDirectory()))
        return FileIdentity { folder->st_dev, folder->st_ino, file.getFileName() };

    return std::nullopt;
}

bool isSameFile (const juce::File& a, const juce::File& b)
{
    // Both lookups must succeed before the values are compared, so two paths that cannot be
    // identified are not the same file.
    const auto x = identify (a), y = identify (b);
    return x && y && *x == *y;
}

juce::String nonFileReason (const juce::File& file)
{
    const auto info = statOf (file);
    // A failed stat() gives no reason either, which lets an output that does not exist yet pass.
    if (! info || S_ISREG (info->st_mode))
        return {};
    if (S_ISDIR (info->st_mode))
        return "it is a folder";
    if (S_ISFIFO (info->st_mode))
        return "it is a FIFO";
    if (S_ISCHR (info->st_mode) || S_ISBLK (info->st_mode))
        return "it is a device";
    if (S_ISSOCK (info->st_mode))
        return "it is a socket";
    return "it is not a regular file";
}

juce::String shownName (const juce::File& file)
{
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    return file.isAChildOf (cwd) ? file.getRelativePathFrom (cwd) : file.getFullPathName();
}

} // namespace pmrender
