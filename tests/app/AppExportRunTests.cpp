// The export run through the user's command path: default names, the reply, stems and
// their marker, refusals, the read-back warnings and the borrow given back.
#include "AppClipFixture.h"

#include "daw/export/ExportStems.h"
#include "daw/app/Prefs.h"
#include "engine/model/PluginCache.h"
#include "engine/playback/TransportControl.h"
#include "engine/devices/DeviceManager.h"
#include "tests/support/JackServer.h"
#include "tests/support/SoundFileTools.h"
#include "engine/io/AudioFormats.h"

#include <atomic>
#include <cmath>
#include <map>

namespace app_export_run
{
    const juce::String exportDash = juce::String::fromUTF8 (" \xe2\x80\x94 ");

    /** The keys of an object, in order. */
    juce::StringArray keysOf (const juce::var& object)
    {
        juce::StringArray keys;
        if (auto* o = object.getDynamicObject())
            for (auto& p : o->getProperties())
                keys.add (p.name.toString());
        return keys;
    }

    juce::int64 samplesOf (const juce::File& f)
    {
        juce::AudioFormatManager m;
        tracktion::engine::registerAudioFormats (m);
        std::unique_ptr<juce::AudioFormatReader> r (m.createReaderFor (f));
        return r == nullptr ? -1 : r->lengthInSamples;
    }

    juce::String formatOf (const juce::File& f, int& bits)
    {
        juce::AudioFormatManager m;
        tracktion::engine::registerAudioFormats (m);
        std::unique_ptr<juce::AudioFormatReader> r (m.createReaderFor (f));
        bits = r == nullptr ? 0 : (int) r->bitsPerSample;
        return r == nullptr ? juce::String() : (r->usesFloatingPointData ? "float" : "int");
    }
}

using namespace app_export_run;

class AppExportRun : public AppClipFixture
{
protected:
    juce::File bounces() { return w->getProjectFolder().getChildFile ("bounces"); }

    /** Runs a command that starts the export thread and answers the run's own reply
        (void when the command itself refused; its answer goes to `first`). */
    juce::var exportWith (const char* key, const juce::String& args, juce::var* first = nullptr)
    {
        auto got = std::make_shared<juce::var>();
        w->exportReply = [got] (const juce::var& r) { *got = r; };
        w->exportReplyRequest = 7;

        const auto answer = run (key, args);
        if (first != nullptr)
            *first = answer;

        if (! (bool) answer["ok"] || ! answer.hasProperty ("deferred"))
        {
            w->exportReply = nullptr;
            return {};
        }

        EXPECT_TRUE (qtest::pumpUntil ([&] { return ! got->isVoid() && ! w->exportThread.isThreadRunning(); }, 120000));
        qtest::pumpFor (30);
        w->exportReply = nullptr;
        return *got;
    }

    /** Starts the run as the export panel does: the request filled directly, doExport on
        the export thread, no command checks. */
    juce::var exportFromRequest()
    {
        auto got = std::make_shared<juce::var>();
        w->exportReply = [got] (const juce::var& r) { *got = r; };
        EXPECT_TRUE (w->startExportThread());
        EXPECT_TRUE (qtest::pumpUntil ([&] { return ! got->isVoid() && ! w->exportThread.isThreadRunning(); }, 120000));
        qtest::pumpFor (30);
        w->exportReply = nullptr;
        return *got;
    }

    /** The track's device chain, added when it has none. */
    te::DeviceChainPlugin& chainOn (te::AudioTrack& t)
    {
        if (auto* c = dawsession::monitorNodeOn (t))
            return *c;
        t.pluginList.insertPlugin (edit().getPluginCache().createNewPlugin (te::DeviceChainPlugin::xmlTypeName, {}), 0);
        return *dawsession::monitorNodeOn (t);
    }
};

TEST_F (AppExportRun, DefaultNamesTheReplyAndASecondRun)
{
    addWave (0, 0.0, 4.0);
    w->saveSession();
    ASSERT_FALSE (edit().hasChangedSinceSaved());
    juce::var first;
    const auto reply = exportWith ("session.export", R"({"format":"wav"})", &first);

    EXPECT_EQ (juce::JSON::toString (first, true), "{\"ok\": true, \"deferred\": true}");
    const auto file = bounces().getChildFile ("export.wav");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply);
    EXPECT_EQ (reply["file"].toString(), file.getFullPathName());
    EXPECT_EQ (w->statusText, juce::String::fromUTF8 ("exported \xe2\x86\x92 export.wav"));
    EXPECT_EQ (keysOf (reply), juce::StringArray ({ "ok", "file", "message", "settings", "length_s", "peak_dbfs" }));
    EXPECT_EQ (keysOf (reply["settings"]),
               juce::StringArray ({ "format", "bit_depth", "sample_rate", "dither", "normalize", "trim_silence", "stems", "range" }));
    EXPECT_EQ ((int) reply["settings"]["bit_depth"], 24);
    EXPECT_EQ (reply["settings"]["range"].toString(), "all");

    const auto samples = samplesOf (file);
    const double rate = (double) reply["settings"]["sample_rate"];
    EXPECT_DOUBLE_EQ ((double) reply["length_s"], std::round ((double) samples / rate * 1000.0) / 1000.0);
    // The tone peaks at 0.5 (-6.02 dBFS) through a unity channel.
    EXPECT_NEAR ((double) reply["peak_dbfs"], -6.02, 0.5);
    EXPECT_FALSE (edit().hasChangedSinceSaved());

    // A second default-named run: export2.wav, with its stems beside it.
    const auto second = exportWith ("session.export", R"({"format":"wav","stems":true})");
    EXPECT_TRUE ((bool) second["ok"]) << juce::JSON::toString (second);
    EXPECT_TRUE (bounces().getChildFile ("export2.wav").existsAsFile());
    EXPECT_EQ (second["stems_folder"].toString(), bounces().getChildFile ("export2 stems").getFullPathName());
    EXPECT_TRUE (bounces().getChildFile ("export2 stems").getChildFile ("Audio 1.wav").existsAsFile());
}

TEST_F (AppExportRun, AnAiffNamedExportIsWrittenAndOnlyTheUsersCallOpensTheExportWindow)
{
    addWave (0, 0.0, 1.0);
    const auto aif = home().getChildFile ("song.aif").getFullPathName();

    // ".aif" names an aiff file; the assistant must name a format.
    const auto aiffReply = exportWith ("session.export", "{\"format\":\"aiff\",\"file\":\"" + aif + "\"}");
    EXPECT_TRUE ((bool) aiffReply["ok"]) << juce::JSON::toString (aiffReply);
    EXPECT_EQ (aiffReply["settings"]["format"].toString(), "aiff");
    EXPECT_EQ (errorOf (runAsAgent ("session.export", "{}")),
               "session.export needs a format (wav|aiff|flac) - name it and the reply will carry the file it wrote");
    EXPECT_EQ (w->exportDialog, nullptr) << "the agent's call opens nothing";
    expectOk (run ("session.export", "{}"));
    ASSERT_NE (w->exportDialog, nullptr) << "the user's call opens the export window";
    delete w->exportDialog.getComponent();
}

TEST_F (AppExportRun, RangeRefusalsAndTheLoopOfAnEmptyEdit)
{
    auto reply = exportWith ("session.export", R"({"format":"wav"})");
    EXPECT_EQ (juce::JSON::toString (reply, true), "{\"ok\": false, \"error\": \"nothing to export: the timeline is empty\"}");
    EXPECT_FALSE (w->exportRunning.load());

    addWave (0, 0.0, 1.0);
    edit().getTransport().setLoopRange ({ te::TimePosition::fromSeconds (1.0), te::TimePosition::fromSeconds (1.005) });
    reply = exportWith ("session.export", R"({"format":"wav","range":"loop"})");
    EXPECT_EQ (reply["error"].toString(), "can't export the loop: no loop range is set");
    EXPECT_EQ (w->statusText, "can't export the loop: no loop range is set");

    // A valid loop past the content renders (silence), 2 s long.
    edit().getTransport().setLoopRange ({ te::TimePosition::fromSeconds (10.0), te::TimePosition::fromSeconds (12.0) });
    reply = exportWith ("session.export", R"({"format":"wav","range":"loop"})");
    EXPECT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply);
    EXPECT_EQ (reply["settings"]["range"].toString(), "loop");
    EXPECT_NEAR ((double) reply["length_s"], 2.0, 0.01);
    EXPECT_EQ (reply["warning"].toString(), "the file is SILENT (check mutes/routing)");
}

TEST_F (AppExportRun, FormatsAndDepthsAsWritten)
{
    addWave (0, 0.0, 1.0);
    struct Case { const char* format; int depth; const char* kind; int bits; };
    const Case cases[] { { "aiff", 32, "int", 24 }, { "wav", 32, "float", 32 }, { "flac", 16, "int", 16 } };

    for (auto& c : cases)
    {
        w->requestFormat = c.format;
        w->requestBitDepth = c.depth;
        w->requestFile = home().getChildFile (juce::String ("depth.") + c.format).getFullPathName();
        const auto reply = exportFromRequest();
        ASSERT_TRUE ((bool) reply["ok"]) << c.format << juce::JSON::toString (reply);
        int bits = 0;
        EXPECT_EQ (formatOf (juce::File (w->requestFile), bits), c.kind) << c.format;
        EXPECT_EQ (bits, c.bits) << c.format;
    }

    // An mp3 request (only the panel's request can carry one) fails by name.
    w->requestFormat = "mp3";
    w->requestBitDepth = 24;
    w->requestFile = {};
    const auto mp3 = exportFromRequest();
    EXPECT_EQ (mp3["error"].toString(), "export failed: this build has no mp3 encoder");
    EXPECT_FALSE (bounces().getChildFile ("export.mp3").exists());
}

TEST_F (AppExportRun, StemsAreNamedUniquelyAndAddUpToTheMaster)
{
    setTrackCount (3);
    track (0).setName ("Bass");
    track (1).setName ("Bass");
    track (2).setName ("Keys");
    addWave (0, 0.0, 2.0);
    addWave (1, 1.0, 3.0);
    addWave (2, 0.5, 2.5);
    track (2).setMute (true);
    edit().getUndoManager().clearUndoHistory();
    w->saveSession();
    ASSERT_FALSE (edit().hasChangedSinceSaved());

    const auto reply = exportWith ("session.export", R"({"format":"wav","stems":true})");
    ASSERT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply);

    const auto folder = bounces().getChildFile ("export stems");
    EXPECT_EQ (folder.getChildFile (".quorvel-stems").loadFileAsString(), "Bass.wav\r\nBass 2.wav\r\n");
    EXPECT_EQ (juce::JSON::toString (reply["stems"], true), "[\"Bass.wav\", \"Bass 2.wav\"]");
    EXPECT_EQ (juce::JSON::toString (reply["muted_stems"], true), "[\"Keys\"]");
    EXPECT_TRUE (reply["message"].toString().contains ("  (+2/2 stems; muted, so left out: Keys)")) << reply["message"].toString();
    EXPECT_FALSE (folder.getChildFile ("Keys.wav").exists());

    // Each stem at full volume, the master inverted: nothing is left.
    auto master = qtest::audio::read (bounces().getChildFile ("export.wav"));
    for (auto name : { "Bass.wav", "Bass 2.wav" })
    {
        const auto stem = qtest::audio::read (folder.getChildFile (name));
        ASSERT_EQ (stem.getNumSamples(), master.getNumSamples()) << name;
        for (int ch = 0; ch < master.getNumChannels(); ++ch)
            master.addFrom (ch, 0, stem, ch, 0, master.getNumSamples(), -1.0f);
    }
    EXPECT_LT (qtest::audio::peak (master), std::pow (10.0f, -90.0f / 20.0f));

    // The borrow went back: mutes and solos as they were, the edit still clean.
    EXPECT_FALSE (track (0).isMuted (false));
    EXPECT_FALSE (track (1).isMuted (false));
    EXPECT_TRUE (track (2).isMuted (false));
    EXPECT_FALSE (edit().hasChangedSinceSaved());
    EXPECT_FALSE (w->exportBorrow.held);

    // A second export to the same explicit file, started as the panel starts it, replaces
    // the earlier stems and keeps the user's own file.
    ASSERT_TRUE (folder.getChildFile ("mine.txt").replaceWithText ("keep"));
    track (1).setName ("bass");
    w->requestFile = bounces().getChildFile ("export.wav").getFullPathName();
    bounces().getChildFile ("export.wav").deleteFile();
    const auto again = exportFromRequest();
    ASSERT_TRUE ((bool) again["ok"]) << juce::JSON::toString (again);
    EXPECT_EQ (folder.getChildFile (".quorvel-stems").loadFileAsString(), "Bass.wav\r\nbass 2.wav\r\n");
    EXPECT_TRUE (folder.getChildFile ("mine.txt").existsAsFile());
    EXPECT_FALSE (folder.getChildFile ("Bass 2.wav").exists());
}

TEST_F (AppExportRun, ASilentMasterWarnsAndMissingMediaLeavesTheFileAlone)
{
    addWave (0, 0.0, 1.0);
    track (0).setMute (true);
    track (1).setMute (true);

    auto reply = exportWith ("session.export", R"({"format":"wav"})");
    ASSERT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply);
    EXPECT_TRUE (reply["message"].toString().endsWith (exportDash + juce::String::fromUTF8 ("\xe2\x9a\xa0 the file is SILENT (check mutes/routing)")));
    EXPECT_EQ (reply["warning"].toString(), "the file is SILENT (check mutes/routing)");

    // A missing source: the refusal by name; an earlier file stays as it was.
    track (0).setMute (false);
    const auto kick = home().getChildFile ("kick.wav");
    ASSERT_TRUE (wav.copyFileTo (kick));
    track (1).insertWaveClip ("kick", kick, { { te::TimePosition(), te::TimePosition::fromSeconds (1.0) }, {} }, te::DeleteExistingClips::no);
    ASSERT_TRUE (kick.deleteFile());

    const auto target = home().getChildFile ("kept.wav");
    ASSERT_TRUE (target.replaceWithText ("earlier"));
    w->requestFile = target.getFullPathName();
    reply = exportFromRequest();
    EXPECT_EQ (reply["error"].toString(), "export failed: 1 audio file is missing (kick.wav)" + exportDash
                                            + "relink or remove the clips that play it, then render again");
    EXPECT_EQ (target.loadFileAsString(), "earlier");
    EXPECT_FALSE (home().getChildFile ("kept.exporting.wav").exists());
}

TEST_F (AppExportRun, TheBorrowGivesLauncherTracksBackAndWritesAnOwedSave)
{
    addWave (0, 0.0, 1.0);
    track (0).state.setProperty (te::IDs::playSlotClips, true, nullptr);
    track (1).setSolo (true);
    w->saveSession();
    ASSERT_FALSE (edit().hasChangedSinceSaved());

    w->takeExportBorrow();
    w->recordExportTrackStates();
    EXPECT_FALSE (track (0).playSlotClips.get()) << "the render plays the arrangement";
    EXPECT_FALSE (track (1).isSolo (false));
    EXPECT_FALSE (edit().hasChangedSinceSaved());

    // A save asked for now is owed ...
    track (0).setName ("Lead");
    const auto editFile = w->getProjectFolder().getChildFile ("session.tracktionedit");
    EXPECT_TRUE (w->saveSession());
    EXPECT_FALSE (editFile.loadFileAsString().contains ("Lead"));
    EXPECT_TRUE (w->saveAfterExport);
    EXPECT_TRUE (edit().hasChangedSinceSaved());

    // ... and written by the put-back.
    w->putBackExportBorrow();
    EXPECT_TRUE (track (0).playSlotClips.get());
    EXPECT_TRUE (track (1).isSolo (false));
    EXPECT_FALSE (w->saveAfterExport);
    EXPECT_FALSE (edit().hasChangedSinceSaved());
    EXPECT_TRUE (editFile.loadFileAsString().contains ("Lead"));
}

TEST_F (AppExportRun, AMeasureStoppedAsTheQuitFlowStopsItLeavesTheChainUncut)
{
    addWave (0, 0.0, 2.0);
    auto& list = edit().getMasterPluginList();
    auto* chain = list.findFirstPluginOfType<te::DeviceChainPlugin>();
    if (chain == nullptr)
    {
        list.insertPlugin (edit().getPluginCache().createNewPlugin (te::DeviceChainPlugin::xmlTypeName, {}), 0);
        chain = list.findFirstPluginOfType<te::DeviceChainPlugin>();
    }
    ASSERT_NE (chain, nullptr);
    chain->setChain (juce::JSON::parse (R"({"entries":[{"type":"limiter","enabled":true,"target_lufs_i":-14},{"type":"meter","enabled":false}]})"));

    // The measure pauses right after its cut; the quit flow then stops the thread.
    juce::WaitableEvent cut, release;
    w->afterMeasureCutForTest = [&] { cut.signal(); release.wait (10000); };
    expectOk (run ("mix.measure", "{}"));
    ASSERT_TRUE (qtest::pumpUntil ([&] { return cut.wait (0); }, 20000));

    w->exportCancel = true;
    w->exportThread.signalThreadShouldExit();
    release.signal();
    ASSERT_TRUE (w->exportThread.waitForThreadToExit (20000));
    w->afterMeasureCutForTest = nullptr;
    w->putBackExportBorrow();

    const auto text = juce::JSON::toString (chain->getChainVar());
    EXPECT_FALSE (text.contains ("measure_cut_was_on")) << text;
    EXPECT_TRUE ((bool) chain->getChainVar()["entries"][0]["enabled"]);
    EXPECT_FALSE ((bool) chain->getChainVar()["entries"][1]["enabled"]);
    qtest::pumpFor (50);

    // A save now stores no cut.
    w->saveSession();
    EXPECT_FALSE (w->getProjectFolder().getChildFile ("session.tracktionedit").loadFileAsString().contains ("measure_cut_was_on"));
}

TEST_F (AppExportRun, ACancelDuringTheStemsKeepsTheWrittenMaster)
{
    addWave (0, 0.0, 1.0);
    addWave (1, 0.0, 1.0);
    w->exportStageForTest = [this] (const juce::String& stage, int) { if (stage == "master") w->exportCancel = true; };

    const auto reply = exportWith ("session.export", R"({"format":"wav","stems":true})");
    w->exportStageForTest = nullptr;

    EXPECT_FALSE ((bool) reply["ok"]);
    EXPECT_TRUE ((bool) reply["master_written"]);
    EXPECT_EQ (reply["file"].toString(), bounces().getChildFile ("export.wav").getFullPathName());
    EXPECT_TRUE (reply.hasProperty ("settings"));
    EXPECT_EQ (reply["error"].toString(), "export cancelled during the stems: the master was already written and is kept (export.wav); 0 of 2 stems were written");
    EXPECT_TRUE (bounces().getChildFile ("export.wav").existsAsFile());
    EXPECT_FALSE (w->exportRunning.load());
    EXPECT_FALSE (w->exportBorrow.held);
}

TEST_F (AppExportRun, AStemPlayingIntoAnotherTrackGoesStraightToTheMasterWithItsPathsDelay)
{
    setTrackCount (3);
    track (0).getOutput().setOutputToTrack (&track (1));
    track (1).getOutput().setOutputToTrack (&track (2));
    chainOn (track (0)).applyTrackDelay (50.0);
    chainOn (track (1)).applyTrackDelay (300.0);
    chainOn (track (2)).applyTrackDelay (600.0);
    const auto before = track (0).getOutput().getOutputName();

    auto borrowed = dawsession::borrowDirectOutput (track (0));
    ASSERT_TRUE (borrowed.active);
    EXPECT_TRUE (track (0).getOutput().usesDefaultAudioOut());
    EXPECT_DOUBLE_EQ (chainOn (track (0)).getAppliedDelayMs(), 800.0) << "50 + 300 + 600, held to 800 ms";

    dawsession::returnBorrowedOutput (edit(), borrowed);
    EXPECT_EQ (track (0).getOutput().getOutputName(), before);
    EXPECT_DOUBLE_EQ (chainOn (track (0)).getAppliedDelayMs(), 50.0);

    // A frozen track on the path keeps the stem on its normal path.
    track (2).setFrozen (true, te::FreezeType::individualFreeze);
    EXPECT_EQ (dawsession::groupFrozenOnPath (track (0)), track (2).getName());
    EXPECT_FALSE (dawsession::borrowDirectOutput (track (0)).active);
    EXPECT_EQ (track (0).getOutput().getOutputName(), before);

    // A track straight to the master borrows nothing.
    EXPECT_FALSE (dawsession::borrowDirectOutput (track (2)).active);
}

TEST_F (AppExportRun, TheTimerKeepsACleanEditCleanWhileThePutBackSettles)
{
    addWave (0, 0.0, 1.0);
    w->saveSession();
    ASSERT_FALSE (edit().hasChangedSinceSaved());

    w->takeExportBorrow();
    w->putBackExportBorrow();
    ASSERT_GT (w->exportSettleUntilMs, 0u);

    // A late change that is no user edit is settled away ...
    edit().markAsChanged();
    w->tickExportSettle();
    EXPECT_FALSE (edit().hasChangedSinceSaved());

    // ... a user edit ends the settling and stays.
    ++dawsession::userEditCount();
    edit().markAsChanged();
    w->tickExportSettle();
    EXPECT_TRUE (edit().hasChangedSinceSaved());
    EXPECT_EQ (w->exportSettleUntilMs, 0u);
}

TEST_F (AppExportRun, TheWrittenFilesReadAsSoxReadsThem)
{
    if (! qtest::tools::hasSox())
        GTEST_SKIP() << "sox is not installed (tools/setup.sh installs it): the files cannot be read with soxi and sox";

    // The reply's length is soxi's, to the millisecond.
    setTrackCount (3);
    track (0).setName ("Bass");
    track (1).setName ("Keys");
    track (2).setName ("Pad");
    addWave (0, 0.0, 2.0);
    addWave (1, 0.7, 3.3, 0.25);
    addWave (2, 1.5, 4.0);
    const auto reply = exportWith ("session.export", R"({"format":"wav","stems":true})");
    ASSERT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply);
    const auto master = bounces().getChildFile ("export.wav");
    EXPECT_DOUBLE_EQ (std::round (qtest::tools::soxi ("-D", master).getDoubleValue() * 1000.0) / 1000.0, (double) reply["length_s"]);
    EXPECT_EQ (qtest::tools::soxi ("-b", master), "24");

    // Each stem at full volume and the master inverted (plain `sox -m` would divide each
    // input by their number) leave nothing above -90 dB.
    juce::StringArray inputs { "-m" };
    for (auto name : { "Bass.wav", "Keys.wav", "Pad.wav" })
        inputs.addArray ({ "-v", "1", bounces().getChildFile ("export stems").getChildFile (name).getFullPathName() });
    inputs.addArray ({ "-v", "-1", master.getFullPathName() });
    EXPECT_LE (qtest::tools::soxStatsPeakDb (inputs), -90.0);
    // The same sum without the master is the mix itself, not silence.
    inputs.removeRange (inputs.size() - 3, 3);
    EXPECT_GT (qtest::tools::soxStatsPeakDb (inputs), -10.0);

    // Depths and encodings as soxi reads them.
    struct Case { const char* format; int depth; const char* bits; const char* encoding; };
    const Case cases[] { { "aiff", 32, "24", "Signed Integer PCM" }, { "wav", 32, "32", "Floating Point PCM" },
                         { "flac", 16, "16", "FLAC" }, { "flac", 24, "24", "FLAC" }, { "wav", 16, "16", "Signed Integer PCM" } };
    for (auto& c : cases)
    {
        w->requestFormat = c.format;
        w->requestBitDepth = c.depth;
        w->requestStems = false;
        w->requestFile = home().getChildFile (juce::String (c.depth) + "-bit." + c.format).getFullPathName();
        const auto written = exportFromRequest();
        ASSERT_TRUE ((bool) written["ok"]) << c.format << " " << c.depth << juce::JSON::toString (written);
        EXPECT_EQ (qtest::tools::soxi ("-b", juce::File (w->requestFile)), c.bits) << c.format << " " << c.depth;
        EXPECT_EQ (qtest::tools::soxi ("-e", juce::File (w->requestFile)), c.encoding) << c.format << " " << c.depth;
    }
}

TEST_F (AppExportRun, AStemThatCannotBeWrittenLeavesNoFileAndIsNamed)
{
    track (0).setName ("Vocal");
    track (1).setName ("Keys");
    addWave (0, 0.0, 1.0);
    addWave (1, 0.25, 1.0);

    // The rename of the Keys stem over its file fails: the render is thrown away.
    static juce::String refused;
    refused = "Keys.exporting.wav";
    const auto defaultReplace = dawsession::g_replaceFileQuery;
    dawsession::g_replaceFileQuery = [] (const juce::File& from, const juce::File& to)
    {
        return from.getFileName() != refused && from.moveFileTo (to);
    };

    const auto reply = exportWith ("session.export", R"({"format":"wav","stems":true})");
    dawsession::g_replaceFileQuery = defaultReplace;

    ASSERT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply);
    EXPECT_EQ (juce::JSON::toString (reply["stems"], true), "[\"Vocal.wav\"]");
    EXPECT_EQ (juce::JSON::toString (reply["stems_failed"], true), "[\"Keys\"]");
    EXPECT_TRUE (reply["message"].toString().contains ("(+1/2 stems; not written: Keys)")) << reply["message"].toString();

    const juce::File folder (reply["stems_folder"].toString());
    EXPECT_TRUE (folder.getChildFile ("Vocal.wav").existsAsFile());
    EXPECT_FALSE (folder.getChildFile ("Keys.wav").exists());
    EXPECT_TRUE (folder.findChildFiles (juce::File::findFiles, false, "*.exporting*").isEmpty());
}

TEST_F (AppExportRun, StemsExportedFiftyTimesWhileJackRunsEveryTimeDeviceAreWhole)
{
    if (! qtest::JackServer::isInstalled())
        GTEST_SKIP() << "jackd is not installed (tools/setup.sh installs jackd2)";

    qtest::JackServer jack (48000.0, 512);
    ASSERT_TRUE (jack.start()) << jack.getError().toStdString();

    auto& dm = w->getEngine().getDeviceManager();
    // The device goes before the server does, whatever way the test ends.
    struct CloseDevices { te::DeviceManager& dm; ~CloseDevices() { dm.closeDevices(); } } closeDevices { dm };
    // The window was made before the server ran: its JACK type looks for the server again.
    for (auto* type : dm.deviceManager.getAvailableDeviceTypes())
        if (type->getTypeName() == "JACK")
            type->scanForDevices();
    dm.deviceManager.setCurrentAudioDeviceType ("JACK", true);
    qtest::pumpFor (50);
    auto* device = dm.getCurrentAudioDevice();
    if (device == nullptr || device->getTypeName() != "JACK")
        GTEST_SKIP() << "no JACK device type here";

    // Counts the callback's blocks, after the edit's context has played into them.
    struct Callbacks : public te::DeviceManager::AudioClient
    {
        void deviceAboutToStart (double, int) override {}
        void deviceStopped() override {}
        void renderBlock (const float* const*, int, float* const* outputs, int numOutputs, int numSamples) noexcept override
        {
            float p = 0.0f;
            for (int ch = 0; ch < numOutputs; ++ch)
                if (outputs[ch] != nullptr)
                    p = std::max (p, juce::FloatVectorOperations::findMaximum (outputs[ch], numSamples));
            peak.store (std::max (peak.load(), p));
            ++blocks;
        }
        std::atomic<int> blocks { 0 };
        std::atomic<float> peak { 0.0f };
    } callbacks;
    dm.addAudioClient (&callbacks);
    struct RemoveClient { te::DeviceManager& dm; te::DeviceManager::AudioClient* c; ~RemoveClient() { dm.removeAudioClient (c); } }
        removeClient { dm, &callbacks };

    // Every device with a time of its own: the IR Reverb's convolution, the reverb and the
    // delay on a send's return and in the chain, chorus, flanger and the auto filter's LFO.
    track (0).setName ("Vocal");
    track (1).setName ("Keys");
    addWave (0, 0.0, 1.0);
    addWave (1, 0.25, 1.0);
    chainOn (track (0)).setChain (juce::JSON::parse (R"({"entries": [{"type": "send_return", "send_db": -6, "return_entries": [
        {"type": "return_convolution", "ir": "plate", "decay_s": 0.6}, {"type": "return_reverb", "decay_s": 0.5},
        {"type": "return_delay", "delay_ms": 120, "feedback": 0.3}]}]})"));
    chainOn (track (1)).setChain (juce::JSON::parse (R"({"entries": [{"type": "chorus"}, {"type": "flanger", "depth": 0.5},
        {"type": "auto_filter"}, {"type": "return_delay", "delay_ms": 90}, {"type": "return_reverb", "decay_s": 0.4},
        {"type": "return_convolution", "ir": "room", "decay_s": 0.4}]})"));

    auto& transport = edit().getTransport();
    transport.ensureContextAllocated (true);
    std::map<juce::String, juce::AudioBuffer<float>> first;

    auto listenAfterTheLiveGraph = [&]
    {
        dm.removeAudioClient (&callbacks);
        callbacks.peak = 0.0f;
        dm.addAudioClient (&callbacks);
    };

    auto callbackRuns = [&]
    {
        const auto from = callbacks.blocks.load();
        return qtest::pumpUntil ([&] { return callbacks.blocks.load() > from + 8; }, 20000);
    };

    for (int run = 0; run < 50 && ! HasFatalFailure(); ++run)
    {
        SCOPED_TRACE ("run " + juce::String (run).toStdString());
        ASSERT_TRUE (qtest::pumpUntil ([&] { return transport.getCurrentPlaybackContext() != nullptr; }, 20000));

        if (run % 2 == 1)
        {
            transport.setPosition (te::TimePosition::fromSeconds (0.1 * (run % 7)));
            transport.play (false);
            ASSERT_TRUE (transport.isPlaying());
        }

        // Each export gives the device a new context: the listener goes after it again.
        listenAfterTheLiveGraph();
        ASSERT_TRUE (callbackRuns()) << "the JACK callback runs the live graph";
        if (transport.isPlaying())
            EXPECT_GT (callbacks.peak.load(), 0.01f) << "the live graph is heard as the export starts";

        const auto reply = exportWith ("session.export", R"({"format":"wav","stems":true})");
        ASSERT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply);
        ASSERT_EQ (juce::JSON::toString (reply["stems"], true), "[\"Vocal.wav\", \"Keys.wav\"]");
        const juce::File folder (reply["stems_folder"].toString());
        EXPECT_TRUE (folder.findChildFiles (juce::File::findFiles, false, "*.exporting*").isEmpty());
        EXPECT_TRUE (bounces().findChildFiles (juce::File::findFiles, false, "*.exporting*").isEmpty());
        const auto master = qtest::audio::read (juce::File (reply["file"].toString()));
        EXPECT_GT (master.getNumSamples(), 44100) << "the master is whole";
        EXPECT_GT (qtest::audio::peak (master), 0.05f) << "the master sounds";

        // Whole: as long as the song and its tails, sounding, and the same as the first run's.
        for (auto name : { "Vocal.wav", "Keys.wav" })
        {
            const auto stem = qtest::audio::read (folder.getChildFile (name));
            ASSERT_GT (stem.getNumSamples(), 44100) << name;
            ASSERT_GT (qtest::audio::peak (stem), 0.05f) << name;

            if (run == 0)
            {
                first[name] = stem;
                continue;
            }

            const auto& was = first[name];
            ASSERT_EQ (stem.getNumSamples(), was.getNumSamples()) << name;
            float worst = 0.0f;
            for (int ch = 0; ch < stem.getNumChannels(); ++ch)
                for (int i = 0; i < stem.getNumSamples(); ++i)
                    worst = std::max (worst, std::abs (stem.getSample (ch, i) - was.getSample (ch, i)));
            EXPECT_LT (worst, 1.0e-4f) << name;
        }
    }

    // After the last export the live graph is back and heard.
    ASSERT_TRUE (qtest::pumpUntil ([&] { return transport.getCurrentPlaybackContext() != nullptr; }, 20000));
    listenAfterTheLiveGraph();
    transport.setPosition (te::TimePosition());
    transport.play (false);
    EXPECT_TRUE (qtest::pumpUntil ([&] { return callbacks.peak.load() > 0.05f; }, 20000));
    transport.stop (false, true);
}
