// The brain's bus and return plans realised in a window's edit, each inside one "agent
// routing" step: the tracks and plug-ins made, the routes heard in renders, undo, the saved
// file, and that an unchanged plan writes nothing.
#include "tests/app/AppRoutingFixture.h"
#include "tests/support/AudioGen.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

#include "engine/model/racks/RackInstance.h"
#include "engine/model/racks/RackTypeList.h"
#include "engine/model/PluginCache.h"
#include "daw/session/DawTrackRouting.h"

namespace
{
    using namespace app_routing;

    // Each test gets its own home folder with a fresh song in it. The window lives inside the
    // song, so a test that keeps a track or plug-in pointer must not use it after TearDown.
    class AppRoutingPlans : public qtest::TempHomeTest
    {
    protected:
        Song song;

        void SetUp() override
        {
            // The base set-up comes first because both of the song's folders are placed under the
            // home it provides.
            TempHomeTest::SetUp();
            song.make (folderInHome ("Song"), folderInHome ("audio"));
        }

        void TearDown() override
        {
            // The flag is held outside the song, so destroying the window does not reset it.
            // Clearing it here stops one test from leaving an agent turn open for the next.
            dawsession::agentTurnActiveFlag() = false;
            // The window goes before the base tear-down, so it does not outlive the home folder
            // its session is saved in.
            song.w.reset();
            TempHomeTest::TearDown();
        }

        te::Edit& edit() { return song.edit(); }

        juce::String savedEdit()
        {
            // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and
            // this method returns a string. After a failed save the caller still gets whatever the
            // file holds.
            EXPECT_TRUE (song.w->saveSession());
            return folderInHome ("Song").getChildFile ("session.tracktionedit").loadFileAsString();
        }

        // Boils a render down to one number that tests compare with known sums: 0.75 for Kick and
        // Snare together, 0.125 for Vox alone.
        float peakOfRender() { return qtest::audio::peak (render_graph_test::render (edit(), 4800)); }
    };

    // Plans name a bus by its bare id; the track made for it carries the "bus:" prefix, so "Drums"
    // here is "bus:Drums" in the checks.
    const char* const drumsPlan = R"({"buses":{"Drums":["Kick","Snare"]}})";
}

TEST_F (AppRoutingPlans, ABusPlanMakesTheBusRoutesItsMembersAndIsOneUndoStep)
{
    song.realize (drumsPlan);

    // The song starts with three tracks (Kick, Snare, Vox), so four means exactly one was added.
    // The undo below must bring the count back to three.
    auto tracks = te::getAudioTracks (edit());
    ASSERT_EQ (tracks.size(), 4);
    EXPECT_EQ (tracks.getLast()->getName(), "bus:Drums") << "the bus comes at the end";
    EXPECT_TRUE (song.layout ("bus:Drums").startsWith ("pelvaronChain,"));
    // The count is asserted first because the [] lookup on the next line would insert an empty
    // entry for a missing name.
    ASSERT_EQ (song.w->trackedNodes.count ("bus:Drums"), 1u);
    EXPECT_EQ (song.w->trackedNodes["bus:Drums"], tracks.getLast()->pluginList.findFirstPluginOfType<te::DeviceChainPlugin>());
    EXPECT_EQ (song.destinationOf ("Kick"), "bus:Drums");
    EXPECT_EQ (song.destinationOf ("Snare"), "bus:Drums");
    EXPECT_EQ (song.destinationOf ("Vox"), "master");
    EXPECT_EQ (song.undoSteps(), 1);

    // A single undo has to take back the new track and both members' outputs. Had any of these
    // been written in a step of its own, one of the three checks below would fail.
    edit().getUndoManager().undo();
    EXPECT_EQ (te::getAudioTracks (edit()).size(), 3);
    EXPECT_EQ (song.destinationOf ("Kick"), "master");
    EXPECT_EQ (song.destinationOf ("Snare"), "master");
}

TEST_F (AppRoutingPlans, TheSamePlanAgainWritesNothing)
{
    song.realize (R"({"buses":{"Drums":["Kick","Snare"]},"bus_outputs":{},
                      "send_returns":{"returns":[{"id":"A"},{"id":"B","pre_fader":true}],"sends":{"Vox":{"A":-6,"B":-12}}}})");
    // The three snapshots catch different writes. The saved text shows a property written without
    // the undo manager, which the step count would miss, and the restart count shows a graph
    // rebuilt for nothing.
    const auto before = savedEdit();
    const int steps = song.undoSteps();
    const int restarts = edit().getNumPlaybackRestarts();

    song.realize (R"({"buses":{"Drums":["Kick","Snare"]},"bus_outputs":{},
                      "send_returns":{"returns":[{"id":"A"},{"id":"B","pre_fader":true}],"sends":{"Vox":{"A":-6,"B":-12}}}})");

    EXPECT_EQ (song.undoSteps(), steps);
    EXPECT_EQ (edit().getNumPlaybackRestarts(), restarts);
    EXPECT_EQ (savedEdit(), before);
}

TEST_F (AppRoutingPlans, TheBusCarriesItsMembersAudio)
{
    song.realize (drumsPlan);
    // The bus fader is set to unity and Vox muted, so the peak is the plain sum of the two members
    // and does not depend on the level a new bus starts with.
    render_graph_test::makeUnity (song.track ("bus:Drums")->getVolumePlugin());
    song.track ("Vox")->setMute (true);
    EXPECT_NEAR (peakOfRender(), 0.75f, 0.01f) << "Kick and Snare sum on the bus";

    // A member that still fed the master beside the bus would be heard here, which the sum above
    // could not tell apart from correct routing at another level.
    song.track ("bus:Drums")->setMute (true);
    EXPECT_LT (peakOfRender(), 1.0e-4f) << "muting the bus silences its members";
}

TEST_F (AppRoutingPlans, MembersLeaveAndBusesGoAsThePlanSays)
{
    auto* kick = song.track ("Kick");
    kick->setColour (juce::Colours::red);
    song.realize (drumsPlan);

    // The group's colour lands on Kick; the colour from before is kept.
    dawsession::notePreGroupColour (*kick, juce::Colours::red);
    song.track ("bus:Drums")->setColour (juce::Colours::blue);
    // Kick now shows the bus's blue while red is kept aside as its earlier colour. Ungrouping has
    // to restore the kept one, as the visible colour no longer tells what it was.
    kick->setColour (juce::Colours::blue);

    // Drums is still in the plan but Snare is missing from its list, so Snare goes back to the
    // master. Leaving out a member frees it, while leaving out the whole bus, as further down,
    // changes nothing.
    song.realize (R"({"buses":{"Drums":["Kick"]}})");
    EXPECT_EQ (song.destinationOf ("Snare"), "master");
    EXPECT_EQ (song.destinationOf ("Kick"), "bus:Drums");

    // A rack placed only on the bus goes with it.
    auto type = edit().getRackList().addNewRackType();
    song.track ("bus:Drums")->pluginList.insertPlugin (te::RackInstance::create (*type), 1);
    ASSERT_EQ (edit().getRackList().size(), 1);

    song.realize (R"({"buses":{}})");
    EXPECT_NE (song.track ("bus:Drums"), nullptr) << "a plan that only leaves the bus out deletes nothing";
    EXPECT_EQ (song.destinationOf ("Kick"), "bus:Drums");
    // Deletion has to be asked for by id in "remove_bus". It takes along the bus track, its
    // tracked node, the members' routes and the rack type that no other track uses.
    song.realize (R"({"buses":{}, "remove_bus":["Drums"]})");
    EXPECT_EQ (song.track ("bus:Drums"), nullptr);
    EXPECT_EQ (song.w->trackedNodes.count ("bus:Drums"), 0u);
    EXPECT_EQ (song.destinationOf ("Kick"), "master");
    EXPECT_EQ (edit().getRackList().size(), 0);
    EXPECT_EQ (kick->getColour(), juce::Colours::red) << "the colour from before grouping comes back";
    // The kept colour is cleared once it has been restored, so it cannot be mistaken for the
    // earlier colour at a later grouping.
    EXPECT_FALSE (kick->state.hasProperty ("qorPreGroupColour"));
}

TEST_F (AppRoutingPlans, AMemberWithItsOwnOutputIsNotMoved)
{
    // The plan lists Snare as a member, yet this property on the track wins over it. It is written
    // with no undo manager, so the set-up adds no undo step.
    song.track ("Snare")->state.setProperty ("qorOutputTarget", "sends_only", nullptr);
    song.realize (drumsPlan);
    EXPECT_EQ (song.destinationOf ("Kick"), "bus:Drums");
    EXPECT_NE (song.destinationOf ("Snare"), "bus:Drums");
}

TEST_F (AppRoutingPlans, BusOutputsNeverCloseALoop)
{
    // "first" and "second" are the bus_outputs of one or two plans realised in turn; a and b are
    // the destinations expected for bus:A and bus:B afterwards.
    struct Case { const char* first; const char* second; const char* a; const char* b; };
    // Within one plan the first route wins: A to B is made, then B to A would close the loop and B
    // stays on the master. Across two plans the newer wins: after B to A, a plan with just A to B
    // drops the old route first, so A may feed B. A bus feeding itself or an unknown bus ends on
    // the master.
    const Case cases[] {
        { R"({"A":"B","B":"A"})", nullptr, "bus:B", "master" },
        { R"({"A":"A"})", nullptr, "master", "master" },
        { R"({"A":"Nope"})", nullptr, "master", "master" },
        { R"({"B":"A"})", R"({"A":"B"})", "bus:B", "master" },
        { R"({"A":"B"})", R"({"B":"A"})", "master", "bus:A" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.first) + " then " + (c.second != nullptr ? c.second : "-"));
        // This does not delete A and B, since a plan removes a bus only when told to. From the
        // second case on, the buses already exist and each plan must also clear routes it no
        // longer names.
        song.realize (R"({"buses":{}})");

        const auto plan = [] (const char* outputs)
        {
            return juce::String (R"({"buses":{"A":["Kick"],"B":["Snare"]},"bus_outputs":)") + outputs + "}";
        };

        song.realize (plan (c.first));

        if (c.second != nullptr)
            song.realize (plan (c.second));

        EXPECT_EQ (song.destinationOf ("bus:A"), c.a);
        EXPECT_EQ (song.destinationOf ("bus:B"), c.b);

        // A refused route must count as settled. If the plan were compared with the edit without
        // regard to the loop rule, a refused route would look like a difference and add a step
        // each time.
        const int steps = song.undoSteps();
        song.realize (plan (c.second != nullptr ? c.second : c.first));
        EXPECT_EQ (song.undoSteps(), steps) << "the same plan twice adds no step";
    }
}

TEST_F (AppRoutingPlans, AReturnPlanMakesNumberedReturnsAndSendsOnTheirSides)
{
    // The entry with an empty id is skipped and uses up no bus number, so B, third in the list,
    // gets bus 2.
    song.realize (R"({"send_returns":{"returns":[{"id":"A"},{"id":""},{"id":"B","pre_fader":true}],
                                      "sends":{"Vox":{"A":-6,"B":-12}}}})");

    for (auto [id, bus] : { std::pair<const char*, int> { "A", 1 }, { "B", 2 } })
    {
        const auto name = juce::String ("return:") + id;
        ASSERT_NE (song.track (name), nullptr) << name;
        EXPECT_EQ (song.track (name)->pluginList.findFirstPluginOfType<te::AuxReturnPlugin>()->getBusNumber(), bus);
        EXPECT_TRUE (song.layout (name).startsWith ("auxreturn,")) << song.layout (name);
        EXPECT_TRUE (song.layout (name).endsWith (",pelvaronChain")) << song.layout (name);
        EXPECT_EQ (song.destinationOf (name), "master");
        EXPECT_EQ (song.w->trackedNodes.count (name), 1u);
    }

    auto& vox = *song.track ("Vox");
    auto& list = vox.pluginList;
    // The order in the plug-in list is the order of the signal. A normal send is placed last,
    // behind the fader, and a pre-fader send directly before the volume plug-in.
    auto* last = dynamic_cast<te::AuxSendPlugin*> (list[list.size() - 1]);
    ASSERT_NE (last, nullptr) << song.layout ("Vox");
    EXPECT_EQ (last->getBusNumber(), 1);
    EXPECT_NEAR (last->getGainDb(), -6.0f, 0.05f);
    auto* beforeVolume = dynamic_cast<te::AuxSendPlugin*> (list[list.indexOf (vox.getVolumePlugin()) - 1]);
    ASSERT_NE (beforeVolume, nullptr) << song.layout ("Vox");
    EXPECT_EQ (beforeVolume->getBusNumber(), 2);
    EXPECT_NEAR (beforeVolume->getGainDb(), -12.0f, 0.05f);
}

TEST_F (AppRoutingPlans, ThePreFaderSendIsHeardWithTheFaderDown)
{
    song.realize (R"({"send_returns":{"returns":[{"id":"A"},{"id":"B","pre_fader":true}],"sends":{"Vox":{"A":0,"B":0}}}})");
    song.track ("Kick")->setMute (true);
    song.track ("Snare")->setMute (true);
    render_graph_test::makeUnity (song.track ("return:A")->getVolumePlugin());
    render_graph_test::makeUnity (song.track ("return:B")->getVolumePlugin());
    // At -100 dB a signal of 0.125 falls to about 0.00000125 at most, so neither Vox's direct path
    // nor the post-fader send to A can lift the peak. What remains is the send to B, taken ahead
    // of the fader.
    song.track ("Vox")->getVolumePlugin()->setVolumeDb (-100.0f);

    EXPECT_NEAR (peakOfRender(), 0.125f, 0.01f) << "only the pre-fader send reaches the master";

    song.track ("return:B")->setMute (true);
    EXPECT_LT (peakOfRender(), 1.0e-3f);
}

TEST_F (AppRoutingPlans, ReorderedReturnsRenumberTheirSendsAndRestartPlaybackOnce)
{
    song.realize (R"({"send_returns":{"returns":[{"id":"A"},{"id":"B"}],"sends":{"Vox":{"A":-6,"B":-12}}}})");
    // The restart counter is a running total, so the test measures its growth over the second plan
    // alone.
    const int restarts = edit().getNumPlaybackRestarts();

    // Bus numbers follow the position in the list, so swapping the entries swaps 1 and 2. The
    // sends must be renumbered with them, or Vox's -6 dB meant for A would feed B.
    song.realize (R"({"send_returns":{"returns":[{"id":"B"},{"id":"A"}],"sends":{"Vox":{"A":-6,"B":-12}}}})");
    EXPECT_EQ (edit().getNumPlaybackRestarts() - restarts, 1);
    EXPECT_EQ (song.track ("return:B")->pluginList.findFirstPluginOfType<te::AuxReturnPlugin>()->getBusNumber(), 1);
    EXPECT_EQ (song.track ("return:A")->pluginList.findFirstPluginOfType<te::AuxReturnPlugin>()->getBusNumber(), 2);

    std::map<int, float> levels;
    for (auto* p : song.track ("Vox")->pluginList)
        if (auto* send = dynamic_cast<te::AuxSendPlugin*> (p))
            levels[send->getBusNumber()] = send->getGainDb();

    // Two sends on the same bus would share one map key, so a size of two also proves that the
    // sends ended on different buses.
    ASSERT_EQ (levels.size(), 2u);
    EXPECT_NEAR (levels[1], -12.0f, 0.05f) << "B's send follows B to bus 1";
    EXPECT_NEAR (levels[2], -6.0f, 0.05f);
}

TEST_F (AppRoutingPlans, ASecondSendToOneReturnGoesAndReturnsLeaveWithThePlan)
{
    song.realize (R"({"send_returns":{"returns":[{"id":"A"}],"sends":{"Vox":{"A":-6}}}})");
    auto& vox = *song.track ("Vox");
    auto extra = edit().getPluginCache().createNewPlugin (te::AuxSendPlugin::xmlTypeName, {});
    // Bus 1 is A's number, so this is a second send to the same return, added behind the plan's
    // back. Realising the unchanged plan must remove the surplus one.
    dynamic_cast<te::AuxSendPlugin&> (*extra).setBusNumber (1);
    vox.pluginList.insertPlugin (extra, vox.pluginList.size());

    song.realize (R"({"send_returns":{"returns":[{"id":"A"}],"sends":{"Vox":{"A":-6}}}})");
    int sends = 0;
    for (auto* p : vox.pluginList)
        sends += dynamic_cast<te::AuxSendPlugin*> (p) != nullptr ? 1 : 0;
    EXPECT_EQ (sends, 1);

    song.realize (R"({"send_returns":{"sends":{}}})");
    EXPECT_NE (song.track ("return:A"), nullptr) << "a plan that only leaves the return out deletes nothing";
    song.realize (R"({"send_returns":{"sends":{}}, "remove_return":["A"]})");
    EXPECT_EQ (song.track ("return:A"), nullptr);
    EXPECT_EQ (song.w->trackedNodes.count ("return:A"), 0u);
    EXPECT_EQ (vox.pluginList.findFirstPluginOfType<te::AuxSendPlugin>(), nullptr) << "its send went with it";
}

TEST_F (AppRoutingPlans, AFullTrackGetsNoSendAndIsReported)
{
    auto& vox = *song.track ("Vox");

    // Aux returns serve as filler because the test later looks for any aux send on the track;
    // filler of that type would spoil the check. The loop ends when the helper reports no room,
    // which the next assertion pins to 128 plug-ins.
    while (dawsession::trackHasPluginRoom (vox))
        vox.pluginList.insertPlugin (edit().getPluginCache().createNewPlugin (te::AuxReturnPlugin::xmlTypeName, {}), 0);

    ASSERT_EQ (vox.pluginList.size(), 128);
    std::vector<dawsession::SendNotPlaced> notPlaced;
    song.realize (R"({"send_returns":{"returns":[{"id":"A"}],"sends":{"Vox":{"A":-6}}}})", &notPlaced);

    EXPECT_EQ (vox.pluginList.findFirstPluginOfType<te::AuxSendPlugin>(), nullptr);
    ASSERT_EQ (notPlaced.size(), 1u);
    EXPECT_EQ (notPlaced[0].trackName, "Vox");
    EXPECT_EQ (notPlaced[0].returnId, "A");
}

TEST_F (AppRoutingPlans, KeptSendsReturnToReturnSendsAndLevelsWithinTolerance)
{
    // Keys keeps its own sends (the brain does not carry a MIDI track's sends).
    auto* keys = dawsession::appendNamedTrack (edit(), "Keys", "midi");
    ASSERT_NE (keys, nullptr);
    keys->pluginList.insertPlugin (edit().getPluginCache().createNewPlugin (te::DeviceChainPlugin::xmlTypeName, {}), 0);

    // A, B and C get buses 1, 2 and 3. A return may feed one later in the list, so A to B is made;
    // B to A would feed back and is dropped.
    song.realize (R"({"send_returns":{"returns":[{"id":"A"},{"id":"B"},{"id":"C"}],
                                      "sends":{"Vox":{"A":-6},"return:A":{"B":-3},"return:B":{"A":-3}}}})");
    ASSERT_TRUE (song.w->setSendLive ("Keys", "B", -20.0));
    ASSERT_TRUE (song.w->setSendLive ("Keys", "C", -10.0));

    const auto sendsOf = [this] (const juce::String& name)
    {
        // Each send becomes "bus@gain" with two decimals in list order, such as "2@-3.00", so one
        // comparison covers number, level and count.
        juce::StringArray out;
        for (auto* p : song.track (name)->pluginList)
            if (auto* send = dynamic_cast<te::AuxSendPlugin*> (p))
                out.add (juce::String (send->getBusNumber()) + "@" + juce::String (send->getGainDb(), 2));
        return out.joinIntoString (",");
    };

    EXPECT_EQ (sendsOf ("return:A"), "2@-3.00") << "a return feeds a later return";
    EXPECT_EQ (sendsOf ("return:B"), "") << "never an earlier one";

    // Vox's send is 0.04 dB off the plan: left as it is. C leaves the plan: Keys loses its
    // send to C and keeps its own level on B, now bus 1.
    song.track ("Vox")->pluginList.findFirstPluginOfType<te::AuxSendPlugin>()->setGainDb (-6.04f);
    // B is now bus 1 and A bus 2. Keys' send goes from 2 to 1 with its -20 dB untouched although
    // the plan does not mention Keys, and Vox's goes from 1 to 2 and keeps -6.04 dB.
    song.realize (R"({"send_returns":{"returns":[{"id":"B"},{"id":"A"}],"sends":{"Vox":{"A":-6}}}, "remove_return":["C"]})");

    EXPECT_EQ (sendsOf ("Keys"), "1@-20.00");
    EXPECT_EQ (sendsOf ("Vox"), "2@-6.04");
    EXPECT_EQ (song.track ("return:C"), nullptr);
}
