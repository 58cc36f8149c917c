#include "PelvaronDawApplication.h"
#include "BuildInfo.h"
#include "Prefs.h"

juce::File PelvaronDawApplication::folderFromCommandLine (const juce::String& commandLine, const juce::File& workingFolder)
{
    juce::File chosen;

    for (auto token : juce::StringArray::fromTokens (commandLine, true))
    {
        token = token.unquoted();

        if (token.isEmpty() || token.startsWith ("-"))
            continue;

        chosen = juce::File::isAbsolutePath (token) ? juce::File (token) : workingFolder.getChildFile (token);
    }

    return chosen;
}

juce::File PelvaronDawApplication::chooseStartupFolder (const juce::String& commandLine, const juce::StringArray& recent,
                                                        const juce::File& workingFolder)
{
    auto folder = folderFromCommandLine (commandLine, workingFolder);

    if (folder != juce::File())
        return folder;

    for (auto& path : recent)
        if (juce::File::isAbsolutePath (path) && juce::File (path).isDirectory())
            return juce::File (path);

    auto untitled = nextUntitledDir();
    untitled.createDirectory();
    return untitled;
}

juce::File PelvaronDawApplication::nextUntitledDir()
{
    auto root = dawprefs::projectRoot (dawprefs::live());
    root.createDirectory();

    auto candidate = root.getChildFile ("Untitled");
    for (int n = 2; candidate.exists(); ++n)
        candidate = root.getChildFile ("Untitled " + juce::String (n));

    return candidate;
}

juce::String PelvaronDawApplication::titleFor (const juce::File& folder)
{
    return juce::String (buildinfo::productName) + juce::String::fromUTF8 (" \xe2\x80\x94 ") + folder.getFileName();
}

juce::String PelvaronDawApplication::aboutText()
{
    juce::String address (buildinfo::webAddress);
    return "Quorvel Beta " + getApplicationVersion() + "\n\n" + address.fromFirstOccurrenceOf ("://", false, false);
}

juce::File PelvaronDawApplication::findThirdPartyNotices (const juce::File& applicationRoot)
{
    auto bundled = applicationRoot.getChildFile ("Resources/Third-Party Notices.txt");
    if (bundled.existsAsFile())
        return bundled;

    for (auto folder = applicationRoot;; folder = folder.getParentDirectory())
    {
        auto candidate = folder.getChildFile ("daw/THIRD_PARTY_NOTICES_PUBLIC.txt");
        if (candidate.existsAsFile())
            return candidate;

        if (folder.getParentDirectory() == folder)
            return {};
    }
}
