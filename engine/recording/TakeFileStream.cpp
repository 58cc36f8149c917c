#include "TakeFileStream.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace tracktion::engine
{

TakeFileStream::TakeFileStream (const juce::File& f) : file (f)
{
    fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
    {
        fail (errno);
        return;
    }

    // Touched now, so that the take does not fault its pages in as it goes.
    buffer.calloc ((size_t) bufferBytes);
}

TakeFileStream::~TakeFileStream()
{
    if (fd < 0)
        return;

    flushBuffer();

    // What was set aside past the end goes back to the file system.
    if (setAside)
        juce::ignoreUnused (::ftruncate (fd, (off_t) end));

    ::close (fd);
}

void TakeFileStream::fail (int errorNumber)
{
    if (errorNumber == ENOSPC || errorNumber == EDQUOT)
        full = true;

    if (error.isEmpty())
        error = juce::String (std::strerror (errorNumber));
}

bool TakeFileStream::reserveUpTo (juce::int64 position)
{
    if (! reserving || position <= reservedEnd)
        return true;

    // With plenty of room the file system is only asked how much it has: setting room aside
    // makes it track every write into it, which costs more than the write.
    struct statvfs st;
    if (::fstatvfs (fd, &st) == 0 && (juce::int64) st.f_bavail * (juce::int64) st.f_frsize > plentyBytes)
    {
        reservedEnd = position + reserveBytes;
        return true;
    }

   #ifdef __linux__
    // Close to full, the room for everything not yet on the disk is set aside, a little ahead
    // while it can be, else exactly.
    const auto needed = position - bufferStart;

    for (auto amount : { std::max (needed, nearFullReserveBytes), needed })
    {
        if (::fallocate (fd, FALLOC_FL_KEEP_SIZE, (off_t) bufferStart, (off_t) amount) == 0)
        {
            reservedEnd = bufferStart + amount;
            setAside = true;
            return true;
        }

        const int e = errno;
        if (e != ENOSPC && e != EDQUOT)
            break;

        if (amount == needed)
        {
            fail (e);
            return false;
        }
    }
   #endif

    // This file system cannot set room aside: plain writes from here on.
    reserving = false;
    return true;
}

bool TakeFileStream::writeOut (const char* data, size_t numBytes, juce::int64 position)
{
    while (numBytes > 0)
    {
        const auto n = ::pwrite (fd, data, numBytes, (off_t) position);

        if (n < 0 && errno == EINTR)
            continue;

        if (n <= 0)
        {
            fail (n == 0 ? ENOSPC : errno);
            return false;
        }

        data += n;
        numBytes -= (size_t) n;
        position += n;
    }

    return true;
}

bool TakeFileStream::flushBuffer()
{
    if (used == 0)
        return true;

    const bool ok = writeOut (buffer.get(), used, bufferStart);
    bufferStart += (juce::int64) used;
    used = 0;
    return ok;
}

void TakeFileStream::flush()
{
    flushBuffer();
}

bool TakeFileStream::setPosition (juce::int64 position)
{
    if (fd < 0 || position < 0)
        return false;

    const bool ok = flushBuffer();
    bufferStart = position;
    return ok;
}

bool TakeFileStream::write (const void* data, size_t numBytes)
{
    if (fd < 0)
        return false;

    // A write needing room the disk no longer has fails whole, before anything of it is kept.
    if (! reserveUpTo (getPosition() + (juce::int64) numBytes))
        return false;

    if (used + numBytes > (size_t) bufferBytes && ! flushBuffer())
        return false;

    if (numBytes >= (size_t) bufferBytes)
    {
        if (! writeOut (static_cast<const char*> (data), numBytes, bufferStart))
            return false;
        bufferStart += (juce::int64) numBytes;
    }
    else
    {
        std::memcpy (buffer.get() + used, data, numBytes);
        used += numBytes;
    }

    end = std::max (end, getPosition());
    return true;
}

} // namespace tracktion::engine
