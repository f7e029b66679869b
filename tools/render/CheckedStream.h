#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace pmrender
{

/** The first failure of a write, flush, sync or close, kept apart from the stream so that it
    outlives a stream that an audio writer owns and deletes. */
struct WriteStatus
{
    juce::String error;
    bool failed() const noexcept { return error.isNotEmpty(); }
    void record (const juce::String& what);
};

/** The text of errno after a failing system call, after `what`. */
juce::String systemError (const char* what);

/** A buffered output stream on a file descriptor that reports every failing call to a
    WriteStatus, the last flush (and, for a file, fsync and close) when it is destroyed included.
    JUCE's FileOutputStream keeps its last flush's error to itself and never checks close(). */
class CheckedStream final : public juce::OutputStream
{
public:
    enum class Ending { syncAndClose, leaveOpen };

    CheckedStream (int fileDescriptor, WriteStatus& status, Ending ending);
    ~CheckedStream() override;

    void flush() override;
    bool setPosition (juce::int64 newPosition) override;
    juce::int64 getPosition() override { return position; }
    bool write (const void* data, size_t numBytes) override;

private:
    int fd;
    WriteStatus& status;
    Ending ending;
    std::array<char, 1 << 16> buffer;
    size_t used = 0;
    juce::int64 position = 0;
};

} // namespace pmrender
