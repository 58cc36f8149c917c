// Adding, renaming and deleting tracks on a session with no window, as the one case of each
// command runs them for a window too: the names a host holds are not taken, a command that
// names no track takes the host's focused one, the user's rename door is the host's, a take
// in progress refuses a delete, and the host hears of each track before and after; adding a
// MIDI or drum track, and a track from a file (the user's chooser); and a save that is the
// host's own, failing or owed to an export; and what the session keeps beside the edit as the
// window keeps it: a new track mapped and chosen, a rename carried into what waits for the
// brain, a deleted lane out of the brain's mix.
#include "daw/core/Session.h"
#include "daw/core/brain/ErrandQueues.h"
#include "daw/core/brain/RegisterErrand.h"
#include "daw/devices/DeviceChainPlugin.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "tests/support/CoreSessionFixture.h"

namespace core_track_verbs_detail
{
    namespace te = tracktion::engine;

    /** A host that holds names, shows a focused track, has a rename field and records what
        it heard of the tracks, in order. */
    struct TrackHost : qtest::KeepingHost
    {
        void trackAdded (te::AudioTrack& track) override              { heard.add ("added " + track.getName()); }
        void trackRenamed (te::AudioTrack& track, const juce::String& oldName) override
        {
            heard.add ("renamed " + oldName + ">" + track.getName());
        }
        void trackRemoving (const juce::String& id, te::AudioTrack* track) override
        {
            // The track may be null, for a lane with no track behind it; the record then ends in
            // "(lane)" in place of the track's name.
            heard.add ("removing " + id + (track != nullptr ? " (" + track->getName() + ")" : juce::String (" (lane)")));
        }
        void trackRemoved (const juce::String& id) override           { heard.add ("removed " + id); }
        bool trackNameHeld (const juce::String& name) const override  { return held.contains (name); }
        juce::String focusedTrack() const override                    { return focused; }
        bool takeInProgress() const override                          { return recording; }

        // The answer tells the command whether a field was opened. With false it has to fall back
        // to asking for a name.
        bool startRename (const juce::String& track) override
        {
            heard.add ("rename field " + track);
            return renameField;
        }

        // Three answers are possible: nullopt leaves the save to the session, true means the host
        // has saved, and false means its save failed for the reason in error. The text is set for
        // true as well, so a caller must go by the result and not by whether error is filled.
        std::optional<bool> saveProject (juce::String& error) override
        {
            if (! ownSave.has_value())
                return std::nullopt;

            heard.add ("own save");
            error = "the disk is full";
            return ownSave;
        }

        juce::StringArray heard, held;
        juce::String focused;
        bool recording = false, renameField = true;
        // Empty by default, so the session saves by itself until a test sets a value; a held false
        // is a failed save, not a missing one.
        std::optional<bool> ownSave;
    };

    class CoreTrackVerbs : public qtest::SessionTestWith<TrackHost> {};
}

using namespace core_track_verbs_detail;

//==============================================================================
TEST_F (CoreTrackVerbs, ANameTheHostHoldsIsNotTakenAndTheHostHearsOfEachTrack)
{
    // No track is called Vox; the name is taken only because the host says so.
    host.held.add ("Vox");

    // The field differs by command: adding answers with the name under "track", renaming under
    // "name".
    struct Step { const char* key; const char* args; const char* field; const char* answer; const char* heard; };
    const Step steps[] = {
        { "track.add_blank", R"({"name": "Vox"})",                    "track", "Vox 2",  "added Vox 2" },
        { "track.add_blank", R"({"name": "Keys"})",                   "track", "Keys",   "added Keys" },
        { "track.rename",    R"({"track": "Keys", "name": "Vox"})",   "name",  "Vox 3",  "renamed Keys>Vox 3" },
        { "track.rename",    R"({"track": "Vox 3", "name": "Bass"})", "name",  "Bass",   "renamed Vox 3>Bass" },
    };

    // The steps build on each other. Vox is held, so the first track becomes Vox 2; the rename to
    // Vox then finds both Vox and Vox 2 taken and gives Vox 3, which the last step renames again.
    for (const auto& step : steps)
    {
        // Cleared for each step, so comparing the whole list shows that the host heard of the
        // track exactly once.
        host.heard.clear();
        const auto reply = run (step.key, step.args);
        EXPECT_EQ (reply[step.field].toString(), step.answer) << step.key << " " << step.args << juce::JSON::toString (reply, true);
        EXPECT_EQ (host.heard, juce::StringArray (step.heard)) << step.key << " " << step.args;
    }

    EXPECT_EQ (trackNames(), "Vox 2,Bass");

    host.heard.clear();
    ASSERT_TRUE ((bool) run ("track.delete", R"({"track": "Vox 2"})")["ok"]);
    // The first call comes while the track still exists and can be read; the second carries the id
    // alone.
    EXPECT_EQ (host.heard, juce::StringArray ({ "removing Vox 2 (Vox 2)", "removed Vox 2" }));
    EXPECT_TRUE (host.saw ("deleted Vox 2")) << host.statusText();
    EXPECT_EQ (trackNames(), "Bass");
    EXPECT_EQ (session->edit()->getUndoManager().getUndoDescription(), "delete track");
}

TEST_F (CoreTrackVerbs, ARenameWithoutATrackOrANameGoesToTheHostsFocusAndItsRenameField)
{
    ASSERT_TRUE ((bool) run ("track.add_blank", R"({"name": "Drums"})")["ok"]);

    // No track named: the focused one; nothing focused (the new track's choice let go of):
    // nothing selected.
    session->selection() = {};
    EXPECT_EQ (run ("track.rename", R"({"name": "Kit"})")["error"].toString(), "no track selected");
    host.focused = "Drums";
    EXPECT_EQ (run ("track.rename", R"({"name": "Kit"})")["name"].toString(), "Kit");
    // The test host's focus is a plain string that does not follow the rename, so it is moved by
    // hand; left at Drums it would name a track that is gone.
    host.focused = "Kit";

    // No name: the user's own door is the host's rename field; the assistant must give one.
    host.heard.clear();
    EXPECT_TRUE ((bool) run ("track.rename")["ok"]);
    EXPECT_EQ (host.heard, juce::StringArray ("rename field Kit"));
    host.renameField = false;
    EXPECT_EQ (run ("track.rename")["error"].toString(), "track.rename needs name: the track's new name") << "no field to open";
    host.renameField = true;
    // Marks the turn as the assistant's. The host could open its field now, so the error below
    // comes from the turn alone.
    session->turns().active() = true;
    host.heard.clear();
    EXPECT_EQ (run ("track.rename")["error"].toString(), "track.rename needs name: the track's new name");
    EXPECT_TRUE (host.heard.isEmpty()) << "the assistant's turn opens no field";
    // The flag stays on the session until it is reset, and would change how later commands are
    // treated.
    session->turns().active() = false;
    EXPECT_EQ (trackNames(), "Kit");
}

TEST_F (CoreTrackVerbs, ATakeInProgressRefusesADeleteAndTheSessionsOwnDeleteSaysSo)
{
    ASSERT_TRUE ((bool) run ("track.add_blank", R"({"name": "Drums"})")["ok"]);
    host.recording = true;
    EXPECT_EQ (run ("track.delete", R"({"track": "Drums"})")["error"].toString(),
               "stop recording first - this would throw away the take in progress");

    // This call hands back no reply to check, so the refusal is looked for in the host's status
    // text.
    session->deleteTrack ("Drums", true);
    EXPECT_TRUE (host.saw ("stop recording first - this would throw away the take in progress")) << host.statusText();
    EXPECT_EQ (trackNames(), "Drums");

    // With the recording over, a refused take can no longer be the reason why the next two calls
    // delete nothing.
    host.recording = false;
    session->deleteTrack ("master", true);
    session->deleteTrack ("Nowhere", true);
    EXPECT_EQ (trackNames(), "Drums") << "the master and a name no track has are left alone";
}

TEST_F (CoreTrackVerbs, ASaveIsTheHostsOwnWhenItHasOneAndAnOwedSaveIsQueued)
{
    ASSERT_TRUE ((bool) run ("track.add_blank", R"({"name": "Drums"})")["ok"]);

    // The session's own save writes the edit and says so.
    EXPECT_TRUE ((bool) run ("session.save")["ok"]);
    EXPECT_TRUE (folder.getChildFile ("session.tracktionedit").existsAsFile());
    EXPECT_TRUE (host.saw ("session saved")) << host.statusText();

    // A save waiting for an export is owed: the reply says so.
    session->saveOwedAfterExport() = true;
    const auto owed = run ("session.save");
    EXPECT_TRUE ((bool) owed["ok"]);
    EXPECT_TRUE ((bool) owed["queued"]) << juce::JSON::toString (owed, true);
    // Taken back so that the saves below are answered at once and not queued.
    session->saveOwedAfterExport() = false;

    // The host's own save answers instead, its failure with its reason.
    host.ownSave = false;
    host.heard.clear();
    EXPECT_EQ (run ("session.save")["error"].toString(), "the disk is full");
    EXPECT_EQ (host.heard, juce::StringArray ("own save"));
    host.ownSave = true;
    EXPECT_TRUE ((bool) run ("session.save")["ok"]);
}

TEST_F (CoreTrackVerbs, AddingATrackWithoutAFileIsTheUsersChooserAndAMissingFileIsRefused)
{
    const auto before = trackNames();
    EXPECT_EQ (refused ("track.add"), "track.add needs path: the audio file to import") << "no chooser to offer";
    // The host was asked even though it had no chooser to open; the error is what follows when the
    // offer is declined.
    EXPECT_EQ (host.addTrackOffers, 1);

    host.hasDoors = true;
    ok ("track.add");
    EXPECT_EQ (host.addTrackOffers, 2);

    session->turns().active() = true;
    EXPECT_EQ (refused ("track.add"), "track.add needs path: the audio file to import (the chooser is the user's own door)");
    session->turns().active() = false;
    // Still 2: in the assistant's turn the command is refused before the host is asked, although a
    // chooser is available.
    EXPECT_EQ (host.addTrackOffers, 2) << "the chooser is the user's own door";

    // A given path goes straight to the import without an offer, and the message shows the file
    // name only, not its folder.
    EXPECT_EQ (refused ("track.add", R"({"path": "/nowhere/x.wav"})"), "couldn't add x.wav (not a readable audio file)");
    EXPECT_EQ (trackNames(), before) << "no track was added";
}

TEST_F (CoreTrackVerbs, AMidiOrDrumTrackSkipsTheNamesTheHostHoldsAndIsShownAsItsCommandAsks)
{
    // These are the default names of the two commands, which are run below without a name, so both
    // must move on to the number 2.
    host.held.addArray ({ "Instrument", "Drums" });

    EXPECT_EQ (run ("track.add_midi", "{}")["track"].toString(), "Instrument 2");
    EXPECT_EQ (run ("track.add_drum_kit", "{}")["track"].toString(), "Drums 2");
    EXPECT_EQ (trackNames(), "Instrument 2,Drums 2");
    EXPECT_EQ (host.madeTracks.joinIntoString (","), "Instrument 2,Drums 2") << "taken in before the views rebuild";
    EXPECT_EQ (host.shownTracks.joinIntoString (","), "Instrument 2 chosen,Drums 2") << "only the user's MIDI track is chosen";

    session->turns().active() = true;
    EXPECT_EQ (run ("track.add_midi", R"({"name": "Lead"})")["track"].toString(), "Lead");
    session->turns().active() = false;
    // The list has been growing since the start of the test, so the third entry belongs to Lead;
    // it lacks the " chosen" mark that the user's MIDI track got.
    EXPECT_EQ (host.shownTracks[2], "Lead") << "the assistant's track is shown, not chosen";
}

TEST_F (CoreTrackVerbs, ARenameCarriesWhatWaitsForTheBrainAndTheLanesStateWithNoWindow)
{
    // What a session queued for the brain and its errands under the old name, renamed as the
    // window renames it.
    ok ("track.add_blank", R"({"name": "Kick"})");
    ok ("track.add_blank", R"({"name": "Kicker"})");
    // Kicker begins with the other track's name. It is there to show that the rename matches whole
    // names: replacing text inside the strings would turn it into "Kick Iner".
    session->brainLink().brainStemNames.addArray ({ "Kick", "Kicker" });
    auto& link = session->brain();
    link.enqueue ("/api/set_stem?stem=Kick&muted=true");
    link.enqueue ("/api/set_stem?stem=Kicker&muted=true");
    link.enqueue ("/api/copy_stem?source=Kick");
    auto& queues = session->errandQueues();
    // The queued entry is one text with a field on each line, and the name stands in two of them,
    // at index 1 and 3. Both have to follow the rename.
    queues.registerQueue.add (dawcore::stems::registerLine ("/x/Kick.wav", "Kick", "", "Kick", false, 0, false, 0.0));
    // The name occurs once as a plain value and once inside an array, and the rename must reach
    // both.
    queues.routingJobs.push_back ({ "set_bus", juce::JSON::parse (R"({"stem": "Kick", "stems": ["Kick", "Kicker"]})") });
    queues.afterTurnJobs.push_back ({});
    queues.afterTurnJobs.back().args = juce::JSON::parse (R"({"track": "Kick"})");
    // Here the name is the key, so the rename has to move the entry to a new key and keep its
    // value.
    queues.pendingAfterMaps["Kick"] = juce::var ("map");
    session->deck().playedSources["Kick"] = "/x/pad.wav";
    session->mixResults().brainFacts["Kick"] = {};

    EXPECT_EQ (ok ("track.rename", R"({"track": "Kick", "name": "Kick In"})")["name"].toString(), "Kick In");

    // The new name is escaped for the URL, its space written as %20. The order of the queue is
    // kept and Kicker's request is unchanged.
    EXPECT_EQ (link.queued().joinIntoString ("|"),
               "/api/set_stem?stem=Kick%20In&muted=true|/api/set_stem?stem=Kicker&muted=true|/api/copy_stem?source=Kick%20In");
    const auto line = juce::StringArray::fromLines (queues.registerQueue[0]);
    EXPECT_EQ (line[1], "Kick In");
    EXPECT_EQ (line[3], "Kick In");
    // One entry holds the old and the new name, parted by a line break.
    EXPECT_EQ (queues.pendingRenames, juce::StringArray ("Kick\nKick In")) << "the rename is owed to the brain";
    EXPECT_EQ (session->brainLink().brainStemNames, juce::StringArray ({ "Kick In", "Kicker" }));
    EXPECT_EQ (juce::JSON::toString (queues.routingJobs.front().args, true), R"({"stem": "Kick In", "stems": ["Kick In", "Kicker"]})");
    EXPECT_EQ (queues.afterTurnJobs.front().args["track"].toString(), "Kick In");
    // The old key is checked with count because reading it with [] would insert an empty entry.
    EXPECT_EQ (queues.pendingAfterMaps.count ("Kick"), 0u);
    EXPECT_EQ (queues.pendingAfterMaps["Kick In"].toString(), "map");
    EXPECT_EQ (session->deck().playedSources.count ("Kick"), 0u);
    EXPECT_EQ (session->deck().playedSources["Kick In"], "/x/pad.wav");
    // The stored facts are empty, so only the key's presence can show that they moved; [] would
    // create the entry and prove nothing.
    EXPECT_EQ (session->mixResults().brainFacts.count ("Kick In"), 1u);
    EXPECT_EQ (session->mixResults().brainFacts.count ("Kick"), 0u);
    // The list was never cleared, so it covers the whole test: two additions and one rename, told
    // once.
    EXPECT_EQ (host.heard.joinIntoString (" | "), "added Kick | added Kicker | renamed Kick>Kick In");
}

TEST_F (CoreTrackVerbs, ADeletedLaneLeavesTheBrainsMixAndItsNodeTheMapWithNoWindow)
{
    ok ("track.add_blank", R"({"name": "Pad"})");
    ok ("track.add_blank", R"({"name": "Keys"})");
    auto& link = session->brainLink();
    link.stemFactsReported = true;
    // Only Pad is a stem the brain holds. The two tracks are deleted in the same way below, and
    // this list is what makes their results differ.
    link.brainStemNames = juce::StringArray ({ "Pad" });
    auto& nodes = session->mixResults().chainNodes;
    // Null is enough here, as the test looks only at whether the key is still in the map after the
    // delete.
    nodes["Pad"] = nullptr;
    nodes["Keys"] = nullptr;

    // The brain holds Pad's stem: its name stays taken; Keys is no stem of the brain's.
    for (const char* name : { "Pad", "Keys" })
    {
        SCOPED_TRACE (name);
        host.coedits.clear();
        ok ("track.delete", juce::String (R"({"track": ")") + name + "\"}");
        EXPECT_EQ (trackNamed (name), nullptr);
        const auto excluded = "/api/set_stem?stem=" + juce::String (name) + "&excluded=true";
        // The request goes out for both tracks, also for Keys, which the brain does not list as a
        // stem.
        EXPECT_EQ (host.coedits, juce::StringArray (excluded)) << "the brain hears the stem is out of the mix";
        EXPECT_TRUE (session->brain().queued().contains (excluded));
        EXPECT_EQ (nodes.count (name), 0u);
        EXPECT_FALSE (link.brainStemNames.contains (name));
        // Pad is recorded as taken out because the brain listed it; Keys is not, which leaves its
        // name free for a new track.
        EXPECT_EQ (session->mixResults().takenOutStems.contains (name), juce::String (name) == "Pad");
    }

    EXPECT_EQ (session->mixResults().takenOutStems, juce::StringArray ("Pad"));
    // By now there is no track called Pad and the brain's list has dropped it too, so the entry in
    // takenOutStems is what turns the new name into Pad 2.
    EXPECT_EQ (ok ("track.add_blank", R"({"name": "Pad"})")["track"].toString(), "Pad 2") << "a held stem's name stays taken";
}

TEST_F (CoreTrackVerbs, ANewTracksNameSkipsTheStemsTheBrainKeepsOutOfItsMix)
{
    // None of the three names belongs to a track, so any number added below comes from these
    // records. An entry in stemExcluded counts by its value: Kit is true and blocks the name, Pad
    // is false and does not.
    session->mixResults().takenOutStems.add ("Lead");
    session->mixResults().stemExcluded["Kit"] = true;
    session->mixResults().stemExcluded["Pad"] = false;

    struct Case { const char* command; const char* asked; const char* named; };
    const Case cases[] = {
        { "track.add_midi",     "Lead", "Lead 2" },   // a stem taken out of the mix
        { "track.add_drum_kit", "Kit",  "Kit 2" },    // a stem the brain holds excluded
        { "track.add_midi",     "Pad",  "Pad" },      // a stem back in the mix is free
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.command + juce::String (" ") + c.asked);
        EXPECT_EQ (ok (c.command, juce::String (R"({"name": ")") + c.asked + "\"}")["track"].toString(), c.named);
    }
}

TEST_F (CoreTrackVerbs, ANewEmptyTrackIsMappedAndChosenWithNoWindow)
{
    ok ("track.add_blank", R"({"name": "Pad"})");
    auto* pad = trackNamed ("Pad");
    ASSERT_NE (pad, nullptr);
    EXPECT_EQ (session->mixResults().chainNodes["Pad"], pad->pluginList.findFirstPluginOfType<te::DeviceChainPlugin>());
    // Needed beside the comparison above, which would also hold if the map and the track's plugin
    // list both had no chain to give.
    EXPECT_NE (session->mixResults().chainNodes["Pad"], nullptr);
    EXPECT_EQ (session->selection().focused, "Pad");
    EXPECT_EQ (session->selection().selected, juce::StringArray ("Pad"));
    EXPECT_EQ (session->selection().anchor, "Pad");

    // A rename that names no track acts on the chosen one.
    EXPECT_EQ (ok ("track.rename", R"({"name": "Keys"})")["name"].toString(), "Keys");
    EXPECT_NE (trackNamed ("Keys"), nullptr);
}

TEST_F (CoreTrackVerbs, ABlankTrackTakesTheFirstFreeDefaultNameAsOneStep)
{
    setTrackCount (2);
    // Two tracks exist and one of them already has the number 3. A name made from the track count
    // plus one would collide with it; the search for a free name gives Audio 2.
    te::getAudioTracks (edit())[1]->setName ("Audio 3");
    // With an empty history, the list of undo descriptions checked below can hold only what adding
    // the track recorded, which must be a single step.
    edit().getUndoManager().clearUndoHistory();
    host.lines.clear();

    EXPECT_EQ (session->addBlankTrack ({}, false), "Audio 2");
    // The bytes \xe2\x80\x94 are a dash in UTF-8, so the text has to go through fromUTF8; a plain
    // char literal is read as ASCII by juce::String.
    EXPECT_EQ (host.lines.joinIntoString ("|"), juce::String::fromUTF8 ("added empty track \"Audio 2\" \xe2\x80\x94 drop audio onto it to fill it"));
    EXPECT_EQ (edit().getUndoManager().getUndoDescriptions(), juce::StringArray ("add track"));

    auto* added = session->tracks().trackByExactName ("Audio 2");
    ASSERT_NE (added, nullptr);
    auto& results = session->mixResults();
    EXPECT_EQ (results.chainNodes["Audio 2"], added->pluginList.findFirstPluginOfType<te::DeviceChainPlugin>());
    // The count is kept apart from the map, so whatever adds a node must update both.
    EXPECT_EQ (results.chainNodeCount, (int) results.chainNodes.size());
    EXPECT_EQ (session->selection().selected, juce::StringArray ("Audio 2"));

    ASSERT_TRUE (session->save());
    // The file is parsed from disk, so the checks below see what was really written and not the
    // state of the open edit.
    auto saved = juce::parseXML (folder.getChildFile ("session.tracktionedit"));
    ASSERT_NE (saved, nullptr);
    juce::XmlElement* track = nullptr;

    for (auto* e : saved->getChildWithTagNameIterator ("TRACK"))
        if (e->getStringAttribute ("name") == "Audio 2")
            track = e;

    ASSERT_NE (track, nullptr);
    EXPECT_EQ (track->getStringAttribute ("qorTrackKind"), "audio");
    // getChildByName gives the first child with that tag, so this also checks the place: the chain
    // must come before any other plugin of the track.
    auto* firstPlugin = track->getChildByName ("PLUGIN");
    ASSERT_NE (firstPlugin, nullptr);
    EXPECT_EQ (firstPlugin->getStringAttribute ("type"), "pelvaronChain");
}
