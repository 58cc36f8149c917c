/*
 * Checks how the arpeggiator's settings are refused, parsed, stored in its value tree, copied for
 * the audio code, saved, undone and fed with the song tempo. Values enter in three ways: through
 * the typed setters, by name through setParamByName or applyArpParams, or straight into the tree,
 * as undo and stored states do. They are read back through getArpVar, the getters and
 * getAudioParams, so a test can tell a wrong stored value from a stale audio copy. checkParam and
 * paramsProblem are static and answer without touching a device. The plug-in type has to be
 * registered before the first insert.
 */
#include "daw/instruments/ArpPlugin.h"
#include "daw/session/DawArp.h"

#include "engine/devices/DeviceManager.h"
#include "engine/devices/MidiOutputDevice.h"
#include "engine/model/EditFileOperations.h"
#include "engine/model/PluginIdentifiers.h"
#include "engine/model/PluginManager.h"
#include "tests/support/EditFixture.h"

namespace te = tracktion::engine;

namespace
{
    /** The first arpeggiator element anywhere in a saved edit. */
    juce::XmlElement* arpSavedElement (juce::XmlElement& x)
    {
        // The type has to match as well as the tag, because every plug-in state built here uses
        // the PLUGIN tag and differs in its type.
        if (x.hasTagName ("PLUGIN") && x.getStringAttribute ("type") == te::ArpPlugin::xmlTypeName)
            return &x;

        // The search goes depth first, so a match deep inside an early child wins over a later
        // sibling. The pointer returned points into the caller's document and dies with it.
        for (auto* c : x.getChildIterator())
            if (auto* found = arpSavedElement (*c))
                return found;

        // Null tells the calling level to go on with its next child; at the top level it means
        // there is no arpeggiator at all.
        return nullptr;
    }
}

/** An edit whose first track carries a fresh arpeggiator. */
class DawArpParams : public qtest::EditTest
{
protected:
    void SetUp() override
    {
        qtest::EditTest::SetUp();
        // Registration comes before addArp, since the insert has nothing but the type name in the
        // state to find the class by.
        engine->getPluginManager().createBuiltInType<te::ArpPlugin>();
        arp = addArp (track (0));
        // A fatal failure in SetUp keeps gtest from running the test body, so the tests can use
        // arp without checking it.
        ASSERT_NE (arp, nullptr);
        // With the history emptied, an undo in a test cannot take back the insertion of the
        // arpeggiator itself.
        edit->getUndoManager().clearUndoHistory();
    }

    // An invalid tree, the default, stands for a new device with nothing but its type set; a valid
    // one is inserted as a stored device. The cast gives null if the insert fails or makes another
    // class. The track's plug-in list keeps the device alive, so the raw pointer holds only while
    // the device stays in the list.
    static te::ArpPlugin* addArp (te::AudioTrack& t, juce::ValueTree state = {})
    {
        if (! state.isValid())
            state = juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, te::ArpPlugin::xmlTypeName, nullptr);
        return dynamic_cast<te::ArpPlugin*> (t.pluginList.insertPlugin (state, -1).get());
    }

    // Malformed text gives a void var without any error, so a typo in a literal would quietly test
    // something else.
    static juce::var json (const char* text)     { return juce::JSON::parse (text); }

    te::ArpPlugin* arp = nullptr;
};

TEST_F (DawArpParams, ANewDeviceReportsItsDefaultsInOrder)
{
    auto v = arp->getArpVar();
    // The keys are joined into one string so that a missing, added or moved key fails, not just a
    // wrong value. A juce object keeps its properties in the order they were added.
    juce::StringArray keys;
    for (auto& p : v.getDynamicObject()->getProperties())
        keys.add (p.name.toString());

    EXPECT_EQ (keys.joinIntoString (","),
               "style,pattern,rate_beats,rate,rate_modifier,octaves,gate,swing,repeats,chance,vel_decay,"
               "shift,scale,key,hold,retrigger,bypassed,bar_beats,bar_origin_beats");

    // The same style name is reported under two keys, style and pattern.
    EXPECT_EQ (v["style"].toString(), "up");
    EXPECT_EQ (v["pattern"].toString(), "up");
    EXPECT_DOUBLE_EQ ((double) v["rate_beats"], 0.25);
    EXPECT_EQ (v["rate"].toString(), "1/16");
    EXPECT_EQ (v["rate_modifier"].toString(), "straight");
    EXPECT_EQ ((int) v["octaves"], 1);
    EXPECT_DOUBLE_EQ ((double) v["gate"], 0.8);
    EXPECT_EQ (v["scale"].toString(), "off");
    EXPECT_EQ (v["key"].toString(), "C");
    EXPECT_EQ (v["retrigger"].toString(), "off");
    EXPECT_FALSE ((bool) v["hold"]);
    EXPECT_DOUBLE_EQ ((double) v["bar_beats"], 4.0);
    EXPECT_DOUBLE_EQ ((double) v["bar_origin_beats"], 0.0);

    // Defaults are reported without being written: reading a new device must leave its tree free
    // of these properties.
    for (auto* id : { &te::ArpPlugin::patternProp(), &te::ArpPlugin::rateBeatsProp(), &te::ArpPlugin::keyProp(),
                      &te::ArpPlugin::bypassedProp(), &te::ArpPlugin::holdProp() })
        EXPECT_FALSE (arp->state.hasProperty (*id)) << id->toString();

    // Written past the setter, so the reading side has to cope with it. The key wraps instead of
    // clamping: -1 + 12 = 11, which is B, where a clamp would give C.
    arp->state.setProperty (te::ArpPlugin::keyProp(), -1, nullptr);
    EXPECT_EQ (arp->getArpVar()["key"].toString(), "B");
}

TEST_F (DawArpParams, SingleValuesAreCheckedWithTheirRefusals)
{
    // The results are 0 for an accepted value, 1 for a name that is reported but is no setting
    // (the two bar values, whatever they hold), 2 for an unknown name and 3 for a refusal. Only a
    // refusal fills in the problem text.
    struct Case { const char* name; juce::var value; int result; const char* problem; };
    // Names are trimmed and matched in any case, and "pattern" is answered as style. For rate 0.3
    // the distance to 1/8T is 0.033 and to 1/16 it is 0.05, so 1/8T is suggested, while 0.375 is
    // exactly 1/16D (0.25 * 1.5). The type of the var counts too: hold takes the int 1 but not the
    // double 1.0, and octaves refuses the string "3". Infinity is answered as not being a number
    // in the range, not as a value outside it.
    const Case cases[] = {
        { "rate", 0.3, 3, "rate 0.3 beats is not a division - the nearest is 1/8T (0.333333 beats)" },
        { "rate", 0.375, 0, "" },
        { "rate", "1/3", 3, "no rate \"1/3\" (1/1 .. 1/32, D dotted, T triplet)" },
        { "rate_beats", 9, 3, "rate_beats 9 is outside 0.03125..8" },
        { "rate_modifier", "swung", 3, "no rate_modifier \"swung\" (straight, dotted, triplet)" },
        { "style", "pinky up", 3, "no style \"pinky up\" (one of: up, down, updown, random, downup, updown_inc, converge, diverge, pinky_up, thumb_up, played, chord)" },
        { " Pattern ", 12, 3, "style 12 is outside 0..11" },
        { "key", "12", 3, "no key \"12\" (one of: C, C#, Db, D ... B, or 0..11)" },
        { "key", 13, 3, "key 13 is outside 0..11" },
        { "key", "Bb", 0, "" },
        { "scale", "", 0, "" },
        { "retrigger", "sometimes", 3, "no retrigger \"sometimes\" (one of: off, note, bar)" },
        { "octaves", 2.5, 3, "octaves takes a whole number" },
        { "octaves", "3", 3, "octaves takes a number from 1 to 8" },
        { "gate", 0.01, 3, "gate 0.01 is outside 0.05..1" },
        { "swing", 0.75, 0, "" },
        { "shift", -24, 0, "" },
        { "vel_decay", std::numeric_limits<double>::infinity(), 3, "vel_decay takes a number from -1 to 1" },
        { "hold", 1, 0, "" },
        { "hold", true, 0, "" },
        { "hold", 1.0, 3, "hold takes true or false" },
        { "bypassed", "yes", 3, "bypassed takes true or false" },
        { "bar_beats", 7, 1, "" },
        { "bar_origin_beats", "x", 1, "" },
        { "foo", 1, 2, "" },
    };

    for (auto& c : cases)
    {
        // A new string for each case, so that text left by a refusal cannot show up in the
        // accepted case after it.
        juce::String problem;
        EXPECT_EQ (te::ArpPlugin::checkParam (c.name, c.value, problem), c.result) << c.name;
        EXPECT_EQ (problem, c.problem) << c.name;
    }
}

TEST_F (DawArpParams, WholeObjectsAreRefusedForTheirFirstProblemOrConflict)
{
    struct Case { const char* json; const char* problem; };
    // Two names for one setting pass when they agree: 1/8D is dotted, 0.75 beats is 0.5 * 1.5 and
    // so dotted (modifier 1), updown is style 2, and 0.5 beats is 1/8. In the "Bass" case both
    // gate and octaves are wrong, but only gate, the first in the object, is reported. Unknown
    // names and an array instead of an object raise no problem.
    const Case cases[] = {
        { R"({"rate":"1/8","rate_modifier":"dotted"})", "rate_modifier and the rate disagree - send the rate alone (\"1/8D\" is dotted)" },
        { R"({"rate":"1/8D","rate_modifier":"dotted"})", "" },
        { R"({"rate_beats":0.75,"rate_modifier":1})", "" },
        { R"({"style":"up","pattern":"down"})", "style and pattern name two styles - send one (pattern is the old name of style)" },
        { R"({"style":"updown","pattern":2})", "" },
        { R"({"rate_beats":0.25,"rate":"1/8"})", "rate_beats and rate name two rates - send one" },
        { R"({"rate_beats":0.5,"rate":"1/8"})", "" },
        { R"({"track":"Bass","on":true,"same_gesture":1,"gate":2,"octaves":2.5})", "gate 2 is outside 0.05..1" },
        { R"({"bar_beats":3,"foo":1})", "" },
        { R"([1,2])", "" },
    };

    for (auto& c : cases)
        EXPECT_EQ (te::ArpPlugin::paramsProblem (json (c.json)), c.problem) << c.json;

    // Unknown names are collected on the side, in their order, and do not count as a problem.
    // "track" is known to the check although it is no setting of the arpeggiator.
    juce::StringArray unknown;
    EXPECT_EQ (te::ArpPlugin::paramsProblem (json (R"({"foo":1,"gate":0.5,"track":"x","bar":2})"), &unknown), "");
    EXPECT_EQ (unknown, juce::StringArray ({ "foo", "bar" }));
}

TEST_F (DawArpParams, NamedValuesStoreWhatTheyName)
{
    // The table holds the accessor functions and calls them for each case. juce compares vars by
    // value across number types, so the stored value is pinned here, not its type.
    struct Case { const char* name; juce::var value; const juce::Identifier& (*prop)(); juce::var stored; };
    const Case cases[] = {
        { "rate", "1/8d", te::ArpPlugin::rateBeatsProp, 0.75 },
        { "rate", "1/8 dotted", te::ArpPlugin::rateBeatsProp, 0.75 },
        { "rate", "1/8D", te::ArpPlugin::rateBeatsProp, 0.75 },
        { "rate_beats", 0.75, te::ArpPlugin::rateBeatsProp, 0.75 },
        { "rate", "0.25", te::ArpPlugin::rateBeatsProp, 0.25 },
        { "style", "up-down", te::ArpPlugin::patternProp, 2 },
        { "style", "Up & Down", te::ArpPlugin::patternProp, 5 },
        { "pattern", "random-ish", te::ArpPlugin::patternProp, 3 },
        { "style", "as played", te::ArpPlugin::patternProp, 10 },
        { "style", "pinky-up", te::ArpPlugin::patternProp, 8 },
        { "style", 11.0, te::ArpPlugin::patternProp, 11 },
        { "key", "Bb", te::ArpPlugin::keyProp, 10 },
        { "scale", "Natural Minor", te::ArpPlugin::scaleProp, 2 },
        { "scale", "", te::ArpPlugin::scaleProp, 0 },
        { "retrigger", "bar", te::ArpPlugin::retrigProp, 2 },
        { "octaves", 3, te::ArpPlugin::octavesProp, 3 },
        { "shift", -7.0, te::ArpPlugin::shiftProp, -7 },
        { "gate", 0.5, te::ArpPlugin::gateProp, 0.5 },
        { "hold", 1, te::ArpPlugin::holdProp, true },
    };

    for (auto& c : cases)
    {
        EXPECT_TRUE (arp->setParamByName (c.name, c.value)) << c.name << " " << c.value.toString();
        EXPECT_EQ (arp->state[c.prop()], c.stored) << c.name << " " << c.value.toString();
    }

    // 1/8D is 0.5 * 1.5 = 0.75 beats. The key is still the 10 that "Bb" stored in the loop above,
    // and it is reported with its sharp name whatever spelling came in.
    arp->setParamByName ("rate", "1/8D");
    EXPECT_DOUBLE_EQ ((double) arp->getArpVar()["rate_beats"], 0.75);
    EXPECT_EQ (arp->getArpVar()["rate"].toString(), "1/8D");
    EXPECT_EQ (arp->getArpVar()["rate_modifier"].toString(), "dotted");
    EXPECT_EQ (arp->getArpVar()["key"].toString(), "A#");

    // A modifier replaces the one before it instead of multiplying the current rate. From 0.5,
    // triplet gives 0.5 * 2/3 = 1/3; dotted then goes back to the plain 1/8 and gives 0.75, where
    // multiplying 1/3 by 1.5 would give 0.5.
    arp->setRateBeats (0.5);
    ASSERT_TRUE (arp->setParamByName ("rate_modifier", "triplet"));
    EXPECT_NEAR (arp->getRateBeats(), 1.0 / 3.0, 1e-12);
    ASSERT_TRUE (arp->setParamByName ("rate_modifier", "dotted"));
    EXPECT_DOUBLE_EQ (arp->getRateBeats(), 0.75);

    // bar_beats answers true although it is no setting, so a whole reported object can be sent
    // back without a failure. The refused values below change nothing: octaves still holds the 3
    // from the table.
    EXPECT_TRUE (arp->setParamByName ("bar_beats", 3));
    EXPECT_FALSE (arp->setParamByName ("octaves", 2.5));
    EXPECT_FALSE (arp->setParamByName ("hold", 1.0));
    EXPECT_FALSE (arp->setParamByName ("foo", 1));
    EXPECT_EQ (arp->getOctaves(), 3);
}

TEST_F (DawArpParams, SettersClampOrWrapAndFeedTheAudioCopy)
{
    // The key is the one setting here that wraps: 13 becomes 1 and -1 becomes 11. The setters
    // below clamp to the nearest end of their range.
    arp->setKey (13);
    EXPECT_EQ ((int) arp->state[te::ArpPlugin::keyProp()], 1);
    arp->setKey (-1);
    EXPECT_EQ (arp->getKey(), 11);

    arp->setOctaves (20);
    arp->setGate (0.0);
    arp->setSwing (0.9);
    arp->setRateBeats (0.0);
    arp->setShift (-30);
    arp->setStyleIndex (40);

    // The reference is taken once and read again after the later tree writes, so the values have
    // to be updated in place rather than in a new object.
    auto& a = arp->getAudioParams();
    EXPECT_EQ (a.octaves.load(), 8);
    EXPECT_DOUBLE_EQ (a.gate.load(), 0.05);
    EXPECT_DOUBLE_EQ (a.swing.load(), 0.75);
    EXPECT_DOUBLE_EQ (a.rateBeats.load(), 0.03125);
    EXPECT_EQ (a.shift.load(), -24);
    EXPECT_EQ (a.style.load(), 11);
    EXPECT_EQ (a.key.load(), 11);

    // A first write of the default value still lands in the tree.
    EXPECT_FALSE (arp->state.hasProperty (te::ArpPlugin::chanceProp()));
    arp->setChance (1.0);
    EXPECT_TRUE (arp->state.hasProperty (te::ArpPlugin::chanceProp()));

    // Values written straight into the tree are clamped on their way to the audio code.
    arp->state.setProperty (te::ArpPlugin::patternProp(), 40, nullptr);
    arp->state.setProperty (te::ArpPlugin::rateBeatsProp(), 0.0, nullptr);
    EXPECT_EQ (a.style.load(), 11);
    EXPECT_DOUBLE_EQ (a.rateBeats.load(), 0.03125);
    // The tree holds 40 at this point, so the report has to limit the index to 11 as well, not
    // just the audio copy.
    EXPECT_EQ (arp->getArpVar()["style"].toString(), "chord");
}

TEST_F (DawArpParams, ApplyingAnObjectAnswersWhatItDidNotApply)
{
    // Only foo comes back. track and bar_beats are not applied to the arpeggiator either, but they
    // are known names and so are not reported, and the unknown name does not keep gate from being
    // applied.
    auto left = dawsession::applyArpParams (*arp, json (R"({"track":"Bass","foo":1,"gate":0.5,"bar_beats":3})"));
    EXPECT_EQ (left, juce::StringArray ({ "foo" }));
    EXPECT_DOUBLE_EQ (arp->getGate(), 0.5);

    // An object is applied whole or not at all: the bad octaves keeps the good gate 0.7 out, and
    // gate stays at 0.5. The answer is empty in this case too, so an empty list does not prove
    // that the values went in; paramsProblem is what tells the reason.
    left = dawsession::applyArpParams (*arp, json (R"({"gate":0.7,"octaves":2.5})"));
    EXPECT_TRUE (left.isEmpty());
    EXPECT_DOUBLE_EQ (arp->getGate(), 0.5);
    EXPECT_EQ (arp->getOctaves(), 1);
}

TEST_F (DawArpParams, UndoRestoreAndTheEnableSwitchReachTheAudioCopy)
{
    // The new transaction bounds the undo to setRepeats. Undo changes the tree without calling a
    // setter, so the audio copy has to follow the tree itself.
    edit->getUndoManager().beginNewTransaction();
    arp->setRepeats (4);
    EXPECT_EQ (arp->getAudioParams().repeats.load(), 4);
    edit->getUndoManager().undo();
    EXPECT_EQ (arp->getRepeats(), 1);
    EXPECT_EQ (arp->getAudioParams().repeats.load(), 1);

    // Switching the device off turns into a bypass: it stays enabled, and the audio code sees the
    // bypass flag instead.
    arp->setEnabled (false);
    EXPECT_TRUE (arp->isEnabled());
    EXPECT_TRUE (arp->isBypassed());
    EXPECT_TRUE (arp->getAudioParams().bypassed.load());
    arp->setEnabled (true);
    EXPECT_FALSE (arp->isBypassed());

    // A copy, so that the edits to it do not reach the live device before the restore does. Both
    // the getters and the audio copy have to show the restored values.
    auto stored = arp->state.createCopy();
    stored.setProperty (te::ArpPlugin::patternProp(), 11, nullptr).setProperty (te::ArpPlugin::octavesProp(), 3, nullptr);
    arp->restorePluginStateFromValueTree (stored);
    EXPECT_EQ (arp->getStyleIndex(), 11);
    EXPECT_EQ (arp->getAudioParams().style.load(), 11);
    EXPECT_EQ (arp->getAudioParams().octaves.load(), 3);
}

TEST_F (DawArpParams, ADisabledStoredDeviceComesBackEnabledAndBypassed)
{
    // The same turning of disabled into bypassed as setEnabled does, but for a state that already
    // says so when the device is made and no setter is called.
    auto state = juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, te::ArpPlugin::xmlTypeName, nullptr)
                                                  .setProperty (te::IDs::enabled, false, nullptr);
    auto* second = addArp (track (1), state);
    ASSERT_NE (second, nullptr);
    EXPECT_TRUE (second->isEnabled());
    EXPECT_TRUE (second->isBypassed());
    EXPECT_TRUE (second->getAudioParams().bypassed.load());
}

TEST_F (DawArpParams, TheSavedEditHoldsTheSettings)
{
    arp->setParamByName ("style", "converge");
    arp->setEnabled (false);
    // The folder of the edit may not exist yet; createDirectory also succeeds when it does.
    ASSERT_TRUE (editFile.getParentDirectory().createDirectory());
    ASSERT_TRUE (te::EditFileOperations (*edit).save (true, true, false));

    // Parsed from the disk, so this checks what was written and not the tree in memory. The
    // element found below belongs to this document.
    auto saved = juce::parseXML (editFile);
    ASSERT_NE (saved, nullptr);
    auto* plugin = arpSavedElement (*saved);
    ASSERT_NE (plugin, nullptr);
    // Converge is style 6. The enabled flag is read with a default of true, so it may be absent
    // from the element, but an explicit false fails.
    EXPECT_EQ (plugin->getIntAttribute ("arpPattern"), 6);
    EXPECT_TRUE (plugin->getBoolAttribute ("arpBypassed"));
    EXPECT_TRUE (plugin->getBoolAttribute ("enabled", true));
}

TEST_F (DawArpParams, MidiOutputsAreFoundByNameOrIdentifierInAnyCase)
{
    // A virtual device makes the lookup independent of the ports of the machine. Comparing
    // addresses proves that the very same device is found, by name or by identifier, with blanks
    // around it and the case changed.
    auto& out = engine->getDeviceManager().createVirtualMidiOutputDevice ("Arp Test Out");
    EXPECT_EQ (dawsession::midiOutputNamed (*engine, "  arp test OUT "), &out);
    EXPECT_EQ (dawsession::midiOutputNamed (*engine, " " + out.getDeviceID().toUpperCase() + " "), &out);
    EXPECT_EQ (dawsession::midiOutputNamed (*engine, "No Such Port"), nullptr);
}

TEST_F (DawArpParams, TheSessionHandsEveryArpeggiatorTheSongTempo)
{
    // A second arpeggiator on another track shows that the walk goes past the first one it meets.
    auto* second = addArp (track (1));
    // The tempo is already 120 before anything is handed over, so the 60 checked below can only
    // come from the hand-over.
    EXPECT_DOUBLE_EQ (arp->getSongBpm(), 120.0);

    edit->tempoSequence.getTempo (0)->setBpm (60.0);
    edit->tempoSequence.getTimeSig (0)->setNumerator (3);
    dawsession::handTempoToArps (*edit);

    for (auto* a : { arp, second })
    {
        EXPECT_DOUBLE_EQ (a->getSongBpm(), 60.0);
        EXPECT_DOUBLE_EQ (a->getSongBeatsPerBar(), 3.0);
    }
}

TEST_F (DawArpParams, TheEditsPluginsHandedInReachEveryArpeggiatorAlike)
{
    // Given the walk of the edit's plug-ins the session timer made once, every arpeggiator
    // gets the tempo and bar a walk of its own gives it.
    auto* second = addArp (track (1));

    struct Case { double bpm; int numerator; };
    // Two rounds with values that differ from each other and from 120 bpm in 4/4, so a tempo left
    // over from the start or from the round before would fail.
    for (auto c : { Case { 75.0, 5 }, Case { 180.5, 7 } })
    {
        edit->tempoSequence.getTempo (0)->setBpm (c.bpm);
        edit->tempoSequence.getTimeSig (0)->setNumerator (c.numerator);
        dawsession::handTempoToArps (*edit, edit->getAllPlugins());

        for (auto* a : { arp, second })
        {
            EXPECT_DOUBLE_EQ (a->getSongBpm(), c.bpm);
            EXPECT_DOUBLE_EQ (a->getSongBeatsPerBar(), (double) c.numerator);
        }
    }
}
