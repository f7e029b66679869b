/*
 * Loads libX11 at run time, enables its thread support and installs an error handler that tallies
 * errors, where Xlib's default handler would end the process. The counts build up in atomics until
 * takeXErrors() turns them into text and resets them. prepareXlibForHosting() therefore has to run
 * first; without libX11 it does nothing.
 */
#include "X11Host.h"

#include <dlfcn.h>

#include <atomic>

namespace pmvalidate
{

namespace
{
    // The few Xlib declarations needed; JUCE loads libX11 at run time, so this does too rather
    // than linking it.
    struct XErrorEventPrefix
    {
        // Xlib passes its own event struct, so the order and types of these fields must match the
        // start of XErrorEvent.
        int type;
        void* display;
        unsigned long resourceid, serial;
        unsigned char error_code, request_code, minor_code;
    };
    using ErrorHandler = int (*) (void*, XErrorEventPrefix*);

    constexpr unsigned char badAtom = 5;

    std::atomic<int> missingAtomQueries { 0 }, otherErrors { 0 };
    std::atomic<int> lastError { 0 }, lastRequest { 0 };

    // Xlib ignores the returned value.
    int recordError (void*, XErrorEventPrefix* event)
    {
        if (event->error_code == badAtom)
        {
            ++missingAtomQueries;
            return 0;
        }
        ++otherErrors;
        lastError = event->error_code;
        lastRequest = event->request_code;
        return 0;
    }
}

void prepareXlibForHosting()
{
    // Kept loaded for the life of the process, like the handler installed in it.
    static void* const xlib = dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    if (xlib == nullptr)
        return;

    if (auto* initThreads = reinterpret_cast<int (*)()> (dlsym (xlib, "XInitThreads")))
        initThreads();
    if (auto* setHandler = reinterpret_cast<ErrorHandler (*) (ErrorHandler)> (dlsym (xlib, "XSetErrorHandler")))
        setHandler (recordError);
}

juce::String takeXErrors()
{
    juce::StringArray parts;
    // exchange() reads and clears in one step, so an error arriving meanwhile is kept for the next
    // call.
    if (const int n = missingAtomQueries.exchange (0); n > 0)
        parts.add (juce::String (n) + " BadAtom errors: JUCE reads and sets window-manager properties such as WM_STATE whose atoms "
                   "do not exist while no window manager runs (as under xvfb-run); JUCE's own applications ignore them");
    if (const int n = otherErrors.exchange (0); n > 0)
        parts.add (juce::String (n) + " other X errors, the last one code " + juce::String (lastError.load())
                   + " for request " + juce::String (lastRequest.load()));
    return parts.joinIntoString ("; ");
}

} // namespace pmvalidate
