// The picture cache's files: where the cache is, its trimming, and a sent message's
// pictures moved into its chat's attachments and named as its transcript stores them. No
// image is decoded here, so the session's core moves a message's pictures without a window.
#include "AgentPictures.h"

#include "engine/io/OutsideText.h"

#include <algorithm>
#include <regex>

namespace agentpictures
{
// Returns a reference, so assigning to the result replaces the clock for cache names and trimming
// alike.
std::function<juce::int64()>& clock()
{
    static std::function<juce::int64()> now = [] { return juce::Time::currentTimeMillis(); };
    return now;
}

juce::File cacheDir()
{
    const auto env = tracktion::engine::environmentText ("QUORVEL_PICTURES_DIR", {}).trim();

    // A relative path is ignored, as its meaning would depend on the working directory; the same
    // holds for XDG_CACHE_HOME below.
    if (env.isNotEmpty() && juce::File::isAbsolutePath (env))
        return juce::File (env);

    const auto xdg = tracktion::engine::environmentText ("XDG_CACHE_HOME", {}).trim();
    const auto caches = xdg.isNotEmpty() && juce::File::isAbsolutePath (xdg)
                            ? juce::File (xdg)
                            : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".cache");
    return caches.getChildFile ("Quorvel").getChildFile ("Pictures");
}

// shot-1700000000000_2.png matches, while shot.png and an upper-case .PNG do not, which keeps
// prune away from other files in the folder.
bool isCacheName (const juce::String& fileName)
{
    static const std::regex form ("^.+-[0-9]{13,}(_[0-9]+)?\\.(png|jpg)$");
    return std::regex_match (fileName.toStdString(), form);
}

void prune (const juce::File& folder)
{
    if (! folder.isDirectory())
        return;

    struct Entry
    {
        juce::File file;
        juce::int64 modified = 0;
    };
    std::vector<Entry> cached;

    for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, "*"))
        if (isCacheName (f.getFileName()))
            cached.push_back ({ f, f.getLastModificationTime().toMilliseconds() });

    // Newest first, so the index in the loop below is the number of cached pictures ranked ahead
    // of a file.
    std::stable_sort (cached.begin(), cached.end(), [] (const Entry& a, const Entry& b) { return a.modified > b.modified; });

    constexpr size_t keepNewest = 300;
    constexpr juce::int64 dayMs = 24 * 60 * 60 * 1000;
    const auto cutoff = clock()() - 14 * dayMs;

    // Either limit is enough to delete: the 301st picture goes even if it is recent, and a picture
    // over 14 days old goes even if it is the only one. One exactly at the cutoff stays.
    for (size_t i = 0; i < cached.size(); ++i)
        if (i >= keepNewest || cached[i].modified < cutoff)
            cached[i].file.deleteFile();
}

juce::File moveIntoAttachments (const juce::File& picture, const juce::File& chatsFolder)
{
    const auto attachments = chatsFolder.getChildFile ("attachments");

    if (! attachments.createDirectory())
        return {};

    // A picture already in the folder keeps its name, so moving it again does not produce a
    // numbered duplicate.
    if (picture.getParentDirectory() == attachments)
        return picture;

    const auto target = attachments.getNonexistentChildFile (picture.getFileNameWithoutExtension(),
                                                             picture.getFileExtension(), false);
    return picture.existsAsFile() && picture.moveFileTo (target) ? target : juce::File();
}

juce::String storedPath (const juce::File& picture, const juce::File& chatsFolder)
{
    // The chats folder is tested before the home folder because it may lie inside it. With chats
    // in /home/u/chats, a picture at /home/u/chats/attachments/a.png becomes attachments/a.png,
    // /home/u/b.png becomes ~/b.png, and /tmp/c.png stays absolute.
    if (chatsFolder != juce::File() && picture.isAChildOf (chatsFolder))
        return picture.getRelativePathFrom (chatsFolder).replaceCharacter ('\\', '/');

    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    // A home folder of just "/" is passed over, since otherwise nearly any absolute path would be
    // shortened to "~/".
    if (home.getFullPathName().length() > 1 && picture.isAChildOf (home))
        return "~/" + picture.getRelativePathFrom (home).replaceCharacter ('\\', '/');

    return picture.getFullPathName();
}
}
