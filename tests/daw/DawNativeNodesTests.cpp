/*
 * Checks what the application adds to a Tracktion engine: its six plug-in types, the balance pan
 * law, grooves from a folder and shipped swings, and a silent click sample. Each test gets its own
 * temporary home and an engine made inside it, and puts files there before calling the dawsession
 * function that reads them. The functions return how many grooves they added, and the rest is read
 * back from the engine's managers, its settings or the disk. The last test saves an edit with
 * every type and loads it in a second engine to see that class and state survive.
 */
#include "daw/devices/ClickPlugin.h"
#include "daw/devices/KeyFilterPlugin.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/devices/DeviceChainTailPlugin.h"
#include "daw/instruments/ArpPlugin.h"
#include "daw/instruments/SimplerPlugin.h"
#include "daw/session/DawNativeNodes.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditFileOperations.h"
#include "engine/model/EngineConstants.h"
#include "engine/model/PluginManager.h"
#include "engine/model/groove/GrooveTemplateManager.h"

#include "tests/support/GtestFixtures.h"

namespace te = tracktion::engine;

class DawNativeNodes : public qtest::TempHomeTest
{
protected:
    // The base class goes first, so that the engine is created with the temporary home already in
    // place. The pan law is a setting of the whole process, not of one engine, which is why it is
    // remembered here.
    void SetUp() override
    {
        qtest::TempHomeTest::SetUp();
        lawBefore = te::getDefaultPanLaw();
        engine = std::make_unique<te::Engine> ("QuorvelTests");
    }

    // Undoes SetUp backwards: the engine goes while its home folder still exists, and the pan law
    // that registerNativeNodes changes is put back for the tests that follow.
    void TearDown() override
    {
        engine.reset();
        te::setDefaultPanLaw (lawBefore);
        qtest::TempHomeTest::TearDown();
    }

    /** Where grooves live on Linux: "Grooves" in ~/.config/Quorvel. */
    juce::File grooves() const      { return home().getChildFile (".config/Quorvel/Grooves"); }

    /** A groove file of eight cells with one cell off the grid. */
    static juce::String grooveXml (const juce::String& nameAttribute, float lateness)
    {
        juce::String xml = "<?xml version=\"1.0\"?>\n<GROOVETEMPLATE ";
        // An empty argument leaves the attribute out altogether, which is the case where the
        // file's own name has to serve.
        if (nameAttribute.isNotEmpty())
            xml << "name=\"" << nameAttribute << "\" ";
        // Two cells are written out: index 0 on the grid and index 1 at the given lateness. Index
        // 1 is therefore the cell the tests read back.
        xml << "numberOfNotes=\"8\" notesPerBeat=\"2\" parameterized=\"1\">"
            << "<SHIFT delta=\"0\"/><SHIFT delta=\"" << lateness << "\"/></GROOVETEMPLATE>\n";
        return xml;
    }

    std::unique_ptr<te::Engine> engine;
    te::PanLaw lawBefore = te::PanLaw::equalPower;
};

TEST_F (DawNativeNodes, RegistersTheSixTypesInOrderWithBalancePanAndParameterisedGrooves)
{
    // Starts from a different law, so that finding balance afterwards can be credited to the call
    // below.
    te::setDefaultPanLaw (te::PanLaw::equalPower);
    // The result counts the grooves loaded from the folder, not the plug-in types, so it is 0
    // although six types get registered.
    EXPECT_EQ (dawsession::registerNativeNodes (*engine), 0) << "no groove folder yet";

    EXPECT_EQ (te::getDefaultPanLaw(), te::PanLaw::balance);
    // Under the balance law a pan to the right turns the left side down and leaves the right at
    // the plain gain: it is capped at 0.8 and does not rise to 1.2.
    auto g = te::getPanGains (te::getDefaultPanLaw(), 0.5f, 0.8f);
    EXPECT_FLOAT_EQ (g.left, 0.4f);     // 0.8 × (1 − 0.5)
    EXPECT_FLOAT_EQ (g.right, 0.8f);    // 0.8 × min (1, 1.5)

    EXPECT_TRUE (engine->getGrooveTemplateManager().areGroovesParameterized());

    const juce::StringArray expected { "pelvaronChain", "pelvaronChainTail", "pelvaronArp",
                                       "pelvaronSampler", "pelvaronClick", "pelvaronKeyFilter" };
    auto names = engine->getPluginManager().getBuiltInTypeNames();
    // Guards the subtraction below, which would start at a negative index if fewer names were
    // listed.
    ASSERT_GE (names.size(), expected.size());
    juce::StringArray lastSix;
    for (int i = names.size() - expected.size(); i < names.size(); ++i)
        lastSix.add (names[i]);
    EXPECT_EQ (lastSix, expected) << "registered after the engine's own, in this order";

    EXPECT_EQ (dawsession::registerNativeNodes (*engine), 0) << "an empty groove folder loads nothing";
}

TEST_F (DawNativeNodes, GrooveFolderLoadsTopLevelFilesOncePerName)
{
    // Making the sub-folder also makes the groove folder above it.
    ASSERT_TRUE (grooves().getChildFile ("sub").createDirectory());
    struct FileCase { const char* path; juce::String content; };
    // The leading letters fix the order in which the files are meant to load, which matters
    // because the first file to claim a name keeps it. Of the seven, a-first and c-named remain,
    // hence the result of 2 below.
    const FileCase files[] = {
        { "a-first.trkgroove",     grooveXml ({}, 0.5f) },          // no name: the file's name
        { "b-second.trkgroove",    grooveXml ("a-first", 0.25f) },  // same name as the first: skipped
        { "c-named.trkgroove",     grooveXml ("Shuffle", -0.4f) },
        { "d-broken.trkgroove",    "<GROOVETEMPLATE name=" },        // does not parse
        { "e-straight.trkgroove",  grooveXml ("Straight", 0.0f) },  // all on the grid: refused
        { "f-other.xml",           grooveXml ("Elsewhere", 0.5f) }, // wrong extension
        { "sub/deep.trkgroove",    grooveXml ("Deep", 0.5f) },      // in a sub-folder
    };

    for (const auto& f : files)
        ASSERT_TRUE (grooves().getChildFile (f.path).replaceWithText (f.content));

    EXPECT_EQ (dawsession::registerNativeNodes (*engine), 2);

    auto& pool = engine->getGrooveTemplateManager();
    auto names = pool.getTemplateNames();
    // Keeps the first two names, as the shipped swings that follow are not under test here.
    names.removeRange (2, names.size());
    EXPECT_EQ (names, juce::StringArray ("a-first", "Shuffle")) << "the folder's grooves come first, the shipped swings after";
    auto* first = pool.getTemplateByName ("a-first");
    ASSERT_NE (first, nullptr);
    // The two files that share the name differ in lateness, 0.5 against 0.25, so the value tells
    // which one was kept.
    EXPECT_NEAR (first->getLatenessProportion (1, 1.0f), 0.5f, 1e-6f) << "the first file's template, not the second's";
    EXPECT_NEAR (pool.getTemplateByName ("Shuffle")->getLatenessProportion (1, 1.0f), -0.4f, 1e-6f);

    EXPECT_EQ (dawsession::loadGrooveFolder (*engine), 0) << "every name is held already";
}

TEST_F (DawNativeNodes, TheShippedSwingsPutTheSecondCellAtTheirAmount)
{
    // A user's file of a shipped name keeps its own template.
    ASSERT_TRUE (grooves().createDirectory());
    // The name inside the file is what counts against the shipped one; the file is called
    // something else. Its lateness of -0.2 points the opposite way from a swing, so a replaced
    // template would be noticed.
    ASSERT_TRUE (grooves().getChildFile ("mine.trkgroove").replaceWithText (grooveXml ("Swing 58% 8ths", -0.2f)));
    dawsession::registerNativeNodes (*engine);
    // registerNativeNodes has already added the swings after reading the folder, so asking again
    // finds no name free.
    EXPECT_EQ (dawsession::addShippedSwings (*engine), 0) << "every shipped name is held already";

    auto& pool = engine->getGrooveTemplateManager();
    EXPECT_NEAR (pool.getTemplateByName ("Swing 58% 8ths")->getLatenessProportion (1, 1.0f), -0.2f, 1e-6f);

    // Each swing moves the second 8th (or 16th) of a pair to its percentage of the pair, at
    // full strength; the first stays on the grid. Checked on the quantised positions.
    const struct { const char* name; double cellBeats, secondAt; } swings[] {
        { "Swing 54% 8ths", 0.5, 0.54 },   { "Swing 62% 8ths", 0.5, 0.62 },   { "Swing 66% 8ths", 0.5, 0.66 },
        { "Swing 54% 16ths", 0.25, 0.27 }, { "Swing 58% 16ths", 0.25, 0.29 }, { "Swing 62% 16ths", 0.25, 0.31 },
        { "Swing 66% 16ths", 0.25, 0.33 },
    };

    // secondAt is the percentage of a whole pair in beats. A pair of 8ths lasts 1 beat, so 54% is
    // 0.54; a pair of 16ths lasts half a beat, so 58% is 0.29. "Swing 58% 8ths" is not in the
    // table because the user's file holds that name here.
    for (auto& s : swings)
    {
        const auto* groove = pool.getTemplateByName (s.name);
        ASSERT_NE (groove, nullptr) << s.name;
        EXPECT_EQ (groove->getNumberOfNotes(), 2) << s.name;

        // The second start lies three pairs further on, at beat 3 for 8ths and 1.5 for 16ths, and
        // shows that the two-cell pattern repeats along the timeline.
        for (const double pairStart : { 0.0, 3.0 * 2.0 * s.cellBeats })
        {
            const auto first = groove->beatsTimeToGroovyTime (te::BeatPosition::fromBeats (pairStart), 1.0f).inBeats();
            const auto second = groove->beatsTimeToGroovyTime (te::BeatPosition::fromBeats (pairStart + s.cellBeats), 1.0f).inBeats();
            EXPECT_NEAR (first, pairStart, 1e-6) << s.name;
            EXPECT_NEAR (second - pairStart, s.secondAt, 1e-6) << s.name << " at " << pairStart;
        }
    }
}

TEST_F (DawNativeNodes, MissingGrooveFolderLoadsNothing)
{
    EXPECT_FALSE (grooves().exists());
    EXPECT_EQ (dawsession::loadGrooveFolder (*engine), 0);
    // The pool stays empty because loadGrooveFolder adds nothing but the folder's files; the
    // shipped swings come from another call.
    EXPECT_EQ (engine->getGrooveTemplateManager().getNumTemplates(), 0);
}

TEST_F (DawNativeNodes, SilentClickIsWrittenOnceAndBothClicksPointAtIt)
{
    auto file = home().getChildFile (".local/share/Quorvel/silent-click.wav");
    ASSERT_FALSE (file.exists());

    dawsession::silenceEngineClick (*engine);

    ASSERT_TRUE (file.existsAsFile());
    juce::WavAudioFormat wav;
    // The reader takes over the released stream, and the true argument has the stream deleted if
    // no reader can be made.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->numChannels, 1u);
    EXPECT_EQ (reader->bitsPerSample, 16u);
    EXPECT_EQ (reader->lengthInSamples, 64);
    EXPECT_FALSE (reader->usesFloatingPointData);
    juce::AudioBuffer<float> samples (1, 64);
    // A planted full-scale sample: a read that reported success without filling the buffer would
    // leave it there and fail the silence check.
    samples.setSample (0, 10, 1.0f);
    ASSERT_TRUE (reader->read (&samples, 0, 64, 0, true, false));
    EXPECT_EQ (samples.getMagnitude (0, 0, 64), 0.0f);
    EXPECT_TRUE (reader->metadataValues.getAllKeys().isEmpty());
    // Closes the file before it is re-dated and deleted below.
    reader.reset();

    auto& settings = engine->getPropertyStorage();
    EXPECT_EQ (settings.getProperty (te::SettingID::clickTrackSampleBig).toString(), file.getFullPathName());
    EXPECT_EQ (settings.getProperty (te::SettingID::clickTrackSampleSmall).toString(), file.getFullPathName());

    // An existing file is reused as it is; a deleted one is written again.
    ASSERT_TRUE (file.setLastModificationTime (juce::Time (2001, 0, 1, 0, 0)));
    dawsession::silenceEngineClick (*engine);
    EXPECT_EQ (file.getLastModificationTime().getYear(), 2001);
    ASSERT_TRUE (file.deleteFile());
    dawsession::silenceEngineClick (*engine);
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_NE (file.getLastModificationTime().getYear(), 2001);
}

TEST_F (DawNativeNodes, UnwritableClickFolderLeavesTheEngineClickAlone)
{
    // A plain file where the folder should be: neither the folder nor the click can be made.
    auto blocker = home().getChildFile (".local/share/Quorvel");
    // Makes the parent alone, leaving the last path part free for the plain file.
    ASSERT_TRUE (blocker.getParentDirectory().createDirectory());
    ASSERT_TRUE (blocker.replaceWithText ("not a folder"));

    auto& settings = engine->getPropertyStorage();
    // One setting gets a value of its own and the other is left unset. Both must come through
    // unchanged, since pointing the engine at a file that could not be written would be worse than
    // leaving its click alone.
    settings.setProperty (te::SettingID::clickTrackSampleBig, "/engine/own/big.wav");
    dawsession::silenceEngineClick (*engine);

    EXPECT_EQ (settings.getProperty (te::SettingID::clickTrackSampleBig).toString(), "/engine/own/big.wav");
    EXPECT_EQ (settings.getProperty (te::SettingID::clickTrackSampleSmall).toString(), "");
}

TEST_F (DawNativeNodes, EditStoringEachTypeReloadsWithItsPluginRestored)
{
    dawsession::registerNativeNodes (*engine);
    auto file = home().getChildFile ("songs/types.tracktionedit");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());

    // The order here is also the order on the track: index i is the insert position, the source of
    // the probe values and the entry of classMatches below.
    const juce::StringArray types { te::DeviceChainPlugin::xmlTypeName, te::DeviceChainTailPlugin::xmlTypeName,
                                    te::ArpPlugin::xmlTypeName, te::SimplerPlugin::xmlTypeName,
                                    te::ClickPlugin::xmlTypeName, te::KeyFilterPlugin::xmlTypeName };
    {
        // The inner block ends the first edit before the file is read again, so what comes back
        // can only have come from disk.
        auto edit = te::createEmptyEdit (*engine, file);
        edit->ensureNumberOfAudioTracks (1);
        auto* track = te::getAudioTracks (*edit)[0];

        for (int i = 0; i < types.size(); ++i)
        {
            juce::ValueTree state (te::IDs::PLUGIN);
            state.setProperty (te::IDs::type, types[i], nullptr);
            // The probes run 1, 11, 21 up to 51. None is 0, because a property that was lost would
            // read as 0 and could pass for a stored value.
            state.setProperty ("qorProbe", i * 10 + 1, nullptr);
            // A child tree next to the property, to check that nested state is kept as well.
            state.appendChild (juce::ValueTree ("QORPART").setProperty ("n", i, nullptr), nullptr);
            ASSERT_NE (track->pluginList.insertPlugin (state, i), nullptr) << types[i];
        }

        ASSERT_TRUE (te::EditFileOperations (*edit).saveAs (file, true));
    }

    auto fresh = std::make_unique<te::Engine> ("QuorvelTests");
    // The new engine knows none of these types until they are registered, so this has to come
    // before the load.
    dawsession::registerNativeNodes (*fresh);
    auto edit = te::loadEditFromFile (*fresh, file);
    ASSERT_NE (edit, nullptr);
    auto plugins = te::getAudioTracks (*edit)[0]->pluginList.getPlugins();
    // At least as many, not exactly, because a track can also carry plug-ins that were not
    // inserted here.
    ASSERT_GE (plugins.size(), types.size());

    // A type name alone could sit on a placeholder, so the concrete class is tested too. The casts
    // are written out because a class cannot be picked by an index at run time.
    const bool classMatches[] = {
        dynamic_cast<te::DeviceChainPlugin*> (plugins[0]) != nullptr,
        dynamic_cast<te::DeviceChainTailPlugin*> (plugins[1]) != nullptr,
        dynamic_cast<te::ArpPlugin*> (plugins[2]) != nullptr,
        dynamic_cast<te::SimplerPlugin*> (plugins[3]) != nullptr,
        dynamic_cast<te::ClickPlugin*> (plugins[4]) != nullptr,
        dynamic_cast<te::KeyFilterPlugin*> (plugins[5]) != nullptr,
    };

    for (int i = 0; i < types.size(); ++i)
    {
        auto* p = plugins[i];
        EXPECT_TRUE (classMatches[i]) << types[i];
        EXPECT_EQ (p->getPluginType(), types[i]);
        EXPECT_EQ ((int) p->state["qorProbe"], i * 10 + 1) << types[i];
        EXPECT_EQ ((int) p->state.getChildWithName ("QORPART")["n"], i) << types[i];
    }

    auto* chain = dynamic_cast<te::DeviceChainPlugin*> (plugins[0]);
    ASSERT_NE (chain, nullptr);
    // The stored state said nothing about a send trim, so the reloaded chain has to start from 1.
    EXPECT_EQ (chain->sendGainTrim->load(), 1.0f);
    // The edit refers to its engine, so it is released before fresh goes.
    edit.reset();
}
