// What a session leaves behind as it closes: what the brain has not heard parked in the
// brain folder, or the unsaved chat declined, and the temporary version gone.
#include "daw/core/project/Closing.h"

#include "daw/core/Session.h"
#include "daw/core/brain/CoeditQueue.h"
#include "daw/content/SoundFactory.h"
#include "daw/core/brain/Errands.h"
#include "daw/core/export/ExportRun.h"
#include "daw/session/DawOpening.h"
#include "daw/session/DawRecovery.h"
#include "daw/session/DawSaving.h"

#include "engine/model/EditFileOperations.h"

#include <algorithm>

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

void handOverUnheard (Session& session, bool discard)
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
}

void finish (Session& session, bool discard)
{
    if (session.edit() == nullptr)
        return;

    handOverUnheard (session, discard);
    dropTempVersion (session, session.editFile());
}

bool stopWorkers (Session& session, int joinMs, int factoryJoinMs)
{
    auto& errandThread = session.errands().thread();
    auto& exportRun = session.exportRun();
    auto& brain = session.brain().client();

    // A run in progress is cancelled at the brain; the export and every wait on the brain
    // give up.
    if (errandThread.isThreadRunning())
        brain.cancelRun();

    exportRun.cancel.store (true, std::memory_order_release);
    brain.stopping.store (true, std::memory_order_release);

    // Each worker is asked to exit, woken and waited for on its own limit; a worker that was
    // not running counts as stopped.
    bool allStopped = true;

    for (juce::Thread* worker : { static_cast<juce::Thread*> (&errandThread), &exportRun.thread() })
    {
        if (! worker->isThreadRunning())
            continue;

        worker->signalThreadShouldExit();

        if (worker == &errandThread)
            errandThread.wake.signal();

        // Only wait: juce::Thread::stopThread kills a thread that outlives the wait, and a
        // thread cancelled inside the session's code aborts the whole process.
        allStopped = worker->waitForThreadToExit (joinMs) && allStopped;
    }

    // The sound factory, when the session made one: on its own limit, at most its own leave
    // time unless the caller gives one.
    if (auto& factory = session.soundTickets().factory; factory != nullptr)
    {
        const int limit = factoryJoinMs >= 0 ? factoryJoinMs : std::min (joinMs, soundfactory::Factory::workerLeaveMs);
        allStopped = factory->stop (limit) && allStopped;
    }

    return allStopped;
}

void takeUpRenames (Session& session, const juce::File& brainFolder)
{
    auto& queues = session.errandQueues();
    const juce::ScopedLock sl (queues.renameLock);
    queues.pendingRenames = dawsession::takePendingRenames (brainFolder);
}
}
