/*
 * Tests a path against the kind it is meant to be and starts xdg-open only if it passes. `reveal`
 * goes through `open`, and `open` through `isOpenable`, so the test precedes each launch.
 */
#include "SystemOpen.h"

#include "engine/core/ChildDescriptors.h"

#include <sys/stat.h>

namespace systemopen
{

bool isOpenable (const juce::File& file, Kind kind, const juce::StringArray& allowedExtensions)
{
    if (! juce::File::isAbsolutePath (file.getFullPathName()))
        return false;

    if (kind == Kind::folder)
        return file.isDirectory();

    if (! file.existsAsFile())
        return false;

    struct stat st {};
    // stat follows links, so the target's type and mode decide. One execute bit is enough to
    // refuse: 0644 passes, 0744 does not.
    if (::stat (file.getFullPathName().toRawUTF8(), &st) != 0 || ! S_ISREG (st.st_mode)
         || (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0)
        return false;

    // With the default empty list no document passes; folders have returned before this.
    for (auto& ext : allowedExtensions)
        if (file.hasFileExtension (ext))
            return true;

    return false;
}

bool open (const juce::File& file, Kind kind, const juce::StringArray& allowedExtensions)
{
    if (! isOpenable (file, kind, allowedExtensions))
        return false;

    juce::ChildProcess process;
    tracktion::markDescriptorsCloseOnExec();
    // "--" would be passed on by xdg-open; an absolute path can never be taken as an option.
    return process.start (juce::StringArray { "xdg-open", file.getFullPathName() }, 0);
}

bool reveal (const juce::File& fileOrFolder)
{
    auto folder = fileOrFolder.isDirectory() ? fileOrFolder : fileOrFolder.getParentDirectory();
    return open (folder, Kind::folder);
}

} // namespace systemopen
