#include "ReplacingFile.h"

#include "CheckedStream.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pmrender
{

namespace
{
    /** The temporary files in progress, for the signal handler: a fixed table of atomic
        pointers, since a handler may neither lock nor allocate. */
    constexpr size_t maxTemporaryFiles = 256;
    std::array<std::atomic<const char*>, maxTemporaryFiles> inProgress {};
    static_assert (std::atomic<const char*>::is_always_lock_free);

    int registerTemporary (const char* path) noexcept
    {
        for (size_t i = 0; i < inProgress.size(); ++i)
        {
            const char* expected = nullptr;
            if (inProgress[i].compare_exchange_strong (expected, path))
                return (int) i;
        }
        return -1;
    }

    void unregisterTemporary (int index) noexcept
    {
        if (index >= 0)
            inProgress[(size_t) index].store (nullptr);
    }

    /** The process's umask, read once: umask() can only be read by setting it, which races with
        the other workers' files. */
    mode_t creationMask()
    {
        static const mode_t mask = [] {
            const auto m = ::umask (0);
            ::umask (m);
            return m;
        }();
        return mask;
    }

    juce::String temporaryPrefix (const juce::File& target)
    {
        return "." + target.getFileName() + ".part-";
    }

    /** Removes the temporary files of the target's naming that no live writer holds locked. */
    void removeLeftovers (const juce::File& target)
    {
        const auto prefix = temporaryPrefix (target);
        for (const auto& file : target.getParentDirectory().findChildFiles (juce::File::findFiles, false, prefix + "*"))
        {
            const auto path = file.getFullPathName().toStdString();
            const int held = ::open (path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (held < 0)
                continue;
            struct stat info {};
            if (::fstat (held, &info) == 0 && S_ISREG (info.st_mode) && info.st_uid == ::getuid() && ::flock (held, LOCK_EX | LOCK_NB) == 0)
                ::unlink (path.c_str());
            ::close (held);
        }
    }

    void removeAndDie (int signalNumber)
    {
        for (auto& entry : inProgress)
            if (const char* path = entry.exchange (nullptr))
                ::unlink (path);

        ::signal (signalNumber, SIG_DFL);
        ::raise (signalNumber);
    }

}

ReplacingFile::ReplacingFile (const juce::File& t) : target (t)
{
    removeLeftovers (target);

    // Hidden and beside the target: the rename stays on one file system, so it is atomic.
    auto pattern = target.getParentDirectory().getChildFile (temporaryPrefix (target) + "XXXXXX").getFullPathName().toStdString();

    // No signal may come between making the file and telling the handler of it.
    sigset_t all, previous;
    sigfillset (&all);
    pthread_sigmask (SIG_BLOCK, &all, &previous);
    fd = ::mkostemp (pattern.data(), O_CLOEXEC);
    if (fd >= 0)
    {
        tempPath = juce::String::fromUTF8 (pattern.c_str());
        slot = registerTemporary (tempPath.toRawUTF8());
        // The lock belongs to the open file, which a duplicate keeps open after the stream
        // has closed its descriptor, until the file is in place.
        lockFd = ::flock (fd, LOCK_EX) == 0 ? ::fcntl (fd, F_DUPFD_CLOEXEC, 0) : -1;
        if (lockFd < 0)
        {
            status.record (systemError ("cannot lock a file in the folder"));
            unregisterTemporary (slot);
            ::unlink (pattern.c_str());
            ::close (fd);
            fd = -1;
            tempPath.clear();
        }
    }
    else
        tempPath.clear();
    pthread_sigmask (SIG_SETMASK, &previous, nullptr);

    if (fd < 0 && ! status.failed())
        status.record (systemError ("cannot create a file in the folder"));
}

ReplacingFile::~ReplacingFile()
{
    if (fd >= 0 && ! streamHandedOut)
        ::close (fd);
    if (tempPath.isNotEmpty())
    {
        unregisterTemporary (slot);
        ::unlink (tempPath.toRawUTF8());
    }
    if (lockFd >= 0)
        ::close (lockFd);
}

std::unique_ptr<juce::OutputStream> ReplacingFile::createStream()
{
    jassert (isOpen() && ! streamHandedOut);
    streamHandedOut = true;
    return std::make_unique<CheckedStream> (fd, status, CheckedStream::Ending::syncAndClose);
}

bool ReplacingFile::commit()
{
    if (! isOpen() || status.failed())
        return false;

    // The temporary file is made with mode 0600; the result keeps the mode of the file it
    // replaces, or gets what a new file would get.
    struct stat old {};
    const auto mode = ::stat (target.getFullPathName().toRawUTF8(), &old) == 0 ? (old.st_mode & 07777) : (0666 & ~creationMask());
    ::chmod (tempPath.toRawUTF8(), mode);

    if (::rename (tempPath.toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
    {
        status.record (systemError ("cannot move the finished file into place"));
        return false;
    }
    unregisterTemporary (slot);
    tempPath.clear();
    return true;
}

void removeTemporaryFilesOnSignals()
{
    struct sigaction action {};
    action.sa_handler = removeAndDie;
    sigemptyset (&action.sa_mask);
    for (int s : { SIGINT, SIGTERM, SIGHUP })
    {
        // A signal the caller chose to ignore (nohup, a background job of a script) stays ignored.
        struct sigaction previous {};
        if (::sigaction (s, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN)
            ::sigaction (s, &action, nullptr);
    }
}

} // namespace pmrender
