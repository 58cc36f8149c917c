// Hosted VST3 plug-ins on tracks: levels, timing, state across save and load, parameters,
// programs, refusal and missing files, sidechain inputs. Asserted on rendered samples of
// the test plug-ins the build makes.
#include "HostedPluginTestSupport.h"

#include "engine/model/automation/AutomationCurve.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/midi/MidiList.h"
#include "tests/support/MessageLoop.h"

using namespace hosted_test;

namespace hosted_plugin_tests
{
    /** Refuses to load plug-ins of one name, ignoring case, as the workstation's quarantine does. */
    struct RefusingBehaviour : public te::EngineBehaviour
    {
        // True lets the plug-in load. Clearing the name allows every plug-in that has a name,
        // which is how a test lifts the refusal.
        bool shouldLoadPlugin (const juce::PluginDescription& d) override   { return ! d.name.equalsIgnoreCase (refused); }
        // Read at each question, so a change made after the engine took ownership holds from the
        // next load on.
        juce::String refused;
    };

    /** Counts the changes of a tree's "process" property. */
    struct ProcessChangeCounter : public juce::ValueTree::Listener
    {
        // JUCE ties a listener to the ValueTree object it was added to, not to the shared data
        // behind it. The counter therefore keeps its own ValueTree as a member and listens through
        // that one, and takes itself off again in the destructor.
        explicit ProcessChangeCounter (juce::ValueTree v) : tree (v)    { tree.addListener (this); }
        ~ProcessChangeCounter() override                                { tree.removeListener (this); }
        void valueTreePropertyChanged (juce::ValueTree& t, const juce::Identifier& id) override
        {
            // A listener also hears of changes in the tree's children; comparing the tree keeps
            // those out of the count.
            if (t == tree && id == te::IDs::process)
                ++count;
        }
        juce::ValueTree tree;
        int count = 0;
    };

    // Puts a text in the plug-in's own state, which tests read back after a load to see that the
    // state itself travelled.
    inline void setFreeText (te::ExternalPlugin& p, const juce::String& text)
    {
        changeOwnState (p, [&] (juce::XmlElement& x) { x.setAttribute ("text", text); });
    }

    // Gives an empty string both when there is no state and when it has no text, so compare it
    // with a text that is not empty.
    inline juce::String freeText (te::ExternalPlugin& p)
    {
        auto own = ownState (p);
        return own != nullptr ? own->getStringAttribute ("text") : juce::String();
    }
}

using namespace hosted_plugin_tests;

class EngineHostedPlugin : public HostedTest {};

TEST_F (EngineHostedPlugin, GainRendersExactlyAndSurvivesSaveAndLoad)
{
    // The samples written to the track are kept as the reference, so each level is measured
    // against the input and not against a fixed number.
    auto source = addSine (track());
    auto* gain = host (*edit, track(), testPlugin ("QTestGain"));
    ASSERT_NE (gain, nullptr);
    ASSERT_NE (gain->getAudioPluginInstance(), nullptr);
    EXPECT_FALSE (gain->isSynth());
    EXPECT_EQ (gain->getName(), "QTestGain");
    EXPECT_EQ (gain->getVendor(), "Quorvel Tests");

    setGainDb (*gain, 6.0);
    // Set after the gain on purpose: changing the state's XML must leave the 6 dB in place, which
    // the render below confirms.
    setFreeText (*gain, "kept with the state");
    auto out = render_graph_test::render (*edit, 24000, 512);
    EXPECT_NEAR (gainDb (out, source, 1000, 24000), 6.0, 0.001);
    // Checks the sign and size of one sample as well: 6 dB is a factor of 10^(6/20), about 1.995.
    EXPECT_NEAR (out.getSample (0, 5000) / source.getSample (0, 5000), std::pow (10.0, 6.0 / 20.0), 1.0e-3);

    // Declared before the loaded edit, so that it is destroyed after it. A separate engine makes
    // sure that what comes back was read from the file.
    te::Engine other ("QuorvelHostedTestsOther");
    auto loaded = saveAndLoad (*edit, other, home().getChildFile ("gain.tracktionedit"));
    ASSERT_NE (loaded, nullptr);

    auto tree = findHostedTree (loaded->state);
    ASSERT_TRUE (tree.isValid());
    EXPECT_EQ (tree[te::IDs::type].toString(), "vst");
    EXPECT_EQ (tree[te::IDs::name].toString(), "QTestGain");
    EXPECT_EQ (tree[te::IDs::pluginFormat].toString(), "VST3");
    EXPECT_EQ (tree[te::IDs::filename].toString(), testPluginFile ("QTestGain").getFullPathName());
    EXPECT_EQ (tree[te::IDs::manufacturer].toString(), "Quorvel Tests");
    EXPECT_FALSE ((bool) tree[te::IDs::isInstrument]);
    // The id is stored as hexadecimal text, not as a number.
    EXPECT_EQ (tree[te::IDs::uniqueId].toString(), juce::String::toHexString (gain->getPluginDescription().uniqueId));

    // The stored state is the Base64 of what the instance gives.
    juce::MemoryBlock live;
    // Asks the original instance, which still runs in the first edit, and compares its bytes with
    // those decoded from the saved tree.
    gain->getAudioPluginInstance()->getStateInformation (live);
    EXPECT_EQ (te::ExternalPlugin::decodeState (tree[te::IDs::pluginState].toString()), live);

    auto* reloaded = hostedOn (*te::getAudioTracks (*loaded)[0]);
    ASSERT_NE (reloaded, nullptr);
    ASSERT_NE (reloaded->getAudioPluginInstance(), nullptr);
    EXPECT_EQ (freeText (*reloaded), "kept with the state");

    // Compared for equality, without a tolerance: with the same state, source and block size the
    // reloaded plug-in has to give the very same samples. Steps of 97 land on changing places
    // within the 512-sample blocks.
    auto again = render_graph_test::render (*loaded, 24000, 512);
    for (int i = 0; i < 24000; i += 97)
        ASSERT_EQ (again.getSample (0, i), out.getSample (0, i)) << i;
}

TEST_F (EngineHostedPlugin, ADisabledPluginIsBypassed)
{
    auto source = addSine (track());
    auto* gain = host (*edit, track(), testPlugin ("QTestGain"));
    ASSERT_NE (gain, nullptr);
    setGainDb (*gain, 6.0);
    gain->setEnabled (false);

    auto out = render_graph_test::render (*edit, 24000, 512);
    // Equality, since a bypassed plug-in must hand the audio through untouched; a plug-in still
    // working at 6 dB would nearly double it.
    for (int i = 0; i < 24000; i += 89)
        ASSERT_EQ (out.getSample (0, i), source.getSample (0, i)) << i;

    // Enabling again has to bring back the 6 dB without setting it anew, so being disabled must
    // not lose the value.
    gain->setEnabled (true);
    auto on = render_graph_test::render (*edit, 24000, 512);
    EXPECT_NEAR (gainDb (on, source, 1000, 24000), 6.0, 0.001);
}

TEST_F (EngineHostedPlugin, SynthPlaysANoteFromItsOwnSample)
{
    auto* synth = host (*edit, track(), testPlugin ("QTestSynth"));
    ASSERT_NE (synth, nullptr);
    EXPECT_TRUE (synth->isSynth());
    EXPECT_TRUE (synth->takesMidiInput());
    EXPECT_TRUE (synth->state[te::IDs::isInstrument]);

    // 120 BPM: 1.5 s is beat 3.
    auto clip = track().insertMIDIClip ("notes", { te::TimePosition(), te::TimePosition::fromSeconds (4.0) });
    // Beats 3 to 5 are 1.5 s to 2.5 s, or samples 72000 to 120000 at 48 kHz. Note 69 is the A of
    // 440 Hz, and the highest velocity gives the peak of 0.5 used below.
    clip->getSequence().addNote (69, te::BeatPosition::fromBeats (3.0), te::BeatDuration::fromBeats (2.0), 127, 0, nullptr);

    // Silence before the note; the sine's first sample (sin 0) on the note's own sample.
    auto out = render_graph_test::render (*edit, 144000, 512);
    // Sample 72000 is sin 0 and so silent; the first one above the threshold is the next. A note
    // placed one sample early or late would change this number.
    EXPECT_EQ (firstAbove (out, 1.0e-6f), 72001);

    // 440 Hz: count the rising zero crossings over one second of the note.
    int crossings = 0;
    // Starts one sample into the note because each step looks back at i - 1, and ends with the
    // note at sample 120000. One crossing may fall on either side of the window's edges, hence the
    // tolerance of 1.
    for (int i = 72001; i < 72000 + 48000; ++i)
        if (out.getSample (0, i - 1) < 0.0f && out.getSample (0, i) >= 0.0f)
            ++crossings;
    EXPECT_NEAR (crossings, 440, 1);

    // The sine itself, from its first sample.
    auto peak = 0.5f;
    // Checks phase and level, which counting crossings cannot. Near a zero crossing the sine moves
    // by about 0.029 per sample, so a shift of a single sample would far exceed the tolerance of
    // 0.0001.
    for (int i = 0; i < 2000; ++i)
        ASSERT_NEAR (out.getSample (0, 72000 + i), peak * std::sin (juce::MathConstants<double>::twoPi * 440.0 * i / rate), 1.0e-4) << i;
}

TEST_F (EngineHostedPlugin, ParametersFollowTheInstance)
{
    // Two seconds long, because the curve below steps at one second and both sides of the step are
    // measured.
    auto source = addSine (track(), 1000.0, 0.25f, 2.0);
    auto* gain = host (*edit, track(), testPlugin ("QTestGain"));
    ASSERT_NE (gain, nullptr);
    auto* instance = gain->getAudioPluginInstance();

    // One parameter per instance parameter, in its order, with the host's ids.
    auto params = gain->getAutomatableParameters();
    auto& hosted = instance->getParameters();
    // Has to hold before the loop, which uses one index for both lists.
    ASSERT_EQ (params.size(), hosted.size());
    for (int i = 0; i < hosted.size(); ++i)
    {
        // The instance lists its parameters by their base type; the id is only reachable through
        // the hosted type.
        auto* h = dynamic_cast<juce::HostedAudioProcessorParameter*> (hosted[i]);
        ASSERT_NE (h, nullptr);
        EXPECT_EQ (params[i]->paramID, h->getParameterID());
        EXPECT_EQ (params[i]->getParameterName(), hosted[i]->getName (1024));
        // Every parameter runs from 0 to 1 here, whatever its unit in the plug-in, so values in dB
        // have to be converted before they are set.
        EXPECT_EQ (params[i]->getValueRange(), juce::Range<float> (0.0f, 1.0f));
    }

    // The plug-in's own text and label.
    setGainDb (*gain, -6.0);
    auto* gainParam = paramNamed (*gain, "Gain");
    EXPECT_EQ (gainParam->getCurrentValueAsStringWithLabel(), "-6.00 dB");
    EXPECT_EQ (gainParam->getCurrentValueAsStringWithLabel(),
               instanceParamNamed (*gain, "Gain")->getCurrentValueAsText() + " " + instanceParamNamed (*gain, "Gain")->getLabel());

    auto* mode = paramNamed (*gain, "Mode");
    ASSERT_NE (mode, nullptr);
    EXPECT_TRUE (mode->isDiscrete());
    EXPECT_EQ (mode->getNumberOfStates(), 4);
    EXPECT_FALSE (gainParam->isDiscrete());

    // A curve on "Gain": 0 dB for the first second, -12 dB after it. The graph moves the
    // value once per block, to the curve's value at the block's end.
    auto& curve = gainParam->getCurve();
    // The gain covers 72 dB from -60 up, so a level is (dB + 60) / 72: 60/72 is 0 dB and 48/72 is
    // -12 dB. The second point holds 0 dB up to 0.99 s; without it the curve would slope down over
    // the whole first second.
    curve.addPoint (te::TimePosition(), 60.0f / 72.0f, 0.0f);
    curve.addPoint (te::TimePosition::fromSeconds (0.99), 60.0f / 72.0f, 0.0f);
    curve.addPoint (te::TimePosition::fromSeconds (1.0), 48.0f / 72.0f, 0.0f);
    auto out = render_graph_test::render (*edit, 96000, 512);
    // Stops at 47000 because the block from 47104 to 47616 ends at 0.992 s, where the curve is
    // already falling.
    EXPECT_NEAR (gainDb (out, source, 1000, 47000), 0.0, 0.001);
    EXPECT_NEAR (gainDb (out, source, 48128, 95000), -12.0, 0.001);
    // This block ends at 48128, or 1.0027 s, so all of it plays at -12 dB although most of its
    // samples lie before the step.
    EXPECT_NEAR (gainDb (out, source, 47616, 48128), -12.0, 0.001) << "the block that ends past the step";
    // Without points the curve no longer drives the gain, which could otherwise override the value
    // set next.
    curve.clear (nullptr);

    // A value the plug-in changes itself reaches the parameter and the next save.
    auto* instanceGain = instanceParamNamed (*gain, "Gain");
    instanceGain->setValueNotifyingHost (66.0f / 72.0f);
    // The plug-in's change reaches the parameter through the message loop, so the test has to pump
    // it. 66/72 stands for 6 dB.
    ASSERT_TRUE (qtest::pumpUntil ([&] { return std::abs (gainParam->getCurrentValue() - 66.0f / 72.0f) < 1.0e-6f; }, 5000));
    // The change only marks the stored state as out of date; flushState then writes it into the
    // tree.
    EXPECT_TRUE (gain->isStateFlushNeeded());
    edit->flushState();
    te::Engine other ("QuorvelHostedTestsParams");
    auto loaded = saveAndLoad (*edit, other, home().getChildFile ("params.tracktionedit"));
    auto* reloaded = hostedOn (*te::getAudioTracks (*loaded)[0]);
    ASSERT_NE (reloaded, nullptr);
    EXPECT_NEAR (paramNamed (*reloaded, "Gain")->getCurrentValue(), 66.0f / 72.0f, 1.0e-6f);
    EXPECT_EQ (paramNamed (*reloaded, "Gain")->paramID, gainParam->paramID);
}

TEST_F (EngineHostedPlugin, ProgramsChangeTheSoundAndTheState)
{
    auto source = addSine (track());
    auto* gain = host (*edit, track(), testPlugin ("QTestGain"));
    ASSERT_NE (gain, nullptr);

    ASSERT_EQ (gain->getNumPrograms(), 3);
    EXPECT_EQ (gain->getProgramName (0), "Unity");
    EXPECT_EQ (gain->getProgramName (1), "Half");
    EXPECT_EQ (gain->getProgramName (2), "Mute");

    // Brings the stored state up to date first, so that the difference found below comes from the
    // program change alone.
    edit->flushState();
    auto before = gain->state[te::IDs::pluginState].toString();
    gain->setCurrentProgram (1, true);
    EXPECT_EQ (gain->getCurrentProgram(), 1);
    // No flush lies between the program change and this line: setCurrentProgram itself has to
    // renew the stored state.
    EXPECT_NE (gain->state[te::IDs::pluginState].toString(), before);
    EXPECT_EQ ((int) gain->state[te::IDs::programNum], 1);

    auto out = render_graph_test::render (*edit, 24000, 512);
    // Half the amplitude is 20 * log10 (0.5), or -6.0206 dB.
    EXPECT_NEAR (gainDb (out, source, 1000, 24000), -6.0206, 0.001);

    auto* synth = host (*edit, track (1), testPlugin ("QTestSynth"));
    ASSERT_NE (synth, nullptr);
    // Asks for at least index 0, even if the synth reports no programs. The expected names count
    // from 1 while the indices count from 0.
    for (int i = 0; i < std::max (1, synth->getNumPrograms()); ++i)
        EXPECT_EQ (synth->getProgramName (i), "Program " + juce::String (i + 1));
}

TEST_F (EngineHostedPlugin, RefusedAndMissingPluginsPassAudioAndKeepTheirTrees)
{
    auto description = testPlugin ("QTestGain");
    auto source = addSine (track());
    auto* gain = host (*edit, track(), description);
    ASSERT_NE (gain, nullptr);
    setGainDb (*gain, -6.0);
    // Writes the -6 dB into the tree before the edit is saved and copied; the comparison and the
    // restored level below both rest on it.
    edit->flushState();
    auto editFile = home().getChildFile ("refused.tracktionedit");
    te::EditFileOperations (*edit).saveAs (editFile, true);
    // A ValueTree only refers to shared data, so a real copy is needed to hold on to the state as
    // it is now.
    auto storedTree = findHostedTree (edit->state).createCopy();

    auto behaviour = std::make_unique<RefusingBehaviour>();
    // Written in lower case to show that the refusal ignores case.
    behaviour->refused = "qtestgain";
    // The engine takes ownership of the behaviour in the next line; this pointer stays usable for
    // as long as that engine lives.
    auto* refusing = behaviour.get();
    te::Engine other (std::make_unique<te::PropertyStorage> ("QuorvelHostedRefused"), std::make_unique<te::UIBehaviour>(), std::move (behaviour));
    auto loaded = te::loadEditFromFile (other, editFile);
    ASSERT_NE (loaded, nullptr);
    auto& loadedTrack = *te::getAudioTracks (*loaded)[0];
    render_graph_test::makeUnity (loadedTrack.getVolumePlugin());
    auto* refused = hostedOn (loadedTrack);
    ASSERT_NE (refused, nullptr);
    // The plug-in object is on the track with its tree, only without an instance. Code that uses a
    // hosted plug-in has to expect this null.
    EXPECT_EQ (refused->getAudioPluginInstance(), nullptr);

    auto passed = render_graph_test::render (*loaded, 24000, 512);
    for (int i = 0; i < 24000; i += 101)
        ASSERT_EQ (passed.getSample (0, i), source.getSample (0, i)) << i;

    // Flushing without an instance must not replace the stored state with an empty one, or saving
    // the edit would lose the user's settings.
    loaded->flushState();
    EXPECT_TRUE (findHostedTree (loaded->state).isEquivalentTo (storedTree));

    // Allowed again: the instance comes back from the stored state.
    refusing->refused = {};
    // Attached after the load and before the reinitialising, so it counts only what the latter
    // does to the property.
    ProcessChangeCounter changes (refused->state);
    refused->forceFullReinitialise();
    ASSERT_NE (refused->getAudioPluginInstance(), nullptr);
    EXPECT_EQ (changes.count, 1);
    // The -6 dB was never set in this edit; it can only come from the stored state.
    auto restored = render_graph_test::render (*loaded, 24000, 512);
    EXPECT_NEAR (gainDb (restored, source, 1000, 24000), -6.0, 0.001);

    // The same tree with its bundle moved away (and unknown to the list): no instance, no crash.
    auto moved = home().getChildFile ("moved/QTestGain.vst3");
    // Works on a copy, because the bundle is deleted further down and the other tests still need
    // the built one.
    ASSERT_TRUE (testPluginFile ("QTestGain").copyDirectoryTo (moved));
    auto movedDescription = describe (*engine, "VST3", moved.getFullPathName());
    ASSERT_TRUE (movedDescription.has_value());
    auto* fromMoved = host (*edit, track (1), *movedDescription);
    ASSERT_NE (fromMoved->getAudioPluginInstance(), nullptr);
    edit->flushState();
    te::EditFileOperations (*edit).saveAs (editFile, true);
    // The plug-in belongs to the edit, so the pointer would dangle after the reset. The edit goes
    // before the folder, so that its instance is released before the bundle's files are deleted.
    fromMoved = nullptr;
    edit.reset();
    ASSERT_TRUE (moved.getParentDirectory().deleteRecursively());

    // A new settings name, so this engine's list has never heard of the moved bundle.
    te::Engine third ("QuorvelHostedMissing");
    auto missing = te::loadEditFromFile (third, editFile);
    ASSERT_NE (missing, nullptr);
    // The lost plug-in is on the second track; the first still holds the one whose bundle exists.
    auto* lost = hostedOn (*te::getAudioTracks (*missing)[1]);
    ASSERT_NE (lost, nullptr);
    EXPECT_EQ (lost->getAudioPluginInstance(), nullptr);
    // The tree keeps the path it was saved with, even though nothing is there any more.
    EXPECT_EQ (lost->state[te::IDs::filename].toString(), moved.getFullPathName());
}

TEST_F (EngineHostedPlugin, SidechainInputsComeAfterTheMainOnes)
{
    auto* gain = host (*edit, track(), testPlugin ("QTestGain"));
    ASSERT_NE (gain, nullptr);
    EXPECT_TRUE (gain->canSidechain());
    juce::StringArray ins, outs;
    gain->getChannelNames (&ins, &outs);
    // Two main inputs and two for the sidechain, against two outputs.
    EXPECT_EQ (ins.size(), 4);
    EXPECT_EQ (outs.size(), 2);

    // Fully on the key signal: the outputs should then carry what arrives on the sidechain inputs.
    paramNamed (*gain, "Key mix")->setParameter (1.0f, juce::sendNotificationSync);
    te::PluginInitialisationInfo info { te::TimePosition(), rate, 512 };
    gain->baseClassInitialise (info);

    auto tone = qtest::audio::sine (500.0, 0.3f, 512.0 / rate, rate);
    juce::AudioBuffer<float> block (4, 512);
    block.clear();
    // Channels 0 and 1 stay silent and 2 and 3 carry the tone. If the plug-in took the first pair
    // for its sidechain, the output would not match the tone.
    for (int ch = 2; ch < 4; ++ch)
        block.copyFrom (ch, 0, tone, ch - 2, 0, 512);

    te::PluginRenderContext rc;
    rc.destBuffer = &block;
    rc.bufferNumSamples = 512;
    // Called directly, without a graph, so the test itself has to initialise before and
    // deinitialise after. The block is both input and output: the result replaces the main
    // channels 0 and 1.
    gain->applyToBuffer (rc);
    gain->baseClassDeinitialise();

    for (int i = 0; i < 512; i += 7)
        for (int ch = 0; ch < 2; ++ch)
            ASSERT_NEAR (block.getSample (ch, i), tone.getSample (ch, i), 1.0e-6f) << i;

    auto* synth = host (*edit, track (1), testPlugin ("QTestSynth"));
    ASSERT_NE (synth, nullptr);
    EXPECT_FALSE (synth->canSidechain());
    // Emptied so that the counts below are those of the synth alone.
    ins.clear();
    outs.clear();
    synth->getChannelNames (&ins, &outs);
    EXPECT_EQ (ins.size(), 0);
    EXPECT_EQ (outs.size(), 2);
}
