#include "DawProjectLock.h"
#include "engine/io/OutsideText.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <unistd.h>

namespace daw_project_lock_detail
{
    /** Small /proc files read whole into `text` (at most its size less one byte). */
    static bool readProcFile (const char* path, char* text, size_t size)
    {
        std::memset (text, 0, size);
        const int fd = ::open (path, O_RDONLY | O_CLOEXEC);

        if (fd < 0)
            return false;

        const auto got = ::read (fd, text, size - 1);
        ::close (fd);
        return got > 0;
    }

    /** The process's name (/proc/<pid>/comm, without its line end) into a zero-filled
        buffer of 33 bytes; false when no name comes back. */
    static bool processName (pid_t pid, char (&name)[33])
    {
        char path[64];
        std::snprintf (path, sizeof (path), "/proc/%d/comm", (int) pid);

        if (! readProcFile (path, name, sizeof (name)))
            return false;

        if (auto* end = std::strchr (name, '\n'))
            *end = 0;

        return name[0] != 0;
    }

    /** The id is a running process's own (its thread group's leader): not another thread of
        some process (a thread's id answers kill() and has a /proc entry of its own), and not
        a process that has ended and waits to be reaped (a zombie answers kill() too, until
        its parent collects it, which some parents never do). */
    static bool isLiveProcessLeader (pid_t pid)
    {
        char path[64], status[4096];
        std::snprintf (path, sizeof (path), "/proc/%d/status", (int) pid);

        if (! readProcFile (path, status, sizeof (status)))
            return false;

        if (const char* state = std::strstr (status, "\nState:"))
        {
            const char* letter = state + 7;

            while (*letter == ' ' || *letter == '\t')
                ++letter;

            if (*letter == 'Z' || *letter == 'X')
                return false;
        }

        const char* tgid = std::strstr (status, "\nTgid:");
        return tgid != nullptr && std::strtol (tgid + 6, nullptr, 10) == (long) pid;
    }

    /** The process's start time since boot in clock ticks (/proc/<pid>/stat, field 22); 0
        when it cannot be read. */
    static unsigned long long startTimeOf (pid_t pid)
    {
        char path[64], stat[1024];
        std::snprintf (path, sizeof (path), "/proc/%d/stat", (int) pid);

        if (! readProcFile (path, stat, sizeof (stat)))
            return 0;

        // The name in parentheses may hold spaces: the fields are counted after its end.
        const char* p = std::strrchr (stat, ')');

        if (p == nullptr)
            return 0;

        // Field 3 (the state) follows ") "; the start time is 19 fields on.
        for (int field = 2; field < 22 && p != nullptr; ++field)
            p = std::strchr (p + 1, ' ');

        return p != nullptr ? std::strtoull (p + 1, nullptr, 10) : 0;
    }
}

juce::String dawsession::lockTextOfThisProcess()
{
    using namespace daw_project_lock_detail;
    const auto pid = ::getpid();
    return juce::String ((int) pid) + " " + juce::String ((juce::int64) startTimeOf (pid));
}

int dawsession::liveForeignLockHolder (const juce::File& lockFile)
{
    using namespace daw_project_lock_detail;

    if (! lockFile.existsAsFile())
        return 0;

    // Read wide, so a number past the range of process ids cannot wrap onto a real one.
    const auto text = tracktion::engine::outsideFileText (lockFile, tracktion::engine::OutsideTextLimits::markerFile).trim();
    const auto value = text.getLargeIntValue();

    if (value <= 0 || value > std::numeric_limits<int>::max() || value == (juce::int64) ::getpid())
        return 0;

    const int holder = (int) value;

    if (::kill ((pid_t) holder, 0) != 0 && errno != EPERM)
        return 0;

    // Process ids come round again (every 32 768 on many systems): one now used by a thread
    // of some process, or by a process started after the lock was written, is not the holder;
    // nor is a holder that ended and is not reaped yet.
    if (! isLiveProcessLeader ((pid_t) holder))
        return 0;

    if (const auto stamp = text.fromFirstOccurrenceOf (" ", false, false).trim(); stamp.isNotEmpty())
        if (! stamp.containsOnly ("0123456789") || (juce::uint64) stamp.getLargeIntValue() != startTimeOf ((pid_t) holder))
            return 0;

    char theirs[33], ours[33];

    if (! processName ((pid_t) holder, theirs))
        return 0;

    if (! processName (::getpid(), ours))
        return holder;

    return std::memcmp (theirs, ours, sizeof (theirs)) == 0 ? holder : 0;
}
