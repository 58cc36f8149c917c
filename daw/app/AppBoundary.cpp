/*
 * Answers small questions about paths and tidies button texts for the rest of the program. The
 * path helpers work on names alone and don't look at the disk, and devHook takes the path as a
 * parameter, so its answer depends on that and the environment.
 */
#include "AppBoundary.h"
#include "engine/io/OutsideText.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace appboundary
{

bool isTakeFile (const juce::File& file)
{
    if (file == juce::File())
        return false;

    auto folder = file.getParentDirectory();

    for (int level = 0; level < 4; ++level)
    {
        // The root is its own parent, so the climb ends here for shallow paths.
        if (folder == juce::File() || folder.getParentDirectory() == folder)
            return false;

        if (folder.getFileName() == "recordings")
            return true;

        folder = folder.getParentDirectory();
    }

    return false;
}

juce::String homeAsTilde (const juce::String& path, const juce::String& home)
{
    if (home.length() <= 1)
        return path;

    // The slash keeps neighbours apart: with home "/home/al", "/home/alto/x" stays as it is and
    // "/home/al/x" becomes "~/x".
    if (path == home || path.startsWith (home + "/"))
        return "~" + path.substring (home.length());

    return path;
}

juce::String homeAsTilde (const juce::String& path)
{
    return homeAsTilde (path, juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName());
}

void capitaliseButtons (juce::Component& root)
{
    for (auto* child : root.getChildren())
    {
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
        {
            const auto text = button->getButtonText();

            if (text.isNotEmpty() && juce::CharacterFunctions::isLowerCase (text[0]))
            {
                button->setButtonText (juce::String::charToString (juce::CharacterFunctions::toUpperCase (text[0]))
                                       + text.substring (1));
                button->changeWidthToFitText();
            }
        }

        // Goes into every child, buttons included.
        capitaliseButtons (*child);
    }
}

juce::String devHook (const char* name, const juce::String& applicationPath)
{
    if (! applicationPath.contains ("_artefacts/"))
        return {};

    return tracktion::engine::environmentText (name, {});
}

juce::String applicationPath()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
}

} // namespace appboundary
