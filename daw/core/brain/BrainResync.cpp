// The brain told a stem's strip again, its devices replayed, and its whole state read back.
#include "daw/core/brain/BrainResync.h"

#include "daw/core/Session.h"
#include "daw/core/TrackCopyOps.h"
#include "daw/core/brain/MixApply.h"
#include "daw/core/brain/Readout.h"
#include "daw/core/brain/RoutingErrands.h"
#include "daw/core/project/StripResync.h"
#include "daw/devices/ChainReplay.h"
#include "daw/devices/DeviceChainPlugin.h"

#include <juce_events/juce_events.h>

namespace dawcore::brainsync
{
namespace
{
    // Looks the stem up by its exact name without inserting an entry. Null means the stem has no
    // chain node, so a caller has to test the result or hand it to code that takes null.
    tracktion::engine::DeviceChainPlugin* chainOf (Session& session, const juce::String& stem)
    {
        auto& nodes = mixapply::chainNodes (session);
        const auto found = nodes.find (stem);
        return found != nodes.end() ? found->second : nullptr;
    }

    /** Queues the co-edits for the brain and sends the queue. */
    void sendCoedits (Session& session, const juce::StringArray& urls)
    {
        auto& link = session.brain();
        {
            // Held only while the whole batch is appended, so no other thread's co-edit lands in
            // the middle of it. It is released before the flush, which may wait up to 30 seconds.
            const juce::ScopedLock sl (link.coeditLock);
            link.coeditQueue.addArray (urls);
        }

        link.flush (30000);
    }
}

void stripToBrain (Session& session, const juce::String& stem, bool withChain, bool reset)
{
    if (stem.isEmpty() || session.edit() == nullptr)
        return;

    juce::StringArray urls;
    {
        const juce::MessageManagerLock mml (juce::Thread::getCurrentThread());

        // The edit is tested a second time because it may have closed while this thread waited for
        // the lock.
        if (! mml.lockWasGained() || session.edit() == nullptr)
            return;

        // A stem missing from brainStems gets its full strip even when the caller passed reset as
        // false.
        urls = resync::stripCoedits (session, stem, chainOf (session, stem), withChain,
                                     reset || ! session.mixResults().brainStems.contains (stem));
    }

    // Sent only after the message thread's lock is released; waiting for the brain inside that
    // scope would freeze the interface.
    if (! urls.isEmpty())
        sendCoedits (session, urls);
}

juce::var liveStrip (Session& session, const juce::String& stem)
{
    return trackcopies::stripOf (session.tracks().trackByExactName (stem), chainOf (session, stem));
}

void replayLaneDevices (Session& session, const juce::String& stem)
{
    if (stem.isEmpty() || session.edit() == nullptr)
        return;

    juce::StringArray urls;
    {
        const juce::MessageManagerLock mml (juce::Thread::getCurrentThread());

        if (! mml.lockWasGained())
            return;

        // Without a chain node the list stays empty and nothing is sent.
        if (auto* node = chainOf (session, stem))
            urls = didudad::chainReplayUrls (node->getChainVar(), stem);
    }

    if (! urls.isEmpty())
        sendCoedits (session, urls);
}

void chainsFromBrain (Session& session)
{
    auto& link = session.brain();
    auto& state = session.mixResults();

    // The waiting co-edits go first, so that the state read back already contains them.
    link.flush (30000);
    // Cleared before the request, not after it, so that a stale mark set while the answer is
    // awaited is kept.
    state.chainsStale = false;
    const auto answer = link.client().request ("boot_sync", routingerrands::withEditRouting (session, juce::var (new juce::DynamicObject())),
                                               readout::bootSyncWaitMs);

    if (! answer.isObject())
        return;

    state.resyncNoticeArmed = true;
    mixapply::take (session, answer, {}, true, false, 0, {});
}

void chainsFromBrainIfStale (Session& session, bool onlyWhenStale)
{
    if (! onlyWhenStale || session.mixResults().chainsStale.load())
        chainsFromBrain (session);
}

void rereadChains (Session& session, bool onlyWhenStale)
{
    // The host is told first, because the session's own read clears chainsStale.
    session.host().rereadBrainChains (onlyWhenStale);
    chainsFromBrainIfStale (session, onlyWhenStale);
}
}
