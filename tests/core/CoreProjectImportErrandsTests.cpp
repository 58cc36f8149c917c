// Another project seen through the stand-in brain on a headless session, its answers
// scripted: a look lists the stems with their colours and devices (or says it could not read
// the project), the brain's copy of a stem becomes a track only from inside this project, an
// import says what it brought and what was dropped, a failed one among three leaves the other
// two, and a track rename the brain cannot take yet stays first in line (a look and an import
// through the stand-in's own reading of a real project: tests/core/CoreProjectReachTests.cpp).
#include "daw/agent/SharedBrain.h"
#include "daw/core/project/EditDuplicate.h"
#include "daw/core/project/ProjectImport.h"
#include "tests/support/AudioGen.h"
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/CoreStandInFixture.h"

namespace core_project_import_errands_tests
{
    juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

    /** A host that keeps the looks and the imports' answers, with a palette of its own. */
    struct PeekHost : qtest::KeepingHost
    {
        juce::String peekedName;
        std::vector<PeekedTrack> peekedTracks;
        juce::StringArray peekLines, answered;

        void projectPeeked (const juce::String& name, const juce::File&, const std::vector<PeekedTrack>& tracks,
                            const juce::String& line) override
        {
            peekedName = name;
            peekedTracks = tracks;
            peekLines.add (line);
        }

        void importAnswered (const juce::var&, const juce::String& summary) override
        {
            const juce::ScopedLock sl (lock);
            answered.add (summary);
        }

        juce::uint32 paletteColour (int index) const override { return 0xff102030u + (juce::uint32) index * 0x00101010u; }
    };

    class CoreProjectImportErrands : public qtest::WithStandInBrain<qtest::SessionTestWith<PeekHost>>
    {
    protected:
        /** Runs the errand alone (nothing waiting to register first) to its end. */
        void runOnly (const juce::String& errand)
        {
            {
                auto& queues = session->errandQueues();
                const juce::ScopedLock sl (queues.registerLock);
                queues.registerQueue.clear();
            }

            runErrandToEnd (errand);
        }

        /** The params of every request of the method the stand-in received, in order. */
        juce::Array<juce::var> paramsOf (const juce::String& method) { return qtest::standInRequests (recordFile, method); }

        /** An audio file at the path inside the project folder. */
        void writeAudio (const juce::String& path)
        {
            const auto file = folder.getChildFile (path);
            ASSERT_TRUE (file.getParentDirectory().createDirectory());
            ASSERT_TRUE (qtest::audio::write (file, qtest::audio::sine (100.0, 0.5f, 0.5, 44100.0), 44100.0, 24));
        }

        juce::String lastAnswered()
        {
            const juce::ScopedLock sl (host.lock);
            return host.answered.isEmpty() ? juce::String() : host.answered[host.answered.size() - 1];
        }
    };
}

using namespace core_project_import_errands_tests;

TEST_F (CoreProjectImportErrands, ALookListsTheStemsWithTheirColoursAndDevicesOrSaysItCouldNotReadThem)
{
    useScript (R"({"methods": {"project_peek": {"results": [
        {"ok": true, "name": "Other", "dir": "/tmp/Other", "bus_colours": {"Drums": ""},
         "tracks": [{"stem_id": "Kick", "wav": "Kick.wav", "bus": "Drums", "colour": "", "ordinal": 5, "devices": ["eq", "comp"]},
                    {"stem_id": "Pad", "wav": "Pad.wav", "bus": "", "colour": "", "ordinal": 3, "devices": []},
                    {"stem_id": "Fx", "wav": "Fx.wav", "bus": "", "colour": "", "ordinal": -1}]},
        {"ok": false}]}}})");
    auto& state = session->projectImports();
    state.peekDir = "/tmp/Other";
    runOnly ("project_peek");

    EXPECT_EQ (juce::JSON::toString (paramsOf ("project_peek").getLast(), true), R"({"dir": "/tmp/Other"})");
    ASSERT_EQ (host.peekLines.size(), 1);
    EXPECT_EQ (host.peekLines[0], utf8 ("browsing Other \xc2\xb7 3 tracks \xe2\x80\x94 drag one in"));
    EXPECT_EQ (host.peekedName, "Other");
    EXPECT_EQ (state.peekedDir, "/tmp/Other");
    // A stem of a bus without a colour of its own takes the palette's bus colour, darker.
    EXPECT_EQ (state.peekedColours["Kick"], juce::Colour (host.paletteColour (1)).darker (0.15f).toString());
    EXPECT_EQ (state.peekedColours["Pad"], juce::Colour (host.paletteColour (3)).toString());
    EXPECT_EQ (state.peekedColours.count ("Fx"), 0u) << "no colour, no entry";

    ASSERT_EQ (host.peekedTracks.size(), 3u);
    EXPECT_EQ (host.peekedTracks[0].devices, utf8 ("eq \xc2\xb7 comp"));
    EXPECT_EQ (host.peekedTracks[1].devices, "no devices");
    EXPECT_EQ (host.peekedTracks[0].file, juce::File ("/tmp/Other/Kick.wav"));

    // A project the brain could not read.
    state.peekDir = "/tmp/Nothing";
    runOnly ("project_peek");
    ASSERT_EQ (host.peekLines.size(), 2);
    EXPECT_EQ (host.peekLines[1], utf8 ("\xe2\x9a\xa0 could not read that project"));
    EXPECT_TRUE (host.peekedName.isEmpty());
}

TEST_F (CoreProjectImportErrands, AnImportedStemBecomesATrackOnlyFromInsideTheProject)
{
    writeAudio ("imported/Kick.wav");
    const auto outside = home().getChildFile ("Snare.wav");
    ASSERT_TRUE (qtest::audio::write (outside, qtest::audio::sine (200.0, 0.5f, 0.5, 44100.0), 44100.0, 24));

    // The brain's "wav" outside the project adds nothing, however it is written.
    for (const auto& wav : { outside.getFullPathName(), juce::String ("../Snare.wav"), juce::String ("imported/../../Snare.wav") })
    {
        dawcore::projectimport::addImportedStem (*session, juce::JSON::parse ("{\"stem_id\": \"Snare\", \"wav\": " + juce::JSON::toString (wav) + "}"), {});
        EXPECT_EQ (trackNamed ("Snare"), nullptr) << wav;
    }

    dawcore::projectimport::addImportedStem (*session, juce::JSON::parse (R"({"stem_id": "Kick", "wav": "imported/Kick.wav"})"), "ff204060");
    ASSERT_TRUE (qtest::pumpUntil ([this] { return trackNamed ("Kick") != nullptr; }, 5000));
    EXPECT_EQ (trackNamed ("Kick")->getColour(), juce::Colour (0xff204060));
    EXPECT_GT (host.colourChanges, 0);
}

TEST_F (CoreProjectImportErrands, AnImportSaysWhatItBroughtAndWhatWasDroppedAndAFailedOneLeavesTheOthers)
{
    useScript (R"({"methods": {"project_import": {"results": [
        {"ok": true, "stem_id": "Kick", "wav": "../Kick.wav", "source_project": "Other", "sends_dropped": ["Verb"], "devices_dropped": ["tape", "amp"]},
        {"ok": true, "stem_id": "Kick", "wav": "imported/Kick.wav", "source_project": "Other"},
        {"ok": false, "error": "no stem Snare"},
        {"ok": true, "stem_id": "Hat", "wav": "imported/Hat.wav", "source_project": "Other", "sends_dropped": ["Verb"]}]}}})");
    auto& state = session->projectImports();
    state.importDir = "/tmp/Other";
    state.importTracks = { "Kick" };
    runOnly ("project_import");

    EXPECT_EQ (juce::JSON::toString (paramsOf ("project_import").getLast(), true), R"({"dir": "/tmp/Other", "track": "Kick"})");
    EXPECT_EQ (lastAnswered(), utf8 ("imported Kick from Other \xc2\xb7 1 send dropped (no matching return here) \xc2\xb7 dropped: tape, amp"));
    EXPECT_EQ (trackNamed ("Kick"), nullptr) << "a path out of the project adds no track";

    // Three imports, the second failing: two tracks, both said.
    writeAudio ("imported/Kick.wav");
    writeAudio ("imported/Hat.wav");
    state.importTracks = { "Kick", "Snare", "Hat" };
    runOnly ("project_import");

    const auto sent = paramsOf ("project_import");
    ASSERT_EQ (sent.size(), 4);
    EXPECT_EQ (sent[2]["track"].toString(), "Snare");
    ASSERT_TRUE (qtest::pumpUntil ([this] { return trackNamed ("Hat") != nullptr; }, 5000));
    EXPECT_NE (trackNamed ("Kick"), nullptr);
    EXPECT_EQ (trackNamed ("Snare"), nullptr);
    EXPECT_EQ (lastAnswered(), utf8 ("imported Kick from Other  \xc2\xb7  imported Hat from Other \xc2\xb7 1 send dropped (no matching return here)"));
}

TEST_F (CoreProjectImportErrands, ARenameTheBrainCannotTakeYetStaysFirstInLine)
{
    struct Case { const char* error; bool kept; };
    const Case cases[] = { { "a run is already in progress", true }, { "no such stem", false } };
    int renamesSent = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.error);

        // A brain of its own for each script.
        session->brain().client().stop();
        SharedBrain::instance().discard();
        useScript ("{\"methods\": {\"rename_stem\": {\"error\": \"" + juce::String (c.error) + "\", \"retryable\": false}}}");

        const auto from = juce::String (c.kept ? "Vox" : "Keys"), to = "Lead " + from;
        ASSERT_EQ (session->addBlankTrack (from, false), from);
        ok ("track.rename", "{\"track\": \"" + from + "\", \"name\": \"" + to + "\"}");
        runOnly ("register");

        const auto sent = paramsOf ("rename_stem");
        ASSERT_GT (sent.size(), renamesSent);
        EXPECT_EQ (juce::JSON::toString (sent[renamesSent], true), "{\"old\": \"" + from + "\", \"new\": \"" + to + "\"}");
        renamesSent = sent.size();

        juce::Array<juce::var> coedits;
        juce::StringArray renames;
        dawcore::editcopies::copyWaitingCoedits (*session, coedits, renames);
        EXPECT_EQ (renames.size() > 0 && renames[0] == from + "\n" + to, c.kept) << renames.joinIntoString ("|");

        // What waits is given up before the next case.
        const juce::ScopedLock sl (session->errandQueues().renameLock);
        session->errandQueues().pendingRenames.clear();
    }
}
