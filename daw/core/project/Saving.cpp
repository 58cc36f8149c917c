// The session's save: the edit written to its file with what keeps the brain in step (the
// saved checkpoint of its chat, the co-edits still owed), for the session window and a session
// with no window alike.
#include "daw/core/Session.h"

#include "daw/core/ProjectOps.h"
#include "daw/core/export/ExportRun.h"
#include "daw/core/project/EditDuplicate.h"
#include "daw/session/DawSaving.h"

#include "engine/model/Edit.h"
#include "engine/model/EditFileOperations.h"

namespace te = tracktion::engine;

namespace dawcore
{
bool Session::save (juce::String* error)
{
    juce::String hostError;

    if (const auto hosted = hostRef.saveProject (hostError))
    {
        if (! *hosted && error != nullptr)
            *error = hostError;

        return *hosted;
    }

    auto* e = edit();

    if (e == nullptr)
    {
        if (error != nullptr)
            *error = "no edit";

        return false;
    }

    // A save makes a scratch folder a project first.
    becomeProject ("a save");
    dawsession::keepFreezeFiles (*e, folder());

    // A temporary version still being written would land beside the save and be offered
    // for recovery: it is waited for (one not begun is dropped), and its answer ignored.
    autosave::forgetWrites (*this);

    // While an export holds the edit's mutes and routing borrowed, the save is owed and
    // written by the put-back.
    if (exportRunState != nullptr && (exportRunState->running.load() || exportRunState->borrow.held))
    {
        saveOwed = true;
        hostRef.statusNow ("saving when the export finishes");
        return true;
    }

    bool saved = false;
    juce::String line;

    if (opening::saveBlocked (openingState.editFileUnkept, editFile()))
    {
        line = opening::blockedSaveText (folder());
    }
    else
    {
        // What the host shows of the project (folds, the arrangement's span) goes into the
        // edit first.
        hostRef.viewToEdit();

        if (ownFileOperations == nullptr)
            ownFileOperations = std::make_unique<te::EditFileOperations> (*e);

        saved = projectops::writeEdit (*e, *ownFileOperations, folder(), line);

        if (saved)
        {
            projectops::markSavedCheckpoint (*this);
            keepchanged::saved (*this);
            hostRef.projectSaved();
            line = "session saved";
        }
    }

    projectops::kickCoeditFlush (*this);
    hostRef.statusNow (line);

    if (! saved && error != nullptr)
        *error = line;

    return saved;
}

juce::File Session::brainFolder() const
{
    if (const auto shown = hostRef.brainFolder(); shown != juce::File())
        return shown;

    return editcopies::brainFolderOfEditFile (folder(), libraryProject.get(), editFile());
}

namespace projectops
{
void markSavedCheckpoint (Session& session)
{
    session.declinedSave() = {};
    auto& link = session.brain();

    // A flush on its way may still take co-edits out of the queue: the checkpoint is written
    // when it has landed.
    if (link.flushInFlight.load())
    {
        link.checkpointOwed = true;
        return;
    }

    juce::Array<juce::var> owed;
    {
        const juce::ScopedLock sl (link.coeditLock);
        owed = dawsession::coeditEntries (link.coeditQueue, link.coeditSent);
    }

    dawsession::markSessionSaved (session.brainFolder(), owed);
}

bool kickCoeditFlush (Session& session)
{
    int queued = 0;
    {
        const juce::ScopedLock sl (session.brain().coeditLock);
        queued = session.brain().coeditQueue.size();
    }

    // A session no window holds reaches the brain only once its link is up: until then the
    // co-edits wait for the link's first flush.
    if (queued == 0 || session.errands().isRunning() || (! session.isHeldByWindow() && ! session.brain().isUp()))
        return false;

    return session.startErrand ("flush_coedits");
}
}
}
