#pragma once

#include <sys/types.h>

/** System V shared memory this process created.

    The X11 window layer keeps its window images in shared-memory segments that live until
    someone removes them; a process that ends without tearing its windows down leaves them
    behind, and they hold their memory until the machine restarts. A process about to end
    on its own terms marks its segments for removal: each one goes as soon as its last user
    (this process, the display server) lets go of it. */
namespace sharedmem
{
    /** Marks every segment whose creator is `creator` for removal; answers how many. */
    int releaseSegmentsCreatedBy (pid_t creator);

    /** The same for this process. */
    int releaseOwnSegments();
}
