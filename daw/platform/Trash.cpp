#include "Trash.h"

#include "engine/io/OutsideText.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace trashcan
{
namespace trash_detail
{
    std::function<bool (const juce::File&, const juce::File&)>& renameHook()
    {
        static std::function<bool (const juce::File&, const juce::File&)> hook;
        return hook;
    }

    bool renameFile (const juce::File& from, const juce::File& to)
    {
        if (auto& hook = renameHook())
            return hook (from, to);
        return std::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
    }

    /** The path as a trashinfo holds it: percent-encoded bytes except unreserved ones and "/". */
    juce::String encodePath (const juce::String& path)
    {
        juce::String out;
        const char* utf8 = path.toRawUTF8();
        for (auto* p = utf8; *p != 0; ++p)
        {
            const auto c = (unsigned char) *p;
            if (juce::CharacterFunctions::isLetterOrDigit ((char) c) || c == '/' || c == '-' || c == '_'
                || c == '.' || c == '~')
                out << (char) c;
            else
                out << "%" << juce::String::toHexString ((int) c).paddedLeft ('0', 2).toUpperCase();
        }
        return out;
    }

    /** Claims a free name in "info" by creating its ".trashinfo" exclusively. */
    bool claimInfo (const juce::File& info, const juce::String& text)
    {
        auto* f = std::fopen (info.getFullPathName().toRawUTF8(), "wx");
        if (f == nullptr)
            return false;
        const auto* bytes = text.toRawUTF8();
        const auto size = std::strlen (bytes);
        const bool ok = std::fwrite (bytes, 1, size, f) == size;
        return (std::fclose (f) == 0) && ok;
    }

    /** Copies a file, a link (as a link) or a folder with everything in it; false as soon
        as one part cannot be copied (what was copied stays for the caller to remove). */
    bool copyTree (const juce::File& from, const juce::File& to)
    {
        const auto source = from.getFullPathName();
        const auto target = to.getFullPathName();
        struct stat info {};

        if (::lstat (source.toRawUTF8(), &info) != 0)
            return false;

        if (S_ISLNK (info.st_mode))
        {
            char link[PATH_MAX];
            const auto length = ::readlink (source.toRawUTF8(), link, sizeof (link) - 1);

            if (length < 0)
                return false;

            link[length] = 0;
            return ::symlink (link, target.toRawUTF8()) == 0;
        }

        if (S_ISREG (info.st_mode))
            return from.copyFileTo (to);

        if (! S_ISDIR (info.st_mode) || ::mkdir (target.toRawUTF8(), info.st_mode & 07777) != 0)
            return false;

        auto* dir = ::opendir (source.toRawUTF8());

        if (dir == nullptr)
            return false;

        bool whole = true;

        while (auto* entry = ::readdir (dir))
        {
            const auto name = tracktion::engine::textFromOutsideUtf8 (entry->d_name, std::strlen (entry->d_name));

            if (name == "." || name == "..")
                continue;

            if (! copyTree (from.getChildFile (name), to.getChildFile (name)))
            {
                whole = false;
                break;
            }
        }

        ::closedir (dir);
        return whole;
    }
}

using namespace trash_detail;

juce::File trashFolder()
{
    const auto data = tracktion::engine::environmentText ("XDG_DATA_HOME").trim();
    auto base = juce::File::isAbsolutePath (data) ? juce::File (data)
                                                   : juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                                                         .getChildFile (".local/share");
    return base.getChildFile ("Trash");
}

bool moveToTrash (const juce::File& file, const juce::File& recordedAs)
{
    const auto& place = recordedAs == juce::File() ? file : recordedAs;

    if (! file.exists())
        return false;

    const auto trash = trashFolder();
    const auto files = trash.getChildFile ("files");
    const auto infos = trash.getChildFile ("info");
    if (! files.createDirectory() || ! infos.createDirectory())
        return false;

    const auto stem = place.getFileNameWithoutExtension();
    const auto ext = place.getFileExtension();
    const auto date = juce::Time::getCurrentTime().formatted ("%Y-%m-%dT%H:%M:%S");
    const auto infoText = "[Trash Info]\nPath=" + encodePath (place.getFullPathName()) + "\nDeletionDate=" + date + "\n";

    for (int n = 1; n < 10000; ++n)
    {
        const auto name = n == 1 ? place.getFileName() : stem + "." + juce::String (n) + ext;
        const auto info = infos.getChildFile (name + ".trashinfo");
        const auto target = files.getChildFile (name);
        if (target.exists() || ! claimInfo (info, infoText))
            continue;
        if (target.exists())
        {
            info.deleteFile();
            continue;
        }

        if (renameFile (file, target))
            return true;

        // A folder on another file system: copied whole, then the original removed. A copy
        // that failed is removed again with its info; an original that could not be
        // removed whole keeps its copy in the Trash, so nothing is lost.
        if (file.isDirectory())
        {
            if (copyTree (file, target))
                return file.deleteRecursively();

            target.deleteRecursively();
            info.deleteFile();
            return false;
        }

        // A file on another file system: copy, then remove the original; undo the copy
        // when the original cannot go, so the file is never in both places.
        if (file.existsAsFile() && file.copyFileTo (target))
        {
            if (file.deleteFile())
                return true;
            target.deleteFile();
        }

        info.deleteFile();
        return false;
    }

    return false;
}

void setRenameForTesting (std::function<bool (const juce::File&, const juce::File&)> rename)
{
    renameHook() = std::move (rename);
}
}
