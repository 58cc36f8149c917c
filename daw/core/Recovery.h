#pragma once

#include "daw/app/RescueSave.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>

namespace tracktion::engine { class Plugin; }

namespace dawcore
{
    class Session;

    /** The edit version counter: +1 for every change of the watched tree except the
        playhead position of the transport. */
    class TreeVersion : private juce::ValueTree::Listener
    {
    public:
        ~TreeVersion() override;
        void watch (const juce::ValueTree& tree);
        bool watches (const juce::ValueTree& tree) const noexcept   { return watched == tree; }
        juce::int64 get() const noexcept                            { return count.load(); }
        void bump() noexcept                                        { ++count; }

    private:
        juce::ValueTree watched;
        std::atomic<juce::int64> count { 0 };

        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
        void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override      { ++count; }
        void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { ++count; }
        void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override       { ++count; }
        void valueTreeRedirected (juce::ValueTree&) override                        { ++count; }
    };

    /** What a session keeps to protect its unsaved work from a crash (Session::recovery()):
        the edit's version counter, the newest version on disk as a temporary version or a
        rescue copy, the standing copy the rescue thread takes while the edit is busy
        elsewhere, and where the project folder lies on its volume. */
    struct RecoveryState
    {
        TreeVersion treeVersion;
        rescuesave::Copy standingCopy;
        std::shared_ptr<std::atomic<juce::int64>> versionOnDisk = std::make_shared<std::atomic<juce::int64>> (0);
        juce::String volumeUuid, folderPathOnVolume;
        /** The owner of the rescue target (the session, or the window that holds it); null
            while none is registered. */
        const void* rescueOwner = nullptr;

        /** The standing copy's throttle: quiet time after a change, the version last seen and
            when, the change count at the last hosted-state flush, and the next copy allowed. */
        static inline int standingCopyQuietMs = 300;
        struct StandingCopyThrottle
        {
            juce::int64 seenVersion = -1;
            juce::uint32 seenAt = 0, hostedCheckDue = 0, nextAllowed = 0;
            int changeCountAtHostedFlush = -1, copiesMade = 0;
        };
        StandingCopyThrottle standingCopyThrottle;

        /** When each hosted plug-in may write its state into the edit next (its last flush's
            cost sets the pace), and the earliest of those times (0: none is waiting). */
        std::map<const tracktion::engine::Plugin*, juce::uint32> hostedFlushNextAllowed;
        juce::uint32 hostedFlushEarliest = 0;
    };

    /** A session's rescue copies of its edit. A session that owns its edit registers itself
        with the rescue save when it opens and withdraws when it closes; the session window
        registers itself and fills its copies through these. */
    namespace recovery
    {
        /** The edit version; 0 when there is no edit. Follows the edit to a new state tree.
            Message thread. */
        juce::int64 editVersion (Session& session);

        /** A rescue fill of the edit saved as `editFile` (none: nothing to rescue): a fresh
            copy of the edit when it holds changes that are on disk neither as a save nor as a
            rescue copy. While `busyElsewhere` (another thread may
            be changing the live edit) only the standing copy, when it is newer than the
            disk's, is given. Any thread; off the message thread before anything counted the
            edit's changes, the edit is copied. */
        bool rescueCopy (Session& session, const juce::File& editFile, bool onMessageThread, bool busyElsewhere,
                         rescuesave::Copy& copy);

        /** Whether another thread may be changing the live edit now: an errand that changes the
            project (not a brain-only one), an export, or a render (the session's own or one its
            host holds). A rescue copy is then only the standing one (`rescueCopy`). Any
            thread. */
        bool liveEditBusy (Session& session);

        /** Fills every field of a copy from the session and the edit file: the edit's tree, its
            temporary version's place, the project and the version (counted again when
            `bumpVersion`). */
        void fillRescueCopy (Session& session, const juce::File& editFile, rescuesave::Copy& copy, bool bumpVersion);

        /** Registers the session as a target of the rescue save (once) with its own edit file,
            where its folder lies on its volume noted first; its copies are the standing one
            while `liveEditBusy`. */
        void registerForRescue (Session& session);

        /** The same for the target `owner` (the session window that holds the session) whose
            copies `fill` makes: once per owner, the folder's place on its volume noted and the
            owner kept as the session's rescue owner (noteUnsavedEditsBit follows its slot).
            The owner withdraws its target before it goes. */
        void registerForRescue (Session& session, const void* owner, std::function<bool (bool, rescuesave::Copy&)> fill);

        /** Sets the rescue target's bit in the crash reporter's unsaved-edits mask exactly
            while the edit holds changes that are neither saved nor on disk as a temporary
            version or a rescue copy; clears it otherwise. A target without a slot has no bit. */
        void noteUnsavedEditsBit (Session& session);

        /** The standing rescue copy of the edit goes (an errand's start, an edit switch), and
            its target's entry in the rescue save with it. */
        void dropStandingCopy (Session& session);

        /** The hosted plug-ins whose state changed write it into the edit, each at most as
            often as its last flush's cost allows (dawsession::nextHostedFlushTime); those not
            due yet wait. Answers whether any wrote; `recovery().hostedFlushEarliest` is then
            the next time one is due. Message thread. */
        bool flushChangedHostedStates (Session& session);

        /** Forgets the hosted plug-ins' flush times (the edit they belonged to went). */
        void forgetHostedFlushes (Session& session);
    }
}
