// The export's folder: the one offered for the stored choice and what a chosen one stores.
#include "daw/core/export/ExportFolders.h"

juce::String dawexport::folderToOffer (const juce::File& project, const juce::String& stored)
{
    const auto bounces = project.getChildFile ("bounces").getFullPathName();

    if (stored.isEmpty())
        return bounces;
    if (juce::File::isAbsolutePath (stored))
        return juce::File (stored).getFullPathName();
    if (stored.startsWith (".."))
        return bounces;

    // Fold the steps against the project's own path, so that no spelling leads out of it.
    auto parts = juce::StringArray::fromTokens (project.getFullPathName(), "/", "");
    parts.removeEmptyStrings();
    const int projectDepth = parts.size();

    for (auto& step : juce::StringArray::fromTokens (stored, "/", ""))
    {
        if (step.isEmpty() || step == ".")
            continue;

        if (step == "..")
        {
            if (parts.size() <= projectDepth)
                return bounces;
            parts.remove (parts.size() - 1);
            continue;
        }

        parts.add (step);
    }

    const juce::File folded ("/" + parts.joinIntoString ("/"));
    return folded == project || folded.isAChildOf (project) ? folded.getFullPathName() : bounces;
}

juce::String dawexport::folderToStore (const juce::File& project, const juce::File& chosen)
{
    const auto path = chosen.getFullPathName();

    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return {};
    if (chosen == project)
        return ".";
    if (chosen.isAChildOf (project))
        return chosen.getRelativePathFrom (project);
    return path;
}
