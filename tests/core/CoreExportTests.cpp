// The export and the measure of the mix as a session reads them: the refusals in the order of
// their checks, the request handed to the host with what was asked and the user's export
// preferences for the rest, the parts of a measure, and a host with no way of its own, for
// which the session runs them itself.
#include "daw/app/Prefs.h"
#include "daw/core/ExportOps.h"
#include "daw/core/Reference.h"
#include "daw/core/export/ExportRun.h"
#include "daw/export/DawLoudness.h"
#include "daw/export/ExportStems.h"
#include "tests/support/AudioGen.h"
#include "tests/support/CoreClipFixture.h"
#include "tests/support/MeasureParts.h"

#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/TrackOutput.h"
#include "engine/playback/TransportControl.h"

#include <optional>

namespace core_export_tests
{
    // fromUTF8 joins the three bytes into one em dash. A plain juce::String literal is taken as
    // ASCII, so the expected replies that hold a dash are built with this constant.
    const juce::String dash = juce::String::fromUTF8 (" \xe2\x80\x94 ");

    /** Keeps the requests it is asked to run and answers as told (none: it runs no exports). */
    struct ExportHost : qtest::KeepingHost
    {
        // The answer has three meanings: true says the host took the run, false says one is
        // already going, and an empty optional says the host cannot run it, so the session renders
        // it itself. The request is kept before the answer is given, so a call answered false or
        // empty still adds an entry to the list.
        std::optional<bool> startExport (const dawcore::exportops::ExportRequest& request) override
        {
            requests.push_back (request);
            return starts;
        }

        // The offer is counted even when the answer is false. A false answer tells the command
        // that no window opened, and it then asks for a format instead.
        bool offerExport() override { ++offers; return offersExport; }
        // The flag is raised by a test alone. startExport does not touch it, so a started request
        // does not make this host look busy.
        bool exportRendering() const override { return rendering; }

        std::vector<dawcore::exportops::ExportRequest> requests;
        std::optional<bool> starts = true;
        bool offersExport = true, rendering = false;
        int offers = 0;
    };

    class CoreExport : public qtest::ClipSessionTest
    {
    protected:
        ExportHost exportHost;

        // The session talks to the fixture's own member, so a test can change the host's answers
        // between two commands without opening the session again.
        dawcore::SessionHost& hostForSession() override { return exportHost; }

        juce::File bounces() { return session->folder().getChildFile ("bounces"); }

        // The flag marks the command as the agent's for the length of this one call. It is lowered
        // before the reply is returned, so a plain run that follows counts as the user's again.
        juce::var runAsAgent (const juce::String& key, const juce::String& args)
        {
            dawsession::agentTurnActiveFlag() = true;
            const auto reply = run (key, args);
            dawsession::agentTurnActiveFlag() = false;
            return reply;
        }
    };
}

using namespace core_export_tests;

TEST_F (CoreExport, TheCommandRefusesInTheOrderOfItsChecks)
{
    addWave (0, 0.0, 1.0);
    const auto existing = home().getChildFile ("taken.wav");
    // What the file holds does not matter: its being there is what the refusal of a taken name
    // needs.
    ASSERT_TRUE (existing.replaceWithText ("x"));

    struct Case { juce::String args, error; };
    // The rows show which check answers. A depth of 20 fails the list of depths, while 32 is on
    // that list and is refused for flac because of the format. The flac path given with a wav
    // format is turned down for its ending.
    const Case cases[] {
        { R"({"format":"MP3"})", "session.export: format is wav|aiff|flac - this build has no mp3 encoder" },
        { R"({"format":"ogg"})", "session.export: format is wav|aiff|flac, not \"ogg\"" },
        { R"({"format":"wav","file":"/tmp/x.flac"})",
          "session.export: file ends \".flac\" and format is wav - the file's name must end .wav (the stems are written in that format too)" },
        { R"({"format":"wav","normalize_db":3})", "" },
        { R"({"format":"wav","bit_depth":20})", "session.export: bit_depth is 16, 24 or 32 (32 = float, wav only)" },
        { R"({"format":"wav","sample_rate":22050})", "session.export: sample_rate is 0 (the session's), 44100, 48000, 88200 or 96000" },
        { R"({"format":"wav","range":"song"})", "session.export: range is \"all\" or \"loop\"" },
        { R"({"format":"wav","file":"rel/x.wav"})", "file must be an absolute path, got \"rel/x.wav\"" },
        { "{\"format\":\"wav\",\"file\":\"" + existing.getFullPathName() + "\"}",
          "a file is already at " + existing.getFullPathName() + dash
              + "pick a new name (the engineer never writes over a file; export over it from the Export window)" },
        { R"({"format":"flac","bit_depth":32})", "32-bit float is a wav depth: flac is written at 16 or 24 bit" },
    };

    for (auto& c : cases)
    {
        const auto reply = run ("session.export", c.args);
        // A reply without "ok" also reads as false here. The expectations do not stop the loop, so
        // one failing row still lets the others run, and the printed arguments name the row.
        EXPECT_FALSE ((bool) reply["ok"]) << c.args;
        // An empty expected text marks a row whose exact wording is not pinned, here the level of
        // 3 dB. Such a row must still be refused under the command's own name.
        if (c.error.isNotEmpty())
            EXPECT_EQ (reply["error"].toString(), c.error) << c.args;
        else
            EXPECT_TRUE (reply["error"].toString().startsWith ("session.export: ")) << c.args;
    }

    // Looked at once after the loop, since the host keeps what reaches it: one request from a row
    // that slipped through would still be in the list.
    EXPECT_TRUE (exportHost.requests.empty()) << "no refused call starts a run";
    EXPECT_FALSE (bounces().getChildFile ("export.mp3").exists());
    EXPECT_FALSE (bounces().getChildFile ("export.exporting.mp3").exists());

    // An existing stems folder is refused when stems are wanted.
    const auto fresh = home().getChildFile ("fresh.wav");
    // The stems folder takes its name from the audio file, so fresh.wav gives "fresh stems" beside
    // it. The wav itself is not created, which leaves the folder as the one reason to refuse.
    ASSERT_TRUE (dawexport::stemsFolderFor (fresh).createDirectory());
    EXPECT_EQ (errorOf (run ("session.export", "{\"format\":\"wav\",\"stems\":true,\"file\":\"" + fresh.getFullPathName() + "\"}")),
               "\"fresh stems\" is already next to " + fresh.getFullPathName() + dash + "pick another name or folder");

    // Recording, and a run that already renders, come first and last of the checks.
    exportHost.taking = true;
    // The format is wrong as well, so this reply proves that the recording check comes before the
    // check of the arguments.
    EXPECT_EQ (errorOf (run ("session.export", R"({"format":"ogg"})")),
               "stop recording first" + dash + "an export tears down the playback the take is riding");
    exportHost.taking = false;
    exportHost.rendering = true;
    // With a run rendering and a bad format together, the format is what gets reported. The next
    // call has good arguments, and there the running export is reported, which puts that check
    // after the format's.
    EXPECT_EQ (errorOf (run ("session.export", R"({"format":"ogg"})")), "session.export: format is wav|aiff|flac, not \"ogg\"");
    EXPECT_EQ (errorOf (run ("session.export", R"({"format":"wav"})")), "an export is already running" + dash + "wait for it to finish");
    exportHost.rendering = false;
    EXPECT_TRUE (exportHost.requests.empty());
}

// One accepted request is followed field by field, then the same command is sent through the other
// answers a host can give: an offered window, a refusal, and no way to run it.
TEST_F (CoreExport, TheRequestCarriesWhatWasAskedAndTheAgentMustNameAFormat)
{
    addWave (0, 0.0, 1.0);
    const auto aif = home().getChildFile ("song.aif").getFullPathName();

    // ".aif" names an aiff file.
    const auto reply = run ("session.export", "{\"format\":\"aiff\",\"file\":\"" + aif + "\",\"bit_depth\":16,\"sample_rate\":96000,"
                                              "\"normalize_db\":-3,\"range\":\"loop\",\"stems\":true,\"dither\":true,\"trim_silence\":true}");
    // The reply says that the run was accepted, not that a file exists. The host here only
    // records, so nothing is rendered. Comparing the one-line JSON text also pins the order of the
    // properties.
    EXPECT_EQ (juce::JSON::toString (reply, true), R"({"ok": true, "deferred": true})");
    // This has to stop the test on failure, because front() on an empty vector is undefined.
    ASSERT_EQ (exportHost.requests.size(), 1u);
    const auto& asked = exportHost.requests.front();
    EXPECT_EQ (asked.format, "aiff");
    EXPECT_EQ (asked.file, aif);
    EXPECT_EQ (asked.bitDepth, 16);
    EXPECT_EQ (asked.sampleRate, 96000.0);
    // The call gave just a level, normalize_db of -3. Naming a level is what turns normalising on
    // in the request.
    EXPECT_TRUE (asked.normalise);
    EXPECT_EQ (asked.normaliseDb, -3.0);
    EXPECT_TRUE (asked.loopOnly && asked.stems && asked.dither && asked.trimSilence);
    // Exports and measures reach the host through the same startExport, and this flag tells the
    // two apart.
    EXPECT_FALSE (asked.measure);

    // The assistant must name a format; the user's call offers the export window.
    EXPECT_EQ (errorOf (runAsAgent ("session.export", "{}")),
               "session.export needs a format (wav|aiff|flac) - name it and the reply will carry the file it wrote");
    EXPECT_EQ (exportHost.offers, 0) << "the agent's call opens nothing";
    expectOk (run ("session.export", "{}"));
    EXPECT_EQ (exportHost.offers, 1) << "the user's call opens the export window";

    // A run that is already going, and a host with no way of its own: the session runs it.
    exportHost.starts = false;
    // The host's rendering flag is still down, so the refusal comes from startExport answering
    // false and not from the earlier check for a running export. Both give the same text.
    EXPECT_EQ (errorOf (run ("session.export", R"({"format":"wav"})")), "an export is already running" + dash + "wait for it to finish");
    // An empty optional is not the same answer as false: it hands the run to the session instead
    // of refusing it.
    exportHost.starts.reset();
    exportHost.offersExport = false;
    EXPECT_EQ (juce::JSON::toString (run ("session.export", R"({"format":"wav"})"), true), R"({"ok": true, "deferred": true})");
    EXPECT_TRUE (session->exportRun().inProgress()) << "the session's own run renders";
    // The host still reports that it renders nothing, so this refusal can come just from the
    // session's own run being in progress.
    EXPECT_EQ (errorOf (run ("session.export", R"({"format":"wav"})")), "an export is already running" + dash + "wait for it to finish");
    // The run ends while the message loop is pumped. If it has not ended after 60000 ms, a minute,
    // the test stops here and does not look for a half-written file.
    ASSERT_TRUE (qtest::pumpUntil ([&] { return ! session->exportRun().inProgress(); }, 60000));
    // No file was named in the call, so the export takes the name export.wav in the project's
    // bounces folder.
    EXPECT_TRUE (bounces().getChildFile ("export.wav").existsAsFile());
    // With no window to offer, the user's call without a format gets the same refusal as the
    // agent's.
    EXPECT_EQ (errorOf (run ("session.export", "{}")),
               "session.export needs a format (wav|aiff|flac) - name it and the reply will carry the file it wrote");
}

TEST_F (CoreExport, TheCaseChecksItsParts)
{
    addWave (0, 0.0, 1.0);
    // Nine is one over the limit of eight, the smallest count that is refused.
    const auto nine = qtest::measurePartsArgs (9, R"(["Audio 1"])");

    // The route is set twice, in the engine's output and in the track's property, and both name
    // Audio 1. The last row of the table rests on it.
    track (1).getOutput().setOutputToTrack (&track (0));
    track (1).state.setProperty ("qorOutputTarget", "track:Audio 1", nullptr);

    struct Case { juce::String args, error; };
    // Some rows show how names are read: "A" and "a" count as the same part, a lone space counts
    // as no name, and a nameless part is numbered from 1. In the last row Audio 2 stands without
    // Audio 1, which it plays into, so the part is refused.
    const Case cases[] {
        { nine, "mix.measure: at most 8 parts in one measure (9 asked) - group tracks into fewer parts" },
        { R"({"parts":[]})", "mix.measure: parts is empty - name at least one part, or leave parts out to measure the whole mix" },
        { R"({"parts":"x"})", "mix.measure: parts is a list of {name, tracks: [track names]}, one for each part to measure alone" },
        { R"({"parts":[{"name":"A","tracks":["Audio 1"]},{"name":"a","tracks":["Audio 2"]}]})",
          "mix.measure: the part name \"a\" is used twice - name each part once" },
        { R"({"parts":[{"name":" ","tracks":["Audio 1"]}]})", "mix.measure: part 1 has no name" },
        { R"({"parts":[{"name":"A","tracks":[]}]})", "mix.measure: part \"A\" names no tracks - tracks is a list of track names" },
        { R"({"parts":[{"name":"A","tracks":["Nope"]}]})",
          "mix.measure: part \"A\": no track called \"Nope\" (a group or a return is not a part's track: name the tracks in it)" },
        { R"({"parts":[{"name":"A","tracks":["Audio 2"]}]})",
          "mix.measure: part \"A\": \"Audio 2\" plays into the track \"Audio 1\" - put \"Audio 1\" in the same part" },
    };

    for (auto& c : cases)
        EXPECT_EQ (errorOf (run ("mix.measure", c.args)), c.error) << c.args;

    EXPECT_TRUE (exportHost.requests.empty());

    // Eight parts start, each with its tracks, into a new 32-bit wav of the measure folder.
    expectOk (run ("mix.measure", qtest::measurePartsArgs (8, R"(["Audio 2", "Audio 1"])")));
    // Eight parts is the largest count accepted, and the whole set travels in one request. The
    // parts list both tracks, which satisfies the rule about Audio 2's route and shows that parts
    // may share tracks.
    ASSERT_EQ (exportHost.requests.size(), 1u);
    const auto& asked = exportHost.requests.front();
    EXPECT_TRUE (asked.measure);
    ASSERT_EQ (asked.parts.size(), 8u);
    EXPECT_EQ (asked.parts[7].name, "p7");
    // The tracks stay in the order they were asked in, not in the order of the edit.
    EXPECT_EQ (asked.parts[7].tracks.joinIntoString (","), "Audio 2,Audio 1");
    EXPECT_EQ (asked.format, "wav");
    EXPECT_EQ (asked.bitDepth, 32);
    EXPECT_TRUE (juce::File (asked.file).getFileName().startsWith ("mix ")) << asked.file;
    EXPECT_TRUE (juce::File (asked.file).isAChildOf (dawsession::mixMeasureDir())) << asked.file;
}

TEST_F (CoreExport, AMeasureIsRefusedWhileRecordingRenderingOrWithNothingToMeasure)
{
    // Asked before a clip is added, since the next line ends the empty state this refusal depends
    // on.
    EXPECT_EQ (errorOf (run ("mix.measure")), "nothing to measure: the timeline is empty");
    addWave (0, 0.0, 1.0);
    exportHost.taking = true;
    EXPECT_EQ (errorOf (run ("mix.measure")), "stop recording first - a measure renders the mix");
    exportHost.taking = false;
    exportHost.rendering = true;
    EXPECT_EQ (errorOf (run ("mix.measure")), "an export or a measure is rendering - wait for it");
    exportHost.rendering = false;
    EXPECT_TRUE (exportHost.requests.empty());

    // A host with no way of its own: the session's own run measures.
    exportHost.starts.reset();
    EXPECT_EQ (juce::JSON::toString (run ("mix.measure"), true), R"({"ok": true, "deferred": true})");
    // Refused before the host is asked, so this call leaves no request behind. The count further
    // down relies on that.
    EXPECT_EQ (errorOf (run ("mix.measure")), "an export or a measure is rendering - wait for it");
    ASSERT_TRUE (qtest::pumpUntil ([&] { return ! session->exportRun().inProgress(); }, 60000));
    exportHost.starts = true;
    EXPECT_EQ (juce::JSON::toString (run ("mix.measure"), true), R"({"ok": true, "deferred": true})");
    // Three accepted or refused calls leave two requests: the one the host passed on to the
    // session, and the one it has just taken. The call made during the run is not among them.
    ASSERT_EQ (exportHost.requests.size(), 2u);
    EXPECT_TRUE (exportHost.requests.back().parts.empty()) << "the whole mix";
}

TEST_F (CoreExport, TheBrainExportsOnlyIntoTheProjectOrTheChosenExportFolder)
{
    const auto project = session->folder();
    // The check is called directly, with no command run. The project folder is given for both
    // folder arguments, and an empty string back means that the path is allowed.
    const auto refusalOf = [&project] (const juce::var& args) { return dawcore::exportops::brainPathRefusal (args, project, project); };
    const auto inside = project.getChildFile ("bounces/mix.wav").getFullPathName();
    const auto elsewhere = home().getChildFile ("Elsewhere");
    ASSERT_TRUE (elsewhere.createDirectory());
    const auto outsideArgs = juce::JSON::parse ("{\"format\":\"wav\",\"file\":\"" + elsewhere.getChildFile ("mix.wav").getFullPathName() + "\"}");

    EXPECT_TRUE (refusalOf (juce::JSON::parse ("{\"format\":\"wav\",\"file\":\"" + inside + "\"}")).isEmpty());
    // Without a file in the arguments there is no path to hold against the folders, so nothing is
    // refused.
    EXPECT_TRUE (refusalOf (juce::JSON::parse (R"({"format":"wav"})")).isEmpty());

    const auto refusal = refusalOf (outsideArgs);
    // The text between the start and the end holds the project's folder, which differs from run to
    // run, so the two ends are compared apart.
    EXPECT_TRUE (refusal.startsWith ("'session.export' was given 'file' outside this project's folder (")) << refusal;
    EXPECT_TRUE (refusal.endsWith ("): remote control does not reach the rest of the disk")) << refusal;

    // A link inside the project that leads outside is followed.
    const auto link = project.getChildFile ("out");
    // The call is made on the target, and its argument is the link to create.
    ASSERT_TRUE (elsewhere.createSymbolicLink (link, true));
    // As text this path lies inside the project, so a plain comparison of the beginning would let
    // it through. The refusal shows that the link is resolved first.
    EXPECT_FALSE (refusalOf (juce::JSON::parse ("{\"format\":\"wav\",\"file\":\"" + link.getChildFile ("mix.wav").getFullPathName() + "\"}")).isEmpty());

    // The export folder the user chose is allowed.
    const auto keep = dawprefs::live().exportFolder;
    // The preferences are shared by the whole process, so the old folder is put back at the end of
    // the test. The arguments checked next are the same ones refused above.
    dawprefs::live().exportFolder = elsewhere.getFullPathName();
    EXPECT_TRUE (refusalOf (outsideArgs).isEmpty());
    dawprefs::live().exportFolder = keep;
}

namespace core_export_tests
{
    /** A host with a reference player: it plays when told (one line each), and is missing
        when told so. */
    struct ReferenceHost : ExportHost
    {
        // The gain and the start are dropped here because the tests read them from the command's
        // reply. The one line kept per call shows how often the player was started.
        void playReference (const juce::File& file, float gain, double fraction) override
        {
            juce::ignoreUnused (file, gain, fraction);
            calls.add ("start");
        }
        void stopReference() override                          { calls.add ("stop"); }
        // An empty text means that the player is there. Other text becomes the command's refusal,
        // word for word.
        juce::String referencePlayerMissing() const override   { return missing; }

        juce::String missing;
        juce::StringArray calls;
    };

    class CoreExportReference : public qtest::ClipSessionTest
    {
    protected:
        ReferenceHost referenceHost;

        dawcore::SessionHost& hostForSession() override { return referenceHost; }

        /** The session's reference matched on `file`, the mix 4.25 dB from it. */
        void loadReference (const juce::File& file)
        {
            // The path goes through JSON::toString so that its quotes and backslashes are escaped
            // before it is set into the JSON text.
            dawcore::reference::take (session->loadedReference(),
                                      juce::JSON::parse (R"({"ok": true, "name": "ref", "lufs_delta_db": 4.25, "path": )"
                                                         + juce::JSON::toString (file.getFullPathName()) + "}"));
        }
    };
}

TEST_F (CoreExportReference, ASessionWithNoReferenceRefusesItAndTheHostsPlayerIsToggled)
{
    const juce::String noReference = "no reference is loaded - agent.reference loads one";

    // A session that has loaded no reference: nothing to start, nothing to stop.
    {
        // Declared before the session, so it is destroyed after it and the session's host outlives
        // the session.
        dawcore::NullHost nothing;
        auto bare = dawcore::Session::open (*engine, home().getChildFile ("Bare"), nothing);
        ASSERT_NE (bare, nullptr);
        EXPECT_EQ (errorOf (bare->run ("reference.listen", {})), noReference);
        EXPECT_EQ (juce::JSON::toString (bare->run ("reference.listen", juce::JSON::parse (R"({"on": false})")), true),
                   R"({"ok": true, "listening": false, "changed": false})");
    }

    // The session's reference through the host's player: refused while its file is gone, the
    // player is missing or a take records, then started, asked again (no change), and stopped.
    const auto ref = home().getChildFile ("ref.wav");
    loadReference (ref);
    // The reference is loaded but its file has not been written yet. The reply shortens the home
    // folder to a tilde.
    EXPECT_EQ (errorOf (run ("reference.listen")), "the reference's file is gone: ~/ref.wav");
    ASSERT_TRUE (qtest::audio::write (ref, qtest::audio::sine (440.0, 0.5f, 20.0, 8000.0), 8000.0));
    referenceHost.missing = "the browser's player is not there";
    EXPECT_EQ (errorOf (run ("reference.listen")), "the browser's player is not there");
    referenceHost.missing = {};
    referenceHost.taking = true;
    EXPECT_EQ (errorOf (run ("reference.listen", R"({"on": true})")), "not while a take is recording");
    referenceHost.taking = false;
    // None of the refusals above reached the player, so the calls counted at the end belong to the
    // accepted commands.
    EXPECT_TRUE (referenceHost.calls.isEmpty());

    session->edit()->getTransport().setPosition (tracktion::engine::TimePosition::fromSeconds (12.5));
    // With no "on" in the arguments the command toggles, and as nothing plays it starts. The gain
    // is the loaded difference with its sign turned: 4.25 becomes -4.25 and is shown as -4.3. The
    // start is the transport's position of 12.5 s.
    EXPECT_EQ (juce::JSON::toString (run ("reference.listen"), true),
               R"({"ok": true, "listening": true, "changed": true, "gain_db": -4.3, "from_s": 12.5})");
    // Emptying the difference while the reference plays separates two sources of the reply: the
    // gain and start stay as they were when playing began, while the note follows what the session
    // holds now.
    session->loadedReference().loudnessDelta = juce::var();
    EXPECT_EQ (juce::JSON::toString (run ("reference.listen", R"({"on": true})"), true),
               R"({"ok": true, "listening": true, "changed": false, "gain_db": -4.3, "from_s": 12.5, "note": "the mix's loudness was not measured when the reference loaded, so it plays as it is"})");

    // Stopping is never refused: the take that records does not keep the reference playing.
    referenceHost.taking = true;
    EXPECT_EQ (juce::JSON::toString (run ("reference.listen"), true), R"({"ok": true, "listening": false, "changed": true})");
    referenceHost.taking = false;
    // The repeated "on" did not start the player again, and the refused calls left no trace.
    EXPECT_EQ (referenceHost.calls.joinIntoString (","), "start,stop");
}

TEST (CoreExportReferenceReply, TheReplySaysItsGainStartAndWhetherTheMixWasMeasured)
{
    const juce::String unmeasured = "the mix's loudness was not measured when the reference loaded, so it plays as it is";

    // The state's values stand in this order: whether it plays, the gain in dB, the start in
    // seconds, and whether the mix was measured.
    struct Case { dawcore::ReferenceListen state; bool changed; juce::String expected; };
    // The first row has a gain and a start in its state, yet its reply leaves them out because
    // nothing plays. The rows with an unmeasured mix carry the note whether or not the call
    // changed something.
    const Case cases[] = {
        { { false, -4.0, 12.0, true }, true, R"({"ok": true, "listening": false, "changed": true})" },
        { { true, -4.25, 12.5, true }, true,
          R"({"ok": true, "listening": true, "changed": true, "gain_db": -4.3, "from_s": 12.5})" },   // halves away from zero
        { { true, 0.05, 0.0, true }, false, R"({"ok": true, "listening": true, "changed": false, "gain_db": 0.1, "from_s": 0.0})" },
        { { true, 0.0, 3.0, false }, false,
          R"({"ok": true, "listening": true, "changed": false, "gain_db": 0.0, "from_s": 3.0, "note": ")" + unmeasured + "\"}" },
        { { true, 0.0, 3.0, false }, true,
          R"({"ok": true, "listening": true, "changed": true, "gain_db": 0.0, "from_s": 3.0, "note": ")" + unmeasured + "\"}" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (juce::JSON::toString (dawcore::exportops::referenceListenReply (c.state, c.changed), true), c.expected) << c.expected;
}
