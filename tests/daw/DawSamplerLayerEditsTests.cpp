// Adding, changing and removing the sampler's layers: the refusals that change nothing, the
// clamps, the report, the sound by velocity, and undo.
#include "tests/support/SamplerFixture.h"

namespace te = tracktion::engine;
using namespace sampler_fixture;

using DawSamplerLayerEdits = AppSamplerFixture;

TEST_F (DawSamplerLayerEdits, RefusalsNameTheProblemAndChangeNothing)
{
    auto tone = writeTone ("soft.wav", 330.0);
    auto text = home().getChildFile ("notes.txt");
    ASSERT_TRUE (text.replaceWithText ("not audio"));
    auto missing = home().getChildFile ("nowhere/gone.wav");

    // Sixteen layers fill the list, each on a key of its own.
    for (int i = 0; i < 16; ++i)
        ASSERT_EQ (sampler->addLayer (tone, 60, i, i, 1, 127, 0.0), "") << i;
    // Every refusal below is compared with this copy of the whole state, so a change to any
    // property would show, not only one to the layers.
    const auto full = sampler->state.createCopy();

    struct Case { std::function<juce::String()> call; juce::String answer; };
    // The first row also fixes the order of the checks: the list is already full, yet a missing
    // file is reported as missing and not as over the limit.
    const Case cases[] = {
        { [&] { return sampler->addLayer (missing, 60, 0, 127, 1, 127, 0.0); }, "sample not found: " + missing.getFullPathName() },
        { [&] { return sampler->addLayer (tone, 60, 0, 127, 1, 127, 0.0); }, "layer limit reached (16)" },
        { [&] { return sampler->removeLayer (-1); }, "no layer -1" },
        { [&] { return sampler->removeLayer (16); }, "no layer 16" },
        { [&] { return sampler->setLayer (16, juce::var (new juce::DynamicObject())); }, "no layer 16" },
    };
    for (auto& c : cases)
    {
        EXPECT_EQ (c.call(), c.answer);
        EXPECT_TRUE (sampler->state.isEquivalentTo (full)) << c.answer;
    }

    // The list is emptied first, or the limit would refuse the text file before anything tried to
    // read it.
    storeLayers (juce::var (juce::Array<juce::var>()));
    ASSERT_EQ (sampler->addLayer (tone, 60, 0, 127, 1, 127, 0.0), "");
    const auto one = sampler->state.createCopy();
    // The file exists, so it gets past the check for missing files and fails only when it is read
    // as audio. This answer gives just the file's name, not its path.
    EXPECT_EQ (sampler->addLayer (text, 60, 0, 127, 1, 127, 0.0), "could not read audio file: notes.txt");
    EXPECT_EQ (sampler->setLayer (3, juce::var (new juce::DynamicObject())), "no layer 3");
    EXPECT_TRUE (sampler->state.isEquivalentTo (one));
}

TEST_F (DawSamplerLayerEdits, FieldsAreClampedMergedAndReportedInOrder)
{
    auto tone = writeTone ("Soft Layer.wav", 330.0, 1.25);
    int index = -1;
    // Both ranges are passed the wrong way round, keys 72 to 48 and velocities 100 to 20. They
    // have to be stored in order, as 48 to 72 and 20 to 100.
    ASSERT_EQ (sampler->addLayer (tone, 64, 72, 48, 100, 20, -3.0, &index, 2, 5), "");
    EXPECT_EQ (index, 0);

    auto layer = sampler->layersArray()[0];
    EXPECT_EQ ((int) layer["loNote"], 48);
    EXPECT_EQ ((int) layer["hiNote"], 72);
    EXPECT_EQ ((int) layer["loVel"], 20);
    EXPECT_EQ ((int) layer["hiVel"], 100);

    // A patch with only the gain keeps every other field, and the gain is clamped.
    auto* patch = new juce::DynamicObject();
    // Patches and reports use names such as gain_db, while the stored layer uses gainDb. The value
    // 30 is beyond the range and is held to 12.
    patch->setProperty ("gain_db", 30);
    patch->setProperty ("source", "/elsewhere/other.wav");   // a patch never moves the file
    ASSERT_EQ (sampler->setLayer (0, juce::var (patch)), "");
    auto changed = sampler->layersArray()[0];
    EXPECT_DOUBLE_EQ ((double) changed["gainDb"], 12.0);
    for (auto* key : { "source", "rootNote", "loNote", "hiNote", "loVel", "hiVel", "keyFade", "velFade" })
        EXPECT_EQ (changed[key], layer[key]) << key;

    auto report = sampler->getLayersVar()[0];
    juce::StringArray keys;
    for (auto& p : report.getDynamicObject()->getProperties())
        keys.add (p.name.toString());
    // The comparison is strict about order as well as names, so a new field in the report has to
    // be added here in its place.
    EXPECT_EQ (keys, juce::StringArray ({ "index", "name", "source", "root_note", "lo_note", "hi_note", "lo_vel", "hi_vel",
                                          "gain_db", "key_fade", "vel_fade", "length_s", "loaded" }));
    EXPECT_EQ (report["name"].toString(), "Soft Layer");
    EXPECT_EQ ((int) report["root_note"], 64);
    EXPECT_EQ ((int) report["key_fade"], 2);
    EXPECT_EQ ((int) report["vel_fade"], 5);
    EXPECT_DOUBLE_EQ ((double) report["length_s"], 1.25);
    EXPECT_TRUE ((bool) report["loaded"]);

    // A layer whose file is gone reports no length.
    storeLayers (juce::var (juce::Array<juce::var> { te::SimplerPlugin::makeLayer (home().getChildFile ("gone.wav"), 60, 0, 127, 1, 127, 0, 0, 0) }));
    auto gone = sampler->getLayersVar()[0];
    EXPECT_FALSE (gone.hasProperty ("length_s"));
    EXPECT_FALSE ((bool) gone["loaded"]);
}

TEST_F (DawSamplerLayerEdits, VelocityChoosesTheLayerAndUndoTakesTheEditBack)
{
    // Without an attack the tone is at full level early, so the frequency can be measured from
    // sample 480 on.
    set ("attackMs", 0.0);
    // The main sample and the two layers have different pitches, so the measured frequency tells
    // which of them sounded: 440, 330 or 550 Hz.
    load (writeTone ("main.wav", 440.0));
    auto soft = writeTone ("soft.wav", 330.0);
    auto hard = writeTone ("hard.wav", 550.0);

    auto& um = edit->getUndoManager();
    // Each edit gets a transaction of its own, so that one undo takes back exactly one edit.
    um.beginNewTransaction();
    ASSERT_EQ (sampler->addLayer (soft, 60, 0, 127, 1, 63, 0.0), "");
    um.beginNewTransaction();
    ASSERT_EQ (sampler->addLayer (hard, 60, 0, 127, 64, 127, 0.0), "");

    // Velocity 40 falls in the range 1 to 63 and velocity 110 in 64 to 127, so the same key plays
    // a different layer each time.
    EXPECT_NEAR (frequencyOf (play ({ on (0, 60, 40) }, 9600), 480, 9000), 330.0, 1.0);
    EXPECT_NEAR (frequencyOf (play ({ on (0, 60, 110) }, 9600), 480, 9000), 550.0, 1.0);

    // Narrowing the soft layer to the low keys leaves the main sample above them.
    um.beginNewTransaction();
    auto* patch = new juce::DynamicObject();
    patch->setProperty ("hi_note", 59);
    ASSERT_EQ (sampler->setLayer (0, juce::var (patch)), "");
    // Key 60 is now just above the soft layer's top key, 59, and velocity 40 is too low for the
    // hard layer. With no layer matching, the main sample sounds.
    EXPECT_NEAR (frequencyOf (play ({ on (0, 60, 40) }, 9600), 480, 9000), 440.0, 1.0);

    um.beginNewTransaction();
    ASSERT_EQ (sampler->removeLayer (1), "");
    EXPECT_NEAR (frequencyOf (play ({ on (0, 60, 110) }, 9600), 480, 9000), 440.0, 1.0);

    // The undos run backwards through the edits: the first brings the hard layer back, and the
    // second takes back the narrowing, so key 60 reaches the soft layer again.
    um.undo();
    settle();
    EXPECT_NEAR (frequencyOf (play ({ on (0, 60, 110) }, 9600), 480, 9000), 550.0, 1.0);
    um.undo();
    settle();
    EXPECT_NEAR (frequencyOf (play ({ on (0, 60, 40) }, 9600), 480, 9000), 330.0, 1.0);
}
