/*
 * Reads the kernel's table of System V segments, collects the ids whose creator matches, and only
 * then marks them for removal.
 */
#include "daw/platform/SharedMemory.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

namespace sharedmem
{
    int releaseSegmentsCreatedBy (pid_t creator)
    {
        // Columns: key shmid perms size cpid lpid nattch …; the first line names them.
        std::ifstream table ("/proc/sysvipc/shm");
        if (! table)
            return 0;

        std::string line;
        std::getline (table, line);

        std::vector<int> ours;
        while (std::getline (table, line))
        {
            std::istringstream fields (line);
            long long key = 0, size = 0;
            int id = -1, perms = 0;
            long long cpid = 0;

            // The row must parse as far as cpid, the fifth column; the rest is ignored, and a
            // malformed row is skipped.
            if (fields >> key >> id >> perms >> size >> cpid && cpid == (long long) creator && id >= 0)
                ours.push_back (id);
        }

        int released = 0;
        // A segment that is already gone, or that this process may not remove, makes shmctl fail
        // and is not counted.
        for (auto id : ours)
            if (::shmctl (id, IPC_RMID, nullptr) == 0)
                ++released;

        return released;
    }

    int releaseOwnSegments()
    {
        return releaseSegmentsCreatedBy (::getpid());
    }
}
