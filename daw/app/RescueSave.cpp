#include "RescueSave.h"

#include "daw/plugins/PluginGuard.h"

#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>

juce::File rescuesave::rescuedFolder()
{
    return dawguard::defaultPaths().guardFolder.getChildFile ("rescued");
}

juce::String rescuesave::pathOnVolume (const juce::String& realPath, const juce::String& mountPoint)
{
    if (realPath == mountPoint)
        return {};

    auto prefix = mountPoint.endsWithChar ('/') ? mountPoint : mountPoint + "/";

    if (! realPath.startsWith (prefix))
        return realPath;

    auto rest = realPath.substring (prefix.length());

    while (rest.startsWithChar ('/'))
        rest = rest.substring (1);

    return rest;
}

namespace rescue_save_detail
{
    /** Mount points in /proc/self/mountinfo write space, tab, newline and backslash as
        three octal digits after a backslash. */
    static juce::String unescapeMountField (const juce::String& field)
    {
        juce::String out;

        for (int i = 0; i < field.length(); ++i)
        {
            auto code = field.substring (i + 1, i + 4);

            if (field[i] == '\\' && code.length() == 3 && code.containsOnly ("01234567"))
            {
                out << juce::String::charToString ((juce::juce_wchar) std::strtol (code.toRawUTF8(), nullptr, 8));
                i += 3;
            }
            else
            {
                out << juce::String::charToString (field[i]);
            }
        }

        return out;
    }

    /** The longest mount point that holds the path. */
    static juce::String mountPointOf (const juce::String& realPath)
    {
        // Files under /proc report a size of 0, so they are read line by line to the end.
        std::ifstream in ("/proc/self/mountinfo");
        std::string line;
        juce::String best;

        while (std::getline (in, line))
        {
            auto fields = juce::StringArray::fromTokens (juce::String::fromUTF8 (line.c_str()), " ", "");

            if (fields.size() < 5)
                continue;

            auto mount = unescapeMountField (fields[4]);
            auto under = mount == "/" || realPath == mount || realPath.startsWith (mount + "/");

            if (under && mount.length() > best.length())
                best = mount;
        }

        return best;
    }

    /** The file-system UUID of the block device behind a device number, from the links
        in /dev/disk/by-uuid. */
    static juce::String uuidOfDevice (dev_t device)
    {
        juce::File byUuid ("/dev/disk/by-uuid");

        if (! byUuid.isDirectory())
            return {};

        for (const auto& entry : juce::RangedDirectoryIterator (byUuid, false, "*", juce::File::findFiles))
        {
            struct stat info {};

            if (::stat (entry.getFile().getFullPathName().toRawUTF8(), &info) == 0 && S_ISBLK (info.st_mode)
                && info.st_rdev == device)
                return entry.getFile().getFileName().toUpperCase();
        }

        return {};
    }
}

std::pair<juce::String, juce::String> rescuesave::whereOnItsVolume (const juce::File& file)
{
    using namespace rescue_save_detail;
    char resolved[PATH_MAX] = {};

    if (::realpath (file.getFullPathName().toRawUTF8(), resolved) == nullptr)
        return {};

    const auto realPath = juce::String::fromUTF8 (resolved);
    struct stat info {};

    if (::stat (resolved, &info) != 0)
        return {};

    auto mount = mountPointOf (realPath);
    auto uuid = uuidOfDevice (info.st_dev);

    if (mount.isEmpty() || uuid.isEmpty())
        return {};

    return { uuid, pathOnVolume (realPath, mount) };
}
