#pragma once

#include <juce_core/juce_core.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace qtest
{
    /** A file system of its own for a test: a tmpfs of a given size mounted on a folder, let
        go of when the test ends. Mounting needs the rights to; without them it is not made. */
    struct SmallFileSystem
    {
        SmallFileSystem (const juce::File& folder, const juce::String& size) : mountPoint (folder)
        {
            mountPoint.createDirectory();
            mounted = run ({ "mount", "-t", "tmpfs", "-o", "size=" + size, "tmpfs", mountPoint.getFullPathName() });
        }

        ~SmallFileSystem()
        {
            if (mounted)
                run ({ "umount", "-l", mountPoint.getFullPathName() });
        }

        static bool run (const juce::StringArray& args)
        {
            juce::ChildProcess p;
            return p.start (args, 0) && p.waitForProcessToFinish (10000) && p.getExitCode() == 0;
        }

        /** Fills the file system with a filler file until a write fails, then gives back
            `leaveFree` bytes of it. False when the filler could not be made. */
        bool fill (juce::int64 leaveFree)
        {
            const auto path = filler().getFullPathName();
            const int fd = ::open (path.toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);

            if (fd < 0)
                return false;

            char block[4096] = {};
            juce::int64 size = 0;

            for (;;)
            {
                const auto n = ::write (fd, block, sizeof (block));

                if (n <= 0)
                    break;

                size += n;
            }

            const bool ok = ::ftruncate (fd, std::max<juce::int64> (0, size - leaveFree)) == 0;
            ::close (fd);
            return ok;
        }

        /** Gives the filler's space back. */
        void empty()                        { filler().deleteFile(); }

        /** Remounts the file system read-only, or writable again. */
        bool setReadOnly (bool readOnly)
        {
            return run ({ "mount", "-o", readOnly ? "remount,ro" : "remount,rw", mountPoint.getFullPathName() });
        }

        juce::File filler() const          { return mountPoint.getChildFile ("filler.bin"); }

        juce::File mountPoint;
        bool mounted = false;
    };
}
