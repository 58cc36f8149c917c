// The multi-sound sampler's stored sounds: what a "sampler" tree makes, adding and
// refusing sounds, every field through its setter with one undo step each, and the
// "SOUND" children through save and load.
#include "SamplerTestSupport.h"
#include "UndoSteps.h"

#include "engine/model/EditFileOperations.h"
#include "engine/model/PluginCache.h"

using namespace sampler_test;

// Adds a save-and-load round trip to the shared sampler fixture, whose edit, sampler and engine
// the tests use directly. Sounds are addressed by index and live as children of the sampler's
// state tree, so the tests check both the getters and the tree itself. GoogleTest builds a new
// fixture object for each test, so no test can count on sounds added by another.
class EngineSamplerModel : public SamplerEditTest
{
protected:
    /** Saves the edit to a file, loads it into a new edit and answers that edit's sampler. */
    te::SamplerPlugin* saveAndReload (std::unique_ptr<te::Edit>& loaded)
    {
        auto file = home().getChildFile ("kit.tracktionedit");
        // EXPECT is used because ASSERT returns without a value, which does not compile in a
        // function that returns a pointer. A failed save is recorded and the load still goes
        // ahead.
        EXPECT_TRUE (te::EditFileOperations (*edit).saveAs (file, true));
        auto id = edit->getProjectItemID();
        // The new edit is handed to the caller, who must keep it alive for as long as the returned
        // sampler pointer is used.
        loaded = te::Edit::createEdit ({ *engine, te::loadEditFromFile (*engine, file, id), id });
        // Only the first audio track is searched, so the sampler has to sit there to be found.
        auto* t = te::getAudioTracks (*loaded)[0];
        for (auto* p : t->pluginList.getPlugins())
            if (auto* s = dynamic_cast<te::SamplerPlugin*> (p))
                return s;
        // Null means the loaded track has no sampler, so callers must check before they use the
        // result.
        return nullptr;
    }
};

TEST_F (EngineSamplerModel, ASamplerTreeMakesTheSamplerAndFreshSoundsReadAsDefaults)
{
    // The "type" property is all the tree carries, so it alone has to select the plugin class.
    auto made = edit->getPluginCache().createNewPlugin (
        juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, "sampler", nullptr));
    ASSERT_NE (dynamic_cast<te::SamplerPlugin*> (made.get()), nullptr);
    EXPECT_EQ (made->getPluginType(), "sampler");
    EXPECT_TRUE (made->isSynth());
    EXPECT_TRUE (made->takesMidiInput());
    EXPECT_TRUE (engine->getPluginManager().getBuiltInTypeNames().contains (te::SamplerPlugin::xmlTypeName));

    // Outside the list every reader answers a new sound's default, and writes do nothing.
    EXPECT_EQ (sampler->getNumSounds(), 0);
    // With no sounds stored, 0 is already one past the end, so the three indexes cover below the
    // list, just past it and far past it.
    for (int index : { -1, 0, 7 })
    {
        sampler->setSoundGains (index, -3.0f, 0.5f);
        sampler->setSoundParams (index, 40, 30, 50);
        sampler->removeSound (index);
        EXPECT_EQ (sampler->getSoundName (index), "");
        EXPECT_EQ (sampler->getSoundMedia (index), "");
        EXPECT_EQ (sampler->getKeyNote (index), te::constants::samplerDefaultKeyNote);
        EXPECT_EQ (sampler->getMinKey (index), te::constants::samplerDefaultMinNote);
        EXPECT_EQ (sampler->getMaxKey (index), te::constants::samplerDefaultMaxNote);
        EXPECT_EQ (sampler->getSoundStartTime (index), 0.0);
        EXPECT_EQ (sampler->getSoundLength (index), 0.0);
        EXPECT_EQ (sampler->getSoundGainDb (index), 0.0f);
        EXPECT_EQ (sampler->getSoundPan (index), 0.0f);
        EXPECT_EQ (sampler->getSoundFineTune (index), 0.0f);
        EXPECT_EQ (sampler->getSoundChokeGroup (index), 0);
        EXPECT_FALSE (sampler->isSoundOpenEnded (index));
    }
    // The writes above must not have created a child for an index that does not exist.
    EXPECT_EQ (sampler->state.getNumChildren(), 0);
}

TEST_F (EngineSamplerModel, AddSoundTakesAudioFilesAndRefusesEverythingElse)
{
    auto tone = writeTone (home(), "tone", 440.0, 1.5);
    // A .wav name on plain text shows that the refusal comes from the content and not from the
    // extension.
    auto text = home().getChildFile ("notes.wav");
    ASSERT_TRUE (text.replaceWithText ("this is not audio, whatever its name says"));

    // An empty string means success; on refusal the same return value carries the error message.
    EXPECT_EQ (sampler->addSound (tone.getFullPathName(), "Tone", 0.25, 0.5, -3.0f), "");
    ASSERT_EQ (sampler->getNumSounds(), 1);
    EXPECT_EQ (sampler->getSoundName (0), "Tone");
    EXPECT_EQ (sampler->getSoundMedia (0), tone.getFullPathName());
    EXPECT_EQ (sampler->getSoundFile (0), tone);
    EXPECT_DOUBLE_EQ (sampler->getSoundStartTime (0), 0.25);
    EXPECT_DOUBLE_EQ (sampler->getSoundLength (0), 0.5);
    EXPECT_FLOAT_EQ (sampler->getSoundGainDb (0), -3.0f);
    EXPECT_TRUE (sampler->isSoundPlayable (0));

    // One undo step takes the sound away again.
    auto& undo = edit->getUndoManager();
    // Starts a transaction of its own for the second sound. Without it, undo could take back the
    // first sound as well and the count would drop below 1.
    undo.beginNewTransaction ("x");
    // Adding the same file a second time is allowed and makes a separate sound, so the count goes
    // from 1 to 2.
    EXPECT_EQ (sampler->addSound (tone.getFullPathName(), "Again", 0.0, 0.0, 0.0f), "");
    EXPECT_EQ (sampler->getNumSounds(), 2);
    ASSERT_TRUE (undo.undo());
    EXPECT_EQ (sampler->getNumSounds(), 1);

    // Four ways to fail: a file that is not audio, a file that does not exist, an empty path and a
    // path of spaces only.
    const juce::String refused[] { text.getFullPathName(), home().getChildFile ("gone.wav").getFullPathName(), "", "   " };
    for (auto& source : refused)
    {
        // A ValueTree is a reference to shared data, so a deep copy is needed; a plain assignment
        // would compare the tree with itself and always match.
        auto before = sampler->state.createCopy();
        auto error = sampler->addSound (source, "x", 0.0, 0.0, 0.0f);
        EXPECT_NE (error, "") << source;
        EXPECT_TRUE (sampler->state.isEquivalentTo (before)) << source;
    }
    // The message has to name the refused path, so that a user can tell which file failed.
    EXPECT_TRUE (sampler->addSound (text.getFullPathName(), "x", 0.0, 0.0, 0.0f).contains (text.getFullPathName()));
}

TEST_F (EngineSamplerModel, EveryFieldIsWrittenReadBackAndUndoneOneStepEach)
{
    auto a = writeTone (home(), "a", 440.0, 1.0);
    auto b = writeTone (home(), "b", 880.0, 1.0);
    ASSERT_EQ (sampler->addSound (a.getFullPathName(), "A", 0.0, 1.0, 0.0f), "");
    // The second sound is there for the "remove" step to take away, which leaves sound 0 in place
    // for the checks.
    ASSERT_EQ (sampler->addSound (a.getFullPathName(), "Other", 0.0, 1.0, 0.0f), "");

    // Each entry is expected to be one undo step. "remove" takes index 1 and comes last, so index
    // 0 means the same sound throughout. The lambdas capture by reference, so b must outlive the
    // run.
    const std::vector<undo_steps::Step> steps {
        { "params",     [&] { sampler->setSoundParams (0, 42, 40, 44); } },
        { "open ended", [&] { sampler->setSoundOpenEnded (0, true); } },
        { "media",      [&] { sampler->setSoundMedia (0, b.getFullPathName()); } },
        { "excerpt",    [&] { sampler->setSoundExcerpt (0, 0.125, 0.5); } },
        { "name",       [&] { sampler->setSoundName (0, "Hat"); } },
        { "gains",      [&] { sampler->setSoundGains (0, -6.5f, -0.25f); } },
        { "fine tune",  [&] { sampler->setSoundFineTune (0, 0.5f); } },
        { "choke",      [&] { sampler->setSoundChokeGroup (0, 3); } },
        { "remove",     [&] { sampler->removeSound (1); } },
    };

    // ASSERT leaves only this lambda, not the whole test; it keeps the getters below from being
    // read when the count is wrong.
    auto expectWritten = [&]
    {
        ASSERT_EQ (sampler->getNumSounds(), 1);
        EXPECT_EQ (sampler->getKeyNote (0), 42);
        EXPECT_EQ (sampler->getMinKey (0), 40);
        EXPECT_EQ (sampler->getMaxKey (0), 44);
        EXPECT_TRUE (sampler->isSoundOpenEnded (0));
        EXPECT_EQ (sampler->getSoundMedia (0), b.getFullPathName());
        EXPECT_DOUBLE_EQ (sampler->getSoundStartTime (0), 0.125);
        EXPECT_DOUBLE_EQ (sampler->getSoundLength (0), 0.5);
        EXPECT_EQ (sampler->getSoundName (0), "Hat");
        EXPECT_FLOAT_EQ (sampler->getSoundGainDb (0), -6.5f);
        EXPECT_FLOAT_EQ (sampler->getSoundPan (0), -0.25f);
        EXPECT_FLOAT_EQ (sampler->getSoundFineTune (0), 0.5f);
        EXPECT_EQ (sampler->getSoundChokeGroup (0), 3);
    };

    // The direct call that follows requires the run to finish with all nine steps applied, not
    // undone.
    undo_steps::runUndoRedo (sampler->state, edit->getUndoManager(), steps, expectWritten);
    expectWritten();

    // Stored as the sound's "SOUND" child, under the names the file keeps.
    auto sound = sampler->state.getChildWithName ("SOUND");
    EXPECT_EQ (sound["source"].toString(), b.getFullPathName());
    EXPECT_EQ ((int) sound["keyNote"], 42);
    EXPECT_EQ ((int) sound["chokeGroup"], 3);
    EXPECT_TRUE ((bool) sound["openEnded"]);
}

TEST_F (EngineSamplerModel, WritesAreHeldInTheirRanges)
{
    auto a = writeTone (home(), "a", 440.0, 1.0);
    // A negative start and length are raised to 0 and the gain is cut to its maximum; the sound is
    // still accepted, not refused.
    ASSERT_EQ (sampler->addSound (a.getFullPathName(), "A", -2.0, -1.0, 90.0f), "");
    EXPECT_EQ (sampler->getSoundStartTime (0), 0.0);
    EXPECT_EQ (sampler->getSoundLength (0), 0.0);
    EXPECT_EQ (sampler->getSoundGainDb (0), te::constants::samplerMaxGainDb);

    struct Case { int key, lo, hi; int wantKey, wantLo, wantHi; };
    // In the first case 200 and 300 come down to 127 and -5 goes up to 0. In the second the limits
    // arrive reversed, 70 to 30, and are stored swapped as 30 to 70, with key 50 unchanged.
    const Case notes[] { { 200, -5, 300, 127, 0, 127 }, { 50, 70, 30, 50, 30, 70 } };
    for (auto& c : notes)
    {
        sampler->setSoundParams (0, c.key, c.lo, c.hi);
        EXPECT_EQ (sampler->getKeyNote (0), c.wantKey);
        EXPECT_EQ (sampler->getMinKey (0), c.wantLo);
        EXPECT_EQ (sampler->getMaxKey (0), c.wantHi);
    }

    sampler->setSoundGains (0, -500.0f, -4.0f);
    EXPECT_EQ (sampler->getSoundGainDb (0), te::constants::samplerMinGainDb);
    EXPECT_EQ (sampler->getSoundPan (0), -1.0f);
    // Comparisons with NaN are false, so a simple clamp may let it through. It has to read back as
    // 0 dB, not as either limit, while the pan of 2 in the same call is still held to 1.
    sampler->setSoundGains (0, std::numeric_limits<float>::quiet_NaN(), 2.0f);
    EXPECT_EQ (sampler->getSoundGainDb (0), 0.0f);
    EXPECT_EQ (sampler->getSoundPan (0), 1.0f);
    sampler->setSoundFineTune (0, 100.0f);
    EXPECT_EQ (sampler->getSoundFineTune (0), te::constants::samplerMaxFineTuneSemitones);
    sampler->setSoundChokeGroup (0, 40);
    EXPECT_EQ (sampler->getSoundChokeGroup (0), te::constants::samplerMaxChokeGroup);
    // The group has a floor as well as a ceiling: -2 becomes 0, the value a new sound has.
    sampler->setSoundChokeGroup (0, -2);
    EXPECT_EQ (sampler->getSoundChokeGroup (0), 0);

    // Values written into the file by other programs are read in range as well.
    sampler->getSoundState (0).setProperty ("keyNote", 999, nullptr).setProperty ("chokeGroup", -7, nullptr);
    // These properties went straight into the tree, past the setters, so the getters have to apply
    // the limits themselves: 999 reads as 127 and -7 as 0.
    EXPECT_EQ (sampler->getKeyNote (0), 127);
    EXPECT_EQ (sampler->getSoundChokeGroup (0), 0);
}

TEST_F (EngineSamplerModel, SoundsSurviveSaveAndLoadWithWhatTheSamplerDoesNotKnow)
{
    auto a = writeTone (home(), "a", 440.0, 1.0);
    auto b = writeTone (home(), "b", 880.0, 1.0);
    ASSERT_EQ (sampler->addSound (a.getFullPathName(), "Closed Hat", 0.0, 1.0, -13.0f), "");
    ASSERT_EQ (sampler->addSound (b.getFullPathName(), "Open Hat", 0.1, 0.5, -12.0f), "");
    sampler->setSoundParams (0, 42, 42, 42);
    sampler->setSoundParams (1, 46, 45, 47);
    sampler->setSoundChokeGroup (0, 1);
    sampler->setSoundChokeGroup (1, 1);
    sampler->setSoundOpenEnded (1, true);
    sampler->setSoundGains (1, -12.0f, 0.3f);
    sampler->setSoundFineTune (1, -0.7f);
    // Adds an unknown property and an unknown child to a sound, then an unknown child beside the
    // sounds, to cover each place where foreign data could be lost.
    sampler->getSoundState (1).setProperty ("qorPadColour", "ff8800", nullptr);
    sampler->getSoundState (1).appendChild (juce::ValueTree ("QORPADNOTE").setProperty ("text", "keep me", nullptr), nullptr);
    sampler->state.appendChild (juce::ValueTree ("QORKITINFO").setProperty ("origin", "stock", nullptr), nullptr);

    // Taken after the last change and before the save, so the comparison covers everything set
    // above, foreign data included.
    auto before = sampler->state.createCopy();
    std::unique_ptr<te::Edit> loaded;
    auto* again = saveAndReload (loaded);
    ASSERT_NE (again, nullptr);
    EXPECT_TRUE (again->state.isEquivalentTo (before));

    // Still 2 although QORKITINFO is also a child of the tree, so the count cannot simply be the
    // number of children.
    ASSERT_EQ (again->getNumSounds(), 2);
    EXPECT_EQ (again->getSoundName (1), "Open Hat");
    EXPECT_EQ (again->getSoundMedia (1), b.getFullPathName());
    EXPECT_EQ (again->getKeyNote (1), 46);
    EXPECT_EQ (again->getMinKey (1), 45);
    EXPECT_EQ (again->getMaxKey (1), 47);
    EXPECT_DOUBLE_EQ (again->getSoundStartTime (1), 0.1);
    EXPECT_DOUBLE_EQ (again->getSoundLength (1), 0.5);
    EXPECT_FLOAT_EQ (again->getSoundGainDb (1), -12.0f);
    EXPECT_FLOAT_EQ (again->getSoundPan (1), 0.3f);
    EXPECT_FLOAT_EQ (again->getSoundFineTune (1), -0.7f);
    EXPECT_EQ (again->getSoundChokeGroup (0), 1);
    EXPECT_EQ (again->getSoundChokeGroup (1), 1);
    EXPECT_TRUE (again->isSoundOpenEnded (1));
    EXPECT_FALSE (again->isSoundOpenEnded (0));
    EXPECT_TRUE (again->isSoundPlayable (0) && again->isSoundPlayable (1));
    EXPECT_EQ (again->getSoundState (1)["qorPadColour"].toString(), "ff8800");
    EXPECT_EQ (again->getSoundState (1).getChildWithName ("QORPADNOTE")["text"].toString(), "keep me");

    // Other children of the sampler's tree are not sounds.
    EXPECT_EQ (again->state.getChildWithName ("QORKITINFO")["origin"].toString(), "stock");
    // Destroys the loaded edit while the fixture's own edit and engine still exist. The pointer in
    // again must not be used after this.
    loaded.reset();
}

TEST_F (EngineSamplerModel, ARestoredStateReplacesTheSoundsInOneUndoStep)
{
    auto a = writeTone (home(), "a", 440.0, 1.0);
    ASSERT_EQ (sampler->addSound (a.getFullPathName(), "Mine", 0.0, 1.0, 0.0f), "");

    // The preset's sounds carry only a source and a name, so a restore has to cope with every
    // other field being absent.
    juce::ValueTree preset (te::IDs::PLUGIN);
    for (auto* name : { "One", "Two" })
        preset.appendChild (juce::ValueTree ("SOUND").setProperty ("source", a.getFullPathName(), nullptr)
                                                      .setProperty ("name", name, nullptr), nullptr);

    auto& undo = edit->getUndoManager();
    // Separates the restore from the addSound call above; otherwise a single undo could remove
    // "Mine" too.
    undo.beginNewTransaction ("preset");
    sampler->restorePluginStateFromValueTree (preset);
    // Two and not three: the restored sounds take the place of "Mine" and are not appended to it.
    ASSERT_EQ (sampler->getNumSounds(), 2);
    EXPECT_EQ (sampler->getSoundName (1), "Two");
    // This one undo must both remove "One" and "Two" and bring "Mine" back.
    ASSERT_TRUE (undo.undo());
    ASSERT_EQ (sampler->getNumSounds(), 1);
    EXPECT_EQ (sampler->getSoundName (0), "Mine");
}
