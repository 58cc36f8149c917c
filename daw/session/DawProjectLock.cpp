#include "DawProjectLock.h"
#include "engine/io/OutsideText.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <unistd.h>

namespace daw_project_lock_detail
{
    /** The process's name (/proc/<pid>/comm, without its line end) into a zero-filled
        buffer of 33 bytes; false when no name comes back. */
    static bool processName (pid_t pid, char (&name)[33])
    {
        std::memset (name, 0, sizeof (name));
        char path[64];
        std::snprintf (path, sizeof (path), "/proc/%d/comm", (int) pid);

        const int fd = ::open (path, O_RDONLY | O_CLOEXEC);

        if (fd < 0)
            return false;

        const auto got = ::read (fd, name, sizeof (name) - 1);
        ::close (fd);

        if (got <= 0)
            return false;

        if (auto* end = std::strchr (name, '\n'))
            *end = 0;

        return name[0] != 0;
    }
}

int dawsession::liveForeignLockHolder (const juce::File& lockFile)
{
    using namespace daw_project_lock_detail;

    if (! lockFile.existsAsFile())
        return 0;

    // Read wide, so a number past the range of process ids cannot wrap onto a real one.
    const auto value = tracktion::engine::outsideFileText (lockFile, tracktion::engine::OutsideTextLimits::markerFile).trim().getLargeIntValue();

    if (value <= 0 || value > std::numeric_limits<int>::max() || value == (juce::int64) ::getpid())
        return 0;

    const int holder = (int) value;

    if (::kill ((pid_t) holder, 0) != 0 && errno != EPERM)
        return 0;

    char theirs[33], ours[33];

    if (! processName ((pid_t) holder, theirs))
        return 0;

    if (! processName (::getpid(), ours))
        return holder;

    return std::memcmp (theirs, ours, sizeof (theirs)) == 0 ? holder : 0;
}
