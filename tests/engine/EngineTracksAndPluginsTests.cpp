/*
 * Checks the engine's model from the outside: engines and their settings, tracks and clips,
 * routing, and plug-ins with their automation and controller mappings. The EngineTracks fixture
 * builds an engine, an empty edit and its first audio track, and EnginePlugins reuses it, while
 * EngineSetup tests make engines of their own. Many checks change an object through its methods
 * and then read the ValueTree behind it, or go the other way, since the two must agree. Where undo
 * is tested, a new transaction is begun first so that one undo reverts just the step in question.
 */
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/EditTracksSpecial.h"
#include "engine/model/FolderTrack.h"
#include "engine/model/MarkerManager.h"
#include "engine/model/MidiLearnState.h"
#include "engine/model/ParameterControlMappings.h"
#include "engine/model/PluginCache.h"
#include "engine/model/PluginIdentifiers.h"
#include "engine/model/PluginManager.h"
#include "engine/model/automation/AutomationCurve.h"
#include "engine/model/clips/ClipIdentifiers.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/plugins/AuxSendPlugin.h"
#include "engine/plugins/LowPassPlugin.h"
#include "engine/plugins/VCAPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "tests/support/AudioGen.h"
#include "tests/support/GtestFixtures.h"

#include <cstring>

namespace te = tracktion::engine;

namespace tracks_plugins_tests
{
    /** A plug-in type the engine does not build in, for the per-engine registry. */
    struct TestGainPlugin : public te::Plugin
    {
        // The same string goes into the type property of the PLUGIN tree below; that is how the
        // registry finds the class.
        static constexpr const char* xmlTypeName = "qorTestGain";
        explicit TestGainPlugin (te::PluginCreationInfo info) : te::Plugin (info) {}
        juce::String getName() const override     { return "Test Gain"; }
        juce::String getPluginType() override     { return xmlTypeName; }
    };

    inline te::TimeRange secs (double a, double b)
    {
        return { te::TimePosition::fromSeconds (a), te::TimePosition::fromSeconds (b) };
    }

    // Writes the clips in list order as start-end pairs, so a whole layout compares as one string:
    // clips at 0 to 1 s and 2 to 4 s give "0.00-1.00 2.00-4.00", and an empty track gives an empty
    // string.
    inline juce::String ranges (te::ClipTrack& t)
    {
        juce::StringArray s;
        for (auto* c : t.getClips())
            s.add (juce::String (c->getStart().inSeconds(), 2) + "-" + juce::String (c->getEnd().inSeconds(), 2));
        return s.joinIntoString (" ");
    }
}

class EngineSetup : public qtest::TempHomeTest {};

TEST_F (EngineSetup, EnginesAreIndependentAndRegisterTheirOwnTypes)
{
    te::Engine a ("QuorvelEngineA"), b ("QuorvelEngineB");
    // Only the first engine learns the type; the second must go on treating it as unknown.
    a.getPluginManager().createBuiltInType<tracks_plugins_tests::TestGainPlugin>();

    EXPECT_TRUE (a.getPluginManager().isBuiltInType ("qorTestGain"));
    EXPECT_FALSE (b.getPluginManager().isBuiltInType ("qorTestGain"));
    for (auto* type : { "volume", "auxsend", "auxreturn", "vca", "level", "lowpass" })
        EXPECT_TRUE (b.getPluginManager().isBuiltInType (type)) << type;

    juce::ValueTree editState (te::IDs::EDIT);
    juce::ValueTree track (te::IDs::TRACK);
    track.appendChild (juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, "qorTestGain", nullptr), nullptr);
    editState.appendChild (track, nullptr);

    // A ValueTree is a reference to shared data, so each edit gets its own copy; otherwise both
    // would work on the same tree.
    auto inA = te::Edit::createEdit ({ a, editState.createCopy(), te::ProjectItemID (1, 1) });
    auto inB = te::Edit::createEdit ({ b, editState.createCopy(), te::ProjectItemID (1, 1) });
    auto* pa = te::getAudioTracks (*inA)[0]->pluginList[0];
    auto* pb = te::getAudioTracks (*inB)[0]->pluginList[0];
    EXPECT_NE (dynamic_cast<tracks_plugins_tests::TestGainPlugin*> (pa), nullptr);
    // The engine without the type still puts a plug-in in the list, just not of this class, so the
    // slot and its type name are kept.
    EXPECT_EQ (dynamic_cast<tracks_plugins_tests::TestGainPlugin*> (pb), nullptr);
    EXPECT_EQ (pb->getPluginType(), "qorTestGain") << "an unknown type keeps its name";
    EXPECT_NE (a.getInstanceNumber(), b.getInstanceNumber());
    EXPECT_NE (a.getTemporaryFileManager().getTempDirectory(), b.getTemporaryFileManager().getTempDirectory());
}

TEST_F (EngineSetup, SettingsLiveInSettingsXmlOfThePrefsFolder)
{
    {
        // The inner scope destroys this engine before the next one is made, so the values read
        // below must have been stored and not merely held in memory. Both use the same application
        // name to reach the same settings.
        te::Engine e ("QuorvelEngineSettings");
        auto& s = e.getPropertyStorage();
        s.setPropertyItem (te::SettingID::midiout, "Synth A", true);
        s.setProperty (te::SettingID::retrospectiveRecord, 30);
        EXPECT_EQ ((bool) s.getPropertyItem (te::SettingID::midiout, "Synth A", false), true);
        // Items are kept by name under one setting: storing "Synth A" leaves "Synth B" at the
        // default passed in.
        EXPECT_EQ ((bool) s.getPropertyItem (te::SettingID::midiout, "Synth B", false), false);
        EXPECT_EQ (s.getPropertiesFile().getFile(), s.getAppPrefsFolder().getChildFile ("Settings.xml"));
        EXPECT_TRUE (s.getAppPrefsFolder().isAChildOf (home()));
    }

    te::Engine again ("QuorvelEngineSettings");
    EXPECT_EQ ((int) again.getPropertyStorage().getProperty (te::SettingID::retrospectiveRecord), 30);
    EXPECT_EQ ((bool) again.getPropertyStorage().getPropertyItem (te::SettingID::midiout, "Synth A", false), true);
}

TEST_F (EngineSetup, DefaultBehaviourAnswersTheDocumentedLimits)
{
    // The behaviour is created without an engine, so these are the answers of the base class
    // itself.
    te::EngineBehaviour b;
    auto limits = b.getEditLimits();
    EXPECT_EQ (limits.maxNumTracks, 400);
    EXPECT_EQ (limits.maxClipsInTrack, 1500);
    EXPECT_EQ (limits.maxPluginsOnClip, 16);
    EXPECT_EQ (limits.maxPluginsOnTrack, 128);
    EXPECT_EQ (limits.maxNumMasterPlugins, 128);
    EXPECT_EQ (b.getDefaultAudioRecordingFilePattern(), "%projectdir%/recordings/%track%_%take%");
    EXPECT_GE (b.getNumberOfCPUsToUseForAudio(), 1);
}

//==============================================================================
class EngineTracks : public qtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        // The temporary home comes first because the engine keeps its settings folder inside it.
        qtest::TempHomeTest::SetUp();
        engine = std::make_unique<te::Engine> ("QuorvelEngineTracks");
        edit = te::createEmptyEdit (*engine, {});
        track = te::getAudioTracks (*edit)[0];
    }

    void TearDown() override
    {
        // Teardown runs in reverse: the edit was built on the engine, and the engine uses the
        // temporary home. The raw track pointer dangles once the edit is gone.
        edit.reset();
        engine.reset();
        qtest::TempHomeTest::TearDown();
    }

    // Adds an empty MIDI clip, with times in seconds, to the fixture's track. The track keeps the
    // clip; the caller gets a plain pointer that is valid only while the clip exists.
    te::Clip* midi (double start, double end)
    {
        return track->insertNewClip (te::TrackItem::Type::midi, "m", tracks_plugins_tests::secs (start, end));
    }

    std::unique_ptr<te::Engine> engine;
    std::unique_ptr<te::Edit> edit;
    te::AudioTrack* track = nullptr;
};

TEST_F (EngineTracks, NewEditHasOneAudioTrackWithFaderAndMeter)
{
    // All kinds of track are counted here, so a new edit holds no arranger, chord or marker lane
    // in this list.
    ASSERT_EQ (te::getAllTracks (*edit).size(), 1);
    EXPECT_NE (track->getVolumePlugin(), nullptr);
    EXPECT_NE (track->getLevelMeterPlugin(), nullptr);
    EXPECT_NE (edit->getMasterVolumePlugin(), nullptr);
    EXPECT_TRUE (track->getOutput().usesDefaultAudioOut());
    EXPECT_FALSE (edit->hasChangedSinceSaved());
}

TEST_F (EngineTracks, ClipListFollowsTheOrderOfTheTreeNotTime)
{
    // The later clip is inserted first on purpose, so tree order and time order differ.
    auto* late = midi (8.0, 9.0);
    auto* early = midi (2.0, 3.0);
    ASSERT_NE (late, nullptr);
    ASSERT_NE (early, nullptr);
    EXPECT_EQ (track->getClips(), (juce::Array<te::Clip*> { late, early }));

    // Clips sit after other children and before the plug-ins.
    auto firstPlugin = track->state.indexOf (track->pluginList[0]->state);
    EXPECT_LT (track->state.indexOf (early->state), firstPlugin);

    edit->getUndoManager().beginNewTransaction();
    // The move has its own transaction, so the undo puts the order back without removing the two
    // clips. The same clip pointers are compared before and after, so the objects must survive the
    // reordering.
    track->state.moveChild (track->state.indexOf (early->state), track->state.indexOf (late->state), &edit->getUndoManager());
    EXPECT_EQ (track->getClips(), (juce::Array<te::Clip*> { early, late }));
    edit->undo();
    EXPECT_EQ (track->getClips(), (juce::Array<te::Clip*> { late, early }));
}

TEST_F (EngineTracks, SplitAndRegionDeletesCutClipsWhereAsked)
{
    struct Case { double start, end; double delStart, delEnd; const char* expected; };
    const Case cases[] = {
        { 0, 4, 1, 2, "0.00-1.00 2.00-4.00" },   // middle: two pieces
        { 0, 4, -1, 1, "1.00-4.00" },            // over the start
        { 0, 4, 3, 9, "0.00-3.00" },             // over the end
        { 0, 4, -1, 9, "" },                     // over everything
        { 0, 4, 5, 6, "0.00-4.00" },             // beside it
    };
    for (auto& c : cases)
    {
        // Pieces left by the previous case go first, as the string compared below lists everything
        // on the track.
        for (auto* old : track->getClips())
            old->removeFromParent();
        midi (c.start, c.end);
        // Deleting a region leaves the gap open: cutting 1 to 2 s out of a clip from 0 to 4 s
        // leaves the second piece at 2 s. The region may begin before zero or run past the clip.
        track->deleteRegion (tracks_plugins_tests::secs (c.delStart, c.delEnd));
        EXPECT_EQ (tracks_plugins_tests::ranges (*track), c.expected) << c.delStart << ".." << c.delEnd;
    }

    for (auto* old : track->getClips())
        old->removeFromParent();
    auto* clip = midi (1.0, 5.0);
    // A cut exactly on the clip's start yields no right-hand piece and leaves the clip whole, so
    // it can be split again on the next line.
    EXPECT_EQ (track->splitClip (*clip, te::TimePosition::fromSeconds (1.0)), nullptr) << "not strictly inside";
    auto* right = track->splitClip (*clip, te::TimePosition::fromSeconds (2.5));
    ASSERT_NE (right, nullptr);
    EXPECT_NE (right->itemID, clip->itemID);
    EXPECT_EQ (tracks_plugins_tests::ranges (*track), "1.00-2.50 2.50-5.00");
    // The offset grows by the length cut off the front: 2.5 - 1.0 = 1.5 s.
    EXPECT_EQ (right->getOffset().inSeconds(), 1.5) << "the right piece plays on from where the cut was";
}

TEST_F (EngineTracks, TimeEditsMoveClipsAndTrackCurves)
{
    midi (0.0, 1.0);
    midi (4.0, 5.0);
    auto& curve = track->getVolumePlugin()->volParam->getCurve();
    curve.addPoint (te::TimePosition::fromSeconds (4.0), 0.5f, 0.0f);

    // The range gives both place and length: 3 s are inserted at 2 s, so the clip and the curve
    // point at 4 s move to 7 s, while the clip ending at 1 s stays.
    te::insertSpaceIntoEdit (*edit, tracks_plugins_tests::secs (2.0, 5.0));
    EXPECT_EQ (tracks_plugins_tests::ranges (*track), "0.00-1.00 7.00-8.00");
    EXPECT_DOUBLE_EQ (curve.getPointTime (0).inSeconds(), 7.0);

    // Closing the gap pulls later material back by the 3 s removed, from 7 to 4 s, and the first
    // clip is trimmed at 0.5 s.
    te::deleteRegionOfTracks (*edit, tracks_plugins_tests::secs (0.5, 3.5), false, te::CloseGap::yes, nullptr);
    EXPECT_EQ (tracks_plugins_tests::ranges (*track), "0.00-0.50 4.00-5.00");
    // The last point is asked for, not the first, so the check holds even if the deletion adds
    // points of its own earlier in the curve.
    EXPECT_DOUBLE_EQ (curve.getPointTime (curve.getNumPoints() - 1).inSeconds(), 4.0) << "the point moved back by the gap";
    EXPECT_FLOAT_EQ (curve.getValueAt (te::TimePosition::fromSeconds (4.0)), 0.5f);
    EXPECT_DOUBLE_EQ (edit->getLength().inSeconds(), 5.0);
}

TEST_F (EngineTracks, SoloAndMuteReachThroughFoldersAndOutputs)
{
    // The first track feeds the third, which acts as a bus; the second is the bystander that shows
    // what a solo silences.
    edit->ensureNumberOfAudioTracks (3);
    auto tracks = te::getAudioTracks (*edit);
    auto bus = tracks[2];
    tracks[0]->getOutput().setOutputToTrack (bus);
    EXPECT_EQ (tracks[0]->getOutput().getDestinationTrack(), bus);
    EXPECT_TRUE (tracks[0]->getOutput().feedsInto (bus));

    // The bus already receives from this track, so the request would close a ring; it is ignored
    // and the bus keeps its default output.
    bus->getOutput().setOutputToTrack (tracks[0]);
    EXPECT_TRUE (bus->getOutput().usesDefaultAudioOut()) << "a loop is refused";

    tracks[0]->setSolo (true);
    EXPECT_TRUE (tracks[0]->isAudible());
    // With true the question covers solo that reaches the track through routing; with false it
    // covers only the track's own button. isMuted below takes the same kind of flag.
    EXPECT_TRUE (bus->isSolo (true)) << "the bus carrying the soloed track stays open";
    EXPECT_FALSE (bus->isSolo (false));
    EXPECT_FALSE (tracks[1]->isAudible());
    // Solo isolate keeps a track audible while another is soloed, without soloing it.
    tracks[1]->setSoloIsolate (true);
    EXPECT_TRUE (tracks[1]->isAudible());

    // The solo is cleared first so that the results below come from the mute alone.
    tracks[0]->setSolo (false);
    bus->setMute (true);
    EXPECT_TRUE (tracks[0]->isMuted (true)) << "muted by its destination";
    EXPECT_FALSE (tracks[0]->isMuted (false));
    EXPECT_FALSE (tracks[0]->isAudible());

    // Deleting the bus sends its inputs to the default output; undo brings the route back.
    edit->getUndoManager().beginNewTransaction();
    edit->deleteTrack (bus);
    EXPECT_TRUE (tracks[0]->getOutput().usesDefaultAudioOut());
    edit->undo();
    // The bus is fetched from the edit again, because undo may build a new track object for the
    // restored state; the old pointer must not be used after the deletion.
    EXPECT_EQ (tracks[0]->getOutput().getDestinationTrack(), te::getAudioTracks (*edit)[2]);
}

TEST_F (EngineTracks, FreezeFlagsAndAutomationModes)
{
    track->setFrozen (true, te::FreezeType::individualFreeze);
    EXPECT_TRUE (track->isFrozen (te::FreezeType::individualFreeze));
    EXPECT_FALSE (track->isFrozen (te::FreezeType::groupFreeze));
    // anyFreeze matches when either kind is set, so it is true here although groupFreeze is not.
    EXPECT_TRUE (track->isFrozen (te::FreezeType::anyFreeze));
    EXPECT_TRUE ((bool) track->state[te::IDs::frozenIndividually]);

    // The stored numbers are what the track's state holds, so reordering the modes would change
    // the meaning of edits already saved.
    struct Case { te::AutomationMode mode; int stored; const char* text; };
    const Case cases[] = { { te::AutomationMode::read, 0, "read" }, { te::AutomationMode::touch, 1, "touch" },
                           { te::AutomationMode::latch, 2, "latch" }, { te::AutomationMode::write, 3, "write" } };
    for (auto& c : cases)
    {
        track->setAutomationMode (c.mode);
        EXPECT_EQ ((int) track->state[te::IDs::automationMode], c.stored);
        EXPECT_EQ (te::toString (track->getAutomationMode()), c.text);
    }

    auto folder = edit->insertNewFolderTrack (te::TrackInsertPoint::getEndOfTracks (*edit), nullptr, false);
    edit->moveTrack (track, te::TrackInsertPoint (folder.get(), nullptr));
    folder->setProcessing (false);
    // Passing true takes the parent folders into account; passing false asks about the track
    // alone, whose own flag was not touched.
    EXPECT_FALSE (track->isProcessing (true));
    EXPECT_TRUE (track->isProcessing (false));
    EXPECT_EQ (track->getParentFolderTrack(), folder.get());
    EXPECT_EQ (folder->getAllSubTracks (false), (juce::Array<te::Track*> { track }));
}

TEST_F (EngineTracks, EditWideLanesAreMadeOnce)
{
    // The lane does not exist until it is asked for, and a second request returns the same object.
    EXPECT_EQ (edit->getArrangerTrack(), nullptr);
    auto* arranger = edit->ensureArrangerTrack();
    ASSERT_NE (arranger, nullptr);
    EXPECT_EQ (edit->ensureArrangerTrack(), arranger);
    EXPECT_NE (edit->ensureChordTrack(), nullptr);
    EXPECT_EQ (te::getAudioTracks (*edit).size(), 1);

    auto marker = edit->getMarkerManager().createMarker (1, te::TimePosition::fromSeconds (2.0), te::TimeDuration::fromSeconds (0.001), nullptr);
    ASSERT_NE (marker, nullptr);
    EXPECT_EQ (marker->getMarkerID(), 1);
    // This marker asks for number 1 again but lies earlier, at 1 s against 2 s. It therefore gets
    // number 2 and yet comes first in the list.
    auto second = edit->getMarkerManager().createMarker (1, te::TimePosition::fromSeconds (1.0), te::TimeDuration::fromSeconds (0.001), nullptr);
    EXPECT_EQ (second->getMarkerID(), 2) << "a number in use gives the next free one";
    EXPECT_EQ (edit->getMarkerManager().getMarkers().getFirst(), second) << "markers come in time order";
    EXPECT_EQ (edit->getMarkerManager().getNextUniqueID (1), 3);
}

TEST_F (EngineTracks, RenderStatusCountsAndRestartsOnce)
{
    EXPECT_FALSE (edit->isRendering());
    {
        te::Edit::ScopedRenderStatus a (*edit, true);
        {
            te::Edit::ScopedRenderStatus b (*edit, false);
            // Scopes nest and are counted, so the edit counts as rendering until the outermost one
            // ends.
            EXPECT_EQ (edit->getNumRendersInProgress(), 2);
        }
        // The inner scope has ended but the outer one is still open, so playback has not been
        // restarted yet; the single restart comes when the count falls to zero.
        EXPECT_EQ (edit->getNumPlaybackRestarts(), 0);
    }
    EXPECT_FALSE (edit->isRendering());
    EXPECT_EQ (edit->getNumPlaybackRestarts(), 1);
}

TEST_F (EngineTracks, GuideNotesAndLiveMidiAreQueuedForTheGraph)
{
    track->playGuideNote (60, 1, 100, false, false, false);
    EXPECT_EQ (track->getNumQueuedLiveMidiMessages(), 0) << "the default behaviour plays no guide notes";

    // With the fifth argument true the note is queued in spite of the behaviour that dropped the
    // call above.
    track->playGuideNote (60, 1, 100, false, true, false);
    track->playGuideNote (64, 1, 90, false, true, false);
    // Queues a note-off for each guide note still sounding, in the order they were started.
    track->turnOffGuideNotes();
    track->injectLiveMidiMessage (juce::MidiMessage::controllerEvent (1, 7, 64));

    te::MidiMessageArray block;
    // Two note-ons, two note-offs and the injected controller make five, handed over in the order
    // they were queued.
    EXPECT_EQ (track->takeLiveMidiMessages (block), 5);
    juce::StringArray kinds;
    for (auto& m : block)
        kinds.add (m.message.isNoteOn() ? "on" + juce::String (m.message.getNoteNumber())
                 : m.message.isNoteOff() ? "off" + juce::String (m.message.getNoteNumber()) : "cc");
    EXPECT_EQ (kinds.joinIntoString (","), "on60,on64,off60,off64,cc");
    EXPECT_EQ (track->getNumGuideNotesSounding(), 0);
}

//==============================================================================
class EnginePlugins : public EngineTracks {};

TEST_F (EnginePlugins, VolumeAndPanScaleTheSignal)
{
    auto* vol = track->getVolumePlugin();
    // The law is set by a free function that takes no engine or edit, so it would outlast this
    // test; the last line sets equalPower for whatever runs next.
    te::setDefaultPanLaw (te::PanLaw::balance);

    struct Case { float db, pan; float left, right; };
    // Balance law: the side away from the pan falls linearly; gains are 10^(dB/20).
    const Case cases[] = {
        { 0.0f,   0.0f,  1.0f,    1.0f },
        { -6.0f,  0.0f,  0.50119f, 0.50119f },
        { 0.0f,   0.5f,  0.5f,    1.0f },
        { -12.0f, -1.0f, 0.25119f, 0.0f },
    };
    for (auto& c : cases)
    {
        // In the third case a pan of 0.5 to the right leaves 1 - 0.5 = 0.5 on the left at 0 dB. In
        // the fourth, -12 dB gives 10^(-12/20) = 0.25119 on the left and full left pan silences
        // the right.
        vol->setVolumeDb (c.db);
        vol->setPan (c.pan);
        vol->initialise ({ {}, 44100.0, 64 });

        juce::AudioBuffer<float> buf (2, 64);
        // With a constant input of 1.0 each output sample is the gain itself.
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buf.getWritePointer (ch), 1.0f, 64);
        te::PluginRenderContext rc;
        rc.destBuffer = &buf;
        rc.bufferNumSamples = 64;
        vol->applyToBuffer (rc);
        // Reading the last sample of the block means that a gain which glides to its target is
        // judged where it ends.
        EXPECT_NEAR (buf.getSample (0, 63), c.left, 1.0e-4) << c.db << " " << c.pan;
        EXPECT_NEAR (buf.getSample (1, 63), c.right, 1.0e-4) << c.db << " " << c.pan;
    }
    te::setDefaultPanLaw (te::PanLaw::equalPower);
}

TEST_F (EnginePlugins, ParametersWriteTheirPropertyThroughUndo)
{
    auto* vol = track->getVolumePlugin();
    // createCopy takes a real snapshot; a plain assignment would refer to the same tree and follow
    // the change.
    auto before = vol->state.createCopy();

    edit->getUndoManager().beginNewTransaction();
    vol->setVolumeDb (-3.0f);
    // The property holds the fader position, not decibels, so it is compared with getSliderPos.
    EXPECT_NEAR ((float) vol->state[te::IDs::volume], vol->getSliderPos(), 1.0e-6);
    edit->undo();
    EXPECT_TRUE (vol->state.isEquivalentTo (before));
    EXPECT_NEAR (vol->getVolumeDb(), 0.0f, 1.0e-4) << "the parameter follows its property back";

    // A stored change (e.g. a paste) reaches the parameter too.
    vol->state.setProperty (te::IDs::volumePan, -0.25, nullptr);
    EXPECT_FLOAT_EQ (vol->getPan(), -0.25f);
    EXPECT_EQ (vol->panParam->getFullName(), track->getName() + " >> Volume & Pan >> Pan");

    // Automation drives the value without storing it.
    vol->panParam->getCurve().addPoint (te::TimePosition::fromSeconds (0.0), 1.0f, 0.0f);
    // One second is past the only point, so the curve holds that point's value, 1.0. The stored
    // property must stay at -0.25, or playing automation would alter the edit.
    vol->panParam->updateToFollowCurve (te::TimePosition::fromSeconds (1.0));
    EXPECT_FLOAT_EQ (vol->getPan(), 1.0f);
    EXPECT_FLOAT_EQ ((float) vol->state[te::IDs::volumePan], -0.25f);
}

TEST_F (EnginePlugins, SendsAndVcaSpeakDecibels)
{
    auto send = edit->getPluginCache().createNewPlugin ("auxsend", {});
    // Creating a plug-in through the cache does not put it on a track; it joins the list only
    // here, at index 0 ahead of the fader.
    ASSERT_NE (track->pluginList.insertPlugin (send, 0), nullptr);
    auto* aux = dynamic_cast<te::AuxSendPlugin*> (send.get());
    ASSERT_NE (aux, nullptr);
    aux->setBusNumber (3);
    aux->setGainDb (-12.0f);
    EXPECT_NEAR (aux->getGainDb(), -12.0f, 1.0e-3);
    EXPECT_EQ ((int) aux->state[te::IDs::busNumber], 3);
    EXPECT_EQ (track->pluginList.indexOf (aux), 0);

    auto folder = edit->insertNewFolderTrack (te::TrackInsertPoint::getEndOfTracks (*edit), nullptr, false);
    auto* vca = folder->getVCAPlugin();
    ASSERT_NE (vca, nullptr);
    vca->setVolumeDb (-6.0f);
    EXPECT_NEAR (vca->getVolumeDb(), -6.0f, 1.0e-3);
    EXPECT_NEAR (vca->getGain(), 0.50119f, 1.0e-4);
}

TEST_F (EnginePlugins, LowPassKeepsLowsAndCutsHighs)
{
    auto p = edit->getPluginCache().createNewPlugin ("lowpass", {});
    auto* lp = dynamic_cast<te::LowPassPlugin*> (p.get());
    ASSERT_NE (lp, nullptr);
    lp->setFrequency (500.0f);

    // Runs a tenth of a second of a full-scale sine through the filter in either mode and returns
    // output level over input level, so 1 means unchanged. Each call initialises and deinitialises
    // the plug-in around its one block.
    auto pass = [&] (double hz, bool lowPass)
    {
        lp->setLowPass (lowPass);
        lp->baseClassInitialise ({ {}, 44100.0, 4410 });
        auto buf = qtest::audio::sine (hz, 1.0f, 0.1, 44100.0, 2);
        te::PluginRenderContext rc;
        rc.destBuffer = &buf;
        rc.bufferNumSamples = buf.getNumSamples();
        lp->applyToBuffer (rc);
        lp->baseClassDeinitialise();
        // The last half, after the filter settled, against the input's RMS of 1/sqrt 2.
        juce::AudioBuffer<float> tail (buf.getArrayOfWritePointers(), 2, 2205, 2205);
        // The tail refers to the samples of buf without copying them, so it has to be measured
        // while buf is alive.
        return qtest::audio::rms (tail) / 0.70711f;
    };

    // The cut-off is 500 Hz and the filter is second order, so far beyond it the level falls with
    // the square of the frequency ratio: (500 / 8000)^2 is about 0.004 for the low-pass, and (50 /
    // 500)^2 = 0.01 for the high-pass, both under 0.02.
    EXPECT_GT (pass (50.0, true), 0.95f);
    EXPECT_LT (pass (8000.0, true), 0.02f);
    EXPECT_GT (pass (8000.0, false), 0.95f);
    EXPECT_LT (pass (50.0, false), 0.02f);
}

// The filter runs both channels in one pass of its own: every sample must be the one
// JUCE's IIR filter gives for the same coefficients, block after block, across a change of
// cut-off and of mode, in stereo and in mono.
TEST_F (EnginePlugins, LowPassGivesTheSamplesOfJuceIirFilter)
{
    auto p = edit->getPluginCache().createNewPlugin ("lowpass", {});
    auto* lp = dynamic_cast<te::LowPassPlugin*> (p.get());
    ASSERT_NE (lp, nullptr);

    for (int channels : { 2, 1 })
    {
        constexpr double sr = 48000.0;
        constexpr int block = 67;
        // The plug-in is shared by both passes and the stereo one leaves it as a high-pass at 5000
        // Hz, so mode and cut-off are set again.
        lp->setLowPass (true);
        lp->setFrequency (900.0f);
        lp->baseClassInitialise ({ {}, sr, block });

        auto signal = qtest::audio::noise (0.5f, 0.2, sr, channels, 7);
        // The reference works on its own copy, because both filters overwrite their buffer in
        // place.
        auto expected = signal;
        // Each channel needs its own filter, since a filter's history belongs to one stream of
        // samples.
        std::vector<juce::IIRFilter> reference ((size_t) channels);
        int blocksDone = 0;

        for (int start = 0; start < signal.getNumSamples(); start += block, ++blocksDone)
        {
            // A third of the way in the cut-off moves; two thirds in, the mode flips.
            if (blocksDone == 30)
                lp->setFrequency (5000.0f);
            if (blocksDone == 90)
                lp->setLowPass (false);

            // The 9600 samples make 143 blocks of 67 and a last one of 19, so a short block is
            // covered too.
            const auto n = std::min (block, signal.getNumSamples() - start);
            // Cut-off and mode are read back from the plug-in, so the reference uses the values it
            // really holds.
            const auto hz = lp->getFrequency();
            auto c = lp->isLowPass() ? juce::IIRCoefficients::makeLowPass (sr, hz) : juce::IIRCoefficients::makeHighPass (sr, hz);
            for (int ch = 0; ch < channels; ++ch)
            {
                // Setting coefficients does not clear a JUCE filter's history. The reference runs
                // on through each change, and the plug-in must do the same to match.
                reference[(size_t) ch].setCoefficients (c);
                reference[(size_t) ch].processSamples (expected.getWritePointer (ch, start), n);
            }

            te::PluginRenderContext rc;
            rc.destBuffer = &signal;
            rc.bufferStartSample = start;
            rc.bufferNumSamples = n;
            lp->applyToBuffer (rc);
        }
        lp->baseClassDeinitialise();

        int differing = 0;
        // The comparison is by bytes, with no tolerance: one sample differing in its last bit
        // marks the channel as different.
        for (int ch = 0; ch < channels; ++ch)
            differing += std::memcmp (signal.getReadPointer (ch), expected.getReadPointer (ch),
                                      sizeof (float) * (size_t) signal.getNumSamples()) != 0 ? 1 : 0;
        EXPECT_EQ (differing, 0) << channels << " channel(s)";
        // Guards against a match that proves nothing because both outputs are silent.
        EXPECT_GT (qtest::audio::rms (signal), 0.01f) << channels << " channel(s)";
    }
}

TEST_F (EnginePlugins, ListsRefuseWhatDoesNotFit)
{
    auto limit = engine->getEngineBehaviour().getEditLimits().maxPluginsOnTrack;
    // The fader and meter already in the list count towards the limit, so the loop only fills what
    // is left. Index -1 appends.
    while (track->pluginList.size() < limit)
        ASSERT_NE (track->pluginList.insertPlugin (edit->getPluginCache().createNewPlugin ("lowpass", {}), -1), nullptr);
    EXPECT_EQ (track->pluginList.insertPlugin (edit->getPluginCache().createNewPlugin ("lowpass", {}), -1), nullptr);

    // Moving one inside the full list is still allowed.
    auto* last = track->pluginList[limit - 1];
    EXPECT_NE (track->pluginList.insertPlugin (last, 0), nullptr);
    EXPECT_EQ (track->pluginList[0], last);
}

TEST_F (EnginePlugins, ControllerMappingsRoundTripThroughTheEdit)
{
    auto* vol = track->getVolumePlugin();
    auto& maps = edit->getParameterControlMappings();
    maps.addMapping (te::ParameterControlMappings::controllerIDForCC (7), 1, *vol->volParam);
    maps.addMapping (te::ParameterControlMappings::controllerIDForCC (10), 2, *vol->panParam);
    maps.saveToEdit();

    auto rows = edit->state.getChildWithName ("CONTROLLERMAPPINGS");
    ASSERT_EQ (rows.getNumChildren(), 2);
    // Controller numbers are stored with 65536 added, so controller 7 becomes 65543; sendChange
    // below expects the same form.
    EXPECT_EQ ((int) rows.getChild (0)[te::IDs::id], 65536 + 7);
    EXPECT_EQ (rows.getChild (1)["param"].toString(), vol->panParam->getFullName());
    EXPECT_EQ (te::EditItemID::fromVar (rows.getChild (1)["pluginID"]), vol->itemID);

    // Loading replaces the mappings in memory instead of adding to them, so the count stays at
    // two.
    maps.loadFromEdit();
    ASSERT_EQ (maps.getNumMappings(), 2);
    EXPECT_EQ (maps.getMapping (1).parameter.get(), vol->panParam.get());
    // The value runs from 0 to 1 over the parameter's range, so 0 puts the pan fully left at -1.
    // Both controller and channel must match, as the call on channel 1 shows.
    EXPECT_TRUE (maps.sendChange (65536 + 10, 2, 0.0f));
    EXPECT_FLOAT_EQ (vol->getPan(), -1.0f);
    EXPECT_FALSE (maps.sendChange (65536 + 10, 1, 1.0f)) << "another channel";

    EXPECT_TRUE (maps.removeParameterMapping (*vol->panParam));
    EXPECT_FALSE (maps.removeParameterMapping (*vol->panParam));
    maps.saveToEdit();
    // rows still refers to the child found earlier, so saving must update that tree in place and
    // drop the removed mapping from it.
    EXPECT_EQ (rows.getNumChildren(), 1);
}

TEST_F (EnginePlugins, MidiLearnEndsWithAnAssignment)
{
    struct Watch : te::MidiLearnState::Listener
    {
        juce::StringArray heard;
        void midiLearnStatusChanged (bool on) override { heard.add (on ? "on" : "off"); }
        void midiLearnAssignmentChanged (te::MidiLearnState::ChangeType t) override
        {
            heard.add (t == te::MidiLearnState::ChangeType::added ? "added" : "removed");
        }
    } watch;

    auto& learn = engine->getMidiLearnState();
    learn.addListener (&watch);
    learn.setActive (true);
    // Removing an assignment leaves learning on; adding one ends it. The final "off" comes from
    // that, as nothing here calls setActive (false).
    learn.assignmentChanged (te::MidiLearnState::ChangeType::removed);
    learn.assignmentChanged (te::MidiLearnState::ChangeType::added);
    // The listener is a local object and has to be unregistered before it goes out of scope.
    learn.removeListener (&watch);
    EXPECT_EQ (watch.heard.joinIntoString (","), "on,removed,added,off");
    EXPECT_FALSE (learn.isActive());
}

TEST_F (EngineSetup, AutomationFollowsTheBeatsWhenTheBehaviourSaysSo)
{
    // Refuses the remap for every item, so a tempo change leaves automation points at their times
    // in seconds.
    struct NoRemap : te::EngineBehaviour
    {
        bool remapsAutomationOnTempoChange (te::AutomatableEditItem&) override { return false; }
    };

    // 120 BPM for 8 beats (4 s), then 60 BPM: 6 s is beat 8 + 2 = 10. With the change
    // removed the whole edit is at 120 BPM, where beat 10 is at 5 s.
    struct Case { bool remaps; double expectedSeconds; };
    for (auto c : { Case { true, 5.0 }, Case { false, 6.0 } })
    {
        te::Engine engine (std::make_unique<te::PropertyStorage> ("QuorvelEngineRemap"), nullptr,
                           c.remaps ? std::make_unique<te::EngineBehaviour>() : std::make_unique<NoRemap>());
        auto edit = te::createEmptyEdit (engine, {});
        edit->tempoSequence.getTempo (0)->setBpm (120.0);
        edit->tempoSequence.insertTempo (te::BeatPosition::fromBeats (8.0), 60.0, 1.0f);

        auto& curve = te::getAudioTracks (*edit)[0]->getVolumePlugin()->volParam->getCurve();
        curve.addPoint (te::TimePosition::fromSeconds (6.0), 0.2f, 0.0f);

        // Index 1 is the tempo inserted at beat 8; the first one, at 120 BPM, then covers the
        // whole edit. Without remapping, the point simply stays at 6 s.
        edit->tempoSequence.removeTempo (1, true);
        EXPECT_NEAR (curve.getPointTime (0).inSeconds(), c.expectedSeconds, 1.0e-6) << c.remaps;
    }
}
