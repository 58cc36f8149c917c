// The lane verbs on a session with no window, beside the stand-in brain: deleting lanes (alone,
// the focused one, a mixed selection), duplicating them (the session's choice, its chain nodes
// and live strips, the brain's plug-in id maps) and renaming them (what waits for the brain),
// adding a track from a file, a launcher lane named after its file, and the flush of what
// waits for the brain (its order, its wait for the errand thread, the session's close), read
// from the replies, the session, the undo history, the brain's record and the sound.
#include "tests/core/CoreLaneVerbsFixture.h"

#include "daw/app/StoredIds.h"
#include "daw/core/RenameCarry.h"
#include "daw/core/brain/BrainEntry.h"
#include "daw/core/brain/BrainResync.h"
#include "daw/core/brain/CoeditQueue.h"
#include "daw/core/brain/RegisterErrand.h"
#include "daw/core/TrackCopyOps.h"
#include "daw/core/TrackSelection.h"
#include "daw/core/LaneStems.h"
#include "daw/devices/KeyFilterPlugin.h"
#include "daw/session/DawLauncherSnapshots.h"

#include "engine/model/PluginCache.h"
#include "engine/model/TrackOutput.h"

namespace core_lane_verbs_detail
{
    namespace te = tracktion::engine;

    // Builds on the fixture's song, so a test starts with Kick, Snare and Vox playing, an empty
    // undo history and an empty clip clipboard. The two helpers here read the host's latest status
    // line and add lanes that hold no clip, which matters wherever a test turns on whether the
    // brain holds a lane's stem.
    class CoreLaneVerbs : public core_lane_verbs::LaneVerbsTest
    {
    protected:
        juce::String lastStatus() const
        {
            // The lines are read under the host's own lock, and the text is returned by value, so
            // it stays valid after the lock is let go. With no line yet the result is an empty
            // string, not a read at index -1.
            const juce::ScopedLock sl (host.lock);
            return host.lines.isEmpty() ? juce::String() : host.lines[host.lines.size() - 1];
        }

        /** Adds a blank lane of that name with its chain node mapped. */
        void addLane (const juce::String& name)
        {
            // The new track hands its chain node back through this pointer. The node is mapped by
            // lane name because the session finds chains by that name, as the rename and duplicate
            // tests check. Nothing clears the undo history here, so a test that counts steps
            // clears it after its last addLane.
            te::DeviceChainPlugin* chain = nullptr;
            dawsession::addBlankAudioTrack (edit(), name, &chain);
            session->mixResults().chainNodes[name] = chain;
        }
    };
}

using namespace core_lane_verbs_detail;

//==============================================================================
TEST_F (CoreLaneVerbs, DeletingALaneSendsItsFeedersToTheDefaultOutputAndOneUndoBringsThemBack)
{
    addLane ("Lead Vox");
    auto& um = edit().getUndoManager();

    for (auto* name : { "Kick", "Snare" })
    {
        // A feeder's routing is kept twice: as the stored target text "track:<name>" and as the
        // engine's live output. Both are set, so that the deletion has both to undo, and both are
        // checked afterwards.
        trackNamed (name)->state.setProperty (storedids::outputTarget, "track:Lead Vox", &um);
        trackNamed (name)->getOutput().setOutputToTrack (trackNamed ("Lead Vox"));
    }

    // The set-up went through the same undo manager. Without this clearing, the count of one step
    // below would include it.
    um.clearUndoHistory();
    EXPECT_EQ (errorOf (run ("track.delete", R"({"track":"Lead Vox"})")), "<ok>");

    EXPECT_EQ (trackNamed ("Lead Vox"), nullptr);
    // The deletion reaches the brain as a co-edit that excludes the stem. The brain is not up yet,
    // so the request is still in the queue, with the space in the name written as %20.
    EXPECT_TRUE (session->brain().queued().contains ("/api/set_stem?stem=Lead%20Vox&excluded=true"))
        << session->brain().queued().joinIntoString ("\n");

    for (auto* name : { "Kick", "Snare" })
    {
        EXPECT_FALSE (trackNamed (name)->state.hasProperty (storedids::outputTarget)) << name;
        EXPECT_EQ (destinationOf (name), "master") << name;
    }

    // Kick 0.5, Snare 0.25 and Vox 0.125 add up to 0.875. Lead Vox had no clip and adds nothing.
    // Had the two feeders gone silent with it, only Vox's 0.125 would be left.
    EXPECT_NEAR (masterLevel(), 0.875f, 1.0e-3f) << "the feeders play through the master, not into the gone lane";
    // Taking the feeders off the lane has to share the deletion's undo step. As a step of its own,
    // one undo would bring back the lane or the stored targets, but not both.
    EXPECT_EQ (um.getUndoDescriptions().size(), 1);
    EXPECT_EQ (um.getUndoDescriptions()[0], "delete track");
    ASSERT_TRUE (um.undo());

    for (auto* name : { "Kick", "Snare" })
        EXPECT_EQ (trackNamed (name)->state.getProperty (storedids::outputTarget).toString(), "track:Lead Vox") << name;
}

TEST_F (CoreLaneVerbs, DeletingTheFocusedLaneMovesTheFocusAndKeepsAHeldStemsNameTaken)
{
    for (auto* name : { "Bass", "Keys" })
        addLane (name);

    // The order is Kick, Snare, Vox, Bass, Keys. With the focused Vox gone, the focus goes to the
    // lane that followed it, Bass, not back to Snare or to the first lane.
    dawcore::selectTrack (*session, "Vox");
    EXPECT_EQ (errorOf (run ("track.delete", R"({"track":"Vox"})")), "<ok>");
    EXPECT_EQ (trackNames(), "Kick,Snare,Bass,Keys");
    EXPECT_EQ (session->selection().focused, "Bass");

    // Kick holds a clip, so the brain holds its stem: the name stays taken.
    EXPECT_EQ (errorOf (run ("track.delete", R"({"track":"Kick"})")), "<ok>");
    // The taken-out list is what blocks the name: no track is called Kick any more, yet a new lane
    // that asks for it becomes "Kick 2".
    EXPECT_TRUE (takenOut().contains ("Kick"));
    EXPECT_EQ (run ("track.add_blank", R"({"name":"Kick"})")["track"].toString(), "Kick 2");
    // The reserved name is recognised despite the blanks around it, while the error quotes the
    // name just as it was given.
    EXPECT_EQ (errorOf (run ("track.add_blank", R"({"name":"  master  "})")),
               "\"  master  \" can't be a track's name: \"master\" and any name with a ':' are reserved");

    // The blank lanes hold no stem, so their names come free again.
    EXPECT_EQ (errorOf (run ("track.delete", R"({"track":"Keys"})")), "<ok>");
    EXPECT_FALSE (takenOut().contains ("Keys"));
}

TEST_F (CoreLaneVerbs, ASelectionDeletesItsRegularLanesInOneStepAndLeavesRoutingLanesToTheirCommands)
{
    // Both cases start the deletion from Kick with the routing lane return:A in the selection. The
    // routing lane stays, and the status names it. The step's name follows the number of lanes
    // really deleted: Kick and Snare give "delete tracks", while Kick alone gives "delete track",
    // although two were selected.
    const struct { std::vector<const char*> selected; const char* left; const char* step; const char* status; } cases[] {
        { { "Kick", "return:A", "Snare" }, "Vox,return:A", "delete tracks",
          "deleted 2 tracks \xe2\x80\x94 remove return:A on its own" },
        { { "Kick", "return:A" }, "Snare,Vox,return:A", "delete track",
          "deleted 1 tracks \xe2\x80\x94 remove return:A on its own" },
    };

    // Realising a plan with one return makes the track "return:A", which the cases select beside
    // the regular lanes.
    realize (R"({"send_returns":{"returns":[{"id":"A"}],"sends":{}}})");

    for (auto& c : cases)
    {
        // In the first case Kick is there and the loop below does nothing. In the second, undoing
        // the first case's single step brings Kick and Snare back together. An undo with nothing
        // left to take back fails the test, so the loop can't run for ever.
        SCOPED_TRACE (c.status);
        // Each case on the song as it was.
        while (trackNamed ("Kick") == nullptr)
            ASSERT_TRUE (edit().getUndoManager().undo());

        auto& undo = edit().getUndoManager();
        // Clearing here drops the routing's steps as well, so the next case's undo can't go back
        // past the return lane, and the step read at the end is this case's own.
        undo.clearUndoHistory();
        session->selection().selected.clear();

        for (auto* s : c.selected)
            session->selection().selected.add (s);

        host.lines.clear();
        session->deleteTracksFrom ("Kick");
        // The expected text holds a dash as UTF-8 bytes, so it must go through fromUTF8: a
        // juce::String made straight from a char pointer expects plain ASCII.
        EXPECT_EQ (lastStatus(), juce::String::fromUTF8 (c.status)) << host.statusText();
        juce::StringArray left;

        for (auto* t : te::getAudioTracks (edit()))
            left.add (t->getName());

        EXPECT_EQ (left.joinIntoString (","), c.left);
        EXPECT_EQ (undo.getUndoDescriptions().joinIntoString ("|"), c.step);
    }
}

TEST_F (CoreLaneVerbs, ADuplicateIsTheSessionsChosenTrackAndASelectionsCopiesKeepTheirLiveStrips)
{
    // A named track gives a reply with the single copy's name, the focus moves to the copy, and
    // its chain node is mapped at once under the new name.
    const auto reply = run ("track.duplicate", R"({"track":"Kick"})");
    EXPECT_EQ (juce::JSON::toString (reply, true), R"({"ok": true, "track": "Kick 2"})");
    EXPECT_EQ (lastStatus(), "duplicated Kick -> Kick 2");
    EXPECT_EQ (session->selection().focused, "Kick 2");
    EXPECT_NE (session->mixResults().chainNodes.count ("Kick 2"), 0u);

    // The session's selection is what a duplicate without a track copies.
    session->selection().selected = juce::StringArray ("Snare", "Vox");
    // With no track given, the selection is copied in its order, Snare then Vox. With "register"
    // false the reply lists the copies for the caller, each with its mixer strip.
    const auto batch = run ("track.duplicate", R"({"register":false})");
    EXPECT_EQ (juce::JSON::toString (batch["tracks"], true), R"(["Snare 2", "Vox 2"])");
    ASSERT_EQ (batch["copies"].size(), 2);
    // Index 1 is Vox's copy. Its strip in the reply is compared as text with the strip read from
    // the session now, so a strip taken from other values than the copy really has would show.
    EXPECT_EQ (juce::JSON::toString (batch["copies"][1]["strip"], true),
               juce::JSON::toString (dawcore::brainsync::liveStrip (*session, "Vox 2"), true));
}

TEST_F (CoreLaneVerbs, ARenameCarriesTheNameIntoRoutingKeysAndWhatWaitsForTheBrain)
{
    auto& um = edit().getUndoManager();
    // Snare's stored target names Kick, so the rename has to rewrite text on a track other than
    // the one renamed.
    trackNamed ("Snare")->state.setProperty (storedids::outputTarget, "track:Kick", &um);

    // Vox ducks under Kick.
    auto* voxChain = session->mixResults().chainNodes["Vox"];
    ASSERT_NE (voxChain, nullptr);
    // A juce::var shares its object with its copies, so the chain is cloned before it is changed.
    // Otherwise the node's own data would change before setChain is called.
    auto chain = voxChain->getChainVar().clone();

    if (! chain.isObject())
        chain = juce::var (new juce::DynamicObject());

    // A chain without entries gives a new array that belongs to no object yet, which is why the
    // array is set back into the chain after the duck is appended.
    auto entries = chain.getProperty ("entries", juce::var (juce::Array<juce::var>()));
    auto* duck = new juce::DynamicObject();
    duck->setProperty ("type", "duck");
    duck->setProperty ("key_stem_id", "Kick");
    entries.append (juce::var (duck));
    chain.getDynamicObject()->setProperty ("entries", entries);
    voxChain->setChain (chain);
    // The node must already report Kick as its trigger here, or the check after the rename would
    // say nothing about the key being carried.
    ASSERT_EQ (voxChain->getTriggerStemId(), "Kick");

    auto& queues = session->errandQueues();
    {
        // The registration queue is shared with the errand thread, so it is touched under its
        // lock, in a block of its own that lets the lock go before the calls that follow.
        const juce::ScopedLock sl (queues.registerLock);
        queues.registerQueue.add (dawcore::stems::registerLine ("/x/Kick.wav", "Kick", "", "Kick", false, 0, false, 0.0));
    }

    // The three requests try the matching of names: Kick as "stem", Kick as "source", and Kicker,
    // which merely begins with Kick and must stay as it is.
    for (auto* url : { "/api/set_stem?stem=Kick&muted=true", "/api/set_stem?stem=Kicker&muted=true", "/api/copy_stem?source=Kick" })
        dawcore::coedits::user (*session, url);

    // Called directly, without the command, this shows the queued text being rewritten while the
    // brain is still down.
    dawcore::renamecarry::outsideEdit (*session, "Kick", "Kick In");
    EXPECT_EQ (session->brain().queued().joinIntoString ("|"),
               "/api/set_stem?stem=Kick%20In&muted=true|/api/set_stem?stem=Kicker&muted=true|/api/copy_stem?source=Kick%20In");
    {
        const juce::ScopedLock sl (queues.registerLock);
        const auto lines = juce::StringArray::fromLines (queues.registerQueue[0]);
        EXPECT_EQ (lines[1], "Kick In");
        EXPECT_EQ (lines[3], "Kick In");
        // Emptied so that the flush further down has no registration of the made-up file
        // /x/Kick.wav to send.
        queues.registerQueue.clear();
    }
    // The queued requests are turned back to Kick and the pending renames are taken out, so the
    // command below starts from the old name and has the carrying to do itself.
    dawcore::renamecarry::outsideEdit (*session, "Kick In", "Kick");
    dawcore::brainentry::takePendingRenames (*session);

    // The brain comes up (the session flushes what waits once it is).
    ASSERT_TRUE (session->brain().ensure());
    um.clearUndoHistory();
    host.lines.clear();
    const auto reply = run ("track.rename", R"({"track":"Kick","name":"Kick In"})");
    EXPECT_EQ (juce::JSON::toString (reply, true), R"({"ok": true, "name": "Kick In"})");
    EXPECT_NE (trackNamed ("Kick In"), nullptr);
    EXPECT_EQ (trackNamed ("Snare")->state.getProperty (storedids::outputTarget).toString(), "track:Kick In");
    EXPECT_EQ (voxChain->getTriggerStemId(), "Kick In");
    EXPECT_NE (session->mixResults().chainNodes.count ("Kick In"), 0u);
    // Looked up with count, because the map's square brackets would add an empty entry for a name
    // that is missing.
    EXPECT_EQ (session->mixResults().chainNodes.count ("Kick"), 0u);
    EXPECT_EQ (lastStatus(), "renamed to Kick In");
    EXPECT_EQ (um.getUndoDescriptions().joinIntoString ("|"), "rename track");

    // The flush errand takes the rename and the renamed co-edits to the brain.
    ASSERT_TRUE (qtest::pumpUntil ([this]
    {
        // An idle errand thread alone proves nothing, since the flush may not have started yet.
        // The wait therefore also asks for the renamed request in the brain's record.
        return ! session->errands().isRunning() && recordFile.loadFileAsString().contains ("Kick%20In&muted=true");
    }, 20000)) << recordFile.loadFileAsString();
    const auto heard = recordFile.loadFileAsString();
    // Neither "Kick%20In&muted" nor "Kicker&muted" contains this text, so finding it would mean a
    // request went out under the old name.
    EXPECT_FALSE (heard.contains ("stem=Kick&muted")) << heard;
}

TEST_F (CoreLaneVerbs, ACopysPluginIdMapWaitsForItsRegistrationAndFollowsARename)
{
    auto& kick = *trackNamed ("Kick");
    // The copy's plug-in gets an id of its own, so what the brain keeps under the old id needs a
    // map from old to new. One filter on Kick gives that map an entry to check.
    auto filter = edit().getPluginCache().createNewPlugin (te::KeyFilterPlugin::xmlTypeName, {});
    ASSERT_NE (filter, nullptr);
    kick.pluginList.insertPlugin (filter, -1);
    const auto oldId = filter->itemID.toString();
    auto& afterMaps = session->errandQueues().pendingAfterMaps;

    // The errand thread is kept busy first. If it were free, the copy's registration could go out
    // and its map with it before the test has read either.
    holdErrands();
    ASSERT_EQ (dawcore::trackcopies::duplicateTrack (*session, "Kick", true, false, nullptr), "Kick 2");
    ASSERT_EQ (afterMaps.count ("Kick 2"), 1u);
    const auto newId = afterMaps["Kick 2"][juce::Identifier (oldId)].toString();
    EXPECT_TRUE (newId.isNotEmpty() && newId != oldId) << newId;

    // A new id that differs from the old one is not enough: it must also belong to a plug-in that
    // sits on the copy.
    bool copyHoldsIt = false;

    for (auto* plugin : trackNamed ("Kick 2")->pluginList)
        copyHoldsIt = copyHoldsIt || plugin->itemID.toString() == newId;

    EXPECT_TRUE (copyHoldsIt) << "the map names the copy's own plug-in";

    // Renamed before its registration went, the copy keeps its map.
    ASSERT_EQ (session->renameTrack ("Kick 2", "Kick Copy", nullptr), "Kick Copy");
    // The absence of the old key is checked before the new one is read, so the map has moved with
    // the rename and has not been doubled.
    EXPECT_EQ (afterMaps.count ("Kick 2"), 0u);
    EXPECT_EQ (afterMaps["Kick Copy"][juce::Identifier (oldId)].toString(), newId);

    // A batch duplicate hands the map to its caller instead.
    juce::Array<juce::var> batch;
    // The name "Kick 2" is free again because the first copy is now "Kick Copy". That also makes
    // the empty count below a real check: no map was stored under the name this time.
    ASSERT_EQ (dawcore::trackcopies::duplicateTrack (*session, "Kick", true, true, &batch), "Kick 2");
    EXPECT_EQ (afterMaps.count ("Kick 2"), 0u);
    ASSERT_EQ (batch.size(), 1);
    EXPECT_TRUE (batch[0]["after_map"].hasProperty (juce::Identifier (oldId)));
}

TEST_F (CoreLaneVerbs, AddImportsAFileAsANewLaneRegisteredWithTheBrain)
{
    // A session with the brain up sends a registration as it comes.
    ASSERT_TRUE (session->brain().ensure());
    const auto clap = render_graph_test::writeSource (folderInHome ("drops"), "Clap", render_graph_test::dc (0.5f, 96000));
    // The path goes through JSON::toString so that backslashes and quotes in it are escaped.
    // Pasted in raw, a Windows path would not parse as JSON.
    const auto reply = run ("track.add", "{\"path\": " + juce::JSON::toString (clap.getFullPathName()) + "}");

    EXPECT_EQ (juce::JSON::toString (reply, true), R"({"ok": true, "track": "Clap", "stack": false, "registered": true})");
    auto* lane = trackNamed ("Clap");
    ASSERT_NE (lane, nullptr);
    ASSERT_EQ (lane->getClips().size(), 1);
    EXPECT_NEAR (lane->getClips()[0]->getPosition().getStart().inSeconds(), 0.0, 1.0e-9);
    // The file's 96000 samples last 2 s at 48 kHz, so the clip runs from 0 to 2 s, the file's
    // whole length.
    EXPECT_NEAR (lane->getClips()[0]->getPosition().getEnd().inSeconds(), 2.0, 1.0e-6);
    EXPECT_EQ (session->selection().focused, "Clap");
    EXPECT_EQ (lastStatus(), "added Clap");

    // The registration reaches the brain as an import of the file under the lane's name.
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! received ("import").isEmpty() && ! session->errands().isRunning(); }, 20000))
        << recordFile.loadFileAsString();
    const auto imported = received ("import").getLast();
    EXPECT_EQ (imported["path"].toString(), clap.getFullPathName());
    EXPECT_EQ (imported["stem_id"].toString(), "Clap");

    // The project keeps the lane: it is in the saved edit.
    ASSERT_TRUE (session->save());
    EXPECT_TRUE (session->editFile().loadFileAsString().contains ("name=\"Clap\""));
}

TEST_F (CoreLaneVerbs, ADeckLaneWithADefaultNameTakesItsFilesNameLaterAndRegistersIt)
{
    const auto wav = [this] (const juce::String& name)
    {
        return render_graph_test::writeSource (folderInHome ("drops"), name, render_graph_test::dc (0.5f, 24000));
    };

    addLane ("Audio 2");
    addLane ("Groove");
    // The held errand thread keeps the registration in the queue, where its fields can be read
    // further down.
    holdErrands();
    const auto loop = wav ("Bass Loop");

    // Only a default-named lane given a file named otherwise is renamed.
    EXPECT_EQ (dawcore::lanestems::nameAfterFile (*session, "Groove", loop), "");
    EXPECT_EQ (dawcore::lanestems::nameAfterFile (*session, "Audio 2", wav ("Audio 2")), "");
    // The name to come is returned at once, but the renaming itself is posted to the message
    // thread. It can't happen until the test pumps messages.
    ASSERT_EQ (dawcore::lanestems::nameAfterFile (*session, "Audio 2", loop), "Bass Loop");
    EXPECT_NE (trackNamed ("Audio 2"), nullptr) << "nothing happens before the posted call runs";

    ASSERT_TRUE (qtest::pumpUntil ([this] { return trackNamed ("Bass Loop") != nullptr; }, 5000)) << trackNames();
    auto* lane = trackNamed ("Bass Loop");
    EXPECT_EQ (lane->state.getProperty (storedids::brainSource).toString(), loop.getFullPathName());
    const auto waiting = waitingRegistrations();
    // One line waits after three calls: the two that returned an empty name queued nothing.
    ASSERT_EQ (waiting.size(), 1);
    const auto fields = juce::StringArray::fromLines (waiting[0]);
    EXPECT_EQ (fields[0], loop.getFullPathName());
    EXPECT_EQ (fields[1], "Bass Loop");
    EXPECT_EQ (fields[6], "1") << "it replaces the lane's earlier source";

    // A session gone before the call runs is left alone.
    addLane ("Audio 3");
    ASSERT_EQ (dawcore::lanestems::nameAfterFile (*session, "Audio 3", wav ("Pad")), "Pad");
    releaseErrands();
    waitForErrands();
    session->errands().stop (-1);
    session->brain().client().stop();
    session.reset();
    bool ran = false;
    // Posted calls run in the order they were posted, so once this marker has run, the calls
    // posted before it have run too.
    juce::MessageManager::callAsync ([&ran] { ran = true; });
    ASSERT_TRUE (qtest::pumpUntil ([&ran] { return ran; }, 5000)) << "the posted rename ran first, on no session";
}

TEST_F (CoreLaneVerbs, ARenameCarriesTheLanesDeckStateAndItsSnapshotsInItsStep)
{
    auto& um = edit().getUndoManager();

    // Deck snapshots name Kick by its id, by its name alone, and by the id of a track gone.
    const auto kickId = trackNamed ("Kick")->itemID.toString();
    // The four entries cover the ways to name a track: Kick with its id, Snare with an empty id,
    // Kick with no id field, and Kick with an id that no track has. Where an id is given it
    // decides over the name, so the last entry is not this Kick's.
    dawsession::writeLauncherSnapshots (edit(), juce::JSON::parse (
        R"([{"name": "A", "on": [{"track": "Kick", "track_id": ")" + kickId + R"(", "scene": 0},
                                 {"track": "Snare", "track_id": "", "scene": 1}]},
            {"name": "B", "on": [{"track": "Kick", "scene": 2}, {"track": "Kick", "track_id": "987654", "scene": 3}]}])"));
    auto& deck = session->deck();
    // "Kick In" already holds a leftover source, so the rename meets a key that is taken. Kick's
    // own source must replace the stale one, leaving two entries of the three, and Kicker must not
    // be touched.
    deck.playedSources = { { "Kick", "/a/kick loop.wav" }, { "Kick In", "/a/stale.wav" }, { "Kicker", "/a/other.wav" } };
    // A run holds its track's name twice, in the map's key and in the value, and the rename must
    // change both. The events are a plain list with the name in the entry alone.
    deck.captureRuns[{ "Kick", 1 }] = { "Kick", 1, 4.0, 8.0 };
    deck.captureRuns[{ "Snare", 0 }] = { "Snare", 0, 0.0, 2.0 };
    deck.captureEvents = { { "Kick", 0, 0.0, 4.0 }, { "Vox", 0, 0.0, 4.0 } };
    um.clearUndoHistory();

    ASSERT_EQ (session->renameTrack ("Kick", "Kick In", nullptr), "Kick In");

    const auto snaps = dawsession::launcherSnapshots (edit());
    EXPECT_EQ (snaps[0]["on"][0]["track"].toString(), "Kick In");
    EXPECT_EQ (snaps[0]["on"][1]["track"].toString(), "Snare");
    EXPECT_EQ (snaps[1]["on"][0]["track"].toString(), "Kick In");
    EXPECT_EQ (snaps[1]["on"][1]["track"].toString(), "Kick") << "an entry held by a gone track's id stays missing";
    EXPECT_EQ (dawsession::launcherSnapshotEntryTrack (edit(), snaps[0]["on"][0]), trackNamed ("Kick In"));

    const std::map<juce::String, juce::String> sources { { "Kick In", "/a/kick loop.wav" }, { "Kicker", "/a/other.wav" } };
    EXPECT_EQ (deck.playedSources, sources);
    ASSERT_EQ (deck.captureRuns.size(), 2u);
    // The key is asserted first because at() throws when it is missing, which would end the test
    // without a clear message.
    ASSERT_EQ (deck.captureRuns.count ({ "Kick In", 1 }), 1u);
    EXPECT_EQ (deck.captureRuns.at ({ "Kick In", 1 }).track, "Kick In");
    EXPECT_DOUBLE_EQ (deck.captureRuns.at ({ "Kick In", 1 }).start, 4.0);
    EXPECT_EQ (deck.captureRuns.at ({ "Snare", 0 }).track, "Snare");
    EXPECT_EQ (deck.captureEvents[0].track, "Kick In");
    EXPECT_EQ (deck.captureEvents[1].track, "Vox");

    // The snapshots' rename is part of the rename's step.
    EXPECT_EQ (um.getUndoDescriptions().joinIntoString ("|"), "rename track");
    // Undoing that single step puts the old name back in the snapshots, so they can't be left
    // pointing at a name the track has lost.
    um.undo();
    EXPECT_EQ (dawsession::launcherSnapshots (edit())[0]["on"][0]["track"].toString(), "Kick");
}

TEST_F (CoreLaneVerbs, TheFlushSendsRenamesBeforeCoeditsAndWaitsForTheErrandThread)
{
    // The brain comes up through an errand.
    ASSERT_TRUE (session->startErrand ("flush_coedits"));
    waitForErrands();

    // Leaves two things waiting for one track: a rename owed to the brain and a co-edit under the
    // old name. With both waiting, the order in which a flush sends them can be seen.
    const auto owe = [this] (const juce::String& track, const juce::String& newName)
    {
        dawcore::renamecarry::owed (*session, track, newName);
        dawcore::coedits::user (*session, "/api/set_stem?stem=" + track + "&excluded=false");
    };

    holdErrands();
    owe ("Kick", "Kick In");
    // The record is deleted just before each flush, so what it holds afterwards was sent from then
    // on and not by an earlier stage.
    recordFile.deleteFile();
    dawcore::coedits::flushNow (*session, 1500);
    EXPECT_TRUE (received ("rename_stem").isEmpty()) << "nothing is sent while the errand thread runs";
    releaseErrands();
    waitForErrands();

    recordFile.deleteFile();
    owe ("Snare", "Snare Top");
    dawcore::coedits::flushNow (*session, 1500);
    const auto heard = recordFile.loadFileAsString();
    const int rename = heard.indexOf ("rename_stem"), coedit = heard.indexOf ("stem=Snare&excluded=false");
    // indexOf gives -1 for text that is missing. Without these two checks a rename that was never
    // sent would count as coming before the co-edit.
    ASSERT_GE (rename, 0) << heard;
    ASSERT_GE (coedit, 0) << heard;
    EXPECT_LT (rename, coedit) << "the renames go first";

    // Closing the session sends what still waits.
    recordFile.deleteFile();
    owe ("Vox", "Lead Vox");
    // The record is read straight after the reset with no pumping between, so the session's close
    // must have sent the rename and the co-edit before it returns.
    session.reset();
    const auto atClose = recordFile.loadFileAsString();
    EXPECT_TRUE (atClose.contains ("rename_stem")) << atClose;
    EXPECT_TRUE (atClose.contains ("stem=Vox&excluded=false")) << atClose;
}
