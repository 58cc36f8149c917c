#include "daw/window/DawComponent.h"

#include "DawLibrary.h"
#include "DawTrackKinds.h"
#include "DawProjectSources.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/clips/WaveAudioClip.h"

namespace te = tracktion::engine;

void DawComponent::openLibrary()
{
    if (edit == nullptr)
        return;

    library = dawsession::ensureLibraryProject (engine, projectFolder);

    if (library == nullptr)
        return;

    library->createDefaultFolders();

    for (auto* track : te::getAudioTracks (*edit))
    {
        const auto name = track->getName();

        if (dawsession::isAgentTrack (track))
            continue;

        for (auto* clip : track->getClips())
        {
            if (auto* wave = dynamic_cast<te::WaveAudioClip*> (clip))
            {
                auto file = wave->getOriginalFile();

                if (file.existsAsFile() && library->getProjectItemForFile (file) == nullptr)
                    dawsession::libraryAddItem (*library, file, name, "stem " + name);
            }
        }
    }

    const bool editFileExisted = editFile.existsAsFile();

    if (! editFileExisted)
    {
        edit->flushState();

        if (auto xml = edit->state.createXml())
            xml->writeTo (editFile);
    }

    if (auto item = library->createNewItem (editFile, te::ProjectItem::editItemType, "Main", {},
                                            te::ProjectItem::Category::edit, true))
        edit->setProjectItemID (item->getID());

    library->save();

    const bool hadChanges = edit->hasChangedSinceSaved();
    const int relativised = dawsession::relativiseProjectSources (*edit, projectFolder);

    if (! editFileExisted)
    {
        if (fileOperations == nullptr)
            fileOperations = std::make_unique<te::EditFileOperations> (*edit);

        fileOperations->save (false, true, false);
    }
    else if (relativised > 0 && ! hadChanges)
    {
        // Making paths relative alone must not leave the edit marked as changed.
        edit->resetChangedStatus();
    }
}

juce::File DawComponent::editBrainDir (const te::ProjectItem::Ptr& editItem) const
{
    if (editItem == nullptr || editItem->getSourceFile() == projectFolder.getChildFile ("session.tracktionedit"))
        return projectFolder;

    return projectFolder.getChildFile (".edits").getChildFile (editItem->getID().toStringSuitableForFilename());
}
