#include <gtest/gtest.h>

#include "daw/platform/SharedMemory.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
    bool segmentExists (int id)
    {
        shmid_ds info {};
        return ::shmctl (id, IPC_STAT, &info) == 0;
    }

    bool segmentMarkedForRemoval (int id)
    {
        shmid_ds info {};
        return ::shmctl (id, IPC_STAT, &info) == 0 && (info.shm_perm.mode & SHM_DEST) != 0;
    }
}

// A window image still attached (here by this process) stays usable after the mark and
// is gone once detached; a segment made by another process is left alone.
TEST (DawSharedMemory, OwnSegmentsGoWhenLetGoAndOthersStay)
{
    const int attached = ::shmget (IPC_PRIVATE, 65536, IPC_CREAT | 0600);
    const int loose = ::shmget (IPC_PRIVATE, 4096, IPC_CREAT | 0600);
    ASSERT_GE (attached, 0);
    ASSERT_GE (loose, 0);

    auto* memory = static_cast<unsigned char*> (::shmat (attached, nullptr, 0));
    ASSERT_NE ((void*) memory, (void*) -1);
    memory[100] = 7;

    // A segment made by a child that ends without removing it.
    int pipeEnds[2];
    ASSERT_EQ (::pipe (pipeEnds), 0);
    const pid_t child = ::fork();
    ASSERT_GE (child, 0);
    if (child == 0)
    {
        const int made = ::shmget (IPC_PRIVATE, 4096, IPC_CREAT | 0600);
        [[maybe_unused]] auto written = ::write (pipeEnds[1], &made, sizeof (made));
        ::_exit (0);
    }
    int othersSegment = -1;
    ASSERT_EQ (::read (pipeEnds[0], &othersSegment, sizeof (othersSegment)), (ssize_t) sizeof (othersSegment));
    ::waitpid (child, nullptr, 0);
    ::close (pipeEnds[0]);
    ::close (pipeEnds[1]);
    ASSERT_GE (othersSegment, 0);

    EXPECT_GE (sharedmem::releaseOwnSegments(), 2);

    EXPECT_TRUE (segmentMarkedForRemoval (attached));
    EXPECT_EQ (memory[100], 7);
    EXPECT_FALSE (segmentExists (loose));
    EXPECT_TRUE (segmentExists (othersSegment));
    EXPECT_FALSE (segmentMarkedForRemoval (othersSegment));

    ::shmdt (memory);
    EXPECT_FALSE (segmentExists (attached));

    EXPECT_EQ (sharedmem::releaseSegmentsCreatedBy (child), 1);
    EXPECT_FALSE (segmentExists (othersSegment));
}
