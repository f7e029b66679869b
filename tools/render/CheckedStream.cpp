/*
 * Collects small writes in a buffer and passes them to a file descriptor, noting the first failure
 * in a status the caller owns. That status must outlive the stream, because the destructor still
 * flushes, syncs and closes. After a failure nothing more is written.
 */
#include "CheckedStream.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace pmrender
{

void WriteStatus::record (const juce::String& what)
{
    if (error.isEmpty())
        error = what;
}

juce::String systemError (const char* what)
{
    // Call it right after the failing call, before anything else can change errno.
    return juce::String (what) + ": " + juce::String (std::strerror (errno));
}

CheckedStream::CheckedStream (int fileDescriptor, WriteStatus& s, Ending e) : fd (fileDescriptor), status (s), ending (e) {}

CheckedStream::~CheckedStream()
{
    flush();
    if (ending == Ending::leaveOpen)
        return;
    if (::fsync (fd) != 0)
        status.record (systemError ("syncing to disk failed"));
    if (::close (fd) != 0)
        status.record (systemError ("closing failed"));
}

void CheckedStream::flush()
{
    const char* p = buffer.data();
    size_t left = used;
    while (left > 0 && ! status.failed())
    {
        const auto n = ::write (fd, p, left);
        // A signal interrupted the call before any byte went out, so it is repeated.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            status.record (systemError ("writing failed"));
            break;
        }
        p += n;
        left -= (size_t) n;
    }
    // Emptied after a failure too: the unwritten bytes are dropped.
    used = 0;
}

bool CheckedStream::setPosition (juce::int64 newPosition)
{
    // Buffered bytes belong at the old position, so they go out before the seek.
    flush();
    if (::lseek (fd, (off_t) newPosition, SEEK_SET) < 0)
    {
        status.record (systemError ("seeking failed"));
        return false;
    }
    position = newPosition;
    return true;
}

bool CheckedStream::write (const void* data, size_t numBytes)
{
    auto* bytes = static_cast<const char*> (data);
    while (numBytes > 0)
    {
        if (used == buffer.size())
            flush();
        if (status.failed())
            return false;
        // With an empty buffer of 65536, a write of 100000 bytes copies 65536, flushes, then
        // buffers 34464.
        const size_t n = juce::jmin (numBytes, buffer.size() - used);
        std::memcpy (buffer.data() + used, bytes, n);
        used += n;
        bytes += n;
        numBytes -= n;
        position += (juce::int64) n;
    }
    return true;
}

} // namespace pmrender
