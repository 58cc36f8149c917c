/*
 * Exercises the 4osc synth's parameters, modulation matrix, persistence and undo through a Rig,
 * which holds an edit with one synth built from the creation state or from a tree passed in. The
 * round-trip tests change knobs, switches or routes, flush the plug-in into its ValueTree, turn
 * the edit into XML, find the synth again in the parsed tree and build a second Rig from a copy of
 * it. The undo tests open a transaction before the change and another after it, so that one undo
 * covers exactly that change. Two shared tables hold the expected ids and the preset knob values.
 */
#include "FourOscTestSupport.h"

#include "engine/model/EngineConstants.h"

using namespace fourosc_test;

// Adds nothing to its base, but gives TEST_F a suite name. GoogleTest builds a fresh fixture
// object for each test, so no test may rely on what an earlier one left behind.
class EngineFourOscState : public qtest::TempHomeTest {};

namespace fourosc_state_test
{
    // The order matters, because the first test compares by index. Four oscillators of seven knobs
    // make 28; the LFO, envelope and filter knobs up to filterVelocity bring that to 54, the
    // number of modulation targets expected in MatrixRules. The 14 from distortion onwards cannot
    // be modulated, giving 68 in all.
    const char* const expectedIds[] = {
        "tune1", "fineTune1", "level1", "pulseWidth1", "detune1", "spread1", "pan1",
        "tune2", "fineTune2", "level2", "pulseWidth2", "detune2", "spread2", "pan2",
        "tune3", "fineTune3", "level3", "pulseWidth3", "detune3", "spread3", "pan3",
        "tune4", "fineTune4", "level4", "pulseWidth4", "detune4", "spread4", "pan4",
        "lfoRate1", "lfoDepth1", "lfoRate2", "lfoDepth2",
        "modAttack1", "modDecay1", "modSustain1", "modRelease1",
        "modAttack2", "modDecay2", "modSustain2", "modRelease2",
        "ampAttack", "ampDecay", "ampSustain", "ampRelease", "ampVelocity",
        "filterAttack", "filterDecay", "filterSustain", "filterRelease",
        "filterFreq", "filterResonance", "filterAmount", "filterKey", "filterVelocity",
        "distortion", "reverbSize", "reverbDamping", "reverbWidth", "reverbMix",
        "delayFeedback", "delayCrossfeed", "delayMix",
        "chorusSpeed", "chorusDepth", "chorusWidth", "chorusMix", "legato", "masterLevel" };

    /** Parameters whose id or name equals a text, ignoring case. */
    int countNamed (te::FourOscPlugin& s, const juce::String& text)
    {
        int n = 0;
        // Compares displayed names only; ids are compared with names in the pairwise loop of the
        // first test.
        for (auto* p : s.getAutomatableParameters())
            if (p->getParameterName().equalsIgnoreCase (text))
                ++n;
        return n;
    }

    /** The knob values of the INIT sound and of the two whole factory sounds. */
    const std::pair<const char*, float> presetKnobs[] = {
        // INIT
        { "tune1", 0 }, { "fineTune1", 0 }, { "level1", 0 }, { "pulseWidth1", 0.5f }, { "detune1", 0 }, { "spread1", 0 }, { "pan1", 0 },
        { "filterFreq", 135.07623291015625f }, { "filterResonance", 0 }, { "filterAmount", 0 }, { "filterKey", 0 }, { "filterVelocity", 0 },
        { "filterAttack", 0.002f }, { "filterDecay", 0.1f }, { "filterSustain", 80 }, { "filterRelease", 0.1f },
        { "ampAttack", 0.002f }, { "ampDecay", 0.1f }, { "ampSustain", 80 }, { "ampRelease", 0.15f }, { "ampVelocity", 30 },
        { "lfoRate1", 5.5f }, { "lfoDepth1", 0 }, { "lfoRate2", 1 }, { "lfoDepth2", 0 },
        { "modAttack1", 0.1f }, { "modDecay1", 0.1f }, { "modSustain1", 50 }, { "modRelease1", 0.1f },
        { "modAttack2", 0.1f }, { "modDecay2", 0.1f }, { "modSustain2", 50 }, { "modRelease2", 0.1f },
        { "legato", 0 }, { "masterLevel", -3 }, { "distortion", 0.25f },
        { "chorusSpeed", 0.9f }, { "chorusDepth", 3 }, { "chorusWidth", 0.6f }, { "chorusMix", 0.3f },
        { "delayFeedback", -24 }, { "delayCrossfeed", -100 }, { "delayMix", 0.25f },
        { "reverbSize", 0.55f }, { "reverbDamping", 0.5f }, { "reverbWidth", 1 }, { "reverbMix", 0.25f },
        // SOFT KEYS
        { "fineTune2", 5 }, { "level2", -3.9815f }, { "filterFreq", 98.3695f }, { "filterResonance", 4 }, { "ampAttack", 0.012f },
        { "ampDecay", 0.35f }, { "ampSustain", 70 }, { "ampRelease", 0.4f }, { "ampVelocity", 55 }, { "chorusMix", 0.22f },
        { "masterLevel", -6 },
        // KICK DEEP
        { "tune1", -31 }, { "masterLevel", -5 }, { "ampAttack", 0.001f }, { "ampDecay", 0.45f }, { "ampSustain", 0 },
        { "ampRelease", 0.45f }, { "ampVelocity", 30 }, { "modAttack1", 0 }, { "modDecay1", 0.07f }, { "modSustain1", 0 },
        { "modRelease1", 0.07f } };

    // Writes only what is already in the edit's tree, so callers flush the plug-in first.
    juce::String savedXml (te::Edit& edit)
    {
        return edit.state.toXmlString();
    }

    // Searches depth first and returns the first PLUGIN node whose type is 4osc, or an invalid
    // tree if there is none. The result still belongs to the parsed edit, so callers pass a
    // createCopy of it to a new Rig.
    juce::ValueTree firstSynthTree (const juce::ValueTree& editState)
    {
        // A named std::function is needed here because the lambda calls itself through the
        // captured reference; the stated return type lets the empty braces become an invalid tree.
        std::function<juce::ValueTree (const juce::ValueTree&)> find = [&] (const juce::ValueTree& v) -> juce::ValueTree
        {
            if (v.hasType (te::IDs::PLUGIN) && v[te::IDs::type].toString() == "4osc")
                return v;
            // Stops at the first valid hit, so later siblings are not visited once a synth has
            // been found.
            for (auto c : v)
                if (auto f = find (c); f.isValid())
                    return f;
            return {};
        };
        return find (editState);
    }
}

using namespace fourosc_state_test;

TEST_F (EngineFourOscState, ATreeOfType4oscMakesTheSynthWithItsParametersInOrder)
{
    Rig rig;
    // Must come before synth(), which hands out a reference to the plug-in.
    ASSERT_NE (rig.plugin, nullptr) << "the plug-in cache made no FourOscPlugin";
    auto& s = rig.synth();
    EXPECT_EQ (s.getPluginType(), "4osc");
    EXPECT_TRUE (s.isSynth());
    EXPECT_EQ (s.getNumOscillators(), 4);
    EXPECT_EQ (s.getNumLfos(), 2);
    EXPECT_EQ (s.getNumModEnvs(), 2);

    auto params = s.getAutomatableParameters();
    // Fatal on purpose: the loop below indexes both lists up to 67 and would run past the end of a
    // shorter parameter list.
    ASSERT_EQ (params.size(), 68);
    for (int i = 0; i < 68; ++i)
        EXPECT_EQ (params[i]->paramID, expectedIds[i]) << i;

    // The three are reverbMix, delayMix and chorusMix, which share one displayed name.
    EXPECT_EQ (countNamed (s, "Mix"), 3);
    // Only masterLevel may be called plain "level"; the oscillator levels need names that differ
    // from it.
    EXPECT_EQ (countNamed (s, "level"), 1);
    for (auto* p : params)
        if (p->getParameterName().equalsIgnoreCase ("level"))
            EXPECT_EQ (p->paramID, "masterLevel");
    // The space keeps the name "Tune 1" from equalling the id "tune1", even when case is ignored.
    EXPECT_EQ (s.getKnob ("tune1")->getParameterName(), "Tune 1");

    // No name but the three mixes is shared, and no name is another knob's id.
    for (auto* p : params)
    {
        // A count of 1 is the knob finding itself, so any second match is a clash.
        if (p->getParameterName() != "Mix")
            EXPECT_EQ (countNamed (s, p->getParameterName()), 1) << p->getParameterName();
        // Skipping p itself allows a knob's name to equal its own id; what is ruled out is a text
        // that means one knob by name and another by id.
        for (auto* q : params)
            if (q != p)
                EXPECT_FALSE (q->paramID.equalsIgnoreCase (p->getParameterName())) << p->paramID;
    }

    // Compared exactly, not within a tolerance, because the INIT cutoff in presetKnobs is this
    // same number and has to fit inside the range.
    EXPECT_EQ (s.filterFreq->getValueRange().getEnd(), 135.07623291015625f);
}

// Covers the whole table, factory sounds included, so a narrowed range or a coarser step that
// would alter a preset value on loading shows up here.
TEST_F (EngineFourOscState, EveryInitAndFactoryKnobValueLiesInItsRange)
{
    Rig rig;
    for (auto& [id, value] : presetKnobs)
    {
        auto p = rig.synth().getKnob (id);
        ASSERT_NE (p, nullptr) << id;
        EXPECT_GE (value, p->valueRange.start) << id;
        EXPECT_LE (value, p->valueRange.end) << id;
        // Snapping must give the value back. Near 135 neighbouring floats lie about 1.5e-5 apart,
        // so this tolerance in effect demands an exact match there, while small values may differ
        // by a rounding error.
        EXPECT_NEAR (p->valueRange.snapToLegalValue (value), value, 1.0e-6) << id << " is not a legal step";
    }
}

TEST_F (EngineFourOscState, AnUntouchedSynthReadsTheInitKnobsAndSwitches)
{
    // A bare tree with nothing but its type, so each value read below is the plug-in's own
    // default. A plain Rig would start from the creation state, which stores other values, such as
    // a bend of 12 instead of 2.
    Rig rig (juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, "4osc", nullptr));
    auto& s = rig.synth();
    for (auto& [id, value] : presetKnobs)
    {
        // fineTune2 is the first row of SOFT KEYS and is absent from the INIT rows, so it marks
        // where they end. Adding it to INIT, or moving the factory rows, would break this stop.
        if (juce::String (id) == "fineTune2")
            break;   // the factory sounds follow
        EXPECT_NEAR (s.getKnob (id)->getCurrentValue(), value, 1.0e-5) << id;
    }
    EXPECT_EQ (s.oscParams[0]->waveShapeValue.get(), 3);
    EXPECT_EQ (s.oscParams[1]->waveShapeValue.get(), 0);
    EXPECT_EQ (s.filterTypeValue.get(), 1);
    EXPECT_EQ (s.filterSlopeValue.get(), 12);
    EXPECT_TRUE (s.ampAnalogValue.get());
    EXPECT_EQ (s.voiceModeValue.get(), 2);
    EXPECT_EQ (s.voicesValue.get(), 32);
    EXPECT_EQ (s.lfoParams[0]->waveShapeValue.get(), 1);
    EXPECT_FLOAT_EQ (s.delayValue.get(), 1.0f);
    EXPECT_EQ (s.bendSemitonesValue.get(), 2);
    EXPECT_FALSE (s.ccRestValue.get());
}

TEST_F (EngineFourOscState, TheCreationStateReadsItsTenRoutes)
{
    Rig rig;
    auto& s = rig.synth();
    // Controller n is source 8 + n, since sources 0 to 7 are the LFOs, envelopes, MPE and note
    // sources. This is CC74 to the cutoff; the next line is CC1 to the depth of the first LFO.
    EXPECT_EQ (s.getModulationDepth (8 + 74, s.filterFreq.get()), 1.0f);
    EXPECT_EQ (s.getModulationDepth (8 + 1, s.lfoParams[0]->depth.get()), 1.0f);
    // Two routes for each oscillator: CC11 to its level, and source 0, lfo1, to its fine tune.
    // With the two routes above that makes 2 + 4 × 2 = 10.
    for (int o = 0; o < 4; ++o)
    {
        EXPECT_EQ (s.getModulationDepth (8 + 11, s.oscParams[(size_t) o]->level.get()), 1.0f);
        EXPECT_FLOAT_EQ (s.getModulationDepth (0, s.oscParams[(size_t) o]->fineTune.get()), 0.15f);
    }

    int routes = 0;
    // Counts over every target, so a stray extra route fails the test even though the expected
    // ones are present. A depth below -1 means no route, hence the comparison with -1 and not with
    // 0.
    for (auto* target : s.getModulationTargets())
        for (auto d : s.getModulationDepths (target))
            routes += d >= -1.0f ? 1 : 0;
    EXPECT_EQ (routes, 10);
    // These two come from the creation state: on a bare tree the same switches read false and 2.
    EXPECT_TRUE (s.ccRestValue.get());
    EXPECT_EQ (s.bendSemitonesValue.get(), 12);
}

TEST_F (EngineFourOscState, MatrixRules)
{
    EXPECT_EQ (te::FourOscPlugin::idToModulationSource ("cc74"), 8 + 74);
    // Source ids are case sensitive, unlike the name comparison in countNamed, and an unknown id
    // gives -1.
    EXPECT_EQ (te::FourOscPlugin::idToModulationSource ("CC74"), -1);
    EXPECT_EQ (te::FourOscPlugin::idToModulationSource ("bogus"), -1);
    // Checks both directions at the edges of the numbering: cc0 is 8 and cc127 is 8 + 127 = 135,
    // which makes 136 the first index past the end.
    const std::pair<const char*, int> named[] = { { "lfo1", 0 }, { "lfo2", 1 }, { "env1", 2 }, { "env2", 3 }, { "mpePressure", 4 },
                                                  { "mpeTimbre", 5 }, { "midiNote", 6 }, { "midiVelocity", 7 }, { "cc0", 8 }, { "cc127", 135 } };
    for (auto& [id, index] : named)
    {
        EXPECT_EQ (te::FourOscPlugin::idToModulationSource (id), index) << id;
        EXPECT_EQ (te::FourOscPlugin::modulationSourceToID (index), id);
    }
    EXPECT_EQ (te::FourOscPlugin::modulationSourceToID (136), "");

    Rig rig;
    auto& s = rig.synth();
    auto* pan2 = s.oscParams[1]->pan.get();
    // Source 2 is env1. Depths run from -1 to 1, and anything lower is the mark for "no route", so
    // the lower limit must be tested on both sides.
    s.setModulationDepth (2, pan2, -1.0f);
    EXPECT_TRUE (s.isModulated (2, pan2));        // −1 is still a route
    s.setModulationDepth (2, pan2, -1.01f);
    EXPECT_FALSE (s.isModulated (2, pan2));       // below −1 is none
    // Too large a depth is held to 1, whereas one that is too small removes the route.
    s.setModulationDepth (2, pan2, 1.7f);
    EXPECT_EQ (s.getModulationDepth (2, pan2), 1.0f);
    s.clearModulation (2, pan2);
    EXPECT_FALSE (s.isModulated (2, pan2));

    // The master level, the effects and the glide are never targets; setting them changes nothing.
    for (auto id : { "masterLevel", "reverbMix", "delayFeedback", "chorusMix", "distortion", "legato" })
    {
        auto p = s.getKnob (id);
        EXPECT_FALSE (s.isModulationTarget (p.get())) << id;
        s.setModulationDepth (0, p.get(), 0.5f);
        EXPECT_FALSE (s.isModulated (0, p.get())) << id;
    }
    // Size, first and last together pin the targets to the leading part of expectedIds, from tune1
    // to filterVelocity.
    EXPECT_EQ (s.getModulationTargets().size(), 54);
    EXPECT_EQ (s.getModulationTargets().getFirst()->paramID, "tune1");
    EXPECT_EQ (s.getModulationTargets().getLast()->paramID, "filterVelocity");
}

TEST_F (EngineFourOscState, ARouteSavesReloadsAndUndoesWithItsTransaction)
{
    Rig rig;
    auto& s = rig.synth();
    auto& um = rig.edit->getUndoManager();
    // Drops what building the rig may have recorded, so the undo below can only reach the new
    // route.
    um.clearUndoHistory();

    um.beginNewTransaction ("set synth modulation");
    s.setModulationDepth (2, s.oscParams[1]->pan.get(), 0.4f);
    // Flushed before the next transaction opens, so that whatever the flush writes belongs to the
    // same undo step as the route.
    s.flushPluginStateToValueTree();
    um.beginNewTransaction();

    auto xml = savedXml (*rig.edit);
    auto reloaded = firstSynthTree (juce::ValueTree::fromXml (xml));
    ASSERT_TRUE (reloaded.isValid());
    {
        Rig again (reloaded.createCopy());
        ASSERT_NE (again.plugin, nullptr);
        EXPECT_FLOAT_EQ (again.synth().getModulationDepth (2, again.synth().oscParams[1]->pan.get()), 0.4f);
        // A route from the creation state must come back too, which shows that saving the new one
        // did not replace the matrix.
        EXPECT_FLOAT_EQ (again.synth().getModulationDepth (8 + 74, again.synth().filterFreq.get()), 1.0f);
    }

    ASSERT_TRUE (um.undo());
    EXPECT_FALSE (s.isModulated (2, s.oscParams[1]->pan.get()));
    EXPECT_TRUE (s.isModulated (8 + 74, s.filterFreq.get())) << "undo only takes the new route";
    // Redo must bring back the depth in the live synth, not just in the saved tree.
    ASSERT_TRUE (um.redo());
    EXPECT_FLOAT_EQ (s.getModulationDepth (2, s.oscParams[1]->pan.get()), 0.4f);
}

TEST_F (EngineFourOscState, KnobsSwitchesAndUnknownPropertiesSurviveSaveAndLoad)
{
    Rig rig;
    auto& s = rig.synth();
    // Neither the property nor the child is known to the plug-in; both must pass through the flush
    // and reload untouched.
    s.state.setProperty ("qorSomethingNewer", "kept", nullptr);
    s.state.appendChild (juce::ValueTree ("FUTURECHILD").setProperty ("x", 3, nullptr), nullptr);

    rig.set ("tune2", 7.0f);
    rig.set ("filterResonance", 33.0f);
    rig.set ("masterLevel", -12.5f);
    // The switch values differ from the defaults wherever those are checked above, for example
    // slope 24 against 12 and voices 7 against 32, so a switch that was not saved cannot pass by
    // falling back.
    s.oscParams[2]->waveShapeValue = 5;
    s.oscParams[2]->voicesValue = 6;
    s.filterTypeValue = 4;
    s.filterSlopeValue = 24;
    s.ampAnalogValue = false;
    s.lfoParams[1]->waveShapeValue = 6;
    s.lfoParams[1]->syncValue = true;
    s.lfoParams[1]->beatValue = 2.0f;
    s.voiceModeValue = 1;
    s.voicesValue = 7;
    s.distortionOnValue = true;
    s.chorusOnValue = true;
    s.delayOnValue = true;
    s.reverbOnValue = true;
    s.delayValue = 0.75f;
    s.pitchModSmoothValue = true;
    s.phaseResetValue = true;
    s.bendSemitonesValue = 5;
    s.flushPluginStateToValueTree();

    auto reloaded = firstSynthTree (juce::ValueTree::fromXml (savedXml (*rig.edit)));
    Rig again (reloaded.createCopy());
    auto& t = again.synth();
    EXPECT_FLOAT_EQ (t.getKnob ("tune2")->getCurrentValue(), 7.0f);
    EXPECT_FLOAT_EQ (t.getKnob ("filterResonance")->getCurrentValue(), 33.0f);
    EXPECT_FLOAT_EQ (t.getKnob ("masterLevel")->getCurrentValue(), -12.5f);
    EXPECT_EQ (t.oscParams[2]->waveShapeValue.get(), 5);
    EXPECT_EQ (t.oscParams[2]->voicesValue.get(), 6);
    EXPECT_EQ (t.filterTypeValue.get(), 4);
    EXPECT_EQ (t.filterSlopeValue.get(), 24);
    EXPECT_FALSE (t.ampAnalogValue.get());
    EXPECT_EQ (t.lfoParams[1]->waveShapeValue.get(), 6);
    EXPECT_TRUE (t.lfoParams[1]->syncValue.get());
    EXPECT_FLOAT_EQ (t.lfoParams[1]->beatValue.get(), 2.0f);
    EXPECT_EQ (t.voiceModeValue.get(), 1);
    EXPECT_EQ (t.voicesValue.get(), 7);
    EXPECT_TRUE (t.distortionOnValue.get() && t.chorusOnValue.get() && t.delayOnValue.get() && t.reverbOnValue.get());
    EXPECT_FLOAT_EQ (t.delayValue.get(), 0.75f);
    EXPECT_TRUE (t.pitchModSmoothValue.get());
    EXPECT_TRUE (t.phaseResetValue.get());
    EXPECT_EQ (t.bendSemitonesValue.get(), 5);
    // Never set in this test: it must survive from the creation state, as a missing value would
    // read false.
    EXPECT_TRUE (t.ccRestValue.get());
    EXPECT_EQ (t.state["qorSomethingNewer"].toString(), "kept");
    EXPECT_EQ ((int) t.state.getChildWithName ("FUTURECHILD")["x"], 3);
    // No route was added, so the ten of the creation state must come back without loss or
    // duplicates.
    EXPECT_EQ (t.state.getChildWithName ("MODMATRIX").getNumChildren(), 10);
}

TEST_F (EngineFourOscState, AKnobMoveUndoesThroughTheEditsUndoManager)
{
    Rig rig;
    auto& um = rig.edit->getUndoManager();
    // The knob and the wave shape change inside one transaction, so the single undo below must
    // restore both: 60 to the INIT cutoff, and 1 to 3.
    um.beginNewTransaction ("knob");
    rig.set ("filterFreq", 60.0f);
    rig.synth().oscParams[0]->waveShapeValue = 1;
    um.beginNewTransaction();
    ASSERT_TRUE (um.undo());
    EXPECT_FLOAT_EQ (rig.synth().filterFreq->getCurrentValue(), 135.07623291015625f);
    EXPECT_EQ (rig.synth().oscParams[0]->waveShapeValue.get(), 3);
}

TEST_F (EngineFourOscState, BadStoredValuesReadHeldAndUnknownRowsStay)
{
    auto v = creationState();
    // Both values lie outside their ranges and must read as the nearest end: 500 as about 135.08,
    // and -400 as -100.
    v.setProperty ("filterFreq", 500.0, nullptr);
    v.setProperty ("level1", -400.0, nullptr);
    // A ValueTree is a handle to shared data, so rows appended to mm also appear in v, which the
    // Rig then loads.
    auto mm = v.getChildWithName ("MODMATRIX");
    // Three ways for a row to be unusable: an unknown source, an unknown parameter, and a real
    // parameter that is not a modulation target.
    juce::ValueTree bogus ("MODMATRIXITEM");
    bogus.setProperty ("modParam", "pan1", nullptr).setProperty ("modItem", "bogus", nullptr).setProperty ("modDepth", 0.5, nullptr);
    juce::ValueTree noParam ("MODMATRIXITEM");
    noParam.setProperty ("modParam", "pan9", nullptr).setProperty ("modItem", "lfo2", nullptr).setProperty ("modDepth", 0.5, nullptr);
    juce::ValueTree notTarget ("MODMATRIXITEM");
    notTarget.setProperty ("modParam", "masterLevel", nullptr).setProperty ("modItem", "lfo2", nullptr).setProperty ("modDepth", 0.5, nullptr);
    mm.appendChild (bogus, nullptr);
    mm.appendChild (noParam, nullptr);
    mm.appendChild (notTarget, nullptr);

    Rig rig (v);
    auto& s = rig.synth();
    EXPECT_EQ (s.filterFreq->getCurrentValue(), 135.07623291015625f);
    EXPECT_EQ (s.getKnob ("level1")->getCurrentValue(), -100.0f);
    // The unknown source must not fall back to index 0, nor the masterLevel row become a route
    // from lfo2, which is index 1.
    EXPECT_FALSE (s.isModulated (0, s.oscParams[0]->pan.get()));
    EXPECT_FALSE (s.isModulated (1, s.masterLevel.get()));

    // A flush with a new route keeps the three rows it cannot read, as they were.
    s.setModulationDepth (3, s.oscParams[3]->pan.get(), -0.5f);
    s.flushPluginStateToValueTree();
    auto saved = s.state.getChildWithName ("MODMATRIX");
    // Ten routes from the creation state, three unusable rows and the new one from env2 to pan4:
    // 10 + 3 + 1 = 14.
    EXPECT_EQ (saved.getNumChildren(), 14);
    int kept = 0;
    for (auto item : saved)
        if (item["modItem"].toString() == "bogus" || item["modParam"].toString() == "pan9" || item["modParam"].toString() == "masterLevel")
            ++kept;
    EXPECT_EQ (kept, 3);
}

TEST_F (EngineFourOscState, UnknownSwitchNumbersReadAsTheNearestTableEntry)
{
    Rig rig;
    // The numbers stored here include ones outside the tables, above and below, and a slope
    // between the two values 12 and 24. Rendering afterwards shows that the synth still runs with
    // them.
    rig.setState ("waveShape1", 7);
    rig.setState ("filterType", 9);
    rig.setState ("voiceMode", -3);
    rig.setState ("lfoWaveShape1", 12);
    rig.setState ("filterSlope", 18);
    rig.setState ("masterLevel", 0.0);
    rig.setState ("ampAnalog", false);
    rig.setState ("phaseReset", true);
    rig.setState ("lfoDepth1", 0.0);

    // A noise wave (7 held to 5) through a notch, in mono mode: sound, and just one voice.
    auto out = rig.render (0.3, { on (0.0, 60), on (0.1, 64) });
    // Measured between 0.05 and 0.1 seconds, after the first note starts and before the second one
    // does.
    EXPECT_GT (rmsOf (out, 0, secs (0.05), secs (0.1)), 0.05);
    // The second note starts without a note-off for the first, so a single active voice shows that
    // voice mode -3 was read as mono.
    EXPECT_EQ (rig.synth().getNumActiveVoices(), 1);
}

TEST_F (EngineFourOscState, RestoringAStoredStateBringsItsKnobsSwitchesAndRoutes)
{
    Rig source, target;
    source.set ("filterFreq", 70.0f);
    source.synth().oscParams[3]->waveShapeValue = 2;
    source.synth().setModulationDepth (3, source.synth().oscParams[2]->detune.get(), 0.7f);
    // The restore reads the source's tree, so the new route has to be flushed into it first.
    source.synth().flushPluginStateToValueTree();

    auto& um = target.edit->getUndoManager();
    // The restore is wrapped in a transaction of the target's own undo manager; the source belongs
    // to another edit and plays no part in the undo.
    um.beginNewTransaction ("preset");
    target.synth().restorePluginStateFromValueTree (source.synth().state);
    um.beginNewTransaction();
    auto& t = target.synth();
    EXPECT_FLOAT_EQ (t.filterFreq->getCurrentValue(), 70.0f);
    EXPECT_EQ (t.oscParams[3]->waveShapeValue.get(), 2);
    EXPECT_FLOAT_EQ (t.getModulationDepth (3, t.oscParams[2]->detune.get()), 0.7f);

    // One undo must take back the whole restore, both the matrix route and the wave shape, and the
    // live synth has to follow the tree.
    ASSERT_TRUE (um.undo());
    EXPECT_FALSE (t.isModulated (3, t.oscParams[2]->detune.get()));
    EXPECT_EQ (t.oscParams[3]->waveShapeValue.get(), 0);
}
