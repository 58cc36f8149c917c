// Hosted, send and instrument parameters by key on a session with no window, the undoable hosted write with its merging
// inside one transaction, program changes that undo by state, and controller mappings.
#include "daw/instruments/SimplerPlugin.h"
#include "daw/session/DawHostedParams.h"
#include "daw/session/DawMidiLearn.h"
#include "tests/core/CoreChannelFixture.h"
#include "tests/engine/HostedPluginTestSupport.h"
#include "tests/support/MessageLoop.h"

#include <cmath>

#include "engine/model/racks/MacroParameter.h"
#include "engine/model/racks/RackType.h"
#include "engine/model/racks/RackTypeList.h"
#include "engine/plugins/FourOscPlugin.h"

namespace core_device_target_params_tests
{
    namespace te = tracktion::engine;

    // Finds parameters by text key, checking what a key must miss as well as what it must find,
    // then writes to some and steps the edit's undo manager back and forward. Lookups return the
    // parameter object itself, so results are compared by pointer and a miss is nullptr. The
    // plug-ins are real ones placed on Vox and Kick, and their list positions matter because
    // hosted keys carry them. Write tests open a transaction before the writes they count, since
    // its bounds decide what merges and how far one undo goes.
    class CoreDeviceTargetParams : public core_channel::ChannelSessionTest
    {
    protected:
        /** QTestGain hosted on Vox at that list position. */
        te::ExternalPlugin* hostGainOnVox (int index)
        {
            // A function that returns a value cannot use ASSERT, so a missing test plug-in is
            // noted here and comes back as nullptr, which the callers assert on.
            auto d = hosted_test::describeTestPlugin (edit().engine, "QTestGain");
            EXPECT_TRUE (d.has_value());
            return d.has_value() ? hosted_test::host (edit(), *vox, *d, index) : nullptr;
        }

        // Creates the plug-in and puts it in slot 0, which moves the rest of the track's list up
        // by one. The raw pointer stays good after the local reference goes because the track's
        // list holds the plug-in.
        te::Plugin* instrumentOn (te::AudioTrack& track, const char* type)
        {
            auto p = edit().getPluginCache().createNewPlugin (type, {});
            track.pluginList.insertPlugin (p, 0);
            return p.get();
        }

        juce::UndoManager& undo()   { return edit().getUndoManager(); }
    };
}

using namespace core_device_target_params_tests;

TEST_F (CoreDeviceTargetParams, HostedKeysNameAHostedPlugInByListPositionAndExactId)
{
    auto* gain = hostGainOnVox (2);
    ASSERT_NE (gain, nullptr);
    auto& list = vox->pluginList;
    // The keys below spell out position 2, so the test stops here if the list put the plug-in
    // elsewhere.
    ASSERT_EQ (list.indexOf (gain), 2);

    // A hosted parameter's id is the one its format gives it, matched exactly.
    auto* level = hosted_test::paramNamed (*gain, "Gain");
    ASSERT_NE (level, nullptr);
    const auto id = level->paramID;
    EXPECT_EQ (dawsession::hostedParameterFor (*vox, "plugin#2." + id), level);
    // The position is read as a number, so a leading zero changes nothing.
    EXPECT_EQ (dawsession::hostedParameterFor (*vox, "plugin#02." + id), level);

    // The volume plug-in and the device chain share the list with the hosted one but are not
    // hosted. Their positions are valid, and a key naming them must still miss.
    const int volumeAt = list.indexOf (vox->getVolumePlugin());
    const int chainAt = list.indexOf (&chainOf ("Vox"));
    ASSERT_GE (volumeAt, 0);
    ASSERT_GE (chainAt, 0);

    struct Row { juce::String key; };
    // Each row breaks one part of a good key: no id or an empty one, a position below 0 or past
    // the end, a trailing space, an unknown id, a slot whose plug-in is not hosted, a wrong prefix
    // or none.
    const Row none[] = { { "plugin#2.Gain" } /* a display name is no id */, { "plugin#2" }, { "plugin#2." }, { "plugin#-1." + id },
                         { "plugin#99." + id }, { "plugin#2." + id + " " }, { "plugin#2.nothing" },
                         { "plugin#" + juce::String (volumeAt) + ".volume" }, { "plugin#" + juce::String (chainAt) + "." + id },
                         { "plugin#" + juce::String (chainAt) + ".gain.gain_db" }, { "plug#2." + id }, { id } };

    for (auto& row : none)
        EXPECT_EQ (dawsession::hostedParameterFor (*vox, row.key), nullptr) << row.key;
}

TEST_F (CoreDeviceTargetParams, SendKeysNameTheFirstSendToTheirReturn)
{
    auto* first = voxSend->gainParam.get();

    // The return: part may be left out, and spaces before the name are ignored.
    for (auto key : { "send:return:A", "send: A", "send:A" })
        EXPECT_EQ (dawsession::sendParameterFor (*vox, key), first) << key;

    auto second = edit().getPluginCache().createNewPlugin (te::AuxSendPlugin::xmlTypeName, {});
    dynamic_cast<te::AuxSendPlugin&> (*second).setBusNumber (1);
    // The second send goes to the end of the list, behind voxSend, so a search from the front
    // meets voxSend first.
    vox->pluginList.insertPlugin (second, vox->pluginList.size());
    EXPECT_EQ (dawsession::sendParameterFor (*vox, "send:A"), first) << "the first in list order";

    // An empty name must find nothing and not fall back to whichever send comes first. The last
    // row lacks the prefix altogether.
    for (auto key : { "send:B", "send:", "send:return:", "volume" })
        EXPECT_EQ (dawsession::sendParameterFor (*vox, key), nullptr) << key;

    EXPECT_EQ (dawsession::sendParameterFor (*kick, "send:A"), nullptr) << "Kick sends nowhere";
}

TEST_F (CoreDeviceTargetParams, InstrumentKnobsMatchIdsOrOneDisplayNameIgnoringCase)
{
    EXPECT_EQ (dawsession::instrumentParameterFor (*kick, "instrument.cutoff_hz"), nullptr) << "no instrument";

    auto* sampler = instrumentOn (*kick, te::SimplerPlugin::xmlTypeName);
    ASSERT_NE (sampler, nullptr);
    EXPECT_EQ (dawsession::instrumentParameterFor (*kick, "instrument.Cutoff"), sampler->getAutomatableParameterByID ("cutoff_hz").get());
    // The name is trimmed and matched without regard to case, unlike a hosted key, where a
    // trailing space is already a miss.
    EXPECT_EQ (dawsession::instrumentParameterFor (*kick, "instrument. CUTOFF_HZ "), sampler->getAutomatableParameterByID ("cutoff_hz").get());

    auto* synth = instrumentOn (*vox, te::FourOscPlugin::xmlTypeName);
    ASSERT_NE (synth, nullptr);

    struct Row { const char* key; const char* id; };
    // The first row matches an id and the next two a display name. A display name shared by
    // several knobs finds none of them, since picking the first would write to a knob the caller
    // may not have meant. The last row names slot 0, where the synth sits, but has the hosted
    // prefix.
    const Row rows[] = { { "instrument.filterfreq", "filterFreq" }, { "instrument.Filter Freq", "filterFreq" },
                         { "instrument.level", "masterLevel" }, { "instrument.Mix", nullptr } /* three knobs show "Mix" */,
                         { "instrument.", nullptr }, { "instrument.nothing", nullptr }, { "plugin#0.level1", nullptr } };

    for (auto& row : rows)
    {
        auto* expected = row.id != nullptr ? synth->getAutomatableParameterByID (row.id).get() : nullptr;
        EXPECT_EQ (dawsession::instrumentParameterFor (*vox, row.key), expected) << row.key;
    }
}

TEST_F (CoreDeviceTargetParams, WritesOfOneParameterInOneTransactionCollapseIntoOneAction)
{
    auto* plugin = hostGainOnVox (0);
    ASSERT_NE (plugin, nullptr);
    auto& mix = *hosted_test::paramNamed (*plugin, "Key mix");
    auto& mode = *hosted_test::paramNamed (*plugin, "Mode");
    // Set before the transaction opens, so 0 is the value the first recorded write finds and the
    // one undo has to return to.
    mix.setParameter (0.0f, juce::sendNotificationSync);

    undo().beginNewTransaction ("set plug-in param");
    for (float v : { 0.1f, 0.2f, 0.3f, 0.4f, 0.5f })
        EXPECT_TRUE (dawsession::setHostedParamUndoable (edit(), mix, v));

    // The merged action has to keep the oldest value before and the newest after: undo goes from
    // 0.5 straight to 0 and redo straight back to 0.5, with no stop at 0.1 to 0.4.
    EXPECT_EQ (undo().getNumActionsInCurrentTransaction(), 1);
    EXPECT_FLOAT_EQ (mix.getCurrentValue(), 0.5f);
    ASSERT_TRUE (undo().undo());
    EXPECT_FLOAT_EQ (mix.getCurrentValue(), 0.0f);
    ASSERT_TRUE (undo().redo());
    EXPECT_FLOAT_EQ (mix.getCurrentValue(), 0.5f);

    // Another parameter in between splits the run into three actions.
    mix.setParameter (0.0f, juce::sendNotificationSync);
    const float modeBefore = mode.getCurrentValue();
    undo().beginNewTransaction ("set plug-in param");
    dawsession::setHostedParamUndoable (edit(), mix, 0.1f);
    dawsession::setHostedParamUndoable (edit(), mix, 0.2f);
    dawsession::setHostedParamUndoable (edit(), mode, mode.getValueRange().getEnd());
    for (float v : { 0.3f, 0.4f, 0.5f })
        dawsession::setHostedParamUndoable (edit(), mix, v);

    // 0.1 and 0.2 merge, the write to mode stands alone, and 0.3 to 0.5 merge again: a write joins
    // only the action directly before it. One undo then runs backwards through all three, taking
    // mix to 0.2, mode to its old value and mix to 0. Merging across mode would lose that order.
    EXPECT_EQ (undo().getNumActionsInCurrentTransaction(), 3);
    ASSERT_TRUE (undo().undo());
    EXPECT_FLOAT_EQ (mix.getCurrentValue(), 0.0f);
    EXPECT_FLOAT_EQ (mode.getCurrentValue(), modeBefore);

    // Two transactions are never merged.
    undo().beginNewTransaction ("one");
    dawsession::setHostedParamUndoable (edit(), mix, 0.25f);
    undo().beginNewTransaction ("two");
    dawsession::setHostedParamUndoable (edit(), mix, 0.75f);
    // The second transaction found mix at 0.25 and returns there. Had it merged with the first,
    // this undo would land on 0.
    ASSERT_TRUE (undo().undo());
    EXPECT_FLOAT_EQ (mix.getCurrentValue(), 0.25f);
    ASSERT_TRUE (undo().undo());
    EXPECT_FLOAT_EQ (mix.getCurrentValue(), 0.0f);
}

TEST_F (CoreDeviceTargetParams, AParameterWithoutAnOwningPlugInIsSetUnrecorded)
{
    auto rack = edit().getRackList().addNewRackType();
    auto macro = rack->createMacroParameter();
    ASSERT_NE (macro, nullptr);
    ASSERT_EQ (macro->getPlugin(), nullptr) << "a rack's macro belongs to its rack";

    undo().beginNewTransaction ("set");
    // False means that nothing was recorded, not that nothing was set: the value still arrives, as
    // the next check shows.
    EXPECT_FALSE (dawsession::setHostedParamUndoable (edit(), *macro, 0.75f));
    EXPECT_FLOAT_EQ (macro->getCurrentValue(), 0.75f);
}

TEST_F (CoreDeviceTargetParams, AProgramChangeUndoesAndRedoesByTheWholeState)
{
    auto* plugin = hostGainOnVox (0);
    ASSERT_NE (plugin, nullptr);
    // Read from the plug-in's own state: its controller hears of a program's values only
    // once audio runs.
    auto gainDb = [plugin]
    {
        auto own = hosted_test::ownState (*plugin);
        if (own != nullptr)
            for (auto* param : own->getChildWithTagNameIterator ("PARAM"))
                if (param->getStringAttribute ("id") == "gain")
                    return (float) param->getDoubleAttribute ("value");
        // A level far from both expected ones, so that a missing state or parameter fails the
        // comparison. A fallback of 0 would pass for unity gain.
        return 999.0f;
    };
    // Polls for up to two seconds with the message loop running, because the new gain need not be
    // in the state as soon as the program call returns.
    auto gainSettlesAt = [gainDb] (float db) { return qtest::pumpUntil ([=] { return std::abs (gainDb() - db) < 1.0e-3f; }, 2000); };
    auto note = [plugin] { auto own = hosted_test::ownState (*plugin); return own != nullptr ? own->getStringAttribute ("note") : juce::String ("?"); };
    // The two fallbacks differ to tell failures apart: -1 is a state without a program attribute,
    // -2 no state at all.
    auto program = [plugin] { auto own = hosted_test::ownState (*plugin); return own != nullptr ? own->getIntAttribute ("program", -1) : -2; };

    // Half the amplitude is 20 * log10 (0.5), about -6.0206 dB.
    const float unity = 0.0f, half = -6.0206f;
    ASSERT_TRUE (gainSettlesAt (unity));
    // The note is a part of the state that the test writes itself, apart from program and gain, so
    // it shows whether redo restores the whole state or just selects the program.
    hosted_test::changeOwnState (*plugin, [] (juce::XmlElement& x) { x.setAttribute ("note", "before"); });

    undo().beginNewTransaction ("Preset: Half");
    // The undo manager takes ownership of the action, whether or not it succeeds.
    ASSERT_TRUE (undo().perform (new dawsession::SetProgramAction (plugin, 1)));
    EXPECT_TRUE (gainSettlesAt (half));
    EXPECT_EQ (program(), 1);

    ASSERT_TRUE (undo().undo());
    EXPECT_TRUE (gainSettlesAt (unity));
    EXPECT_EQ (program(), 0);

    // The redo puts back the state the change left: selecting the program again would keep
    // what was changed in the meantime.
    hosted_test::changeOwnState (*plugin, [] (juce::XmlElement& x) { x.setAttribute ("note", "later"); });
    ASSERT_TRUE (undo().redo());
    EXPECT_TRUE (gainSettlesAt (half));
    EXPECT_EQ (program(), 1);
    EXPECT_EQ (note(), "before");
}

TEST_F (CoreDeviceTargetParams, AProgramChangeWithoutAnInstanceIsRefused)
{
    auto* synth = instrumentOn (*kick, te::FourOscPlugin::xmlTypeName);
    undo().beginNewTransaction ("Preset: x");
    // The synth is built in and holds no external instance to select a program on, so the action's
    // perform fails and the undo manager passes that on as false.
    EXPECT_FALSE (undo().perform (new dawsession::SetProgramAction (synth, 1)));
}

TEST_F (CoreDeviceTargetParams, AParameterKeepsOneMappingAndAControllerDrivesOneParameter)
{
    auto& x = *vox->getVolumePlugin()->panParam;
    auto& y = *kick->getVolumePlugin()->panParam;

    // Lists every mapping in the edit's state as id/channel/parameter. Comparing the whole string
    // means that a stale row left beside the new one fails the test too.
    auto rows = [this]
    {
        juce::StringArray out;
        for (const auto& map : edit().state.getChildWithName ("CONTROLLERMAPPINGS"))
            if (map.hasType ("MAP"))
                out.add (map["id"].toString() + "/" + map["channel"].toString() + "/" + map["param"].toString());
        return out.joinIntoString (" ");
    };

    dawsession::mapMidiControllerId (edit(), x, 65536 + 7, 1);
    EXPECT_EQ (rows(), "65543/1/" + x.getFullName());
    // The same controller now goes to y, which must remove x's row: 65536 + 7 is the 65543 seen in
    // both.
    dawsession::mapMidiControllerId (edit(), y, 65536 + 7, 1);
    EXPECT_EQ (rows(), "65543/1/" + y.getFullName());
    // Here the parameter stays and the controller changes, so y's row for 65543 has to give way to
    // 65544.
    dawsession::mapMidiControllerId (edit(), y, 65536 + 8, 1);
    EXPECT_EQ (rows(), "65544/1/" + y.getFullName());
}

TEST_F (CoreDeviceTargetParams, AKnobKeptInThePlugInsStateUndoesInOneStepToo)
{
    auto* synth = instrumentOn (*kick, te::FourOscPlugin::xmlTypeName);
    auto& level = *synth->getAutomatableParameterByID ("masterLevel");
    // The test rests on this: an attached parameter writes its value through to a property of the
    // plug-in's state, a second place that a write and its undo must keep in step.
    ASSERT_TRUE (level.isAttachedToCurrentValue());
    undo().beginNewTransaction ("first");
    dawsession::setHostedParamUndoable (edit(), level, -6.0f);   // the knob's property now exists
    // Read back from the knob and not assumed to be -6, so the undo is held to what the knob
    // really took.
    const float before = level.getCurrentValue();

    undo().beginNewTransaction ("set instrument param");
    for (float v : { -10.0f, -20.0f, -30.0f })
        EXPECT_TRUE (dawsession::setHostedParamUndoable (edit(), level, v));

    // Three writes, and still one action: the property changes behind the knob must not add
    // entries of their own beside the parameter's.
    EXPECT_EQ (undo().getNumActionsInCurrentTransaction(), 1);
    EXPECT_FLOAT_EQ (level.getCurrentValue(), -30.0f);
    ASSERT_TRUE (undo().undo());
    EXPECT_FLOAT_EQ (level.getCurrentValue(), before);
    // The state's property has to go back with the live value, or the two would disagree after an
    // undo.
    EXPECT_FLOAT_EQ ((float) synth->state.getProperty ("masterLevel", before), before);
    ASSERT_TRUE (undo().redo());
    EXPECT_FLOAT_EQ (level.getCurrentValue(), -30.0f);
}
