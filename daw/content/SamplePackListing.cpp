// The process's one listing of the sample packs under the packs' root, scanned in the
// background when a session window is built.
#include "SamplePacks.h"

#include "daw/app/SettingsPaths.h"
#include "daw/app/WholeFile.h"

#include <juce_events/juce_events.h>

namespace samplepacks
{

juce::File userRoot()
{
    return dawpaths::fromEnvironment ("QUORVEL_PACKS_DIR", dawpaths::musicFolder().getChildFile ("Quorvel/Sample Packs"));
}

juce::var readManifest (const juce::File& folder, juce::String& error)
{
    const auto file = folder.getChildFile ("pack.json");

    if (! file.existsAsFile())
    {
        error = "'" + folder.getFileName() + "' has no pack.json";
        return {};
    }

    auto manifest = juce::JSON::parse (file.loadFileAsString());

    if (manifest.getDynamicObject() == nullptr || manifest.getProperty ("quorvel", {}).toString() != "sample-pack")
    {
        error = "'" + folder.getFileName() + "/pack.json' is not a sample pack's manifest";
        return {};
    }

    for (auto* list : { "sounds", "instruments" })
        if (! manifest.getProperty (list, {}).isArray())
            manifest.getDynamicObject()->setProperty (list, juce::Array<juce::var>());

    return manifest;
}

bool writeManifest (const juce::File& folder, const juce::var& manifest)
{
    return wholefile::write (folder.getChildFile ("pack.json"), juce::JSON::toString (manifest, false, 15) + "\n", "\n");
}

int rowIndex (const juce::var& manifest, const juce::String& list, const juce::String& name)
{
    const auto* rows = manifest.getProperty (juce::Identifier (list), {}).getArray();

    if (rows == nullptr)
        return -1;

    const auto wanted = name.trim();

    for (int i = 0; i < rows->size(); ++i)
        if (rows->getReference (i).getProperty ("name", {}).toString().equalsIgnoreCase (wanted))
            return i;

    return -1;
}

Listing scan (const juce::File& root)
{
    Listing listing;

    if (! root.isDirectory())
        return listing;

    for (const auto& entry : juce::RangedDirectoryIterator (root, false, "*", juce::File::findDirectories))
    {
        const auto folder = entry.getFile();

        if (folder.getFileName().startsWith ("."))
            continue;

        juce::String error;
        const auto manifest = readManifest (folder, error);

        if (manifest.isVoid())
        {
            listing.notPacks.add (folder.getFileName());
            continue;
        }

        Info info;
        info.name = folder.getFileName();
        info.description = manifest.getProperty ("description", {}).toString().trim().substring (0, 200);
        info.folder = folder;

        for (const auto& sound : *manifest.getProperty ("sounds", {}).getArray())
            ++((bool) sound.getProperty ("loop", false) ? info.loops : info.oneShots);

        info.instruments = manifest.getProperty ("instruments", {}).getArray()->size();
        info.finished = manifest.getProperty ("finished", {}).getDynamicObject() != nullptr;
        listing.packs.push_back (std::move (info));
    }

    std::stable_sort (listing.packs.begin(), listing.packs.end(),
                      [] (const Info& a, const Info& b) { return a.name.compareIgnoreCase (b.name) < 0; });
    return listing;
}

Listing& cached()
{
    static Listing listing;
    return listing;
}

void refreshSoon (std::function<void()> done)
{
    const auto root = userRoot();

    juce::Thread::launch ([root, done = std::move (done)]
    {
        auto found = std::make_shared<Listing> (scan (root));

        juce::MessageManager::callAsync ([root, found, done]
        {
            if (userRoot() != root)
                return;

            cached().packs = found->packs;
            cached().notPacks = found->notPacks;

            if (done != nullptr)
                done();
        });
    });
}

} // namespace samplepacks
