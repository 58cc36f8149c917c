// A dock knob of a track's sampler or arpeggiator on a headless session: dragged, the
// instrument follows with no undo step; let go, the command that sets it, which runs as one
// step; nothing for a track without that instrument.
#include "daw/core/DockKnobs.h"
#include "daw/instruments/ArpPlugin.h"
#include "daw/instruments/SimplerPlugin.h"
#include "tests/core/CoreInstrumentSupport.h"

#include "engine/model/racks/RackInstance.h"

namespace core_dock_knobs_tests
{
    using core_instrument_support::InstrumentSessionTest;
    namespace te = tracktion::engine;
    using Instrument = dawcore::dockknobs::Instrument;

    // The fixture treats a knob as two kinds of call: turn with commit false is one move of the
    // drag, with commit true the release. The tests tell the outcomes apart by what comes back,
    // then read the plugin itself to see what was written.
    class CoreDockKnobs : public InstrumentSessionTest
    {
    protected:
        // The result has three shapes: no value when the track or its instrument isn't found, a
        // command with an empty key while dragging, and a command with key and arguments on
        // release. Nothing here runs that command; the caller has to.
        std::optional<dawcore::dockknobs::Command> turn (Instrument instrument, const char* param, double value, bool commit,
                                                         const char* track = "Keys")
        {
            return dawcore::dockknobs::turn (*session, track, instrument, param, value, commit);
        }

        // The arguments are printed on one line in the order they were set, so the expected
        // strings below check the property order as well as the values.
        static juce::String textOf (const dawcore::dockknobs::Command& command)
        {
            return command.key + " " + juce::JSON::toString (command.args, true);
        }
    };
}

using namespace core_dock_knobs_tests;

TEST_F (CoreDockKnobs, ASamplerKnobFollowsOutsideTheHistoryAndIsLetGoAsOneCommand)
{
    EXPECT_FALSE (turn (Instrument::sampler, "gain_db", -6.0, false).has_value()) << "no sampler yet";

    runOk ("instrument.load_sample", "{\"track\": \"Keys\", \"path\": " + quoted (sineFile ("tone", 440.0, 1.0)) + "}");
    auto* sampler = dynamic_cast<te::SimplerPlugin*> (dawsession::trackInstrument (*keys));
    ASSERT_NE (sampler, nullptr);
    // Loading the sample may leave steps of its own. With the history emptied here, canUndo
    // further down speaks of the knob alone.
    edit().getUndoManager().clearUndoHistory();
    const double before = sampler->getSamplerVar()["gain_db"];
    // If the gain already stood at -6, the check after the drag would pass without anything having
    // been written.
    ASSERT_NE (before, -6.0);

    const auto dragged = turn (Instrument::sampler, "gain_db", -6.0, false);
    ASSERT_TRUE (dragged.has_value());
    EXPECT_TRUE (dragged->key.isEmpty());
    EXPECT_NEAR ((double) sampler->getSamplerVar()["gain_db"], -6.0, 1.0e-6);
    EXPECT_FALSE (canUndo()) << "a drag leaves no step";

    // The release value differs from the last dragged one on purpose. Start value, -6 and -9 are
    // three different numbers, so the check after it can tell a gain put back from one left at the
    // drag or moved ahead to -9.
    const auto letGo = turn (Instrument::sampler, "gain_db", -9.0, true);
    ASSERT_TRUE (letGo.has_value());
    EXPECT_EQ (textOf (*letGo), R"(sampler.set {"track": "Keys", "param": "gain_db", "value": -9.0})");
    EXPECT_NEAR ((double) sampler->getSamplerVar()["gain_db"], before, 1.0e-6) << "let go, the value before the drag is put back";
    EXPECT_FALSE (canUndo());

    // The release has just handed over the command; running it is what brings the gain to -9 and
    // records the step.
    runOk (letGo->key, juce::JSON::toString (letGo->args));
    EXPECT_NEAR ((double) sampler->getSamplerVar()["gain_db"], -9.0, 1.0e-6);
    EXPECT_TRUE (canUndo());
}

TEST_F (CoreDockKnobs, AnArpeggiatorKnobFollowsOutsideTheHistoryAndIsLetGoAsOneCommand)
{
    EXPECT_FALSE (turn (Instrument::arp, "gate", 0.5, false).has_value()) << "no arpeggiator yet";
    // An unknown track gives no command even on release, so a caller must test the result before
    // it reads the key.
    EXPECT_FALSE (turn (Instrument::arp, "gate", 0.5, true, "nobody").has_value());

    runOk ("track.set_arp", R"({"track": "Keys", "on": true})");
    auto* arp = keys->pluginList.findFirstPluginOfType<te::ArpPlugin>();
    ASSERT_NE (arp, nullptr);
    edit().getUndoManager().clearUndoHistory();
    const double before = arp->getGate();
    ASSERT_NE (before, 0.5);

    const auto dragged = turn (Instrument::arp, "gate", 0.5, false);
    ASSERT_TRUE (dragged.has_value());
    EXPECT_TRUE (dragged->key.isEmpty());
    // 0.5 and 0.25 have exact binary forms, so the near-exact comparison holds even if the gate
    // passes through single precision.
    EXPECT_DOUBLE_EQ (arp->getGate(), 0.5);
    EXPECT_FALSE (canUndo()) << "a drag leaves no step";

    const auto letGo = turn (Instrument::arp, "gate", 0.25, true);
    ASSERT_TRUE (letGo.has_value());
    // The arpeggiator's command carries the parameter as a property of its own, "gate": 0.25,
    // where sampler.set takes a param and value pair.
    EXPECT_EQ (textOf (*letGo), R"(track.set_arp {"track": "Keys", "gate": 0.25})");
    EXPECT_DOUBLE_EQ (arp->getGate(), before) << "let go, the value before the drag is put back";
    EXPECT_FALSE (canUndo());
    runOk (letGo->key, juce::JSON::toString (letGo->args));
    EXPECT_DOUBLE_EQ (arp->getGate(), 0.25);
    EXPECT_TRUE (canUndo());

    // The sampler's knob finds no sampler on a track with an arpeggiator only.
    EXPECT_FALSE (turn (Instrument::sampler, "gain_db", -6.0, false).has_value());
}

TEST_F (CoreDockKnobs, UndoingAKnobsDragPutsBackWhatItHadBeforeTheDrag)
{
    runOk ("instrument.load_sample", "{\"track\": \"Keys\", \"path\": " + quoted (sineFile ("tone", 440.0, 1.0)) + "}");
    runOk ("track.set_arp", R"({"track": "Keys", "on": true})");
    auto* sampler = dynamic_cast<te::SimplerPlugin*> (dawsession::trackInstrument (*keys));
    auto* arp = keys->pluginList.findFirstPluginOfType<te::ArpPlugin>();
    ASSERT_NE (sampler, nullptr);
    ASSERT_NE (arp, nullptr);

    // The lambda reads the live plugin, so one loop can serve both instruments. It holds a raw
    // pointer, which stays good because the history is cleared at the start of a case: the undo at
    // its end can't reach back to the loading of the instrument.
    struct Case { Instrument instrument; const char* param; std::vector<double> drag; std::function<double()> read; };
    const Case cases[] = {
        { Instrument::sampler, "gain_db", { -2.0, -4.0, -6.0 }, [sampler] { return (double) sampler->getSamplerVar()["gain_db"]; } },
        { Instrument::arp, "gate", { 0.6, 0.4, 0.3 }, [arp] { return arp->getGate(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.param);
        edit().getUndoManager().clearUndoHistory();
        const double before = c.read();

        // The drag ends where it was let go: the command sets the value it already shows.
        for (double v : c.drag)
            turn (c.instrument, c.param, v, false);

        // Released at the value it already shows, the gain goes from its start over -2 and -4 to
        // -6 and the command sets -6 again. Without the start being put back first, the step would
        // go from -6 to -6 and its undo would change nothing.
        const auto letGo = turn (c.instrument, c.param, c.drag.back(), true);
        ASSERT_TRUE (letGo.has_value());
        runOk (letGo->key, juce::JSON::toString (letGo->args));
        EXPECT_NEAR (c.read(), c.drag.back(), 1.0e-6);
        ASSERT_TRUE (canUndo()) << "the knob's change is one step";
        edit().getUndoManager().undo();
        EXPECT_NEAR (c.read(), before, 1.0e-6) << "its undo goes back to where the drag began";
        // The session keeps the start values of running drags in this container; a finished drag
        // must take its entry out again.
        EXPECT_TRUE (session->dockKnobDrags().before.empty());
    }
}

TEST_F (CoreDockKnobs, ARackSurfacesCommandNamesTheRackOfItsSlotUnlessItNamesOne)
{
    runOk ("rack.create", R"({"track": "Bass", "name": "Glue"})");
    int slot = -1;

    // The slot is the rack's index in the track's plugin list; -1 stays if no rack instance turns
    // up, and the assertion below stops the test.
    for (int i = 0; i < bass->pluginList.size(); ++i)
        if (dynamic_cast<te::RackInstance*> (bass->pluginList[i]) != nullptr)
            slot = i;

    ASSERT_GE (slot, 0);
    const auto args = juce::JSON::parse (R"({"name": "Wide"})");

    const auto filled = dawcore::dockknobs::rackSurfaceCommand (*session, "Bass", slot, "rack.preset_save", args);
    ASSERT_TRUE (filled.has_value());
    EXPECT_EQ (textOf (*filled), R"(rack.preset_save {"name": "Wide", "rack": "Glue"})");
    // Copies of a juce var share the object they hold, so adding "rack" to a plain copy would show
    // up in the caller's arguments too.
    EXPECT_FALSE (args.hasProperty ("rack")) << "the caller's arguments stay as they are";
    runOk (filled->key, juce::JSON::toString (filled->args));

    // An empty command text stands for no command at all. In the row with slot 0, where no rack is
    // found, the rack is still filled in, but with an empty name.
    struct Case { const char* what; int slot; const char* key; const char* args; const char* command; };
    const Case cases[] = {
        { "a rack named", slot, "rack.preset_save", R"({"rack": "Other", "name": "Wide"})", R"(rack.preset_save {"rack": "Other", "name": "Wide"})" },
        { "no rack at the slot", 0, "rack.preset_save", R"({"name": "Wide"})", R"(rack.preset_save {"name": "Wide", "rack": ""})" },
        { "no object", slot, "rack.ungroup", "null", "rack.ungroup null" },
        { "no such key", slot, "rack.wobble", "{}", "" },
    };

    for (const auto& c : cases)
    {
        const auto command = dawcore::dockknobs::rackSurfaceCommand (*session, "Bass", c.slot, c.key, juce::JSON::parse (c.args));
        EXPECT_EQ (command.has_value() ? textOf (*command) : juce::String(), c.command) << c.what;
    }

    // A drop with a preset name loads that preset; with an empty name it builds a new rack from an
    // empty plugin list, which the last line shows the command accepts.
    EXPECT_EQ (textOf (dawcore::dockknobs::rackDrop ("Bass", "Wide")), R"(rack.preset_load {"track": "Bass", "name": "Wide"})");
    EXPECT_EQ (textOf (dawcore::dockknobs::rackDrop ("Bass", {})), R"(rack.create {"track": "Bass", "plugins": []})");
    runOk ("rack.create", juce::JSON::toString (dawcore::dockknobs::rackDrop ("Bass", {}).args));
}
