// A session's link to the brain: bringing it up, the co-edit queue and its flush, and the
// snapshot push.
#include "daw/core/brain/BrainLink.h"
#include "daw/core/brain/BrainResync.h"
#include "daw/core/brain/CoeditQueue.h"
#include "daw/core/brain/MixApply.h"

#include "daw/agent/SharedBrain.h"
#include "daw/core/ProjectOps.h"
#include "daw/core/Session.h"
#include "daw/core/brain/MixApply.h"
#include "engine/io/CheckedNumbers.h"
#include "engine/io/OutsideText.h"

namespace dawcore
{
// Nothing is started here; the client stays idle until `ensure` connects it.
BrainLink::BrainLink (Session& owner) : session (owner)
{
    // Made here, on the constructing thread: the errand thread only copies it.
    self = this;
}

BrainLink::~BrainLink()
{
    // Turns the weak references copied by `later` null, so calls still queued on the message loop
    // find no link and do nothing.
    masterReference.clear();
}

BrainLinkState& BrainLink::state() noexcept
{
    return session.brainLink();
}

bool BrainLink::isUp() const
{
    // Reads flags only and sends nothing. `ensure` raises `brainUp` near its end, once the hello
    // was answered, so a link still being set up doesn't count as up.
    return session.brainLink().brainUp.load() && brainClient.isConnected() && ! brainClient.hasDied();
}

bool BrainLink::askedToExit()
{
    // True when the JUCE thread running this was told to stop, or when the client's waits are
    // being aborted. `ensure` also hands it to the shared brain as its cancel test, so a slow
    // start ends early.
    return juce::Thread::currentThreadShouldExit() || brainClient.abortWaits.load();
}

// On the message thread the call has run by the time this returns; from another thread it is
// merely queued. Callers must therefore capture what they need by value and not count on its
// effects afterwards.
void BrainLink::onMessageThread (std::function<void (BrainLink&)> call)
{
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        call (*this);
        return;
    }

    later (std::move (call));
}

// Queues the call even from the message thread, so it runs after the current message has been
// handled.
void BrainLink::later (std::function<void (BrainLink&)> call)
{
    juce::MessageManager::callAsync ([weak = self, call = std::move (call)]
    {
        if (auto* link = weak.get())
            call (*link);
    });
}

//==============================================================================
juce::StringPairArray BrainLink::environment (const juce::String& cloudSetting)
{
    juce::StringPairArray env (true);
    auto cloud = tracktion::engine::environmentText ("PELVARON_CLOUD_URL", {}).unquoted();

    // The environment variable wins over the host's setting, which fills in only when the variable
    // is empty.
    if (cloud.isEmpty())
        cloud = cloudSetting;

    env.set ("PELVARON_CLOUD_URL", cloud);
    return env;
}

juce::var BrainLink::helloParams()
{
    return ownGreeting();
}

juce::var BrainLink::ownGreeting()
{
    auto brainFolder = session.brainFolder();

    if (brainFolder == juce::File())
        brainFolder = session.folder();

    // The two flags describe the session's own folder, so they are left out when the brain works
    // in a different one.
    const bool mainEdit = brainFolder == session.folder();
    return greeting (brainFolder, state().stemsFromFolder.load() && mainEdit, session.isScratch() && mainEdit);
}

void BrainLink::helloHeard (const juce::var& sentParams)
{
    // Lowered only after a hello that carried the flag was answered. A failed hello never gets
    // here, so the next one says it again.
    if (sentParams.hasProperty ("stems_from_folder"))
        state().stemsFromFolder = false;
}

// The optional flags are written only when true, because `helloHeard` and `ensure` test for the
// property's presence, not its value.
juce::var BrainLink::greeting (const juce::File& project, bool stemsFromFolder, bool unwritten)
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("role", "daw");
    o->setProperty ("project", project.getFullPathName());

    if (stemsFromFolder)
        o->setProperty ("stems_from_folder", true);

    if (unwritten)
        o->setProperty ("unwritten", true);

    return juce::var (o);
}

// Brings the link up or answers false: find or start the shared brain, connect, say hello, raise
// `brainUp`, then catch up on what a lost connection missed. It blocks on its requests, and what
// it changes in the message thread's state goes through `onMessageThread`.
bool BrainLink::ensure()
{
    auto& link = state();
    auto& host = session.host();

    // Beyond what `isUp` reads, the connection itself is checked here, so a link that closed
    // unnoticed is set up again.
    if (link.brainUp.load() && brainClient.isConnected() && ! brainClient.hasDied() && brainClient.checkStillOpen())
        return true;

    // The exchange lowers the flag and tells a lost link, whose client must be stopped first, from
    // one that was not up.
    if (link.brainUp.exchange (false))
    {
        brainClient.stop();
        host.status (juce::String::fromUTF8 ("brain lost \xe2\x80\x94 reconnecting\xe2\x80\xa6"));
    }
    else
    {
        host.status (juce::String::fromUTF8 ("starting the engineer\xe2\x80\xa6"));
    }

    const auto env = environment (host.cloudEndpoint());

    if (askedToExit())
        return false;

    auto& shared = SharedBrain::instance();
    auto shouldCancel = [this] { return askedToExit(); };
    juce::String error, token;
    // Counted before `shared.ensure` may start anything. With 1 before and 1 after, only the
    // connection came back; with 2 after, a brain was started anew, and the status line says so.
    const int startsBefore = shared.getStartCount();
    const auto projectFolder = session.folder();

    int port = shared.ensure (projectFolder, env, error, token, shouldCancel);

    if (port <= 0)
    {
        postFailure (error);
        return false;
    }

    if (! brainClient.connectOnly (port, error, token))
    {
        // The running brain is not trusted: it is started afresh, once.
        shared.discard();

        if (askedToExit())
            return false;

        port = shared.ensure (projectFolder, env, error, token, shouldCancel);

        if (port <= 0 || ! brainClient.connectOnly (port, error, token))
        {
            // A port above 0 means a brain was found but the connection failed, so that brain is
            // discarded too; without a port there is none to discard.
            if (port > 0)
                shared.discard();

            postFailure (error);
            return false;
        }
    }

    // Kept because the steps after the reply go by what this hello said; the session may have
    // changed while it was waiting.
    const auto sent = helloParams();
    const auto reply = brainClient.request ("hello", sent, BrainLinkState::helloLimitMs);

    if (brainClient.lastError.isNotEmpty())
    {
        postFailure (brainClient.lastError);
        return false;
    }

    helloHeard (sent);

    // A greeting marked unwritten leaves the debt as it stands, so `greetIfOwed` can still greet
    // again later.
    if (! sent.hasProperty ("unwritten"))
        helloOwed = false;

    sayNotices (reply["notices"]);

    link.spendIsEstimate = (bool) reply.getProperty ("spend_is_estimate", false);
    // What shows the spends marks them as estimates.
    onMessageThread ([] (BrainLink& l) { l.session.host().brainLinked(); });

    // A reply without this object leaves the key state untouched. Inside it, missing fields read
    // as not set, needed, source "none" and not refused.
    if (const auto key = reply["api_key"]; key.isObject())
        onMessageThread ([key] (BrainLink& l)
        {
            auto& s = l.state();
            s.apiKeySet = (bool) key.getProperty ("set", false);
            s.apiKeyNeeded = (bool) key.getProperty ("needed", true);
            s.apiKeySource = key.getProperty ("source", "none").toString();
            s.apiKeyRefused = (bool) key.getProperty ("refused", false);
        });

    brainClient.connected = true;
    // Read before it is set, so the first link of a session skips the catch-up below.
    const bool reconnected = link.hadBrain;
    link.hadBrain = true;
    link.brainUp = true;

    if (reconnected)
    {
        // A brain started again is told of every stem afresh.
        onMessageThread ([] (BrainLink& l) { l.state().registeredStems.clear(); });

        // Said once the link is whole again: a brain that died was started again, or the
        // connection alone came back.
        host.status (shared.getStartCount() != startsBefore
                         ? juce::String::fromUTF8 ("the engineer stopped \xe2\x80\x94 it was started again")
                         : juce::String ("the engineer is connected again"));

        // What the old connection may have missed: its co-edits, then the brain's state read
        // afresh into the chains (what the session holds of it), and what the host holds.
        flush (30000);
        // Must follow the flush: the brain's state is read back only after the waiting co-edits
        // were sent, or it could lack them.
        brainsync::chainsFromBrain (session);
        host.brainReconnected();
        session.turns().gate.forgetBrainTurns();
    }

    // The moves of a run the lost link interrupted had already landed: the host shows them.
    const auto recovered = brainClient.request ("recover_inflight", {}, BrainLinkState::recoverInflightLimitMs);
    // Recovery is optional: its error is wiped and a reply without moves is passed over, so the
    // link still counts as up.
    brainClient.lastError.clear();

    if (const auto* moves = recovered.getProperty ("moves", {}).getArray(); moves != nullptr && ! moves->isEmpty())
        onMessageThread ([moves = *moves] (BrainLink& l) { l.session.host().brainMovesRecovered (moves); });

    return true;
}

void BrainLink::greetIfOwed()
{
    // The debt is cleared before the request, so one raised while the request runs survives; a
    // failed request raises it again.
    if (! helloOwed.exchange (false))
        return;

    const auto params = helloParams();
    const auto reply = brainClient.request ("hello", params, BrainLinkState::helloLimitMs);

    if (brainClient.lastError.isNotEmpty())
    {
        helloOwed = true;
    }
    else
    {
        helloHeard (params);
        sayNotices (reply.getProperty ("notices", {}));
    }

    brainClient.lastError.clear();
}

void BrainLink::sayNotices (const juce::var& notices)
{
    // A missing or malformed list is ignored. The non-empty texts reach the host together, in one
    // call.
    if (! notices.isArray())
        return;

    juce::StringArray texts;

    for (auto& n : *notices.getArray())
        if (n.toString().isNotEmpty())
            texts.add (juce::String::fromUTF8 ("\xe2\x9a\xa0 ") + n.toString());

    if (texts.isEmpty())
        return;

    onMessageThread ([texts] (BrainLink& l) { l.session.host().brainNotices (texts); });
}

void BrainLink::postFailure (const juce::String& error)
{
    // Only the first line: the rest (the failure log's path, the child's log) stays out
    // of the interface.
    session.host().brainFailed ("brain error: " + error.upToFirstOccurrenceOf ("\n", false, false).trim());
}

//==============================================================================
void BrainLink::enqueue (const juce::String& url)
{
    // The lock guards the queue together with `coeditSent`, whose counts describe the strings at
    // its front.
    const juce::ScopedLock sl (coeditLock);
    coeditQueue.add (url);
}

juce::StringArray BrainLink::queued()
{
    // Answers a copy, so the caller can walk it while other threads add to the queue.
    const juce::ScopedLock sl (coeditLock);
    return coeditQueue;
}

// Searching with the leading "?" or "&" keeps a key from matching the tail of a longer one. In
// "/api/set_stem?stem=2&vca_db=-3" the key "vca_db" is found at 20, its value starts at 20 + 6 + 2
// = 28 and runs to the end: "-3". An absent key and an empty value both answer an empty string.
juce::String BrainLink::coeditParam (const juce::String& url, const juce::String& key)
{
    int at = url.indexOf ("?" + key + "=");

    if (at < 0)
        at = url.indexOf ("&" + key + "=");

    if (at < 0)
        return {};

    const int from = at + key.length() + 2;
    int to = url.indexOfChar (from, '&');

    if (to < 0)
        to = url.length();

    return juce::URL::removeEscapeChars (url.substring (from, to));
}

// A set_stem counts as a report only if all its keys are in the list: "stem=2&delay_ms=5" does,
// while "stem=2&pan=0" does not, because a single other key makes it a real change.
bool BrainLink::coeditIsFactReport (const juce::String& url)
{
    if (url.startsWith ("/api/set_tempo_map?") || url.startsWith ("/api/set_master_loudness?"))
        return true;

    if (! url.startsWith ("/api/set_stem?"))
        return false;

    static const juce::StringArray factKeys { "stem", "vca_db", "delay_ms", "output", "clip_at_s",
                                              "clip_from_s", "clip_for_s", "frozen", "clips" };

    for (auto& pair : juce::StringArray::fromTokens (url.fromFirstOccurrenceOf ("?", false, false), "&", {}))
        if (! factKeys.contains (pair.upToFirstOccurrenceOf ("=", false, false)))
            return false;

    return true;
}

// Takes the whole queue, sends it as one request without holding the lock, and puts it back if no
// answer came. Co-edits queued meanwhile land in the emptied queue and go with the next flush.
void BrainLink::flush (int limitMs)
{
    auto& host = session.host();

    // A scratch folder's co-edits wait until it becomes a project.
    if (host.brainTrafficWaits())
        return;

    auto& link = state();
    juce::StringArray taken;
    std::vector<dawsession::CoeditSent> records;
    juce::StringArray duckIds;
    {
        // Strings and records are swapped out under one lock so the counts still match the
        // strings. The duck ids are only copied; they leave the list once answered.
        const juce::ScopedLock sl (coeditLock);
        taken.swapWith (coeditQueue);
        records.swap (coeditSent);
        duckIds = link.duckHitsFor;
    }

    if (taken.isEmpty())
        return;

    int alreadySent = 0;

    // Sums how many strings at the front went out in earlier, unanswered flushes.
    for (auto& r : records)
        alreadySent += r.count;

    const auto batch = juce::Uuid().toDashedString();
    auto* params = new juce::DynamicObject();
    params->setProperty ("urls", dawsession::coeditEntries (taken, records));
    params->setProperty ("batch", batch);

    if (! duckIds.isEmpty())
    {
        juce::Array<juce::var> ids;

        for (auto& id : duckIds)
            ids.add (id);

        params->setProperty ("duck_hits_for", ids);
    }

    flushInFlight = true;
    const auto result = brainClient.request ("coedit", juce::var (params), limitMs);

    if (result.isObject())
    {
        // Uses `later`, not `onMessageThread`, so the edit is never changed from inside this
        // flush, even when it runs on the message thread.
        if (result["duck_hits"].isObject())
            later ([hits = result["duck_hits"]] (BrainLink& l)
            {
                coedits::applyDuckHits (l.session, hits);
                l.session.host().duckHitsArrived (hits);
            });

        // Co-edits that changed the routing plan (an undo's restores and removals) answer
        // the plan, so the next undo compares the edit with what the brain now holds.
        if (const auto routing = result["routing"]; routing.isObject())
            later ([routing] (BrainLink& l)
            {
                mixapply::routingAnswered (l.session, routing);
                l.session.host().brainRoutingAnswered (routing);
            });

        {
            const juce::ScopedLock sl (coeditLock);

            // Removes the ids that were sent and not the whole list, which may have grown during
            // the request.
            for (auto& id : duckIds)
                link.duckHitsFor.removeString (id);
        }

        const int failed = tracktion::engine::checked::toInt (result.getProperty ("failed", 0));

        if (failed > 0)
        {
            auto text = juce::String::fromUTF8 ("\xe2\x9a\xa0 ") + juce::String (failed)
                      + " control change(s) were refused by the mix engine";
            const auto& errors = result["errors"];

            if (errors.isArray() && errors.size() > 0)
                text << ": " << errors[0].toString();

            host.status (text);
        }
    }

    if (brainClient.lastError.isNotEmpty())
    {
        // Unanswered: everything goes back in front, the never-sent strings under this
        // flush's batch id, so that a re-send carries the id the brain may have seen.
        const int neverSent = taken.size() - alreadySent;

        // With 5 strings taken and records counting 3, the last 2 get a new record under this
        // batch, while the first 3 keep their older ids. If all were sent before, no record is
        // added.
        if (neverSent > 0)
            records.push_back ({ batch, neverSent });

        putBackInFront (std::move (taken), std::move (records));
    }

    flushInFlight = false;

    // Taken once, after the strings were delivered or put back.
    if (checkpointOwed.exchange (false))
        onMessageThread ([] (BrainLink& l) { projectops::markSavedCheckpoint (l.session); });
}

void BrainLink::putBackInFront (juce::StringArray strings, std::vector<dawsession::CoeditSent> records)
{
    const juce::ScopedLock sl (coeditLock);
    // The returned strings are older, so they go ahead of those queued since.
    strings.addArray (coeditQueue);
    coeditQueue.swapWith (strings);
    // Replaces the records outright: they were emptied when the strings were taken, and `enqueue`
    // adds none.
    coeditSent.swap (records);

    while (coeditQueue.size() > BrainLinkState::coeditCap)
    {
        coeditQueue.remove (0);

        // Each string dropped from the front also comes off the oldest record, keeping counts and
        // strings aligned. Dropping 3 with records of 2 and 4 erases the first and leaves the
        // second at 3.
        if (! coeditSent.empty() && --coeditSent.front().count <= 0)
            coeditSent.erase (coeditSent.begin());
    }
}

// Moves the waiting co-edits, with their batch records, into the brain folder's keeping. The queue
// is emptied first, so an entry is not both parked and sent by a later flush.
void BrainLink::parkQueued (const juce::File& brainFolder)
{
    juce::StringArray queue;
    std::vector<dawsession::CoeditSent> sent;
    {
        const juce::ScopedLock sl (coeditLock);
        queue.swapWith (coeditQueue);
        sent.swap (coeditSent);
    }

    if (queue.isEmpty() || dawsession::parkOwedCoedits (brainFolder, dawsession::coeditEntries (queue, sent)))
        return;

    // Not parked: they go back in front of whatever was queued meanwhile.
    putBackInFront (std::move (queue), std::move (sent));
}

//==============================================================================
void BrainLink::storeSnapshot (const juce::var& snapshot)
{
    auto& link = state();
    const juce::ScopedLock sl (link.snapshotLock);
    link.storedEditSnapshot = snapshot;
}

void BrainLink::pushSnapshot (bool reliable)
{
    auto& link = state();
    juce::var snapshot;
    {
        // The lock covers just the copy, so `storeSnapshot` does not wait for the send.
        const juce::ScopedLock sl (link.snapshotLock);
        snapshot = link.storedEditSnapshot;
    }

    if (snapshot.isVoid())
        return;

    if (reliable)
    {
        brainClient.notify ("edit_state", snapshot, BrainClient::Push::reliable);
        return;
    }

    const bool sent = brainClient.notify ("edit_state", snapshot, BrainClient::Push::droppable);
    // A droppable push that was not sent is owed only while the link is up; a later successful one
    // clears the debt. The reliable path leaves this flag alone.
    link.editStateOwed = ! sent && link.brainUp.load();
}
}
