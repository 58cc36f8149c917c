#include "Trash.h"

#include <cstdio>
#include <cstring>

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
}

using namespace trash_detail;

juce::File trashFolder()
{
    const auto* xdg = std::getenv ("XDG_DATA_HOME");
    juce::String data = xdg != nullptr ? juce::String::fromUTF8 (xdg).trim() : juce::String();
    auto base = juce::File::isAbsolutePath (data) ? juce::File (data)
                                                   : juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                                                         .getChildFile (".local/share");
    return base.getChildFile ("Trash");
}

bool moveToTrash (const juce::File& file)
{
    if (! file.exists())
        return false;

    const auto trash = trashFolder();
    const auto files = trash.getChildFile ("files");
    const auto infos = trash.getChildFile ("info");
    if (! files.createDirectory() || ! infos.createDirectory())
        return false;

    const auto stem = file.getFileNameWithoutExtension();
    const auto ext = file.getFileExtension();
    const auto date = juce::Time::getCurrentTime().formatted ("%Y-%m-%dT%H:%M:%S");
    const auto infoText = "[Trash Info]\nPath=" + encodePath (file.getFullPathName()) + "\nDeletionDate=" + date + "\n";

    for (int n = 1; n < 10000; ++n)
    {
        const auto name = n == 1 ? file.getFileName() : stem + "." + juce::String (n) + ext;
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

        // Another file system: copy, then remove the original; undo the copy when the
        // original cannot go, so the file is never in both places.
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
