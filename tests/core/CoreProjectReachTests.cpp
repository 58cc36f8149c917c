// A session with no window reaching into another project through the stand-in brain: a look
// into it lists its tracks with their colours and devices, a track brought over becomes a
// track of this project in the colour the look showed and sounds as it does in its own
// project, a track's chain is taken onto a track here, and a switch hands over the note the
// engineer left for the project it opens.
#include "daw/agent/SharedBrain.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "tests/support/AudioGen.h"
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/RenderedAudio.h"
#include "tests/support/StandInBrainEnv.h"

namespace core_project_reach_tests
{
    namespace te = tracktion::engine;

    /** A host that keeps what it was shown of another project and of the imports' answers,
        and opens other projects by keeping them ("folder|note"). */
    struct ReachingHost : qtest::KeepingHost
    {
        // Each look overwrites the name, folder and tracks, so these hold the last look alone,
        // while the lines and answers below pile up in order and are read by index.
        juce::String peekedName;
        juce::File peekedDir;
        std::vector<PeekedTrack> peekedTracks;
        juce::StringArray peekLines, answered, opened;
        int peeks = 0;
        // What opensProjects() answers; a test sets it to false to have project.switch refused
        // before openProject() is reached.
        bool opens = true;

        // The count goes up last, so a test that waits for peeks to rise finds the name, folder,
        // tracks and line of that look already in place.
        void projectPeeked (const juce::String& name, const juce::File& dir, const std::vector<PeekedTrack>& tracks,
                            const juce::String& line) override
        {
            peekedName = name;
            peekedDir = dir;
            peekedTracks = tracks;
            peekLines.add (line);
            ++peeks;
        }

        // Refusals arrive here as well as successes, so a wait on answers() ends either way and
        // the text tells which it was.
        void importAnswered (const juce::var&, const juce::String& summary) override
        {
            const juce::ScopedLock sl (lock);
            answered.add (summary);
        }

        int answers() const
        {
            const juce::ScopedLock sl (lock);
            return answered.size();
        }

        bool opensProjects() const override { return opens; }

        // Says yes without opening anything, so the test's own session stays as it is. With no
        // note the kept entry still ends in the bar: "folder|".
        bool openProject (const juce::File& folder, const juce::String& note) override
        {
            opened.add (folder.getFullPathName() + "|" + note);
            return true;
        }
    };

    // The command arguments as JSON on one line: { "dir", "/a" }, { "track", "Bass" } becomes
    // {"dir": "/a", "track": "Bass"}. The var takes a counted reference to the new object and
    // frees it, so nothing is deleted here.
    juce::String json (std::initializer_list<std::pair<const char*, juce::var>> fields)
    {
        auto* o = new juce::DynamicObject();
        for (const auto& [name, value] : fields)
            o->setProperty (name, value);
        return juce::JSON::toString (juce::var (o), true);
    }
}

using namespace core_project_reach_tests;

// Sets up two projects: the fixture's session, which does the reaching, and a saved "Source" on
// disk that it reaches into. Commands only start the work; the results come back through the host,
// so the tests pump until its counters move and then wait for the errands to end.
class CoreProjectReach : public qtest::SessionTest
{
protected:
    ReachingHost reaching;
    juce::File recordFile, scriptFile, source;
    // Held by pointer so that it can be put in place and taken away at set points of SetUp and
    // TearDown, not with the fixture object itself.
    std::unique_ptr<qtest::StandInBrainEnv> standIn;
    /** The source project's "Bass" rendered dry over its first second. */
    juce::AudioBuffer<float> sourceSound;

    dawcore::SessionHost& hostForSession() override { return reaching; }

    void SetUp() override
    {
        SessionTest::SetUp();
        SharedBrain::instance().discard();
        recordFile = home().getChildFile ("received.txt");
        scriptFile = home().getChildFile ("script.json");
        ASSERT_TRUE (scriptFile.replaceWithText ("{}"));
        standIn = std::make_unique<qtest::StandInBrainEnv> (recordFile, scriptFile);
        makeSource();
    }

    void TearDown() override
    {
        // The session can be null when setting up stopped early; the rest of the cleaning up still
        // has to run.
        if (session != nullptr)
        {
            // Errands get up to 20 seconds to end before their session's client is stopped. The
            // result is not asserted, so a timeout does not keep the steps below from running.
            qtest::pumpUntil ([this] { return ! session->errands().isRunning(); }, 20000);
            session->brain().client().stop();
        }

        SharedBrain::instance().discard();
        standIn.reset();
        SessionTest::TearDown();
    }

    /** Another project, "Source": a track "Bass" playing a 220 Hz tone from a file in its
        folder, coloured, its chain holding a compressor; saved. */
    void makeSource()
    {
        source = home().getChildFile ("Source");
        // Declared before the session that reports to it, so it is destroyed after it.
        dawcore::NullHost quiet;
        auto other = dawcore::Session::open (*engine, source, quiet);
        ASSERT_NE (other, nullptr);
        const auto wav = source.getChildFile ("Bass.wav");
        ASSERT_TRUE (qtest::audio::write (wav, qtest::audio::sine (220.0, 0.5f, 1.0, 44100.0), 44100.0));
        const auto added = other->run ("track.add", juce::JSON::parse (json ({ { "path", wav.getFullPathName() } })));
        ASSERT_EQ (added["track"].toString(), "Bass") << juce::JSON::toString (added);
        auto* bass = other->tracks().trackById ("Bass");
        ASSERT_NE (bass, nullptr);
        // The look later reports this same colour as the text "ff3366cc", alpha first.
        bass->setColour (juce::Colour (0xff3366cc));
        auto* chain = bass->pluginList.findFirstPluginOfType<te::DeviceChainPlugin>();
        ASSERT_NE (chain, nullptr);
        chain->setChainStep (juce::JSON::parse (R"({"entries": [{"type": "comp"}]})"));
        // Rendered while the source session is still open, since the track belongs to its edit.
        // The save comes after the colour and the chain are set, so that both are on disk for the
        // look.
        sourceSound = qtest::renderedAudio (*other->edit(), bass, 0.0, 1.0, home().getChildFile ("source.wav"));
        ASSERT_TRUE (other->save());
    }

    void waitForErrands()
    {
        ASSERT_TRUE (qtest::pumpUntil ([this] { return ! session->errands().isRunning(); }, 30000)) << host.statusText();
    }

    juce::String dir() const { return source.getFullPathName(); }
};

TEST_F (CoreProjectReach, ALookListsTheTracksAndAnImportedTrackSoundsAsInItsOwnProject)
{
    // The look: the project's tracks, their devices and colours, and the line for the top bar.
    EXPECT_EQ (juce::JSON::toString (ok ("project.peek", json ({ { "dir", dir() } })), true), R"({"ok": true, "started": true})");
    // The command's answer says no more than that the look has started; the tracks come later
    // through projectPeeked().
    ASSERT_TRUE (qtest::pumpUntil ([this] { return reaching.peeks > 0; }, 30000)) << reaching.statusText();
    EXPECT_EQ (session->projectImports().peekDir, dir());
    EXPECT_EQ (reaching.peekedName, "Source") << reaching.peekLines.joinIntoString (" | ");
    ASSERT_EQ (reaching.peekedTracks.size(), 1u);
    EXPECT_EQ (reaching.peekedTracks[0].stem, "Bass");
    EXPECT_EQ (reaching.peekedTracks[0].devices, "comp");
    EXPECT_EQ (reaching.peekedTracks[0].file.getFileName(), "Bass.wav");
    EXPECT_EQ (reaching.peekLines[0], juce::String::fromUTF8 ("browsing Source \xc2\xb7 1 track \xe2\x80\x94 drag one in"));
    EXPECT_EQ (session->projectImports().peekedDir, reaching.peekedDir.getFullPathName());
    EXPECT_EQ (session->projectImports().peekedColours["Bass"], "ff3366cc");
    EXPECT_TRUE (reaching.saw (juce::String::fromUTF8 ("browsing project\xe2\x80\xa6"))) << reaching.statusText();
    waitForErrands();

    // The import: the brain's copy inside this project becomes the track, in the colour shown.
    ok ("project.import_track", json ({ { "dir", reaching.peekedDir.getFullPathName() }, { "track", "Bass" } }));
    // Both are waited for, as the checks below need the track as well as the answer's text.
    ASSERT_TRUE (qtest::pumpUntil ([this] { return trackNamed ("Bass") != nullptr && reaching.answers() > 0; }, 30000))
        << reaching.statusText();
    waitForErrands();
    EXPECT_TRUE (reaching.answered[0].startsWith ("imported Bass from Source")) << reaching.answered[0];
    auto* bass = trackNamed ("Bass");
    EXPECT_EQ (bass->getColour(), juce::Colour (0xff3366cc));
    ASSERT_EQ (bass->getClips().size(), 1);
    auto* clip = dynamic_cast<te::WaveAudioClip*> (bass->getClips()[0]);
    ASSERT_NE (clip, nullptr);
    // The clip plays a file inside this project's folder, so it does not lean on the source
    // project's copy.
    EXPECT_TRUE (clip->getOriginalFile().isAChildOf (folder)) << clip->getOriginalFile().getFullPathName();
    EXPECT_EQ (edit().getUndoManager().getUndoDescription(), "add audio");
    EXPECT_EQ (session->brainLink().registeredStems.count ("Bass"), 0u) << "the brain made the stem itself";

    const auto heard = qtest::renderedAudio (edit(), bass, 0.0, 1.0, home().getChildFile ("heard.wav"));
    // The loop below runs to the length of one buffer and reads both, so the lengths have to match
    // first.
    ASSERT_EQ (heard.getNumSamples(), sourceSound.getNumSamples());
    // A sine of amplitude 0.5 has an RMS of about 0.354. The floor of 0.3 rules out two silent
    // renders, which would also compare as equal.
    EXPECT_GT (qtest::audio::rms (heard), 0.3f);
    float worst = 0.0f;
    for (int ch = 0; ch < std::min (heard.getNumChannels(), sourceSound.getNumChannels()); ++ch)
        for (int i = 0; i < heard.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (heard.getSample (ch, i) - sourceSound.getSample (ch, i)));
    EXPECT_LT (worst, 1.0e-4f) << "the imported track plays what the source's plays";

    // The chain of the source's track onto a track here.
    ok ("project.import_chain", json ({ { "dir", dir() }, { "track", "Bass" }, { "onto", "Bass" } }));
    // The track import's answer is still in the list, so the chain's is the second, at index 1.
    ASSERT_TRUE (qtest::pumpUntil ([this] { return reaching.answers() > 1; }, 30000)) << reaching.statusText();
    waitForErrands();
    EXPECT_EQ (reaching.answered[1], "chain of Bass (Source) onto Bass");
    EXPECT_EQ (session->projectImports().importChainOnto, "Bass");
}

TEST_F (CoreProjectReach, WhatTheBrainRefusesIsSaidAndChangesNoTrack)
{
    // The folder exists, so it passes the command's own check and the refusal comes back through
    // the host as a look with no name and no tracks. A folder that does not exist, further down,
    // is refused by the command at once.
    const auto empty = folderInHome ("Empty");
    ok ("project.peek", json ({ { "dir", empty.getFullPathName() } }));
    ASSERT_TRUE (qtest::pumpUntil ([this] { return reaching.peeks > 0; }, 30000)) << reaching.statusText();
    EXPECT_TRUE (reaching.peekedName.isEmpty());
    EXPECT_TRUE (reaching.peekedTracks.empty());
    EXPECT_EQ (reaching.peekLines[0], juce::String::fromUTF8 ("\xe2\x9a\xa0 that folder holds no project: ") + empty.getFullPathName());
    EXPECT_TRUE (session->projectImports().peekedDir.isEmpty());
    waitForErrands();

    ok ("project.import_track", json ({ { "dir", dir() }, { "track", "Nope" } }));
    ASSERT_TRUE (qtest::pumpUntil ([this] { return reaching.answers() > 0; }, 30000)) << reaching.statusText();
    waitForErrands();
    EXPECT_EQ (reaching.answered[0], juce::String::fromUTF8 ("\xe2\x9a\xa0 Source has no track Nope with audio"));
    EXPECT_EQ (trackNames(), "");

    // The commands' own checks come first.
    EXPECT_EQ (refused ("project.peek", json ({ { "dir", home().getChildFile ("nowhere").getFullPathName() } })),
               "project.peek needs a project folder");
    EXPECT_EQ (refused ("project.import_track", json ({ { "dir", dir() } })), "project.import_track needs { dir, track }");
    EXPECT_EQ (refused ("project.import_chain", json ({ { "dir", dir() } })), "project.import_chain needs { dir, track, onto }");
}

TEST_F (CoreProjectReach, SwitchHandsOverTheNoteWhenThereIsOne)
{
    const auto other = folderInHome ("Other").getFullPathName();

    ok ("project.switch", json ({ { "dir", other } }));
    EXPECT_EQ (reaching.opened, juce::StringArray (other + "|"));

    // The note is handed over once: the switch passes it on and empties it, so a later switch
    // would not repeat it.
    session->projectImports().pendingHandOver = "what we said";
    ok ("project.switch", json ({ { "dir", other } }));
    EXPECT_EQ (reaching.opened[1], other + "|what we said");
    EXPECT_TRUE (session->projectImports().pendingHandOver.isEmpty());

    reaching.opens = false;
    EXPECT_EQ (refused ("project.switch", json ({ { "dir", other } })), "switching unavailable");
    // The host still opens nothing here, yet the answer is about the folder: the folder is checked
    // before the host is asked.
    EXPECT_EQ (refused ("project.switch", json ({ { "dir", home().getChildFile ("nowhere").getFullPathName() } })),
               "project.switch needs a project folder");
    EXPECT_EQ (reaching.opened.size(), 2);
}

// The state is filled by hand instead of by a look, so that peekedDir alone decides between the
// two imports: the same arguments give no colour for another folder and one colour for the
// matching one.
TEST_F (CoreProjectReach, ATrackImportTakesTheColourShownForTheProjectLastLookedInto)
{
    auto& state = session->projectImports();
    state.peekedColours["Bass"] = "ff3366cc";
    state.importColours["Old"] = "ff000000";
    const auto args = json ({ { "dir", dir() }, { "track", "Bass" } });

    // Another folder was looked into last: the track keeps its name.
    state.peekedDir = folderInHome ("Third").getFullPathName();
    ok ("project.import_track", args);
    // Read before the errands are waited for: the command itself settles the colours as it starts,
    // not the brain's answer.
    EXPECT_TRUE (state.importColours.empty()) << "a colour of an earlier import is not kept";
    waitForErrands();

    state.peekedDir = dir();
    ok ("project.import_track", args);
    // The size is checked first, because looking up a missing key with [] would add it.
    ASSERT_EQ (state.importColours.size(), 1u);
    EXPECT_EQ (state.importColours["Bass"], "ff3366cc");
    waitForErrands();
}
