#pragma once

#include "CheckedStream.h"

#include <memory>

namespace pmrender
{

/**
    Makes a new file in place of a target without ever leaving the target half-written: the
    bytes go to a temporary file beside it, every write, flush, sync and close is checked, and only
    a file written whole is renamed over the target. Whatever else happens (a failure, an early
    return, SIGINT or SIGTERM) removes the temporary file and leaves the target as it was.

    A SIGKILL leaves the temporary file behind. So the writer holds a lock on it while it lives,
    and the next ReplacingFile of the same target removes the temporary files of its naming
    that nobody holds: those of writers that died, never those of one still writing.
*/
class ReplacingFile
{
public:
    explicit ReplacingFile (const juce::File& target);
    ~ReplacingFile();

    /** False when the temporary file could not be made; error() says why. */
    bool isOpen() const noexcept { return fd >= 0; }

    /** The stream that writes the temporary file; call once. Destroy it (or the writer owning
        it) before commit(), which is when the last bytes are flushed and the file is closed. */
    std::unique_ptr<juce::OutputStream> createStream();

    /** Renames the temporary file over the target if every step succeeded; otherwise removes it. */
    bool commit();

    const juce::String& error() const noexcept { return status.error; }

private:
    juce::File target;
    juce::String tempPath;
    int fd = -1;
    int lockFd = -1;   // holds the lock until the file is in place, after the stream has closed fd
    int slot = -1;     // in the signal handler's table
    bool streamHandedOut = false;
    WriteStatus status;

    JUCE_DECLARE_NON_COPYABLE (ReplacingFile)
};

/** Removes the temporary files of unfinished ReplacingFiles on SIGINT, SIGTERM and SIGHUP, then
    ends the program as the signal would. Call once, early in main(). */
void removeTemporaryFilesOnSignals();

} // namespace pmrender
