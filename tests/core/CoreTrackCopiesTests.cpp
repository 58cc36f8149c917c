// Copying, renaming and deleting tracks of a three-track song (Kick, Snare, Vox, each playing a
// steady level) on a session with no window: the names a copy takes, where it sits, its
// colour, what it plays, a copied selection and the copies handed to a caller, the refusals
// of a delete, the names a rename fits, and the controller mappings a rename carries.
#include "daw/core/TrackCopyOps.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawTrackVerbs.h"

#include "engine/model/ParameterControlMappings.h"
#include "engine/model/PluginCache.h"
#include "engine/plugins/AuxReturnPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

#include "tests/engine/RenderGraphTestSupport.h"
#include "tests/core/CoreLaneVerbsFixture.h"
#include "tests/support/CoreSessionFixture.h"

namespace core_track_copies_detail
{
    namespace te = tracktion::engine;

    /** A host that records the copies it heard of and shows a colour of its own for tracks
        that have none. */
    struct CopyHost : qtest::KeepingHost
    {
        // Notes source, copy, batch flag and whether a chain came along as one line of text, so a
        // test can compare the whole call and its order in a single string.
        void trackCopied (const dawcore::TrackCopy& copy, bool batch) override
        {
            heard.add ("copied " + copy.source + ">" + copy.name + (batch ? " (batch)" : "")
                       + (copy.chain != nullptr ? " with chain" : ""));
        }

        // A colour with zero alpha counts as none, whatever its other parts are; then the host's
        // own colour is shown. The same answer is expected for every track, so the id is not
        // needed.
        juce::uint32 shownTrackColour (const juce::String& id, juce::uint32 own) const override
        {
            juce::ignoreUnused (id);
            return juce::Colour (own).isTransparent() ? shown.getARGB() : own;
        }

        juce::StringArray heard;
        juce::Colour shown { 0xff336699 };
    };

    /** The song: Kick, Snare and Vox at unity, playing 0.5, 0.25 and 0.125 from 0 s. */
    class CoreTrackCopies : public qtest::SessionTestWith<CopyHost>
    {
    protected:
        // Starts from an edit with no audio tracks and builds the three lanes in order, so the
        // track names and the summed level are known exactly.
        void SetUp() override
        {
            qtest::SessionTestWith<CopyHost>::SetUp();

            if (HasFatalFailure())
                return;

            // The list is fetched again on each pass, since every delete changes it.
            while (! te::getAudioTracks (edit()).isEmpty())
                edit().deleteTrack (te::getAudioTracks (edit()).getFirst());

            const auto audio = home().getChildFile ("audio");
            audio.createDirectory();
            // The levels add up to 0.875, and because each is half of the one before, every mix of
            // the three has a sum of its own: the master's level tells which tracks sound.
            const std::pair<const char*, float> lanes[] { { "Kick", 0.5f }, { "Snare", 0.25f }, { "Vox", 0.125f } };

            for (auto& [name, level] : lanes)
            {
                auto* t = dawsession::addBlankAudioTrack (edit(), name, nullptr);
                render_graph_test::addClip (*t, render_graph_test::writeSource (audio, name, render_graph_test::dc (level, 48000)), 0.0, 1.0);
                // The track faders and the master's must not change the level, or the output would
                // no longer be the plain sum of the clips.
                render_graph_test::makeUnity (t->getVolumePlugin());
            }

            render_graph_test::makeUnity (edit().getMasterVolumePlugin());
            edit().getUndoManager().clearUndoHistory();
        }

        /** Adds the return "return:A" (bus 1). */
        void addReturn()
        {
            // Makes an ordinary blank track under a name with the return prefix and puts an aux
            // return plugin first in its list.
            auto* ret = dawsession::addBlankAudioTrack (edit(), "return:A", nullptr);
            auto aux = edit().getPluginCache().createNewPlugin (te::AuxReturnPlugin::xmlTypeName, {});
            // The cast is to a reference, so a plugin of another type would throw here rather than
            // go on as a null pointer.
            dynamic_cast<te::AuxReturnPlugin&> (*aux).setBusNumber (1);
            ret->pluginList.insertPlugin (aux, 0);
            edit().getUndoManager().clearUndoHistory();
        }

        /** "<ok>" for a success, else the refusal's text. */
        juce::String answerOf (const juce::var& reply) const
        {
            // A reply with no "ok" at all counts as a refusal.
            return (bool) reply.getProperty ("ok", false) ? juce::String ("<ok>") : reply.getProperty ("error", {}).toString();
        }

        float masterLevel() { return core_lane_verbs::masterLevel (edit()); }

        // The names of the steps that can be undone, newest first, without undoing them.
        juce::String undoSteps() { return edit().getUndoManager().getUndoDescriptions().joinIntoString ("|"); }
    };
}

using namespace core_track_copies_detail;

//==============================================================================
TEST_F (CoreTrackCopies, DuplicateNamesNumberOnFromTheirOwnSuffix)
{
    // With the bare name taken, counting starts at 2: "Bass 2" goes on to "Bass 3", but "Vox 12"
    // gets the free "Vox 2". With the bare name free it goes on from the name's own number, 12 to
    // 13. A trailing "copy" is dropped, a three-digit number stays part of the name, and a blank
    // name counts as "Audio".
    const struct { const char* name; std::vector<const char*> taken; const char* copy; } cases[] {
        { "Bass", { "Bass" }, "Bass 2" },
        { "Bass 2", { "Bass", "Bass 2" }, "Bass 3" },
        { "Bass copy", { "Bass", "Bass copy" }, "Bass 2" },
        { "Vox 12", { "Vox", "Vox 12" }, "Vox 2" },
        { "Vox 12", { "Vox 12" }, "Vox 13" },
        { "Take 123", { "Take 123" }, "Take 123 2" },
        { "  ", { "Audio" }, "Audio 2" },
    };

    for (auto& c : cases)
    {
        // The function learns which names exist only through this callback, so the rule is tested
        // without any tracks.
        const auto copy = dawsession::duplicateName (c.name, [&] (const juce::String& n)
        {
            return std::find_if (c.taken.begin(), c.taken.end(), [&] (const char* t) { return n == t; }) != c.taken.end();
        });
        EXPECT_EQ (copy, c.copy) << c.name;
    }
}

TEST_F (CoreTrackCopies, ADuplicateSitsBelowItsSourceWithItsColourAndPlaysAsIt)
{
    trackNamed ("Kick")->setColour (juce::Colour (0xff12ab9f));
    edit().getUndoManager().clearUndoHistory();
    // The level before the copy, 0.5 + 0.25 + 0.125, to compare with the one after it.
    EXPECT_NEAR (masterLevel(), 0.875f, 1.0e-3f);

    const auto reply = run ("track.duplicate", R"({"track":"Kick"})");
    EXPECT_EQ (juce::JSON::toString (reply, true), R"({"ok": true, "track": "Kick 2"})");
    EXPECT_EQ (trackNames(), "Kick,Kick 2,Snare,Vox");
    EXPECT_EQ (trackNamed ("Kick 2")->getColour(), juce::Colour (0xff12ab9f));
    EXPECT_EQ (host.statusText(), "duplicated Kick -> Kick 2");
    EXPECT_EQ (host.heard, juce::StringArray ("copied Kick>Kick 2 with chain")) << "the host keeps the copy and its chain";
    // Kick's 0.5 now sounds twice: 0.875 + 0.5 = 1.375.
    EXPECT_NEAR (masterLevel(), 1.375f, 1.0e-3f) << "the copy plays its own clip of the source";

    // A second copy of the copy numbers on; a source without a colour of its own gives the
    // copy the one the host shows for it.
    EXPECT_EQ (run ("track.duplicate", R"({"track":"Kick 2"})")["track"].toString(), "Kick 3");
    // Two separate calls leave two steps; unlike a copied selection they are not gathered into
    // one.
    EXPECT_EQ (undoSteps(), "duplicate track|duplicate track");
    EXPECT_EQ (run ("track.duplicate", R"({"track":"Snare"})")["track"].toString(), "Snare 2");
    // Snare was never given a colour, so its copy gets the host's colour as a real one of its own.
    EXPECT_EQ (trackNamed ("Snare 2")->getColour(), host.shown);
}

TEST_F (CoreTrackCopies, DuplicatingTheSelectionCopiesItsRegularLanesInOneStep)
{
    addReturn();
    // The return stands between the two tracks, so it must be skipped without ending the copying.
    host.selection = juce::StringArray ("Kick", "return:A", "Vox");

    // With registering turned off, the reply carries what a caller needs for each copy: its
    // source, its strip and the path of its audio.
    const auto reply = run ("track.duplicate", R"({"register":false})");
    // The single "track" names the first copy, and "tracks" holds them all.
    EXPECT_EQ (reply["track"].toString(), "Kick 2");
    EXPECT_EQ (juce::JSON::toString (reply["tracks"], true), R"(["Kick 2", "Vox 2"])");
    EXPECT_FALSE ((bool) reply["registered"]);
    // Fatal, because the checks below read the second entry.
    ASSERT_EQ (reply["copies"].size(), 2);
    EXPECT_EQ (reply["copies"][1]["source"].toString(), "Vox");
    auto* voxCopy = trackNamed ("Vox 2");
    ASSERT_NE (voxCopy, nullptr);
    // The strip is compared as text with one read from the copy itself, so the reply must describe
    // the copy as it stands in the edit.
    EXPECT_EQ (juce::JSON::toString (reply["copies"][1]["strip"], true),
               juce::JSON::toString (dawcore::trackcopies::stripOf (voxCopy, voxCopy->pluginList.findFirstPluginOfType<te::DeviceChainPlugin>()), true));
    EXPECT_TRUE (reply["copies"][1]["strip"].hasProperty ("muted")) << "the copy's live strip goes with it";
    EXPECT_TRUE (reply["copies"][1]["strip"].hasProperty ("gain_db")) << "and its chain's gain";
    // The copy plays the source's file; one written under the copy's own name would end in "Vox
    // 2.wav".
    EXPECT_TRUE (reply["copies"][1]["path"].toString().endsWith ("Vox.wav")) << reply["copies"][1]["path"].toString();
    EXPECT_EQ (undoSteps(), "duplicate tracks");
    // The host hears of each copy singly, in track order, with the batch flag set on both.
    EXPECT_EQ (host.heard.joinIntoString ("|"), "copied Kick>Kick 2 (batch) with chain|copied Vox>Vox 2 (batch) with chain");

    host.selection = juce::StringArray ("return:A");
    // A selection with no regular track in it is refused rather than passed over to the focused
    // track.
    EXPECT_EQ (answerOf (run ("track.duplicate")), "duplicate needs a regular track");
    EXPECT_EQ (answerOf (run ("track.duplicate", R"({"track":"Nope"})")), "no such track: Nope");

    // Without a selection, the host's focused track is the one copied.
    host.selection.clear();
    host.focus = "Snare";
    EXPECT_EQ (run ("track.duplicate")["track"].toString(), "Snare 2");

    // A reserved stem is counted as taken, so "master copy" numbers on.
    dawsession::addBlankAudioTrack (edit(), "master copy", nullptr);
    EXPECT_EQ (run ("track.duplicate", R"({"track":"master copy"})")["track"].toString(), "master 2");
}

TEST_F (CoreTrackCopies, DeleteRefusesWhatIsNoTrackAndTheMaster)
{
    addReturn();

    // Each kind of lane that is no plain track gets its own refusal, which for a VCA or a return
    // names the command that does remove it. A return given without its prefix gets a hint about
    // the name instead.
    const struct { const char* args; const char* error; } refusals[] {
        { "{}", "delete needs a track" },
        { R"({"track":"master"})", "the master cannot be deleted" },
        { R"({"track":"vca:Strings"})", "track.delete is for tracks - a VCA is removed with vca.remove {name: \"Strings\"}" },
        { R"({"track":"return:A"})", "track.delete is for tracks - a return is removed with return.remove {id: \"A\"}" },
        { R"({"track":"A"})", "no track A (a return is addressed as return:A)" },
        { R"({"track":"Nope"})", "no track Nope" },
    };

    for (auto& r : refusals)
        EXPECT_EQ (answerOf (run ("track.delete", r.args)), r.error) << r.args;

    // The refused deletes left every lane, the return included, in its place.
    EXPECT_EQ (trackNames(), "Kick,Snare,Vox,return:A");
}

TEST_F (CoreTrackCopies, RenamedNamesAreFittedMadeUniqueOrRefused)
{
    // The cases build on each other and their order matters: Snare takes "Lead Gtr" with the
    // spaces trimmed off, so Vox, asking for the same name, becomes "Lead Gtr 2". "Master" is
    // refused whatever its case, and so is a track's present name.
    const struct { const char* track; const char* name; const char* answer; } cases[] {
        { "Snare", "  Lead Gtr  ", "<name>Lead Gtr" },
        { "Vox", "Lead Gtr", "<name>Lead Gtr 2" },
        { "Kick", "Master", "\"Master\" can't be a track's name: \"master\" and any name with a ':' are reserved" },
        { "Kick", "bus:x", "\"bus:x\" can't be a track's name: \"master\" and any name with a ':' are reserved" },
        { "Kick", "Kick", "could not rename 'Kick' to 'Kick'" },
        { "master", "Main", "no track selected" },
    };

    for (auto& c : cases)
    {
        // The arguments are built as an object, so the names need no escaping as they would in
        // JSON text. The var made from it takes a counted reference and frees it.
        auto* object = new juce::DynamicObject();
        object->setProperty ("track", c.track);
        object->setProperty ("name", c.name);
        const auto reply = session->run ("track.rename", juce::var (object));
        // The name is read from the reply because it can differ from the one asked for.
        const auto answer = (bool) reply["ok"] ? "<name>" + reply["name"].toString() : reply["error"].toString();
        EXPECT_EQ (answer, c.answer) << c.track << " -> " << c.name;
    }

    EXPECT_EQ (trackNames(), "Kick,Lead Gtr,Lead Gtr 2");
}

TEST_F (CoreTrackCopies, SavedControllerMappingsNameTheRenamedTracksParameter)
{
    auto& mappings = edit().getParameterControlMappings();
    mappings.addMapping (7, 2, *trackNamed ("Kick")->getVolumePlugin()->volParam);
    // Writes the mapping into the edit's state; the row looked up below is found there.
    mappings.saveToEdit();

    EXPECT_EQ (answerOf (run ("track.rename", R"({"track":"Kick","name":"Kick In"})")), "<ok>");
    // The row is a handle on shared data, not a snapshot, so the same variable shows the name
    // again after the undo. A missing child would give an invalid tree, which the next line
    // catches.
    const auto row = edit().state.getChildWithName ("CONTROLLERMAPPINGS").getChildWithName ("MAP");
    ASSERT_TRUE (row.isValid());
    EXPECT_TRUE (row["param"].toString().startsWith ("Kick In >> ")) << row["param"].toString();

    // The row's old name comes back with the undo of the rename.
    ASSERT_TRUE (edit().getUndoManager().undo());
    // A single undo is enough, so the row was rewritten in the same step as the track's name.
    EXPECT_TRUE (row["param"].toString().startsWith ("Kick >> ")) << row["param"].toString();
}

TEST_F (CoreTrackCopies, ACopysNodeIsMappedAndTheCopyIsChosenWithNoWindow)
{
    ASSERT_EQ (run ("track.duplicate", R"({"track":"Kick"})")["track"].toString(), "Kick 2");
    auto* copy = trackNamed ("Kick 2");
    ASSERT_NE (copy, nullptr);
    auto* chain = copy->pluginList.findFirstPluginOfType<te::DeviceChainPlugin>();
    // Makes the comparison below mean something: looking up a missing name gives a null pointer,
    // which would equal a missing chain.
    ASSERT_NE (chain, nullptr);
    // The map must hold the copy's own chain under the copy's name, not the chain of its source.
    EXPECT_EQ (session->mixResults().chainNodes["Kick 2"], chain);
    EXPECT_EQ (session->selection().focused, "Kick 2");
    // The copy becomes the focus, the whole selection and the anchor at once, so the next command
    // with no track named acts on it.
    EXPECT_EQ (session->selection().selected, juce::StringArray ("Kick 2"));
    EXPECT_EQ (session->selection().anchor, "Kick 2");
}
