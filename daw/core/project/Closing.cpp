// What a session leaves behind as it closes: what the brain has not heard parked in the
// brain folder, or the unsaved chat declined, and the temporary version gone.
#include "daw/core/project/Closing.h"

#include "daw/core/Session.h"
#include "daw/core/brain/CoeditQueue.h"
#include "daw/core/export/ExportRun.h"
#include "daw/session/DawOpening.h"
#include "daw/session/DawRecovery.h"
#include "daw/session/DawSaving.h"

#include "engine/model/EditFileOperations.h"

namespace te = tracktion::engine;

namespace dawcore::closing
{
void parkUnheard (Session& session)
{
    coedits::parkUnheard (session, session.brainFolder());
}

void dropTempVersion (Session& session, const juce::File& editFile)
{
    // A temporary version being written lands before it is deleted.
    session.autosave().writer.reset();

    if (editFile != juce::File() && session.opening().lockHolderAtOpen == 0)
        te::EditFileOperations::getTempVersionOfEditFile (editFile).deleteFile();
}

void settleExport (Session& session)
{
    session.exportRun().putBack();
}

void finish (Session& session, bool discard)
{
    if (session.edit() == nullptr)
        return;

    if (! discard)
    {
        coedits::flushNow (session, 1500);
        parkUnheard (session);
    }
    else if (! session.isScratch())
        dawsession::declineUnsavedSession (session.brainFolder());

    dropTempVersion (session, session.editFile());
}

void takeUpRenames (Session& session, const juce::File& brainFolder)
{
    auto& queues = session.errandQueues();
    const juce::ScopedLock sl (queues.renameLock);
    queues.pendingRenames = dawsession::takePendingRenames (brainFolder);
}
}
