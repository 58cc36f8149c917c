#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#ifndef CLOSE_RANGE_CLOEXEC
 #define CLOSE_RANGE_CLOEXEC (1U << 2)
#endif

namespace tracktion
{
inline namespace core
{

/** Marks every descriptor of the process above the standard three as closed on exec, so a
    child started next (the brain, a scanner, xdg-open, an installer) holds only the pipes
    its starter hands it and none of the sockets and files the workstation has open. Called
    right before each child is started: descriptors opened later are marked by the next call. */
inline void markDescriptorsCloseOnExec() noexcept
{
    if (::close_range (3, ~0U, CLOSE_RANGE_CLOEXEC) == 0)
        return;

    // A kernel without that flag: each open descriptor, as /proc lists them.
    if (auto* dir = ::opendir ("/proc/self/fd"))
    {
        const int own = ::dirfd (dir);

        while (auto* entry = ::readdir (dir))
        {
            char* end = nullptr;
            const long fd = ::strtol (entry->d_name, &end, 10);

            if (end == entry->d_name || *end != '\0' || fd < 3 || fd == own)
                continue;

            if (const int flags = ::fcntl ((int) fd, F_GETFD); flags >= 0)
                ::fcntl ((int) fd, F_SETFD, flags | FD_CLOEXEC);
        }

        ::closedir (dir);
    }
}

} // namespace core
} // namespace tracktion
