// The session's side of an opened project: a scratch folder that becomes a project, the
// recovery offer asked through the host, and the own edit giving way to another.
#include "daw/core/Session.h"

#include "daw/app/CrashReporter.h"
#include "daw/core/project/EditSwitch.h"
#include "daw/session/DawHealing.h"
#include "daw/session/DawLauncherDeck.h"
#include "daw/session/DawSaving.h"
#include "daw/session/DawSlotRecording.h"

#include "engine/model/Edit.h"
#include "engine/model/EditFileOperations.h"
#include "engine/playback/TransportControl.h"

namespace te = tracktion::engine;

namespace dawcore
{
bool Session::isScratch() const
{
    return openingState.scratch.load();
}

void Session::becomeProject (const juce::String& reason)
{
    if (ownEdit == nullptr || ! openingState.scratch.load())
        return;

    // Asked from another thread (a co-edit, an errand): it happens on the message thread.
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        juce::MessageManager::callAsync ([weak = juce::WeakReference<Session> (this), reason]
        {
            if (auto* self = weak.get())
                self->becomeProject (reason);
        });
        return;
    }

    if (! openingState.scratch.exchange (false))
        return;

    openingState.becameProjectReason = reason;
    crashreport::copyBounded (crashreport::g_breadcrumb, ("the folder became a project: " + reason).toRawUTF8());

    const auto projectFolder = folder();

    if (const auto holder = opening::foreignHolder (projectFolder); holder > 0 && ! openingState.lockWarningShown)
    {
        openingState.lockWarningShown = true;
        hostRef.statusNow (opening::openTwiceStatus (projectFolder, holder));
    }

    opening::writeLock (projectFolder);
    openingState.lockWritten = true;

    // The library lists the edit (written first when it is not there yet); what the edit
    // held unsaved stays unsaved.
    ownEdit->getUndoManager().dispatchPendingMessages();
    const bool hadChanges = ownEdit->hasChangedSinceSaved();

    if (libraryProject == nullptr)
        openLibrary (editFile(), ownFileOperations);

    if (hadChanges)
        ownEdit->markAsChanged();

    // The chat sessions that so far lived only in memory get their files.
    chatrail::persist (*this, brainFolder());
    // A brain greeted the scratch folder as unwritten: it is greeted again as the project the
    // folder now is (the window's becameProject owes it the same for a session it holds).
    brain().helloOwed = true;

    hostRef.becameProject();
    hostRef.libraryChanged (true);
}

void Session::offerRecovery (std::function<void (bool recovered)> done)
{
    const bool offered = openingState.recoveryOffered && ! isHeldByWindow() && ownEdit != nullptr;
    const auto offer = offered ? opening::recoveryOffer (folder()) : opening::RecoveryOffer();

    if (! offer.exists())
    {
        if (done != nullptr)
            done (false);

        return;
    }

    hostRef.ask (offer.question, [weak = juce::WeakReference<Session> (this), offer, done] (bool yes)
    {
        auto* self = weak.get();
        bool recovered = false;

        if (self != nullptr && yes)
        {
            juce::String error;
            juce::File kept;

            if (! opening::takeRecovery (offer, error, kept))
            {
                self->hostRef.warn (error);
            }
            else if (offer.target == self->editFile())
            {
                // The recovered file is the session's edit now, loaded as an opening loads it.
                auto loaded = opening::loadEdit (self->engineRef, offer.target, self->folder(), {}, nullptr);

                if (loaded.edit != nullptr && ! loaded.unreadable)
                {
                    const auto id = self->ownEdit->getProjectItemID();
                    self->replaceOwnEdit (std::move (loaded.edit));

                    if (id.isValid() && ! self->ownEdit->getProjectItemID().isValid())
                        self->ownEdit->setProjectItemID (id);

                    dawsession::backToArrangement (*self->ownEdit, nullptr);
                    dawsession::applyUndoPrefs (*self->ownEdit);
                    recovered = true;
                }
            }
            else
            {
                // Another edit of the project was recovered: it opens with that edit.
                recovered = true;
            }

            if (recovered)
            {
                if (kept != juce::File())
                    self->hostRef.status (opening::recoveredText (kept));

                self->hostRef.tracksChanged();
                self->hostRef.snapshotOwed (true);
            }
        }
        else if (self != nullptr)
        {
            const auto declined = opening::declineRecovery (offer, offer.target == self->editFile() ? self->folder() : juce::File());

            // Only the snapshots not older than their edit's save are offered; the next one is
            // offered in turn.
            if (declined.deleted && declined.moreLeft && ! declined.chatDeclined)
            {
                self->offerRecovery (done);
                return;
            }
        }

        if (self != nullptr)
            self->openingState.recoveryOffered = false;

        if (done != nullptr)
            done (recovered);
    });
}

void Session::replaceOwnEdit (std::unique_ptr<te::Edit> next)
{
    // The old edit stops and lets go of its playback: the slot takes under way give their
    // inputs back and the deck's capture is over. Its temporary version's answers still to
    // come are dropped, its standing rescue copy goes, and nothing selected in it is kept.
    leaveDeckPlayback();
    ownEdit->getTransport().stop (false, false, true);

    if (! deckPlayState.pendingSlotTakes.empty())
        dawsession::restoreSlotRecord (*ownEdit, deckPlayState.pendingSlotTakes);

    deckPlayState = {};
    ownEdit->getTransport().freePlaybackContext();
    autosave::forgetWrites (*this);
    recovery::forgetHostedFlushes (*this);
    recovery::dropStandingCopy (*this);
    ownFileOperations.reset();
    recoveryState.treeVersion.watch ({});
    recoveryState.versionOnDisk = std::make_shared<std::atomic<juce::int64>> (0);
    trackSelection = {};
    declinedSaveState = {};
    notesOwedOff.clear();
    ownEdit = std::move (next);
}
}
