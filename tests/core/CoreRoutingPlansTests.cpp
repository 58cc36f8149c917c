// The brain's bus and return plans realised in a headless session's edit, each inside one
// "agent routing" step: the tracks and plug-ins made, the routes heard in renders, undo, the
// saved file, and that an unchanged plan writes nothing.
#include "tests/core/CoreRoutingFixture.h"

#include "daw/session/DawTrackRouting.h"

#include "engine/model/PluginCache.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/model/racks/RackTypeList.h"

namespace core_routing_plans
{
    using namespace core_routing;

    // Each test starts from the three unity lanes with the undo history cleared, so undoSteps()
    // counts only what the test's own plans add.
    class CoreRoutingPlans : public RoutingSessionTest
    {
    protected:
        void TearDown() override
        {
            // The flag lives outside the fixture, so a value left true would carry over into the
            // next test of the same run.
            dawsession::agentTurnActiveFlag() = false;
            RoutingSessionTest::TearDown();
        }

        // The session has to be saved first because the text is read back from the file on disk. A
        // failed save is recorded by EXPECT, since ASSERT cannot be used in a function that
        // returns a value.
        juce::String savedEdit()
        {
            EXPECT_TRUE (session->save());
            return session->editFile().loadFileAsString();
        }

        // The clips hold steady levels, so the peak is the sum of whatever is audible: with all
        // three lanes heard it is 0.5 + 0.25 + 0.125 = 0.875.
        float peakOfRender() { return qtest::audio::peak (render_graph_test::render (edit(), 4800)); }
    };

    // Vox is left out so that the tests can also see a track the plan does not name.
    const char* const drumsPlan = R"({"buses":{"Drums":["Kick","Snare"]}})";
}

using namespace core_routing_plans;

TEST_F (CoreRoutingPlans, ABusPlanMakesTheBusRoutesItsMembersAndIsOneUndoStep)
{
    realize (drumsPlan);

    auto tracks = te::getAudioTracks (edit());
    // Three lanes from the fixture plus the new bus.
    ASSERT_EQ (tracks.size(), 4);
    EXPECT_EQ (tracks.getLast()->getName(), "bus:Drums") << "the bus comes at the end";
    EXPECT_TRUE (layout ("bus:Drums").startsWith ("pelvaronChain,"));
    ASSERT_EQ (chains.count ("bus:Drums"), 1u);
    // The map must point at the very plug-in in the bus's list, not merely hold an entry under its
    // name.
    EXPECT_EQ (chains["bus:Drums"], tracks.getLast()->pluginList.findFirstPluginOfType<te::DeviceChainPlugin>());
    EXPECT_EQ (destinationOf ("Kick"), "bus:Drums");
    EXPECT_EQ (destinationOf ("Snare"), "bus:Drums");
    EXPECT_EQ (destinationOf ("Vox"), "master");
    // Making the track, giving it a chain and moving two outputs all fall into this one step, so
    // the single undo below has to take back all of it.
    EXPECT_EQ (undoSteps(), 1);

    edit().getUndoManager().undo();
    EXPECT_EQ (te::getAudioTracks (edit()).size(), 3);
    EXPECT_EQ (destinationOf ("Kick"), "master");
    EXPECT_EQ (destinationOf ("Snare"), "master");
}

TEST_F (CoreRoutingPlans, TheSamePlanAgainWritesNothing)
{
    realize (R"({"buses":{"Drums":["Kick","Snare"]},"bus_outputs":{},
                      "send_returns":{"returns":[{"id":"A"},{"id":"B","pre_fader":true}],"sends":{"Vox":{"A":-6,"B":-12}}}})");
    // The baseline is taken after the first plan, and saved before the counters are read, so that
    // the save itself cannot show up as a difference.
    const auto before = savedEdit();
    const int steps = undoSteps();
    const int restarts = edit().getNumPlaybackRestarts();

    realize (R"({"buses":{"Drums":["Kick","Snare"]},"bus_outputs":{},
                      "send_returns":{"returns":[{"id":"A"},{"id":"B","pre_fader":true}],"sends":{"Vox":{"A":-6,"B":-12}}}})");

    EXPECT_EQ (undoSteps(), steps);
    EXPECT_EQ (edit().getNumPlaybackRestarts(), restarts);
    // Comparing the saved text also catches a property written without an undo step, which the
    // step count would miss.
    EXPECT_EQ (savedEdit(), before);
}

TEST_F (CoreRoutingPlans, TheBusCarriesItsMembersAudio)
{
    realize (drumsPlan);
    // The bus fader is set to unity so that the expected peak is exactly 0.5 + 0.25. Vox is muted
    // below because it plays straight to the master and would add 0.125.
    render_graph_test::makeUnity (track ("bus:Drums")->getVolumePlugin());
    track ("Vox")->setMute (true);
    EXPECT_NEAR (peakOfRender(), 0.75f, 0.01f) << "Kick and Snare sum on the bus";

    // Vox is still muted, so any sound left here would be a member reaching the master by a way
    // round the bus.
    track ("bus:Drums")->setMute (true);
    EXPECT_LT (peakOfRender(), 1.0e-4f) << "muting the bus silences its members";
}

TEST_F (CoreRoutingPlans, MembersLeaveAndBusesGoAsThePlanSays)
{
    auto* kick = track ("Kick");
    kick->setColour (juce::Colours::red);
    realize (drumsPlan);

    // The group's colour lands on Kick; the colour from before is kept.
    dawsession::notePreGroupColour (*kick, juce::Colours::red);
    track ("bus:Drums")->setColour (juce::Colours::blue);
    kick->setColour (juce::Colours::blue);

    // The bus is still named but Snare is missing from its members, so Snare goes back to the
    // master. That differs from leaving the whole bus out, as the next plan but one does, which
    // moves nobody.
    realize (R"({"buses":{"Drums":["Kick"]}})");
    EXPECT_EQ (destinationOf ("Snare"), "master");
    EXPECT_EQ (destinationOf ("Kick"), "bus:Drums");

    // A rack placed only on the bus goes with it.
    auto type = edit().getRackList().addNewRackType();
    track ("bus:Drums")->pluginList.insertPlugin (te::RackInstance::create (*type), 1);
    ASSERT_EQ (edit().getRackList().size(), 1);

    realize (R"({"buses":{}})");
    EXPECT_NE (track ("bus:Drums"), nullptr) << "a plan that only leaves the bus out deletes nothing";
    EXPECT_EQ (destinationOf ("Kick"), "bus:Drums");
    realize (R"({"buses":{}, "remove_bus":["Drums"]})");
    EXPECT_EQ (track ("bus:Drums"), nullptr);
    // An entry left behind would point at the chain of a deleted track.
    EXPECT_EQ (chains.count ("bus:Drums"), 0u);
    EXPECT_EQ (destinationOf ("Kick"), "master");
    EXPECT_EQ (edit().getRackList().size(), 0);
    EXPECT_EQ (kick->getColour(), juce::Colours::red) << "the colour from before grouping comes back";
    EXPECT_FALSE (kick->state.hasProperty ("qorPreGroupColour"));
}

TEST_F (CoreRoutingPlans, AMemberWithItsOwnOutputIsNotMoved)
{
    // The null undo manager keeps this write out of the undo history. The property alone makes the
    // plan pass Snare over, although the plan lists it as a member.
    track ("Snare")->state.setProperty ("qorOutputTarget", "sends_only", nullptr);
    realize (drumsPlan);
    EXPECT_EQ (destinationOf ("Kick"), "bus:Drums");
    EXPECT_NE (destinationOf ("Snare"), "bus:Drums");
}

TEST_F (CoreRoutingPlans, BusOutputsNeverCloseALoop)
{
    // first and second are bus_outputs objects realised in turn, second being null when one plan
    // is enough; a and b are the expected destinations of bus:A and bus:B.
    struct Case { const char* first; const char* second; const char* a; const char* b; };
    // In the first case A into B is taken, so B into A would close the loop and B stays on the
    // master. In the fourth, the second plan no longer lists B's output, so B returns to the
    // master and A is free to play into B. A bus sent to itself or to an unknown name plays into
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
        // This deletes no bus, so from the second case on A and B still exist and each plan has to
        // replace the outputs the case before it left.
        realize (R"({"buses":{}})");

        const auto plan = [] (const char* outputs)
        {
            return juce::String (R"({"buses":{"A":["Kick"],"B":["Snare"]},"bus_outputs":)") + outputs + "}";
        };

        realize (plan (c.first));

        if (c.second != nullptr)
            realize (plan (c.second));

        EXPECT_EQ (destinationOf ("bus:A"), c.a);
        EXPECT_EQ (destinationOf ("bus:B"), c.b);

        const int steps = undoSteps();
        // Repeating the last plan also repeats its refused entries, which must write nothing
        // either.
        realize (plan (c.second != nullptr ? c.second : c.first));
        EXPECT_EQ (undoSteps(), steps) << "the same plan twice adds no step";
    }
}

TEST_F (CoreRoutingPlans, AReturnPlanMakesNumberedReturnsAndSendsOnTheirSides)
{
    // The entry with the empty id makes no return and uses up no number, so B gets bus 2 and not
    // 3.
    realize (R"({"send_returns":{"returns":[{"id":"A"},{"id":""},{"id":"B","pre_fader":true}],
                                      "sends":{"Vox":{"A":-6,"B":-12}}}})");

    for (auto [id, bus] : { std::pair<const char*, int> { "A", 1 }, { "B", 2 } })
    {
        const auto name = juce::String ("return:") + id;
        ASSERT_NE (track (name), nullptr) << name;
        EXPECT_EQ (track (name)->pluginList.findFirstPluginOfType<te::AuxReturnPlugin>()->getBusNumber(), bus);
        EXPECT_TRUE (layout (name).startsWith ("auxreturn,")) << layout (name);
        EXPECT_TRUE (layout (name).endsWith (",pelvaronChain")) << layout (name);
        EXPECT_EQ (destinationOf (name), "master");
        EXPECT_EQ (chains.count (name), 1u);
    }

    auto& vox = *track ("Vox");
    auto& list = vox.pluginList;
    // A post-fader send sits at the very end of the list, behind the volume plug-in.
    auto* last = dynamic_cast<te::AuxSendPlugin*> (list[list.size() - 1]);
    ASSERT_NE (last, nullptr) << layout ("Vox");
    EXPECT_EQ (last->getBusNumber(), 1);
    EXPECT_NEAR (last->getGainDb(), -6.0f, 0.05f);
    // A pre-fader send sits directly before the volume plug-in, so the fader does not touch its
    // level.
    auto* beforeVolume = dynamic_cast<te::AuxSendPlugin*> (list[list.indexOf (vox.getVolumePlugin()) - 1]);
    ASSERT_NE (beforeVolume, nullptr) << layout ("Vox");
    EXPECT_EQ (beforeVolume->getBusNumber(), 2);
    EXPECT_NEAR (beforeVolume->getGainDb(), -12.0f, 0.05f);
}

TEST_F (CoreRoutingPlans, ThePreFaderSendIsHeardWithTheFaderDown)
{
    realize (R"({"send_returns":{"returns":[{"id":"A"},{"id":"B","pre_fader":true}],"sends":{"Vox":{"A":0,"B":0}}}})");
    track ("Kick")->setMute (true);
    track ("Snare")->setMute (true);
    render_graph_test::makeUnity (track ("return:A")->getVolumePlugin());
    render_graph_test::makeUnity (track ("return:B")->getVolumePlugin());
    // This takes down both the dry sound and the post-fader send to A. Only B's 0.125 should
    // remain; if A's send were also taken before the fader, the peak would be 0.25.
    track ("Vox")->getVolumePlugin()->setVolumeDb (-100.0f);

    EXPECT_NEAR (peakOfRender(), 0.125f, 0.01f) << "only the pre-fader send reaches the master";

    track ("return:B")->setMute (true);
    EXPECT_LT (peakOfRender(), 1.0e-3f);
}

TEST_F (CoreRoutingPlans, ReorderedReturnsRenumberTheirSendsAndRestartPlaybackOnce)
{
    realize (R"({"send_returns":{"returns":[{"id":"A"},{"id":"B"}],"sends":{"Vox":{"A":-6,"B":-12}}}})");
    const int restarts = edit().getNumPlaybackRestarts();

    realize (R"({"send_returns":{"returns":[{"id":"B"},{"id":"A"}],"sends":{"Vox":{"A":-6,"B":-12}}}})");
    // Two returns and two sends change their numbers, yet playback may restart only once for the
    // whole plan.
    EXPECT_EQ (edit().getNumPlaybackRestarts() - restarts, 1);
    EXPECT_EQ (track ("return:B")->pluginList.findFirstPluginOfType<te::AuxReturnPlugin>()->getBusNumber(), 1);
    EXPECT_EQ (track ("return:A")->pluginList.findFirstPluginOfType<te::AuxReturnPlugin>()->getBusNumber(), 2);

    std::map<int, float> levels;
    for (auto* p : track ("Vox")->pluginList)
        if (auto* send = dynamic_cast<te::AuxSendPlugin*> (p))
            levels[send->getBusNumber()] = send->getGainDb();

    // The map is keyed by bus, so two sends left on the same number would collapse into one entry
    // and fail here.
    ASSERT_EQ (levels.size(), 2u);
    EXPECT_NEAR (levels[1], -12.0f, 0.05f) << "B's send follows B to bus 1";
    EXPECT_NEAR (levels[2], -6.0f, 0.05f);
}

TEST_F (CoreRoutingPlans, ASecondSendToOneReturnGoesAndReturnsLeaveWithThePlan)
{
    realize (R"({"send_returns":{"returns":[{"id":"A"}],"sends":{"Vox":{"A":-6}}}})");
    auto& vox = *track ("Vox");
    // This duplicate is inserted behind the plan's back, on bus 1, which is A's number.
    auto extra = edit().getPluginCache().createNewPlugin (te::AuxSendPlugin::xmlTypeName, {});
    dynamic_cast<te::AuxSendPlugin&> (*extra).setBusNumber (1);
    vox.pluginList.insertPlugin (extra, vox.pluginList.size());

    realize (R"({"send_returns":{"returns":[{"id":"A"}],"sends":{"Vox":{"A":-6}}}})");
    int sends = 0;
    for (auto* p : vox.pluginList)
        sends += dynamic_cast<te::AuxSendPlugin*> (p) != nullptr ? 1 : 0;
    EXPECT_EQ (sends, 1);

    realize (R"({"send_returns":{"sends":{}}})");
    EXPECT_NE (track ("return:A"), nullptr) << "a plan that only leaves the return out deletes nothing";
    realize (R"({"send_returns":{"sends":{}}, "remove_return":["A"]})");
    EXPECT_EQ (track ("return:A"), nullptr);
    EXPECT_EQ (chains.count ("return:A"), 0u);
    EXPECT_EQ (vox.pluginList.findFirstPluginOfType<te::AuxSendPlugin>(), nullptr) << "its send went with it";
}

TEST_F (CoreRoutingPlans, AFullTrackGetsNoSendAndIsReported)
{
    auto& vox = *track ("Vox");

    // The filler goes in at the front and is no send, so a send found later could only have come
    // from the plan.
    while (dawsession::trackHasPluginRoom (vox))
        vox.pluginList.insertPlugin (edit().getPluginCache().createNewPlugin (te::AuxReturnPlugin::xmlTypeName, {}), 0);

    ASSERT_EQ (vox.pluginList.size(), 128);
    std::vector<dawsession::SendNotPlaced> notPlaced;
    realize (R"({"send_returns":{"returns":[{"id":"A"}],"sends":{"Vox":{"A":-6}}}})", &notPlaced);

    EXPECT_EQ (vox.pluginList.findFirstPluginOfType<te::AuxSendPlugin>(), nullptr);
    ASSERT_EQ (notPlaced.size(), 1u);
    EXPECT_EQ (notPlaced[0].trackName, "Vox");
    EXPECT_EQ (notPlaced[0].returnId, "A");
}

TEST_F (CoreRoutingPlans, KeptSendsReturnToReturnSendsAndLevelsWithinTolerance)
{
    // Keys keeps its own sends (the brain does not carry a MIDI track's sends).
    auto* keys = dawsession::appendNamedTrack (edit(), "Keys", "midi");
    ASSERT_NE (keys, nullptr);
    keys->pluginList.insertPlugin (edit().getPluginCache().createNewPlugin (te::DeviceChainPlugin::xmlTypeName, {}), 0);

    // A is bus 1 and B is bus 2, so A into B runs forward and is made, while B into A would feed
    // back and is dropped.
    realize (R"({"send_returns":{"returns":[{"id":"A"},{"id":"B"},{"id":"C"}],
                                      "sends":{"Vox":{"A":-6},"return:A":{"B":-3},"return:B":{"A":-3}}}})");
    ASSERT_TRUE (dawcore::routingops::setSendLive (*session, "Keys", "B", -20.0));
    ASSERT_TRUE (dawcore::routingops::setSendLive (*session, "Keys", "C", -10.0));

    // Lists a track's sends in plug-in order as bus@gain, for example "2@-3.00".
    const auto sendsOf = [this] (const juce::String& name)
    {
        juce::StringArray out;
        for (auto* p : track (name)->pluginList)
            if (auto* send = dynamic_cast<te::AuxSendPlugin*> (p))
                out.add (juce::String (send->getBusNumber()) + "@" + juce::String (send->getGainDb(), 2));
        return out.joinIntoString (",");
    };

    EXPECT_EQ (sendsOf ("return:A"), "2@-3.00") << "a return feeds a later return";
    EXPECT_EQ (sendsOf ("return:B"), "") << "never an earlier one";

    // Vox's send is 0.04 dB off the plan: left as it is. C leaves the plan: Keys loses its
    // send to C and keeps its own level on B, now bus 1.
    track ("Vox")->pluginList.findFirstPluginOfType<te::AuxSendPlugin>()->setGainDb (-6.04f);
    // B becomes bus 1 and A bus 2, so Vox's send must change its number to 2 while its gain stays
    // at -6.04 and is not reset to -6.
    realize (R"({"send_returns":{"returns":[{"id":"B"},{"id":"A"}],"sends":{"Vox":{"A":-6}}}, "remove_return":["C"]})");

    EXPECT_EQ (sendsOf ("Keys"), "1@-20.00");
    EXPECT_EQ (sendsOf ("Vox"), "2@-6.04");
    EXPECT_EQ (track ("return:C"), nullptr);
}
