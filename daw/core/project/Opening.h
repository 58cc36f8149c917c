#pragma once

#include "daw/session/DawOpening.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace tracktion::engine { class Edit; class Engine; }

namespace dawcore
{
    class Session;

    /** What opening a project folder left for the session to keep (Session::opening()): the
        live copy that held the project's lock, whether the folder is still a scratch folder,
        why it became a project, whether recovery is to be offered, and an unreadable edit
        file that could not be kept aside (saving over it is blocked until it can be). */
    struct ProjectOpening
    {
        /** The pid of another live copy that held the lock when the project opened; 0: none. */
        int lockHolderAtOpen = 0;
        ProjectOpening() = default;
        ProjectOpening (const ProjectOpening& other)              { *this = other; }
        ProjectOpening& operator= (const ProjectOpening& other)
        {
            lockHolderAtOpen = other.lockHolderAtOpen;
            scratch.store (other.scratch.load());
            becameProjectReason = other.becameProjectReason;
            lockWarningShown = other.lockWarningShown;
            lockWritten = other.lockWritten;
            recoveryOffered = other.recoveryOffered;
            editFileUnkept = other.editFileUnkept;
            return *this;
        }

        /** The folder is a scratch folder nothing has been written into yet (read from any
            thread: a co-edit or an errand may ask for the project to be made). */
        std::atomic<bool> scratch { false };
        /** What made the scratch folder a project ("a save", "the command …"). */
        juce::String becameProjectReason;
        /** The other copy holding the lock was named once when the folder became a project. */
        bool lockWarningShown = false;
        /** This session wrote the lock (and lets go of it when it closes). */
        bool lockWritten = false;
        /** Recovery snapshots were gathered at opening: the offer is owed. */
        bool recoveryOffered = false;
        /** The edit file could not be read and could not be kept aside. */
        bool editFileUnkept = false;
    };

    /** Opening a project folder, as the session and the session window both open one: the
        project's lock, the edit loaded or (unreadable) set aside and rebuilt from the folder's
        audio, and the recovery offer's files. Message thread. */
    namespace opening
    {
        /** ".quorvel.lock" in the folder. */
        juce::File lockFile (const juce::File& projectFolder);
        /** Writes this process's lock; a lock that cannot be written only means a second copy
            is not warned. */
        void writeLock (const juce::File& projectFolder);
        /** Deletes the lock when it is still this process's (one another copy wrote over is
            theirs now). */
        void releaseLock (const juce::File& projectFolder);
        /** The pid of another live copy of the program that holds the folder's lock; 0: none. */
        int foreignHolder (const juce::File& projectFolder);
        /** The warning at opening that another copy has the project open. */
        juce::String openTwiceText (const juce::File& projectFolder, int pid);
        /** The status line when a scratch folder another copy holds becomes a project. */
        juce::String openTwiceStatus (const juce::File& projectFolder, int pid);

        /** The edit an opening made and how. */
        struct LoadedEdit
        {
            std::unique_ptr<tracktion::engine::Edit> edit;
            /** The plain tracks made from the folder's audio (fresh or rebuilt edit only). */
            juce::StringArray trackNames;
            /** The folder's files left out: named "master", and names that collide. */
            juce::StringArray leftOutAsMaster, leftOutAsSameName;
            /** The device chains given to the rebuilt or fresh edit's tracks and the master. */
            dawsession::TrackedNodes nodes;
            /** The tracks came from the folder's audio (a fresh edit, or an unreadable one rebuilt). */
            bool fromFolder = false;
            /** The edit file existed but could not be read. */
            bool unreadable = false;
            /** Why it could not be read (the damage found without reading it), or empty. */
            juce::String why;
            /** Where the unreadable file was kept; the empty file when it could not be kept. */
            juce::File kept;
        };

        /** Loads the folder's edit file when there is one (`beforeLoad` hears it first unless it
            is damaged: the crash guard notes what the load will host; the stock drum kit is
            written first so the healing finds its samples). An unreadable file is kept aside
            as "session.corrupt-<stamp>.tracktionedit" (moved, else copied; never replaced) and
            the tracks are rebuilt from the folder's audio; with no edit file the edit is made
            from the folder's audio (no audio: no tracks at all). The loaded edit is healed;
            `freezesLost` receives the frozen tracks whose renders did not survive. Never null. */
        LoadedEdit loadEdit (tracktion::engine::Engine& engine, const juce::File& editFile, const juce::File& projectFolder,
                             const std::function<void (const juce::File&)>& beforeLoad,
                             std::vector<dawsession::FreezeSaid>* freezesLost);

        /** What the caller of openFolder adds to its steps. */
        struct OpenHooks
        {
            /** Runs after the lock, the recovery's snapshots and the library's re-keying, just
                before the edit loads (the session window registers its rescue and opens its
                library here). */
            std::function<void()> beforeLoad;
            /** Hears the edit file before it loads (loadEdit's `beforeLoad`). */
            std::function<void (const juce::File&)> beforeEditFile;
            /** Receives the frozen tracks whose renders did not survive (loadEdit's). */
            std::vector<dawsession::FreezeSaid>* freezesLost = nullptr;
        };

        /** The steps of opening a project folder, the same for a session and the session
            window: the engine knows the device chain's plug-in types; `state` learns whether
            the folder is a scratch folder and which other live copy holds its lock; a project
            (never a scratch folder) gets this process's lock; the recovery snapshots are
            gathered (unless the other copy holds the project) and a copied library is re-keyed;
            then the edit file loads (loadEdit), an unreadable one that could not be kept aside
            noted in `state`, and the user's undo settings apply to the edit. Saying what the
            opening found (another copy, an unreadable file, the folder's audio) is the
            caller's. */
        LoadedEdit openFolder (tracktion::engine::Engine& engine, const juce::File& projectFolder, const juce::File& editFile,
                               ProjectOpening& state, const OpenHooks& hooks = {});

        /** The status line of an unreadable edit set aside (or not) and rebuilt. */
        juce::String unreadableStatus (const LoadedEdit& loaded);
        /** The notice that stays until seen, naming the folder and the kept file. */
        juce::String unreadableNotice (const LoadedEdit& loaded, const juce::File& projectFolder);
        /** The title of the alert that notice is shown in. */
        inline const char* const unreadableTitle = "Session file couldn't be read";
        /** The status line of a save refused while the unreadable file still cannot be kept. */
        juce::String blockedSaveText (const juce::File& projectFolder);

        /** Whether a save over the edit file is still blocked: an unreadable file that could
            not be kept aside is tried again (the user may also have moved it away); clears
            `unkept` once it is kept or gone. */
        bool saveBlocked (bool& unkept, const juce::File& editFile);

        //==============================================================================
        /** What recovery offers for a project folder: the newest snapshot its edit was not
            saved after; when every one is older than its save, the newest still, saying so (a
            copy of unsaved work is never left in the folder without a word). */
        struct RecoveryOffer
        {
            juce::File snapshot, target;
            /** Every snapshot is older than its edit's save: taking it goes over that save. */
            bool overALaterSave = false;
            /** The question the user is asked. */
            juce::String question;

            bool exists() const { return snapshot != juce::File(); }
        };

        /** The offer for the folder's snapshots; none when it has none. */
        RecoveryOffer recoveryOffer (const juce::File& projectFolder);

        /** Takes the offer: the snapshot goes in place of its edit file, the last save kept
            (named in `kept`, or the empty file when there was none). False with `error` when
            the snapshot is unreadable (the last save stays). */
        bool takeRecovery (const RecoveryOffer& offer, juce::String& error, juce::File& kept);

        /** What declining an offer did. */
        struct Declined
        {
            /** The snapshot was deleted (only a file plainly a snapshot ever is). */
            bool deleted = false;
            /** The unsaved chat state of the edit was declined too: the project opens again. */
            bool chatDeclined = false;
            /** More snapshots are left to offer. */
            bool moreLeft = false;
        };

        /** Declines the offer: the snapshot is deleted and, where the edit has a brain folder
            with a saved checkpoint, its unsaved chat state declined too. */
        Declined declineRecovery (const RecoveryOffer& offer, const juce::File& brainFolder);

        /** The status line after a recovery: where the last save went. */
        juce::String recoveredText (const juce::File& kept);

        //==============================================================================
        // The opening of a session's project: one list of steps for a session on its own
        // (Session::open) and for the session window's session (its constructor), in
        // daw/core/project/OpeningTakeUp.cpp. What shows the session hears what the opening
        // found through the host's opening calls (SessionHost: openedTwice, unreadableEdit,
        // openingReport, importReportKept …).

        /** Opens the session's folder into the session's own edit (Session::ownedEdit; none
            yet): the renames the brain had not heard taken up; openFolder, with the rescue
            target registered (the host's own, SessionHost::registersRescue, else the
            session's) and a kept library opened just before the edit loads, the crash guard's
            pedal stamped with what the file will host and the freezes whose renders did not
            survive kept for later (LostFreezes); what the opening found said (another copy
            holding the project, an unreadable file, the folder's audio made into tracks and
            what of it was left out); the chain-node map filled (the rebuilt or fresh edit's
            chains, else the edit's own: chainharvest::harvest) and every node's co-edit hooks
            wired; no deck owning playback; the pedal naming the live plug-ins; the metronome;
            the hardware controls' mappings restored onto the mapped chains; the duck
            sidechains wired; whether the user set the tempo; the engine's warnings shown
            (the host's way, SessionHost::showsEngineWarnings, else the session's while nothing
            else on the engine shows them); the library opened (not in a scratch folder); the
            OSC remote bound as stored; the edit's chat sessions read; the brain's requests
            and chat events heard; the edit read as commands read it (editreading::settle).
            Answers what the load made (`trackNames`: the plain tracks, in edit order). */
        LoadedEdit open (Session& session);

        /** The steps that take up an edit once it is the session's, for an opening and for a
            switch to another edit (Session::openEditItem) alike: the chain-node map filled
            (`nodes`, the chains the folder's audio was given, else the edit's own:
            chainharvest::harvest, a master chain made when the edit has none) and every
            node's co-edit hooks wired; no deck owning playback; the crash guard's pedal naming
            the live plug-ins; the metronome; the hardware controls' mappings restored onto the
            mapped chains; the duck sidechains wired; whether the user set the tempo; the
            engine's warnings shown (SessionHost::showsEngineWarnings, else
            Session::hearEngineWarnings); the edit read as commands read it
            (editreading::settle). Answers the plain tracks' names, in edit order. */
        juce::StringArray takeUpEdit (Session& session, const dawsession::TrackedNodes* nodes);

        /** The opening's end, once what shows the session has read the edit: what loading,
            healing and the views stamped into the edit is no change of the user's and no step
            of theirs to undo, the takes the tracks already play are known, the import
            report kept in the folder is said (SessionHost::importReportKept), and the load is
            settled (`settle`), now or, when the host settles it a turn later
            (SessionHost::settlesOpeningLater), then. */
        void finish (Session& session);

        /** The settle of a load: the load's unnamed history steps taken out
            (loadsettle::settleHistory), the freezes whose renders did not survive owed from
            `now` (millisecond counter), and the automation the re-fitted devices left out said. */
        void settle (Session& session, juce::uint32 now);
    }
}
