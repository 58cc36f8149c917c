// The edit snapshots handed to the brain: one built now, and the quiet-time builds of a clock.
#include "daw/core/SnapshotPush.h"

#include "daw/core/Recovery.h"
#include "daw/core/Session.h"
#include "daw/core/SnapshotParts.h"

namespace dawcore::snapshotpush
{
juce::var sessionBuild (Session& session, bool fresh)
{
    auto snapshot = session.snapshot (fresh);
    snapshotparts::stamp (session, snapshot, session.brainLink().snapshotSeq);
    return snapshot;
}

void pushFresh (Session& session, const Build& build)
{
    if (session.edit() == nullptr)
        return;

    session.brain().storeSnapshot (build (true));
    session.owedSnapshot().fresh = false;

    // Reliable: a command's reply names this snapshot's "seq" and must not overtake it.
    if (session.brain().client().isConnected())
        session.brain().pushSnapshot (true);
}

void refreshIfBehind (Session& session, const Build& build)
{
    if (session.edit() == nullptr)
        return;

    auto& owed = session.owedSnapshot();

    if (const auto version = recovery::editVersion (session); version != owed.seenVersion || owed.fresh.load())
    {
        owed.seenVersion = version;
        owed.fresh = false;
        session.brain().storeSnapshot (build (false));
    }
}

void tick (Session& session, const Build& build, juce::uint32 nowMs)
{
    auto& owed = session.owedSnapshot();
    auto& link = session.brainLink();
    const bool hasEdit = session.edit() != nullptr;

    // The tree version (and the edit watcher, which stamps on its own): any change of the
    // edit's tree restarts the quiet time.
    if (hasEdit)
    {
        if (const auto version = recovery::editVersion (session); version != owed.seenVersion)
        {
            owed.seenVersion = version;
            owed.mark (true, nowMs);
        }
    }

    if (hasEdit && owed.fresh.load() && nowMs - owed.stampMs >= static_cast<juce::uint32> (quietMs))
    {
        owed.fresh = false;
        session.brain().storeSnapshot (build (false));

        // Not ready: the build is kept for later; a push that could not go is owed.
        if (link.brainUp.load())
            session.brain().pushSnapshot (false);

        return;
    }

    // An unwritten tail goes first; a skipped push is sent again from a fresh build.
    if (! link.brainUp.load())
        return;

    auto& client = session.brain().client();

    if (client.pushTailPending.load() && ! client.flushTail (0))
        return;

    if (link.editStateOwed.load())
        session.brain().pushSnapshot (false);
}
}
