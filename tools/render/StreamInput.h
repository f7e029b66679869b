#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace pmrender
{

/** A pipe, a FIFO or standard input, read to its end into an unlinked temporary file, so that
    the decoders may seek in it as in any file; the temporary file goes when the last owner does.
    A FIFO is opened without waiting for a writer, and the read gives up once nothing has arrived
    for the time limit, so no input can hold a batch up for ever. */
class StreamInput
{
public:
    /** Reads the FIFO or pipe at `path`, or standard input for an empty path; on failure returns
        nothing and sets error to a sentence naming the stream as `name`. */
    static std::shared_ptr<StreamInput> read (const juce::String& path, const juce::String& name, double timeoutSeconds, juce::String& error);
    ~StreamInput();

    /** A path that opens the kept bytes. */
    juce::File file() const;

private:
    explicit StreamInput (int descriptor) : fd (descriptor) {}
    int fd;

    JUCE_DECLARE_NON_COPYABLE (StreamInput)
};

/** True when the path (or standard input, for an empty path) is a pipe or FIFO. */
bool isStream (const juce::String& path);

} // namespace pmrender
