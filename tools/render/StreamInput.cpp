/*
 * Copies a pipe or FIFO whole into a nameless temporary file, so that code which needs a seekable
 * file can read it. read() waits with poll() before each read, appends what arrived to that file
 * and stops when the writers have closed their end. The StreamInput it returns owns the
 * descriptor, and file() names it by a path that works only while that object lives.
 */
#include "StreamInput.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pmrender
{

namespace
{
    constexpr size_t chunkBytes = 1 << 16;

    juce::String errnoText() { return std::strerror (errno); }

    /** An unlinked file in the temporary folder, for bytes that need a home only while the
        program runs. */
    int makeAnonymousFile()
    {
        const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName().toStdString();
        if (const int fd = ::open (folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600); fd >= 0)
            return fd;
        // Not every file system supports O_TMPFILE. Here the name is removed at once instead, and
        // the open descriptor alone keeps the file alive.
        auto pattern = folder + "/.pelmora-stream-XXXXXX";
        const int fd = ::mkostemp (pattern.data(), O_CLOEXEC);
        if (fd >= 0)
            ::unlink (pattern.c_str());
        return fd;
    }

    bool writeAll (int fd, const char* data, size_t size)
    {
        // write() may take only part of the data, so the loop moves on by what was taken and tries
        // again after an interruption.
        while (size > 0)
        {
            const auto n = ::write (fd, data, size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            data += n;
            size -= (size_t) n;
        }
        return true;
    }
}

// An empty path means standard input. Only pipes and FIFOs count; a redirected regular file gives
// false, as does a path that cannot be examined.
bool isStream (const juce::String& path)
{
    struct stat info {};
    const int result = path.isEmpty() ? ::fstat (STDIN_FILENO, &info) : ::stat (path.toRawUTF8(), &info);
    return result == 0 && S_ISFIFO (info.st_mode);
}

std::shared_ptr<StreamInput> StreamInput::read (const juce::String& path, const juce::String& name, double timeoutSeconds, juce::String& error)
{
    const auto quoted = path.isEmpty() ? juce::String ("standard input") : "'" + name + "'";
    // Opening a FIFO for reading waits for a writer unless it is opened without blocking.
    const int in = path.isEmpty() ? STDIN_FILENO : ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0)
    {
        error = "cannot open " + quoted + ": " + errnoText();
        return {};
    }
    // Standard input belongs to the process and stays open. Error texts are built before this
    // runs, since close() may change errno.
    const auto closeInput = [&] { if (! path.isEmpty()) ::close (in); };

    const int out = makeAnonymousFile();
    if (out < 0)
    {
        error = "cannot keep " + quoted + " in a temporary file: " + errnoText();
        closeInput();
        return {};
    }
    // Owns the temporary file from here on, so every early return below closes it.
    std::shared_ptr<StreamInput> kept (new StreamInput (out));

    std::vector<char> buffer (chunkBytes);
    // Rounded up so that a tiny timeout such as 0.0004 s becomes 1 ms, not 0, with which poll()
    // would not wait at all.
    const int timeoutMs = (int) std::ceil (timeoutSeconds * 1000.0);
    for (juce::int64 total = 0;;)
    {
        pollfd waiting { in, POLLIN, 0 };
        // The timeout starts anew with each wait, so it limits silence and not the length of the
        // whole transfer.
        const int ready = ::poll (&waiting, 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
        {
            error = "nothing arrived from " + quoted + " for " + juce::String (timeoutSeconds) + " s"
                  + (total == 0 ? " (no program is writing to it)" : " after " + juce::String (total) + " bytes");
            closeInput();
            return {};
        }
        const auto n = ready < 0 ? -1 : ::read (in, buffer.data(), buffer.size());
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n < 0)
        {
            error = "reading " + quoted + " failed: " + errnoText();
            closeInput();
            return {};
        }
        // End of input: the last writer has closed. That also wakes poll(), so it is noticed
        // without waiting for the timeout.
        if (n == 0)
            break;
        if (! writeAll (out, buffer.data(), (size_t) n))
        {
            error = "cannot keep " + quoted + " in a temporary file: " + errnoText();
            closeInput();
            return {};
        }
        total += n;
    }
    closeInput();
    return kept;
}

StreamInput::~StreamInput()
{
    ::close (fd);
}

// Opening this Linux path gives a fresh read position at the start of the file, although the
// writes left this descriptor's own position at the end.
juce::File StreamInput::file() const
{
    return juce::File ("/proc/self/fd/" + juce::String (fd));
}

} // namespace pmrender
