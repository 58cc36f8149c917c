// The session's library: opening the project folder's "library.tracktion" with the main edit
// and the stems of the open edit listed, for the library commands and the edit picker.
#include "daw/core/Session.h"

#include "daw/session/DawLibrary.h"
#include "daw/session/DawProjectSources.h"
#include "daw/session/DawTrackKinds.h"

#include "engine/io/XmlWriter.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditFileOperations.h"
#include "engine/model/clips/WaveAudioClip.h"

namespace te = tracktion::engine;

namespace dawcore
{
// Lists the stems and the main edit in the project's library, in an order that matters: a new edit
// is written to disk before it is listed, then saved again once it has its item ID and relative
// source paths. Without an open edit or a library project it returns early and writes no edit
// file.
void Session::openLibrary (const juce::File& editFile, std::unique_ptr<te::EditFileOperations>& fileOperations)
{
    auto* openEdit = edit();

    if (openEdit == nullptr)
        return;

    const auto projectFolder = folder();
    libraryProject = dawsession::ensureLibraryProject (engineRef, projectFolder);

    if (libraryProject == nullptr)
        return;

    libraryProject->createDefaultFolders();

    for (auto* track : te::getAudioTracks (*openEdit))
    {
        const auto name = track->getName();

        if (dawsession::isAgentTrack (track))
            continue;

        for (auto* clip : track->getClips())
        {
            if (auto* wave = dynamic_cast<te::WaveAudioClip*> (clip))
            {
                auto file = wave->getOriginalFile();

                // The lookup keeps a file shared by several clips, or listed at an earlier
                // opening, from being added twice; the first track found playing it gives the
                // name.
                if (file.existsAsFile() && libraryProject->getProjectItemForFile (file) == nullptr)
                    dawsession::libraryAddItem (*libraryProject, file, name, "stem " + name);
            }
        }
    }

    // Read before the write below, which would make a new edit look like an existing one further
    // down.
    const bool editFileExisted = editFile.existsAsFile();

    if (! editFileExisted)
    {
        // Pending state must reach the tree first, or the XML would lack it.
        openEdit->flushState();

        if (auto xml = openEdit->state.createXml())
            tracktion::engine::xml::writeTo (*xml, editFile);
    }

    if (auto item = libraryProject->createNewItem (editFile, te::ProjectItem::editItemType, "Main", {},
                                                   te::ProjectItem::Category::edit, true))
        openEdit->setProjectItemID (item->getID());

    libraryProject->save();

    // Taken before the paths are rewritten, so that real unsaved changes keep their mark.
    const bool hadChanges = openEdit->hasChangedSinceSaved();
    const int relativised = dawsession::relativiseProjectSources (*openEdit, projectFolder);

    if (! editFileExisted)
    {
        if (fileOperations == nullptr)
            fileOperations = std::make_unique<te::EditFileOperations> (*openEdit);

        fileOperations->save (false, true, false);
    }
    else if (relativised > 0 && ! hadChanges)
    {
        // Making paths relative alone must not leave the edit marked as changed.
        openEdit->resetChangedStatus();
    }
}

// Null when openLibrary got no project, so callers must check.
te::Project* Session::libraryForCommands()
{
    return libraryProject.get();
}
}
