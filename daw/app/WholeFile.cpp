#include "WholeFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace wholefile
{

namespace
{
    bool syncPath (const juce::File& f, int flags)
    {
        int fd;
        do { fd = ::open (f.getFullPathName().toRawUTF8(), flags | O_CLOEXEC); }
        while (fd < 0 && errno == EINTR);

        if (fd < 0)
            return false;

        int rc;
        do { rc = ::fsync (fd); } while (rc != 0 && errno == EINTR);
        ::close (fd);
        return rc == 0;
    }

    /** Writes through a hidden temporary file beside the target, makes it durable and
        renames it over the target. `fill` writes the content into the stream. */
    template <typename Fill>
    bool replaceTarget (const juce::File& target, Fill&& fill, bool ownerOnly = false)
    {
        juce::TemporaryFile temp (target, juce::TemporaryFile::useHiddenFile);

        // A private file is made with its mode from the start: the stream opens it as it is.
        if (ownerOnly)
        {
            int fd;
            do { fd = ::open (temp.getFile().getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600); }
            while (fd < 0 && errno == EINTR);

            if (fd < 0)
                return false;
            ::close (fd);
        }

        {
            juce::FileOutputStream out (temp.getFile(), 16384);

            if (! out.openedOk())
                return false;

            out.setPosition (0);
            out.truncate();

            if (! fill (out))
                return false;

            out.flush();

            if (out.getStatus().failed())
                return false;
        }

        // The data must be on disk before the rename makes it the target, or a crash
        // could leave the target replaced by an empty or partial file.
        if (! syncPath (temp.getFile(), O_RDONLY))
            return false;

        if (! temp.overwriteTargetFileWithTemporary())
            return false;

        // Make the rename itself durable. The new content is in place either way, so a
        // folder that cannot be synced does not turn this into a failure.
        syncPath (target.getParentDirectory(), O_RDONLY | O_DIRECTORY);
        return true;
    }

    juce::MemoryBlock withLineEndings (const juce::String& text, bool crlf)
    {
        const char* s = text.toRawUTF8();
        const auto len = std::strlen (s);
        juce::MemoryOutputStream out (len + len / 8 + 16);

        for (size_t i = 0; i < len; ++i)
        {
            const char c = s[i];

            if (crlf)
            {
                if (c == '\n' && (i == 0 || s[i - 1] != '\r'))
                    out.writeByte ('\r');
                out.writeByte (c);
            }
            else if (c != '\r')
            {
                out.writeByte (c);
            }
        }

        return out.getMemoryBlock();
    }

    bool writeText (const juce::File& target, const juce::String& text, const char* lineEnding, bool ownerOnly)
    {
        const bool crlf = lineEnding != nullptr && std::strcmp (lineEnding, "\r\n") == 0;
        const auto bytes = withLineEndings (text, crlf);

        return replaceTarget (target, [&] (juce::FileOutputStream& out)
        {
            return bytes.getSize() == 0 || out.write (bytes.getData(), bytes.getSize());
        }, ownerOnly);
    }
}

bool write (const juce::File& target, const juce::String& text, const char* lineEnding)
{
    return writeText (target, text, lineEnding, false);
}

bool writePrivate (const juce::File& target, const juce::String& text, const char* lineEnding)
{
    return writeText (target, text, lineEnding, true);
}

bool writeData (const juce::File& target, const void* data, size_t size)
{
    return replaceTarget (target, [&] (juce::FileOutputStream& out)
    {
        return size == 0 || out.write (data, size);
    });
}

bool writeData (const juce::File& target, const Pieces& pieces)
{
    return replaceTarget (target, [&] (juce::FileOutputStream& out)
    {
        for (const auto& piece : pieces)
            if (piece != nullptr && piece->getSize() > 0 && ! out.write (piece->getData(), piece->getSize()))
                return false;

        return true;
    });
}

Kept keepAside (const juce::File& file, const juce::File& aside)
{
    if (aside.exists())
        return Kept::no;

    if (file.moveFileTo (aside) && aside.existsAsFile() && ! file.exists())
        return Kept::moved;

    if (file.copyFileTo (aside) && aside.existsAsFile() && aside.getSize() == file.getSize())
        return Kept::copied;

    return Kept::no;
}

juce::File corruptSibling (const juce::File& file, const juce::String& stamp)
{
    return file.getSiblingFile (file.getFileNameWithoutExtension() + ".corrupt-" + stamp + file.getFileExtension());
}

} // namespace wholefile
