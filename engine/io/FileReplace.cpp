/*
 * Swaps a file's whole content by filling a sibling file and renaming it over the target. Text is
 * handed on as bytes and bytes as a fill, so both end in replace, which owns the descriptor and
 * the order of steps. The fill writes through a buffered stream that remembers its first errno;
 * replace asks for it after flushing, since a fill may ignore a refused write. Errno values are
 * turned into user wording on the way out. The static lock stripes are the state that calls share.
 */
#include "FileReplace.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace tracktion::engine::filereplace
{
namespace
{
    const juce::String replaceDash = juce::String::fromUTF8 (" \xe2\x80\x94 ");

    /** Writes to an open descriptor through a buffer, checking every write's answer: a
        short write goes on from where it stopped, no progress counts as a full disk. The
        first failure's errno value is kept and every later write refused. */
    class CheckedFileStream final : public juce::OutputStream
    {
    public:
        explicit CheckedFileStream (int descriptor) : fd (descriptor) {}
        // Leaves the descriptor open, as replace owns it. When this runs there, replace has
        // already flushed, so nothing is left to write even if a failure has closed the
        // descriptor.
        ~CheckedFileStream() override       { flush(); }

        bool write (const void* data, size_t size) override
        {
            if (failure != 0)
                return false;

            auto* bytes = static_cast<const char*> (data);

            // Held bytes go out first, which keeps the order: with 65000 held, 1000 more drain the
            // buffer and are then copied in, while 70000 more drain it and go straight to the
            // descriptor.
            if (used + size > buffer.size())
            {
                if (! drain())
                    return false;

                if (size > buffer.size())
                    return writeAll (bytes, size);
            }

            std::memcpy (buffer.data() + used, bytes, size);
            used += size;
            return true;
        }

        void flush() override               { drain(); }
        juce::int64 getPosition() override  { return written + (juce::int64) used; }
        // The stream cannot go back, so a fill must produce its content from front to back.
        bool setPosition (juce::int64 pos) override { return pos == getPosition(); }

        int failed() const noexcept         { return failure; }
        juce::int64 bytesWritten() const noexcept { return written; }

    private:
        bool drain()
        {
            if (failure != 0)
                return false;

            const bool ok = used == 0 || writeAll (buffer.data(), used);
            // Emptied after a failure too: those bytes are lost, but the kept errno already makes
            // the replacement fail.
            used = 0;
            return ok;
        }

        bool writeAll (const char* bytes, size_t size)
        {
            while (size > 0)
            {
                const auto n = ::write (fd, bytes, size);

                if (n < 0 && errno == EINTR)
                    continue;

                if (n <= 0)
                {
                    failure = n < 0 ? errno : ENOSPC;
                    return false;
                }

                bytes += n;
                size -= (size_t) n;
                written += n;
            }

            return true;
        }

        int fd;
        std::array<char, 65536> buffer {};
        size_t used = 0;
        juce::int64 written = 0;
        int failure = 0;
    };

    /** One lock per stripe of target paths: two writes of one file never interleave. */
    std::mutex& lockFor (const juce::File& target)
    {
        static std::array<std::mutex, 32> stripes;
        // Different paths can land on one stripe; they then wait for each other.
        return stripes[(size_t) target.getFullPathName().hashCode64() % stripes.size()];
    }

    int syncDescriptor (int fd)
    {
        int rc;
        do { rc = ::fsync (fd); } while (rc != 0 && errno == EINTR);
        return rc == 0 ? 0 : errno;
    }

    // A rename is recorded in the folder, so the folder needs its own sync for the new name to
    // survive a power cut.
    void syncFolder (const juce::File& folder)
    {
        int fd;
        do { fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }
        while (fd < 0 && errno == EINTR);

        if (fd >= 0)
        {
            syncDescriptor (fd);
            ::close (fd);
        }
    }

    Outcome failure (const juce::File& target, const juce::String& reason)
    {
        return { false, reason + replaceDash + "\"" + target.getFileName() + "\" was left as it was ("
                            + target.getParentDirectory().getFullPathName() + ")" };
    }

    Outcome failure (const juce::File& target, int errnoValue)
    {
        return failure (target, reasonFor (errnoValue));
    }
}

juce::String reasonFor (int errnoValue)
{
    switch (errnoValue)
    {
        case ENOSPC:
        case EDQUOT:    return "the disk is full";
        case EROFS:     return "the disk is read-only";
        case EACCES:
        case EPERM:     return "the folder may not be written to";
        case ENOENT:
        case ENOTDIR:   return "the folder is gone";
        case EISDIR:    return "a folder has the file's name";
        case EIO:       return "the disk reported an error";
        case EFBIG:     return "the file is too large for the disk";
        case EMFILE:
        case ENFILE:    return "too many files are open";
        default:        break;
    }

    return juce::String (std::strerror (errnoValue)).toLowerCase();
}

juce::File temporaryOf (const juce::File& target)
{
    // Being in the same folder keeps the later rename within one file system, and the fixed name
    // lets the next replacement find a leftover.
    return target.getSiblingFile ("." + target.getFileName() + ".saving");
}

Outcome replace (const juce::File& target, const Fill& fill, Access access)
{
    if (target == juce::File())
        return { false, "no file was named to write" };

    const auto folder = target.getParentDirectory();

    if (! folder.isDirectory())
        return failure (target, folder.exists() ? ENOTDIR : ENOENT);

    if (target.isDirectory())
        return failure (target, EISDIR);

    // Held until return, while the fill runs too. A fill must not replace a file itself: its
    // target may share this stripe, and the mutex is not recursive.
    const std::lock_guard<std::mutex> held (lockFor (target));
    const auto temp = temporaryOf (target);
    const auto tempPath = temp.getFullPathName();

    // A file of that name is one a crash left behind; a folder is not ours to remove.
    if (temp.isDirectory())
        return failure (target, "the name \"" + temp.getFileName() + "\" it is written through is taken by a folder");

    if (temp.existsAsFile())
        ::unlink (tempPath.toRawUTF8());

    int fd;
    // O_EXCL refuses a name that is still taken instead of writing into what is there. The
    // process's umask narrows 0666.
    do { fd = ::open (tempPath.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                      access == Access::ownerOnly ? 0600 : 0666); }
    while (fd < 0 && errno == EINTR);

    if (fd < 0)
        return failure (target, errno);

    // Callers build the outcome first, as its argument, so errno is read before the close and
    // unlink here can change it.
    auto fail = [&] (Outcome o)
    {
        if (fd >= 0)
            ::close (fd);
        ::unlink (tempPath.toRawUTF8());
        return o;
    };

    juce::int64 given = 0;
    {
        CheckedFileStream out (fd);
        const bool made = fill == nullptr || fill (out);
        out.flush();

        // Asked before the fill's own answer: a fill that gave up because a write was refused
        // should report the disk's reason, not the vaguer one below.
        if (out.failed() != 0)
            return fail (failure (target, out.failed()));

        if (! made)
            return fail (failure (target, "its content could not be made"));

        given = out.bytesWritten();
    }

    struct stat st {};

    if (::fstat (fd, &st) != 0)
        return fail (failure (target, errno));

    // What the disk holds must be what was given, before it may become the target.
    if ((juce::int64) st.st_size != given)
        return fail (failure (target, "only " + juce::String ((juce::int64) st.st_size) + " of "
                                        + juce::String (given) + " bytes reached the disk"));

    // Synced before the rename, or a crash could leave the target's name on content that never
    // reached the disk.
    if (const int synced = syncDescriptor (fd); synced != 0)
        return fail (failure (target, synced));

    const int closed = ::close (fd);
    // Cleared whatever close answered, so that fail cannot close a number another thread may have
    // been given since.
    fd = -1;

    if (closed != 0 && errno != EINTR)
        return fail (failure (target, errno));

    // The rename swaps the name in one step: whoever opens the target gets the old content or the
    // new, not a mixture.
    if (::rename (tempPath.toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        return fail (failure (target, errno));

    // The new content is in place either way: a folder that cannot be synced is no failure.
    syncFolder (folder);
    return { true, {} };
}

Outcome replaceWithData (const juce::File& target, const void* data, size_t size, Access access)
{
    return replace (target, [&] (juce::OutputStream& out)
    {
        return size == 0 || out.write (data, size);
    }, access);
}

Outcome replaceWithText (const juce::File& target, const juce::String& text, Access access)
{
    const char* utf8 = text.toRawUTF8();
    return replaceWithData (target, utf8, std::strlen (utf8), access);
}

} // namespace tracktion::engine::filereplace
