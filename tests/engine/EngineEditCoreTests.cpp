/*
 * Exercises Tracktion edits end to end: saving and loading, undo and redo, track order, item ids,
 * automation curves and change tracking. The fixtures derive from one base that owns an engine in
 * a temporary home folder, and two of its tests start from a deliberately varied edit that it
 * builds. Structural tests change the edit, compare its value tree with a copy taken earlier, and
 * call a shared check that the live tracks, plug-ins and clips still stand for the nodes of that
 * tree. Table-driven tests often run their steps in sequence on one edit, so the order of the rows
 * matters.
 */
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditFileOperations.h"
#include "engine/model/EditTracks.h"
#include "engine/model/FolderTrack.h"
#include "engine/model/PluginIdentifiers.h"
#include "engine/model/PluginCache.h"
#include "engine/model/PluginManager.h"
#include "engine/model/automation/AutomationCurve.h"
#include "engine/model/automation/AutomationIdentifiers.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/model/midi/MidiList.h"
#include "engine/plugins/AuxSendPlugin.h"
#include "engine/plugins/VCAPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "engine/model/EditTracksSpecial.h"
#include "engine/model/MarkerManager.h"
#include "tests/support/AudioGen.h"
#include "tests/support/GtestFixtures.h"

#include <functional>

namespace te = tracktion::engine;

namespace edit_core_tests
{
    /** Checks that the live objects are exactly the ones the tree describes: tracks in
        tree order, each track's plug-ins and clips in the order of its children. */
    inline void expectObjectsMatchTree (te::Edit& edit)
    {
        // The expected order is depth first: a folder comes straight before its own tracks. For a
        // top level of C and F, with A and B inside F, the list is C, F, A, B.
        std::vector<juce::ValueTree> trackStates;
        // The lambda calls itself by name, so it needs a declared type; with auto it could not
        // refer to itself in its own initialiser.
        std::function<void (const juce::ValueTree&)> walk = [&] (const juce::ValueTree& parent)
        {
            // Children that are not tracks, such as tempo data or nodes the engine does not know,
            // are passed over. Only folders are entered, since tracks do not nest inside the other
            // kinds.
            for (const auto& c : parent)
                if (te::Track::isTrackState (c))
                {
                    trackStates.push_back (c);
                    if (c.hasType (te::IDs::FOLDERTRACK))
                        walk (c);
                }
        };
        walk (edit.state);

        auto tracks = te::getAllTracks (edit);
        // The sizes must agree before anything is indexed. A failing ASSERT returns from this
        // helper only, so the calling test carries on with its next statement.
        ASSERT_EQ ((size_t) tracks.size(), trackStates.size());
        for (size_t i = 0; i < trackStates.size(); ++i)
        {
            auto* t = tracks[(int) i];
            // Equality of two ValueTrees means that both handles refer to the same node, not that
            // their contents match. A track holding an equal copy of its state would fail here,
            // which is the point of the check.
            EXPECT_TRUE (t->state == trackStates[i]) << "track " << i;

            // Plug-ins and clips are siblings under the track, possibly interleaved with other
            // nodes, so each kind is gathered apart and keeps its relative order.
            std::vector<juce::ValueTree> pluginStates, clipStates;
            for (const auto& c : t->state)
            {
                if (c.hasType (te::IDs::PLUGIN)) pluginStates.push_back (c);
                if (te::Clip::isClipState (c))   clipStates.push_back (c);
            }

            ASSERT_EQ ((size_t) t->pluginList.size(), pluginStates.size()) << t->getName();
            for (size_t p = 0; p < pluginStates.size(); ++p)
                EXPECT_TRUE (t->pluginList[(int) p]->state == pluginStates[p]);

            // Tracks that cannot hold clips, such as folders, fail the cast and skip the clip
            // checks.
            if (auto* ct = dynamic_cast<te::ClipTrack*> (t))
            {
                ASSERT_EQ ((size_t) ct->getClips().size(), clipStates.size());
                for (size_t k = 0; k < clipStates.size(); ++k)
                    EXPECT_TRUE (ct->getClips()[(int) k]->state == clipStates[k]);

                // The id list runs in step with the clips.
                ASSERT_EQ (ct->getClipItemIDs().size(), ct->getClips().size());
                for (int k = 0; k < ct->getClips().size(); ++k)
                    EXPECT_EQ (ct->getClipItemIDs()[k], ct->getClips()[k]->itemID.getRawID());
            }
        }
    }

    inline std::unique_ptr<te::Engine> makeEngine()
    {
        return std::make_unique<te::Engine> ("QuorvelEngineTests");
    }
}

class EngineEditFile : public qtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up before the engine is made and torn down after the engine has
        // gone, so the engine lives entirely within the life of the temporary home. Edits held as
        // locals in a test end with its body, before the engine is reset.
        qtest::TempHomeTest::SetUp();
        engine = edit_core_tests::makeEngine();
    }

    void TearDown() override
    {
        engine.reset();
        qtest::TempHomeTest::TearDown();
    }

    /** An edit with a bit of everything, and properties and children the engine does
        not know on the edit, tracks, clips and plug-ins. */
    std::unique_ptr<te::Edit> makeRichEdit (const juce::File& file)
    {
        // The direct tree writes in this method pass a null undo manager, so they cannot be
        // undone. Other calls may still record history, which is why a test that counts on undo
        // clears it afterwards.
        auto edit = te::createEmptyEdit (*engine, file);
        edit->state.setProperty ("pelvaronView", "mixer", nullptr);
        edit->state.appendChild (juce::ValueTree ("PELVARONGROOVE").setProperty ("amount", 0.4, nullptr), nullptr);

        edit->tempoSequence.insertTempo (te::BeatPosition::fromBeats (8.0), 90.0, 0.0f);
        edit->tempoSequence.insertTimeSig (te::BeatPosition::fromBeats (16.0));

        auto* first = te::getAudioTracks (*edit)[0];
        first->setName ("Drums");
        first->state.setProperty ("qorTrackKind", "audio", nullptr);
        first->state.setProperty ("keepLatency", true, nullptr);

        auto folder = edit->insertNewFolderTrack (te::TrackInsertPoint::getEndOfTracks (*edit), nullptr, false);
        // An insert point with a parent and no preceding track means first place inside that
        // parent, so this track becomes a child of the folder. It is the second audio track in
        // tree order, and tests reach it as index 1.
        auto inner = edit->insertNewAudioTrack (te::TrackInsertPoint (folder.get(), nullptr), nullptr);
        inner->setName ("Bass");

        // The clip runs from 1 s to 3 s. The undo test later splits it at 2 s, which has to fall
        // inside this range.
        auto clip = first->insertMIDIClip ("Beat", { te::TimePosition::fromSeconds (1.0), te::TimePosition::fromSeconds (3.0) });
        clip->getSequence().addNote (36, te::BeatPosition::fromBeats (0.0), te::BeatDuration::fromBeats (0.5), 100, 0, nullptr);
        clip->state.setProperty ("agentTuneCents", 12.5, nullptr);
        clip->state.appendChild (juce::ValueTree ("qorClipNotes").setProperty ("text", "keep me", nullptr), nullptr);

        // A hosted plug-in this engine cannot make: its whole tree must survive.
        juce::ValueTree vst (te::IDs::PLUGIN);
        vst.setProperty (te::IDs::type, "vst", nullptr);
        vst.setProperty (te::IDs::name, "Foreign Synth", nullptr);
        vst.setProperty ("state", "AAECAw==", nullptr);
        vst.appendChild (juce::ValueTree ("VESSOMPRESET").setProperty ("vessomPresetName", "Warm", nullptr), nullptr);
        // Index 0 puts the foreign plug-in ahead of whatever the new track already holds, and the
        // load test looks for it at that index.
        inner->pluginList.insertPlugin (vst, 0);

        auto* vol = first->getVolumePlugin();
        vol->setVolumeDb (-6.0f);
        vol->state.setProperty ("pelChain", "{\"a\":1}", nullptr);
        // One point is enough to give the volume a curve in the tree; the load test expects to
        // find exactly one again.
        vol->volParam->getCurve().addPoint (te::TimePosition::fromSeconds (0.5), 0.3f, 0.2f);

        // Every other kind of clip and lane.
        auto wav = file.getSiblingFile ("loop.wav");
        qtest::audio::write (wav, qtest::audio::sine (440.0, 0.5f, 1.0, 44100.0), 44100.0);
        auto wave = inner->insertWaveClip ("Loop", wav, { { te::TimePosition::fromSeconds (0.0), te::TimePosition::fromSeconds (1.0) }, {} },
                                           te::DeleteExistingClips::no);
        // These checks use EXPECT because an ASSERT leaves by a plain return, which does not
        // compile in a function that returns a value.
        EXPECT_NE (wave, nullptr);
        // Together with the wave clip this makes two clips on the inner track, the number the load
        // test expects there.
        EXPECT_NE (inner->insertNewClip (te::TrackItem::Type::step, "Steps", { te::TimePosition::fromSeconds (2.0), te::TimePosition::fromSeconds (4.0) }), nullptr);
        // The chord, arranger and marker lanes count as tracks of their own. With the two audio
        // tracks and the folder they bring the total to six, which the load test checks.
        EXPECT_NE (edit->ensureChordTrack()->insertNewClip (te::TrackItem::Type::chord, "Chords", { te::TimePosition(), te::TimePosition::fromSeconds (4.0) }), nullptr);
        EXPECT_NE (edit->ensureArrangerTrack()->insertNewClip (te::TrackItem::Type::arranger, "Verse", { te::TimePosition(), te::TimePosition::fromSeconds (8.0) }), nullptr);
        EXPECT_NE (edit->getMarkerManager().createMarker (1, te::TimePosition::fromSeconds (3.0), te::TimeDuration::fromSeconds (0.001), nullptr), nullptr);

        auto send = engine->getPluginManager().createPlugin (*edit, juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, "auxsend", nullptr), true);
        // An index of -1 appends to the end of the list, so the send does not disturb the places
        // of the plug-ins already there.
        first->pluginList.insertPlugin (send, -1);
        // The bus number belongs to the send type alone, hence the cast. It relies on the
        // "auxsend" type in the tree having produced that class.
        dynamic_cast<te::AuxSendPlugin*> (send.get())->setBusNumber (2);
        return edit;
    }

    std::unique_ptr<te::Engine> engine;
};

TEST_F (EngineEditFile, RichEditSurvivesSaveAndLoadInXmlAndBinaryForm)
{
    auto file = home().getChildFile ("song/session.tracktionedit");
    // The folder has to exist before the edit is built, since the edit's sound file is written
    // beside the session file.
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    auto edit = makeRichEdit (file);
    // The id is copied out now because the edit is destroyed before its files are read back.
    auto id = edit->getProjectItemID();

    te::EditFileOperations ops (*edit);
    ASSERT_TRUE (ops.save (false, true, false));
    // The copy is taken after the save, so anything that saving itself writes into the tree is
    // part of what the loaded files are compared with.
    auto original = edit->state.createCopy();
    auto binaryFile = home().getChildFile ("song/binary.tracktionedit");
    {
        // The inner scope closes the stream, which flushes it, before the binary file is opened
        // for reading.
        juce::FileOutputStream out (binaryFile);
        ASSERT_TRUE (out.openedOk());
        edit->state.writeToStream (out);
    }
    edit.reset();

    for (auto& f : { file, binaryFile })
    {
        // Both files go through the same call, which has to tell the XML form from the binary one
        // by content, as their extensions are the same.
        auto state = te::loadEditFromFile (*engine, f, id);
        ASSERT_TRUE (state.isValid()) << f.getFileName();
        // The loaded tree is a new object, so it is compared by type, properties and children all
        // the way down, not by identity.
        EXPECT_TRUE (state.isEquivalentTo (original)) << f.getFileName();

        auto loaded = te::Edit::createEdit ({ *engine, state, id });
        // Building the live objects must not add defaults or drop unknown nodes. If it did,
        // opening a session would alter it before the user touched anything.
        EXPECT_TRUE (loaded->state.isEquivalentTo (original)) << "making the edit changed the tree";
        EXPECT_FALSE (loaded->hasChangedSinceSaved());
        edit_core_tests::expectObjectsMatchTree (*loaded);

        // The edit-wide lanes were put first.
        auto tracks = te::getAudioTracks (*loaded);
        ASSERT_EQ (tracks.size(), 2);
        EXPECT_EQ (tracks[0]->getName(), "Drums");
        // Audio tracks are listed in tree order whatever their depth, so the top-level one comes
        // first and the one inside the folder second.
        EXPECT_TRUE (tracks[1]->getParentFolderTrack() != nullptr);
        // Although no such plug-in can be made, it keeps its place in the list and still answers
        // with the type and name held in its tree.
        EXPECT_EQ (tracks[1]->pluginList[0]->getPluginType(), "vst");
        EXPECT_EQ (tracks[1]->pluginList[0]->getName(), "Foreign Synth");
        EXPECT_EQ (tracks[1]->getClips().size(), 2);
        EXPECT_EQ (te::getAllTracks (*loaded).size(), 6);
        EXPECT_EQ (loaded->getMarkerManager().getMarkers().size(), 1);
        EXPECT_EQ (loaded->getArrangerTrack()->getClips().size(), 1);

        auto* drums = tracks[0];
        // The tolerance is there because the volume is stored as a slider position, so -6 dB is
        // converted on the way in and again on the way out, with some rounding.
        EXPECT_NEAR (drums->getVolumePlugin()->getVolumeDb(), -6.0, 1.0e-4);
        EXPECT_EQ (drums->getClips().size(), 1);
        EXPECT_EQ (drums->getVolumePlugin()->volParam->getCurve().getNumPoints(), 1);
    }

    // Saving the loaded edit again writes the same text.
    auto loaded = te::Edit::createEdit ({ *engine, te::loadEditFromFile (*engine, file, id), id });
    auto again = home().getChildFile ("song/again.tracktionedit");
    ASSERT_TRUE (te::EditFileOperations (*loaded).saveAs (again, false));
    // Comparing text is stricter than comparing trees: it also catches attributes written in
    // another order or numbers formatted in another way.
    EXPECT_EQ (again.loadFileAsString(), file.loadFileAsString());
}

TEST_F (EngineEditFile, UnreadableFilesGiveNoEdit)
{
    auto empty = home().getChildFile ("empty.tracktionedit");
    ASSERT_TRUE (empty.create());
    auto garbage = home().getChildFile ("garbage.tracktionedit");
    // The text stops in the middle of a tag, so it cannot be parsed. The next file is well-formed
    // XML but has the wrong root element; the two must fail for different reasons.
    ASSERT_TRUE (garbage.replaceWithText ("<EDIT projectID=\"1/2\"><TRACK"));
    auto notAnEdit = home().getChildFile ("other.tracktionedit");
    ASSERT_TRUE (notAnEdit.replaceWithText ("<PROJECT/>"));

    for (auto& f : { empty, garbage, notAnEdit, home().getChildFile ("missing.tracktionedit") })
    {
        // With a project id the call gives a bare tree, and without one it gives an edit. Each has
        // its own way of saying that there is nothing: an invalid tree or a null pointer.
        EXPECT_FALSE (te::loadEditFromFile (*engine, f, te::ProjectItemID (1, 2)).isValid()) << f.getFileName();
        EXPECT_EQ (te::loadEditFromFile (*engine, f), nullptr) << f.getFileName();
    }
}

TEST_F (EngineEditFile, TempVersionSitsBesideTheFileWithoutItsExtension)
{
    struct Case { const char* name; const char* temp; };
    // Only the last extension is dropped, so "my.song.tracktionedit" keeps its inner dot and
    // becomes ".tmp_my.song". A name without an extension just gains the prefix.
    const Case cases[] = {
        { "session.tracktionedit", ".tmp_session" },
        { "my.song.tracktionedit", ".tmp_my.song" },
        { "noext",                 ".tmp_noext" },
    };
    for (auto& c : cases)
    {
        // The folder "p" is not created here; the temporary name has to follow from the path
        // alone.
        auto f = home().getChildFile ("p").getChildFile (c.name);
        EXPECT_EQ (te::EditFileOperations::getTempVersionOfEditFile (f), home().getChildFile ("p").getChildFile (c.temp)) << c.name;
    }
    EXPECT_EQ (te::EditFileOperations::getTempVersionOfEditFile ({}), juce::File());

    auto file = home().getChildFile ("session.tracktionedit");
    auto edit = te::createEmptyEdit (*engine, file);
    te::EditFileOperations ops (*edit);
    auto temp = file.getSiblingFile (".tmp_session");

    // The second argument forces the write even though the new edit has no changes, which gives
    // the later checks a session file to compare with.
    ASSERT_TRUE (ops.save (false, true, false));
    EXPECT_FALSE (ops.saveTempVersion (false)) << "nothing changed since the save";
    EXPECT_FALSE (temp.exists());

    te::getAudioTracks (*edit)[0]->setName ("Vox");
    ASSERT_TRUE (ops.saveTempVersion (false));
    EXPECT_TRUE (edit->hasChangedSinceSaved()) << "a temporary version is not a save";
    // At this point the temporary file holds the new track name while the session file still holds
    // the old one, so the same tree has to match one of them and differ from the other.
    auto tempTree = juce::ValueTree::fromXml (temp.loadFileAsString());
    EXPECT_TRUE (tempTree.isEquivalentTo (edit->state));
    EXPECT_FALSE (juce::ValueTree::fromXml (file.loadFileAsString()).isEquivalentTo (edit->state));

    // This save is not forced. It goes ahead because writing the temporary version left the edit
    // marked as changed.
    ASSERT_TRUE (ops.save (false, false, false));
    EXPECT_FALSE (temp.exists()) << "a real save makes the temporary version obsolete";
    EXPECT_FALSE (edit->hasChangedSinceSaved());
}

TEST_F (EngineEditFile, SaveAsOverwritesOnlyWhenAsked)
{
    auto edit = te::createEmptyEdit (*engine, home().getChildFile ("a.tracktionedit"));
    auto other = home().getChildFile ("b.tracktionedit");
    ASSERT_TRUE (other.replaceWithText ("keep"));
    // A refused save has to return false and also leave the other file's text alone, so both are
    // checked before overwriting is allowed.
    EXPECT_FALSE (te::EditFileOperations (*edit).saveAs (other, false));
    EXPECT_EQ (other.loadFileAsString(), "keep");
    EXPECT_TRUE (te::EditFileOperations (*edit).saveAs (other, true));
    EXPECT_TRUE (juce::ValueTree::fromXml (other.loadFileAsString()).isEquivalentTo (edit->state));
}

//==============================================================================
class EngineEditUndo : public EngineEditFile {};

TEST_F (EngineEditUndo, StructuralEditsUndoAndRedoToTheExactTreeAndObjects)
{
    auto edit = makeRichEdit (home().getChildFile ("u.tracktionedit"));
    auto& um = edit->getUndoManager();
    // Building the edit may have left undo steps behind. With those cleared, an undo below can
    // reach only what the listed steps did.
    um.clearUndoHistory();

    // These plain pointers are used throughout the steps. That works only if moves, undo and redo
    // keep the same track object instead of making a new one.
    auto* drums = te::getAudioTracks (*edit)[0];
    te::Track* folder = te::getAudioTracks (*edit)[1]->getParentFolderTrack();
    ASSERT_NE (folder, nullptr);

    struct Step { const char* name; std::function<void()> run; };
    // Each step starts from the result of the one before, because the loop ends with a redo. "move
    // back" must come before "delete track", or the drums would be deleted with the folder. The
    // first insert and the surviving drums then make two audio tracks, "ensure tracks" brings them
    // to six, and the last of them receives the clip that the final step splits.
    const Step steps[] = {
        { "insert track", [&] { edit->insertNewAudioTrack (te::TrackInsertPoint (*drums, true), nullptr); } },
        { "move track",   [&] { edit->moveTrack (drums, te::TrackInsertPoint (folder, nullptr)); } },
        { "move back",    [&] { edit->moveTrack (drums, te::TrackInsertPoint::getEndOfTracks (*edit)); } },
        { "delete track", [&] { edit->deleteTrack (folder); } },
        { "insert plugin",[&] { drums->pluginList.insertPlugin (edit->getPluginCache().createNewPlugin ("lowpass", {}), 1); } },
        { "remove plugin",[&] { drums->pluginList[0]->removeFromParent(); } },
        { "ensure tracks",[&] { edit->ensureNumberOfAudioTracks (6); } },
        { "move clip",    [&] { ASSERT_TRUE (drums->getClips()[0]->moveTo (*te::getAudioTracks (*edit).getLast())); } },
        { "split clip",   [&] { auto* t = te::getAudioTracks (*edit).getLast(); ASSERT_EQ (t->getClips().size(), 1); ASSERT_NE (t->splitClip (*t->getClips()[0], te::TimePosition::fromSeconds (2.0)), nullptr); } },
    };

    for (auto& s : steps)
    {
        // The copy is deep, so the changes that follow do not reach it.
        auto before = edit->state.createCopy();
        // Opening a transaction first groups everything the step does, so that one undo takes it
        // all back and stops there.
        um.beginNewTransaction (s.name);
        s.run();
        auto after = edit->state.createCopy();
        // An ASSERT inside a step returns from that lambda only. This check stops the test when a
        // step did nothing, since comparing the tree around an undo would then prove nothing.
        ASSERT_FALSE (after.isEquivalentTo (before)) << s.name << " changed nothing";
        edit_core_tests::expectObjectsMatchTree (*edit);

        ASSERT_TRUE (um.undo()) << s.name;
        EXPECT_TRUE (edit->state.isEquivalentTo (before)) << s.name;
        edit_core_tests::expectObjectsMatchTree (*edit);

        // Besides being tested, the redo leaves the step's result in place for the next one.
        ASSERT_TRUE (um.redo()) << s.name;
        EXPECT_TRUE (edit->state.isEquivalentTo (after)) << s.name;
        edit_core_tests::expectObjectsMatchTree (*edit);
    }
}

TEST_F (EngineEditUndo, MovesKeepOrderAndRefuseLoops)
{
    auto edit = te::createEmptyEdit (*engine, {});
    edit->ensureNumberOfAudioTracks (3);
    auto tracks = te::getAudioTracks (*edit);
    for (int i = 0; i < 3; ++i)
        tracks[i]->setName (juce::String::charToString ((juce::juce_wchar) ('A' + i)));

    // Gives the names of all tracks in tree order, folders ahead of their contents, so an expected
    // layout can be written as one short string.
    auto names = [&] { juce::StringArray n; for (auto* t : te::getAllTracks (*edit)) n.add (t->getName()); return n.joinIntoString (","); };

    ASSERT_EQ (tracks.size(), 3);
    // With neither a parent nor a preceding track the insert point means the very front, so A,B,C
    // becomes C,A,B.
    edit->moveTrack (tracks[2], te::TrackInsertPoint (nullptr, nullptr));
    EXPECT_EQ (names(), "C,A,B");
    // The array still holds the old order, with indexes 0, 1 and 2 standing for A, B and C.
    // Comparing pointers shows that the moved track is the same object and not a new one with the
    // same name.
    ASSERT_EQ (te::getAudioTracks (*edit), (juce::Array<te::AudioTrack*> { tracks[2], tracks[0], tracks[1] }));
    // Passing false places the track after the one given, so C goes behind B and the order is
    // A,B,C again.
    edit->moveTrack (tracks[2], te::TrackInsertPoint (*tracks[1], false));
    EXPECT_EQ (names(), "A,B,C");

    auto folder = edit->insertNewFolderTrack (te::TrackInsertPoint::getEndOfTracks (*edit), nullptr, false);
    folder->setName ("F");
    ASSERT_NE (folder->getVCAPlugin(), nullptr);
    // A enters the folder first and B is then placed after A. A neighbour inside a folder is
    // enough to bring a track into that folder, so only C is left at the top ahead of F.
    edit->moveTrack (tracks[0], te::TrackInsertPoint (folder.get(), nullptr));
    edit->moveTrack (tracks[1], te::TrackInsertPoint (*tracks[0], false));
    EXPECT_EQ (names(), "C,F,A,B");
    EXPECT_EQ (folder->getInputTracks(), (juce::Array<te::AudioTrack*> { tracks[0], tracks[1] }));

    // A folder cannot go inside itself.
    auto inner = edit->insertNewFolderTrack (te::TrackInsertPoint (folder.get(), nullptr), nullptr, true);
    inner->setName ("G");
    // G was put first inside F. Moving F into G would make the folder its own ancestor and cut
    // both off from the edit, so the call has to leave the order as it was.
    edit->moveTrack (folder, te::TrackInsertPoint (inner.get(), nullptr));
    EXPECT_EQ (names(), "C,F,G,A,B");
    edit_core_tests::expectObjectsMatchTree (*edit);
}

TEST_F (EngineEditUndo, TheTrackListKeepsItsObjectsThroughEveryKindOfChange)
{
    // The list finds each tree's object again by its place, its id or a search, whatever
    // the change: after each one the objects are the ones the tree describes, a tree that
    // stayed keeps its object, and a tree that comes back (undo) gets its old one again.
    auto edit = te::createEmptyEdit (*engine, {});
    edit->ensureNumberOfAudioTracks (8);
    // Numbering the tracks 0 to 7, the folder goes in front of 4 and then takes in 5. The audio
    // order is now 0,1,2,3,5,4,6,7, so an index has to be looked up again after each move.
    auto folder = edit->insertNewFolderTrack (te::TrackInsertPoint (*te::getAudioTracks (*edit)[4], true), nullptr, false);
    edit->moveTrack (te::getAudioTracks (*edit)[5], te::TrackInsertPoint (folder.get(), nullptr));
    edit->moveTrack (te::getAudioTracks (*edit)[6], te::TrackInsertPoint (*te::getAudioTracks (*edit)[5], false));
    auto& um = edit->getUndoManager();
    um.clearUndoHistory();

    // The track is fetched anew on each call, because every step shifts the places that an index
    // refers to.
    auto track = [&] (int i) { return te::getAudioTracks (*edit)[i]; };
    // The returned tree is a handle to the same data, so moving its children changes the edit
    // itself.
    auto topLevel = [&] { return edit->state; };

    struct Step { const char* name; std::function<void()> run; };
    // Steps build on each other, as every one is redone at the end of its round. The reversal
    // keeps taking the last child to place i: a,b,c becomes c,a,b and then c,b,a. It moves all
    // children of the root, not just the tracks. Giving two tracks one id means that the id alone
    // no longer picks out an object. The folder is removed last because earlier steps move tracks
    // in and out of it.
    const Step steps[] = {
        { "add at the start", [&] { edit->insertNewAudioTrack (te::TrackInsertPoint (nullptr, nullptr), nullptr); } },
        { "add in the middle", [&] { edit->insertNewAudioTrack (te::TrackInsertPoint (*track (3), false), nullptr); } },
        { "add at the end", [&] { edit->insertNewAudioTrack (te::TrackInsertPoint::getEndOfTracks (*edit), nullptr); } },
        { "add into the folder", [&] { edit->insertNewAudioTrack (te::TrackInsertPoint (folder.get(), nullptr), nullptr); } },
        { "remove the first", [&] { edit->deleteTrack (track (0)); } },
        { "remove in the middle", [&] { edit->deleteTrack (track (4)); } },
        { "move the last to the front", [&] { edit->moveTrack (te::getAllTracks (*edit).getLast(), te::TrackInsertPoint (nullptr, nullptr)); } },
        { "move the first to the end", [&] { edit->moveTrack (track (0), te::TrackInsertPoint::getEndOfTracks (*edit)); } },
        { "move one place on", [&] { edit->moveTrack (track (2), te::TrackInsertPoint (*track (3), false)); } },
        { "move into the folder", [&] { edit->moveTrack (track (0), te::TrackInsertPoint (folder.get(), nullptr)); } },
        { "move out of the folder", [&] { edit->moveTrack (folder->getAllSubTracks (false).getFirst(), te::TrackInsertPoint (nullptr, nullptr)); } },
        { "reverse the order", [&] { auto root = topLevel(); for (int i = 0; i < root.getNumChildren(); ++i) root.moveChild (root.getNumChildren() - 1, i, &um); } },
        { "a track's id changes", [&] { te::EditItemID::fromRawID (900001).writeID (track (2)->state, &um); edit->moveTrack (track (2), te::TrackInsertPoint (nullptr, nullptr)); } },
        { "two tracks share an id", [&] { track (1)->itemID.writeID (track (3)->state, &um); edit->moveTrack (track (3), te::TrackInsertPoint (nullptr, nullptr)); } },
        { "remove the folder", [&] { edit->deleteTrack (folder.get()); } },
    };

    auto objectsByTree = [&]
    {
        // Each pair holds a tree handle, which keeps the node alive after its track is removed,
        // and a plain pointer. The pointers are compared and printed but not followed, so
        // comparing two lists checks order, node identity and object identity at once.
        std::vector<std::pair<juce::ValueTree, te::Track*>> r;
        for (auto* t : te::getAllTracks (*edit))
            r.emplace_back (t->state, t);
        return r;
    };
    auto describe = [] (const std::vector<std::pair<juce::ValueTree, te::Track*>>& list)
    {
        juce::String d;
        for (auto& [tree, object] : list)
            d << tree[te::IDs::name].toString() << "/" << juce::String::toHexString ((juce::pointer_sized_int) object) << " ";
        return d.toStdString();
    };
    auto expectSameObjects = [&] (const std::vector<std::pair<juce::ValueTree, te::Track*>>& before, const char* when)
    {
        // Trees that the step took out of the edit are skipped. A track that only went into or out
        // of a folder still counts, since the test for being a child looks at any depth.
        for (auto& [tree, object] : before)
            if (tree.isAChildOf (edit->state))
                EXPECT_EQ (edit->getTrackList().findTrackForState (tree), object) << when;

        // The lookups agree with a walk over the list.
        for (auto* t : te::getAllTracks (*edit))
        {
            EXPECT_EQ (edit->getTrackList().findTrackForState (t->state), t) << when;
            // When two tracks share an id, the lookup has to give the earlier one in list order.
            // This walk finds that one independently of any index the list keeps.
            te::Track* firstWithID = nullptr;
            for (auto* u : te::getAllTracks (*edit))
                if (firstWithID == nullptr && u->itemID == t->itemID)
                    firstWithID = u;
            EXPECT_EQ (edit->findTrackForID (t->itemID), firstWithID) << when;
        }
    };

    for (auto& s : steps)
    {
        // The helpers report failures without knowing which step was running; the trace adds its
        // name to their messages.
        SCOPED_TRACE (s.name);
        const auto before = objectsByTree();
        um.beginNewTransaction (s.name);
        s.run();
        edit_core_tests::expectObjectsMatchTree (*edit);
        expectSameObjects (before, "after the change");
        const auto after = objectsByTree();

        ASSERT_TRUE (um.undo());
        edit_core_tests::expectObjectsMatchTree (*edit);
        // Addresses are part of the comparison, so undoing a deletion must bring back the old
        // track object. A fresh object for the same tree would fail, and the printed lists show
        // which address differs.
        EXPECT_EQ (objectsByTree(), before) << describe (objectsByTree()) << "\n" << describe (before);
        expectSameObjects (before, "after the undo");

        ASSERT_TRUE (um.redo());
        edit_core_tests::expectObjectsMatchTree (*edit);
        // The same holds for redo: a track that the step created, and the undo took away, has to
        // return as that first object.
        EXPECT_EQ (objectsByTree(), after);
    }
}

TEST_F (EngineEditUndo, ATrackListRebuiltForANewOrderKeepsTheStatusesAWholeWorkingOutGives)
{
    // A new order of the same tracks skips working out the mute and solo statuses again;
    // every other change works them out. After each change the statuses must be what a
    // whole working-out gives, and the lookups by id what a walk over the list finds.
    auto edit = te::createEmptyEdit (*engine, {});
    edit->ensureNumberOfAudioTracks (6);
    auto folder = edit->insertNewFolderTrack (te::TrackInsertPoint (*te::getAudioTracks (*edit)[3], true), nullptr, false);
    auto track = [&] (int i) { return te::getAudioTracks (*edit)[i]; };
    edit->moveTrack (track (4), te::TrackInsertPoint (folder.get(), nullptr));
    edit->moveTrack (track (5), te::TrackInsertPoint (*track (4), false));
    // The setup covers the ways a status can arise: one track feeds another, one is soloed, the
    // folder is muted, and one is solo isolated. By now track (3) is the one inside the folder, so
    // it also sits under that mute.
    track (1)->getOutput().setOutputToTrack (track (2));
    track (0)->setSolo (true);
    folder->setMute (true);
    track (3)->setSoloIsolate (true);
    auto& um = edit->getUndoManager();

    auto statuses = [&]
    {
        // Each track adds its name and four digits for muted, solo, solo isolated and audible. A
        // track that is soloed and heard, for example, ends in ":0101".
        juce::String s;
        for (auto* t : te::getAllTracks (*edit))
            s << t->getName() << ":" << (int) t->isMuted (true) << (int) t->isSolo (true) << (int) t->isSoloIsolate (true)
              << (int) t->isAudible() << " ";
        return s.toStdString();
    };

    struct Step { const char* name; std::function<void()> run; };
    const Step steps[] = {
        { "the last to the front", [&] { auto root = edit->state; int first = -1, last = -1;
                                         // The root also has children that are not tracks, so the
                                         // first and last track are searched for. With tracks at
                                         // places 3 to 8, the child at 8 moves to 3 and the others
                                         // stay clear of it.
                                         for (int i = 0; i < root.getNumChildren(); ++i)
                                             if (te::Track::isTrackState (root.getChild (i))) { if (first < 0) first = i; last = i; }
                                         root.moveChild (last, first, &um); } },
        { "reverse the top level", [&] { auto root = edit->state; for (int i = 0; i < root.getNumChildren(); ++i) root.moveChild (root.getNumChildren() - 1, i, &um); } },
        { "reorder inside the folder", [&] { folder->state.moveChild (folder->state.getNumChildren() - 1, 0, &um); } },
        { "move into the folder", [&] { edit->moveTrack (track (0), te::TrackInsertPoint (folder.get(), nullptr)); } },
        { "move out of the folder", [&] { edit->moveTrack (folder->getAllSubTracks (false).getFirst(), te::TrackInsertPoint (nullptr, nullptr)); } },
        { "add one", [&] { edit->insertNewAudioTrack (te::TrackInsertPoint (*track (1), false), nullptr); } },
        { "remove the destination", [&] { edit->deleteTrack (track (2)); } },
        { "two tracks share an id, then a new order", [&] { track (1)->itemID.writeID (track (3)->state, &um);
                                                            edit->state.moveChild (edit->state.indexOf (track (3)->state), edit->state.indexOf (track (1)->state), &um); } },
    };

    for (auto& s : steps)
    {
        SCOPED_TRACE (s.name);
        um.beginNewTransaction (s.name);
        s.run();
        edit_core_tests::expectObjectsMatchTree (*edit);
        // The statuses have to be read before the full update, which replaces them. Read
        // afterwards, both sides would come from the same calculation and the comparison could not
        // fail.
        const auto kept = statuses();
        edit->updateMuteSoloStatuses();
        EXPECT_EQ (kept, statuses());

        for (auto* t : te::getAllTracks (*edit))
        {
            te::Track* firstWithID = nullptr;
            for (auto* u : te::getAllTracks (*edit))
                if (firstWithID == nullptr && u->itemID == t->itemID)
                    firstWithID = u;
            EXPECT_EQ (edit->findTrackForID (t->itemID), firstWithID);
            EXPECT_EQ (edit->getTrackList().findTrackForState (t->state), t);
        }

        ASSERT_TRUE (um.undo());
        edit_core_tests::expectObjectsMatchTree (*edit);
        const auto undone = statuses();
        // An undo changes the list as well, so it has to pass the same comparison. The redo then
        // leaves the step in place for the next row.
        edit->updateMuteSoloStatuses();
        EXPECT_EQ (undone, statuses());
        ASSERT_TRUE (um.redo());
    }
}

TEST_F (EngineEditUndo, InhibitorKeepsLaterChangesInTheOpenTransaction)
{
    auto edit = te::createEmptyEdit (*engine, {});
    auto* t = te::getAudioTracks (*edit)[0];
    auto& um = edit->getUndoManager();
    um.clearUndoHistory();

    um.beginNewTransaction ("rename");
    t->setName ("one");
    {
        // While this object lives, starting a transaction has no effect, so "two" joins the
        // transaction called "rename". The braces end its life before the undo, which then goes
        // straight past "one" to the default name.
        te::Edit::UndoTransactionInhibitor inhibitor (*edit);
        um.beginNewTransaction ("render");
        t->setName ("two");
    }
    um.undo();
    EXPECT_EQ (t->getName(), "Track 1") << "one undo takes back both changes";

    um.beginNewTransaction ("a");
    t->setName ("three");
    um.beginNewTransaction ("b");
    t->setName ("four");
    // Only "b" is taken back, which leaves the name set in "a".
    um.undo();
    EXPECT_EQ (t->getName(), "three") << "without the inhibitor each transaction stands alone";
}

TEST_F (EngineEditUndo, UndoLevelsAreLimitedToTheRequestedNumber)
{
    te::Edit::Options o { *engine, {}, te::ProjectItemID (1, 1) };
    o.numUndoLevelsToStore = 3;
    o.numAudioTracks = 1;
    auto edit = te::Edit::createEdit (o);
    auto* t = te::getAudioTracks (*edit)[0];
    // Each rename has a transaction of its own, so there are six to undo, twice the number to be
    // kept.
    for (int i = 0; i < 6; ++i)
    {
        edit->getUndoManager().beginNewTransaction();
        t->setName ("n" + juce::String (i));
    }
    int undone = 0;
    while (edit->getUndoManager().undo())
        ++undone;
    // The name ends as "n5". Three undos lead back to "n2" and four to "n1", and both are
    // accepted. Reaching "Track 1" would take all six, which would mean that nothing had been
    // dropped.
    EXPECT_GE (undone, 3);
    EXPECT_LE (undone, 4);
    EXPECT_NE (t->getName(), "Track 1");
}

TEST_F (EngineEditUndo, FirstCurvePointAddsTheCurveAndUndoRemovesIt)
{
    auto edit = te::createEmptyEdit (*engine, {});
    auto* vol = te::getAudioTracks (*edit)[0]->getVolumePlugin();
    auto before = vol->state.createCopy();
    auto& um = edit->getUndoManager();

    um.beginNewTransaction ("automate");
    vol->panParam->getCurve().addPoint (te::TimePosition::fromSeconds (1.0), -1.0f, 0.0f);
    // A parameter without points has no curve node, so the first point adds exactly one child to
    // the plug-in's tree.
    EXPECT_EQ (vol->state.getNumChildren(), before.getNumChildren() + 1);
    EXPECT_TRUE (vol->panParam->hasAutomationPoints());

    um.undo();
    // The undo has to remove the curve node as well as the point; an empty curve left behind would
    // make the trees differ.
    EXPECT_TRUE (vol->state.isEquivalentTo (before));
    EXPECT_FALSE (vol->panParam->hasAutomationPoints());
    um.redo();
    EXPECT_EQ (vol->panParam->getCurve().getNumPoints(), 1);
}

TEST_F (EngineEditUndo, TheListOfAutomatedParametersFollowsEveryCurveChange)
{
    auto edit = te::createEmptyEdit (*engine, {});
    auto* vol = te::getAudioTracks (*edit)[0]->getVolumePlugin();
    auto& um = edit->getUndoManager();
    auto listed = [vol]
    {
        juce::StringArray ids;
        for (auto* p : vol->getParametersWithAutomationPoints())
            ids.add (p->paramID);
        return ids.joinIntoString (",");
    };
    auto expected = [vol] (std::initializer_list<te::AutomatableParameter*> params)
    {
        juce::StringArray ids;
        for (auto* p : params)
            ids.add (p->paramID);
        return ids.joinIntoString (",");
    };
    // Works out the answer the slow way, by asking each parameter in turn, to check the list the
    // plug-in keeps for itself.
    auto everyParamAsked = [vol]
    {
        juce::StringArray ids;
        for (auto* p : vol->getAutomatableParameters())
            if (p->hasAutomationPoints())
                ids.add (p->paramID);
        return ids.joinIntoString (",");
    };

    EXPECT_EQ (listed(), "");

    // Listed in the parameters' order, whatever order their curves came in.
    um.beginNewTransaction ("pan");
    vol->panParam->getCurve().addPoint (te::TimePosition::fromSeconds (1.0), -1.0f, 0.0f);
    EXPECT_EQ (listed(), expected ({ vol->panParam.get() }));
    um.beginNewTransaction ("volume");
    vol->volParam->getCurve().addPoint (te::TimePosition::fromSeconds (2.0), 0.5f, 0.0f);
    // Pan was automated first, yet volume is listed first, because the order is that of the
    // parameters.
    EXPECT_EQ (listed(), expected ({ vol->volParam.get(), vol->panParam.get() }));

    um.undo();
    EXPECT_EQ (listed(), expected ({ vol->panParam.get() }));
    um.redo();
    EXPECT_EQ (listed(), expected ({ vol->volParam.get(), vol->panParam.get() }));

    // A curve emptied in place stays in the tree but is no longer listed.
    um.beginNewTransaction ("clear");
    vol->panParam->getCurve().clear (&um);
    EXPECT_EQ (listed(), expected ({ vol->volParam.get() }));

    // A whole new state with a curve of its own (a restore or a paste).
    auto copy = vol->state.createCopy();
    // A curve built by hand: the parameter's id ties it to pan, and one point gives it something
    // to play. Its parts are set without undo because the node is still outside the edit; only
    // adding it to the plug-in is recorded. Pan now has both its emptied curve and this one, but
    // must be listed once.
    juce::ValueTree curve (te::IDs::pluginCurve);
    curve.setProperty (te::IDs::curveParamID, vol->panParam->paramID, nullptr);
    juce::ValueTree point (te::modelids::POINT);
    point.setProperty (te::modelids::time, 3.0, nullptr);
    point.setProperty (te::modelids::value, 0.0f, nullptr);
    curve.appendChild (point, nullptr);
    // No new transaction was started, so this joins "clear", and the first undo below takes back
    // both the new curve and the clearing.
    vol->state.appendChild (curve, &um);
    EXPECT_EQ (listed(), expected ({ vol->volParam.get(), vol->panParam.get() }));

    // Each step back lists what asking every parameter lists.
    while (um.undo())
        EXPECT_EQ (listed(), everyParamAsked());

    // The loop ends when no transaction is left, so the one that added the volume curve has been
    // undone too.
    EXPECT_FALSE (listed().contains (vol->volParam->paramID));
}

TEST_F (EngineEditUndo, AParameterHearsTheChangesOfItsOwnCurveOnly)
{
    // The plug-in listens to its tree once and hands a curve's changes to that curve's
    // parameter: pan's points moving are not heard by volume, and the other way round.
    auto edit = te::createEmptyEdit (*engine, {});
    auto* vol = te::getAudioTracks (*edit)[0]->getVolumePlugin();
    auto& um = edit->getUndoManager();

    // One change may send several notices, so the cases ask only whether a count rose above zero.
    // The count of values is used just once, after the loop.
    struct CurveChangeCounter : te::AutomatableParameter::Listener
    {
        void parameterChanged (te::AutomatableParameter&, float) override  { ++values; }
        void curveHasChanged (te::AutomatableParameter&) override          { ++curves; }
        int curves = 0, values = 0;
    };

    CurveChangeCounter heardByPan, heardByVolume;
    vol->panParam->addListener (&heardByPan);
    vol->volParam->addListener (&heardByVolume);

    struct Case
    {
        const char* name;
        std::function<void()> change;
        bool panHears, volumeHears;
    };

    const auto t = [] (double s) { return te::TimePosition::fromSeconds (s); };
    // The rows depend on their order. Pan gets points at 1, 2 and 3 s, and a second of space put
    // in at 0.5 s lies before all of them, so all three move. Changes by index need the points
    // added earlier. The last row's own transaction is still empty when it calls undo, so it takes
    // back the emptying of pan's curve.
    const Case cases[] = {
        { "pan's first point (its curve joins the tree)", [&] { vol->panParam->getCurve().addPoint (t (1.0), -1.0f, 0.0f); }, true, false },
        { "pan's points added as a batch", [&] { vol->panParam->getCurve().addPoints ({ { t (2.0), 0.0f, 0.0f }, { t (3.0), 1.0f, 0.0f } }, &um); }, true, false },
        { "pan's points moved", [&] { vol->panParam->getCurve().insertSpace (t (0.5), te::TimeDuration::fromSeconds (1.0), &um); }, true, false },
        { "pan's point bent", [&] { vol->panParam->getCurve().setCurveValue (0, 0.5f, &um); }, true, false },
        { "volume's first point", [&] { vol->volParam->getCurve().addPoint (t (1.0), 0.5f, 0.0f); }, false, true },
        { "volume's point moved", [&] { vol->volParam->getCurve().movePoint (0, t (4.0), 0.25f, false, &um); }, false, true },
        { "pan's curve emptied", [&] { vol->panParam->getCurve().clear (&um); }, true, false },
        { "undo", [&] { um.undo(); }, true, false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        um.beginNewTransaction (c.name);
        // The counts are reset right before the change, so notices from an earlier row cannot make
        // this one pass.
        heardByPan.curves = heardByVolume.curves = 0;
        c.change();
        EXPECT_EQ (heardByPan.curves > 0, c.panHears);
        EXPECT_EQ (heardByVolume.curves > 0, c.volumeHears);
    }

    // A stored value set on the plug-in's own tree still reaches its parameter.
    heardByPan.values = 0;
    // The undo in the last row brought pan's points back. They are cleared again so that the
    // stored value, and not the curve, decides what the parameter reads.
    vol->panParam->getCurve().clear (&um);
    vol->pan = 0.5f;
    EXPECT_FLOAT_EQ (vol->panParam->getCurrentValue(), 0.5f);
    EXPECT_GT (heardByPan.values, 0);

    // The counters are locals declared after the edit, so they are destroyed before it. Without
    // this the parameters would be left with pointers to listeners that no longer exist.
    vol->panParam->removeListener (&heardByPan);
    vol->volParam->removeListener (&heardByVolume);
}

//==============================================================================
class EnginePluginListCount : public EngineEditFile {};

TEST_F (EnginePluginListCount, ATracksCountMovesWithItsPlugInsAndTheirValuesAlone)
{
    auto edit = te::createEmptyEdit (*engine, {});
    auto* first = te::getAudioTracks (*edit)[0];
    auto second = edit->insertNewAudioTrack (te::TrackInsertPoint::getEndOfTracks (*edit), nullptr);
    ASSERT_NE (second, nullptr);
    auto filter = first->pluginList.insertPlugin (edit->getPluginCache().createNewPlugin ("lowpass", {}), 0);
    ASSERT_NE (filter, nullptr);
    auto param = filter->getAutomatableParameter (0);
    ASSERT_NE (param, nullptr);
    // Turns a position between 0 and 1 into the parameter's own range, so the test need not know
    // the filter's limits.
    const auto at = [&param] (float normalised) { return param->valueRange.convertFrom0to1 (normalised); };
    // Starts the parameter at the middle, so that the first row's 0.75 is a real change.
    param->setParameter (at (0.5f), juce::sendNotificationSync);

    struct Case
    {
        const char* what;
        std::function<void()> change;
        bool firstMoves, secondMoves;
    };

    // The rows run in order on one filter. Repeating a value shows that a set without a change
    // leaves the stamp alone. Moving the filter alters both lists, and from then on its values
    // count for the second track only.
    const Case cases[] = {
        { "a value set", [&] { param->setParameter (at (0.75f), juce::sendNotificationSync); }, true, false },
        { "the same value set again", [&] { param->setParameter (at (0.75f), juce::sendNotificationSync); }, false, false },
        { "automation moving it", [&] { param->setValueFromAutomation (at (0.25f)); }, true, false },
        { "automation at the same value", [&] { param->setValueFromAutomation (at (0.25f)); }, false, false },
        { "a plug-in added to the other track",
          [&] { second->pluginList.insertPlugin (edit->getPluginCache().createNewPlugin ("lowpass", {}), -1); }, false, true },
        { "the plug-in moved to the other track", [&] { second->pluginList.insertPlugin (filter, -1); }, true, true },
        { "a value set where it is now", [&] { param->setParameter (at (0.6f), juce::sendNotificationSync); }, false, true },
        { "automation where it is now", [&] { param->setValueFromAutomation (at (0.1f)); }, false, true },
        { "the plug-in removed", [&] { filter->removeFromParent(); }, false, true },
    };

    for (const auto& c : cases)
    {
        const auto firstBefore = first->pluginList.getValuesMovedStamp();
        const auto secondBefore = second->pluginList.getValuesMovedStamp();
        c.change();
        // What the stamp's value means does not matter, only whether it differs. Comparing with
        // the expected flag catches a change that was missed and also one reported for the wrong
        // track.
        EXPECT_EQ (first->pluginList.getValuesMovedStamp() != firstBefore, c.firstMoves) << c.what;
        EXPECT_EQ (second->pluginList.getValuesMovedStamp() != secondBefore, c.secondMoves) << c.what;
    }
}

class EngineEditChanges : public EngineEditFile {};

TEST_F (EngineEditChanges, PlayPositionIsNotAChange)
{
    auto edit = te::createEmptyEdit (*engine, home().getChildFile ("c.tracktionedit"));
    EXPECT_FALSE (edit->hasChangedSinceSaved()) << "a new edit starts unchanged";

    auto transport = edit->getTransportState();
    transport.setProperty (te::IDs::position, 12.5, nullptr);
    // The position is set once without the undo manager and once through it, as neither route may
    // mark the edit as changed.
    transport.setProperty (te::IDs::position, 3.0, &edit->getUndoManager());
    EXPECT_FALSE (edit->hasChangedSinceSaved());

    transport.setProperty (te::IDs::looping, true, nullptr);
    EXPECT_TRUE (edit->hasChangedSinceSaved()) << "the loop switch is part of the work";
    edit->resetChangedStatus();

    // The transaction keeps the mute apart, so the undo below takes back that and nothing earlier.
    edit->getUndoManager().beginNewTransaction();
    te::getAudioTracks (*edit)[0]->setMute (true);
    EXPECT_TRUE (edit->hasChangedSinceSaved());
    edit->resetChangedStatus();
    // Resetting the status stands in for a save made while the track was muted. The undo then
    // moves the edit away from that saved content, even though it only returns to an older state.
    edit->undo();
    EXPECT_TRUE (edit->hasChangedSinceSaved()) << "an undo after a save is a change";

    edit->resetChangedStatus();
    edit->markAsChanged();
    EXPECT_TRUE (edit->hasChangedSinceSaved());
}

//==============================================================================
class EngineItemIDs : public EngineEditFile {};

TEST_F (EngineItemIDs, RemapLeavesNoDuplicateAndKeepsLinks)
{
    auto edit = te::createEmptyEdit (*engine, {});
    auto* track = te::getAudioTracks (*edit)[0];

    // A copy of the track: its ids all clash with the edit's, and two of its own items
    // share an id (a damaged file); a send inside points at another track.
    auto copy = track->state.createCopy();
    juce::ValueTree a (te::IDs::PLUGIN), b (te::IDs::PLUGIN), link ("INPUTDEVICEDESTINATION");
    // Both plug-ins get the same id on purpose, so the remap has to give two new ids for one old
    // one. The link carries the track's id as a reference, not as its own id.
    a.setProperty (te::IDs::id, "900", nullptr);
    b.setProperty (te::IDs::id, "900", nullptr);
    link.setProperty (te::IDs::targetID, track->itemID.toString(), nullptr);
    copy.appendChild (a, nullptr);
    copy.appendChild (b, nullptr);
    copy.appendChild (link, nullptr);

    te::EditItemID::IDMap map;
    // The map collects which new id each old one was given. It is passed in so that it can be
    // examined below and used again for a second tree.
    te::EditItemID::remapIDs (copy, nullptr, *edit, &map);

    std::set<te::EditItemID> inEdit, inCopy;
    std::function<void (const juce::ValueTree&, std::set<te::EditItemID>&)> gather = [&] (const juce::ValueTree& v, std::set<te::EditItemID>& out)
    {
        // Nodes without a valid id are passed over. Inserting into a set reports false when the id
        // is already there, which is how a duplicate shows up.
        if (auto id = te::EditItemID::fromID (v); id.isValid())
            EXPECT_TRUE (out.insert (id).second) << "duplicate id " << id.toString();
        for (const auto& c : v)
            gather (c, out);
    };
    // The edit and the copy are gathered into separate sets, so a clash within one tree is told
    // apart from a clash between the two.
    gather (edit->state, inEdit);
    gather (copy, inCopy);

    for (auto& id : inCopy)
        EXPECT_FALSE (inEdit.contains (id)) << "id " << id.toString() << " already used in the edit";
    EXPECT_EQ (te::EditItemID::fromProperty (link, te::IDs::targetID), te::EditItemID::fromID (copy))
        << "the reference follows the item it named";
    // The copy's root is the track itself, so the entry for the old track id has to lead to the
    // root's new id.
    EXPECT_EQ (map.at (track->itemID), te::EditItemID::fromID (copy));

    // A second tree remapped with the same map links to the same new ids.
    juce::ValueTree other ("INPUTDEVICEDESTINATION");
    other.setProperty (te::IDs::targetID, track->itemID.toString(), nullptr);
    te::EditItemID::remapIDs (other, nullptr, *edit, &map);
    EXPECT_EQ (te::EditItemID::fromProperty (other, te::IDs::targetID), te::EditItemID::fromID (copy));

    // Inserted, the copy becomes a second track with its own objects.
    auto inserted = edit->insertTrack (te::TrackInsertPoint::getEndOfTracks (*edit), copy, nullptr);
    ASSERT_NE (inserted, nullptr);
    EXPECT_NE (inserted->itemID, track->itemID);
    EXPECT_EQ (edit->findTrackForID (inserted->itemID), inserted.get());
}

TEST_F (EngineItemIDs, TextFormsReadBack)
{
    struct Case { int pid, iid; const char* text; const char* fileForm; };
    // The text form is decimal with a slash, and the file form is hexadecimal with an underscore,
    // as a slash cannot stand in a file name. So 12/34 becomes c_22, and 255/4096 becomes ff_1000.
    // Both forms have to read back as the same id.
    const Case cases[] = {
        { 12, 34, "12/34", "c_22" },
        { 255, 4096, "255/4096", "ff_1000" },
        { 7, 2147483647, "7/2147483647", "7_7fffffff" },
    };
    for (auto& c : cases)
    {
        te::ProjectItemID id (c.pid, c.iid);
        EXPECT_EQ (id.toString(), c.text);
        EXPECT_EQ (id.toStringSuitableForFilename(), c.fileForm);
        EXPECT_EQ (te::ProjectItemID (juce::String (c.text)), id);
        EXPECT_EQ (te::ProjectItemID (juce::String (c.fileForm)), id);
    }
    // These cover an empty text, a missing separator, a missing number on either side, letters in
    // the decimal form, and one part too many in each form.
    for (auto* bad : { "", "12", "/3", "4/", "a/b", "1/2/3", "1_2_3" })
        EXPECT_FALSE (te::ProjectItemID (juce::String (bad)).isValid()) << bad;

    // The last number does not fit in 32 bits, so it would come back wrong if the id were narrowed
    // anywhere on the way.
    for (auto raw : { 1ull, 42ull, 123456789012ull })
        EXPECT_EQ (te::EditItemID::fromString (te::EditItemID::fromRawID (raw).toString()).getRawID(), raw);
    EXPECT_FALSE (te::EditItemID::fromString ("12abc").isValid());

    te::Edit::Options o { *engine, {}, te::ProjectItemID (255, 4096) };
    auto edit = te::Edit::createEdit (o);
    // The tree stores the decimal form, while the temporary folder's name uses the file form of
    // the same id.
    EXPECT_EQ (edit->state[te::IDs::projectID].toString(), "255/4096");
    EXPECT_EQ (edit->getTempDirectory (false),
               engine->getTemporaryFileManager().getTempDirectory().getChildFile ("edit_ff_1000"));
}

TEST_F (EngineItemIDs, CopyValueTreeReplacesInPlaceThroughUndo)
{
    auto edit = te::createEmptyEdit (*engine, {});
    auto* vol = te::getAudioTracks (*edit)[0]->getVolumePlugin();
    // This is a second handle to the plug-in's own node, while the next line makes a separate deep
    // copy for checking the undo.
    auto dest = vol->state;
    auto before = dest.createCopy();

    juce::ValueTree source (te::IDs::PLUGIN);
    source.setProperty (te::IDs::type, "volume", nullptr);
    source.setProperty (te::IDs::volume, 0.5, nullptr);
    source.appendChild (juce::ValueTree ("EXTRA"), nullptr);

    edit->getUndoManager().beginNewTransaction();
    te::copyValueTree (dest, source, &edit->getUndoManager());
    EXPECT_TRUE (dest == vol->state) << "the same tree object stays in its parent";
    // The source has only a type, a volume and one child. To be equivalent, the destination must
    // also have lost every property and child that the source lacks.
    EXPECT_TRUE (dest.isEquivalentTo (source));
    EXPECT_FLOAT_EQ (vol->getSliderPos(), 0.5f) << "the plug-in follows its tree";

    edit->undo();
    EXPECT_TRUE (vol->state.isEquivalentTo (before));

    // An empty handle has no node to fill, so the call has to make this variable refer to a new
    // one. No undo manager is needed for a tree outside the edit.
    juce::ValueTree loose;
    te::copyValueTree (loose, source, nullptr);
    EXPECT_TRUE (loose.isEquivalentTo (source));
}

TEST_F (EngineEditFile, AFailedSaveKeepsTheEditUnsavedAndSaysSo)
{
    struct Capture : te::UIBehaviour
    {
        // The engine takes ownership of this object, so the messages go to an array outside it.
        // That array is declared before the engine and therefore outlives it.
        juce::StringArray* out = nullptr;
        void showWarningMessage (const juce::String& m) override { out->add (m); }
    };
    juce::StringArray warnings;
    auto ui = std::make_unique<Capture>();
    ui->out = &warnings;
    te::Engine e (std::make_unique<te::PropertyStorage> ("QuorvelEngineSaveFail"), std::move (ui), nullptr);

    // A plain file where the folder should be: no write can succeed, whoever runs this.
    auto blocker = home().getChildFile ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    auto edit = te::createEmptyEdit (e, blocker.getChildFile ("session.tracktionedit"));
    edit->markAsChanged();

    te::EditFileOperations ops (*edit);
    // The first argument decides whether the user is told. Both saves fail, but only the second
    // may add a warning, so the count of one belongs to that call.
    EXPECT_FALSE (ops.save (false, true, false));
    EXPECT_TRUE (warnings.isEmpty());
    EXPECT_FALSE (ops.save (true, true, false));
    EXPECT_EQ (warnings.size(), 1);
    EXPECT_TRUE (edit->hasChangedSinceSaved()) << "nothing reached the disk";
    EXPECT_FALSE (ops.saveTempVersion (true));
    // The failed attempts must not have replaced the plain file that stands where the folder
    // should be.
    EXPECT_EQ (blocker.loadFileAsString(), "x");
}
