// The session's export run, started by its commands or as the export window starts it:
// default names, the reply, stems and their marker, refusals, the read-back warnings, the
// borrow given back, and a headless session's export heard on its samples and measured.
#include "tests/core/CoreExportRunFixture.h"

#include "daw/app/Prefs.h"
#include "daw/core/brain/BrainEntry.h"
#include "daw/export/DawLoudness.h"
#include "daw/export/DawRenderToFile.h"
#include "daw/export/ExportStems.h"
#include "tests/support/SoundFileTools.h"

#include "engine/io/AudioFormats.h"
#include "engine/model/EditTracks.h"
#include "engine/model/TrackOutput.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "engine/playback/TransportControl.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>

namespace core_export_run_tests
{
    // Spaced em dash given as UTF-8 bytes. juce::String's plain const char* constructor expects
    // ASCII, so the bytes go through fromUTF8 to compare equal to the run's own messages.
    const juce::String exportDash = juce::String::fromUTF8 (" \xe2\x80\x94 ");

    // Length in samples per channel as the file's header gives it, or -1 when no reader opens the
    // file, which keeps an unreadable file apart from an empty one with 0 samples.
    juce::int64 samplesOf (const juce::File& f)
    {
        juce::AudioFormatManager m;
        // A new AudioFormatManager knows no formats. Without this registration createReaderFor
        // finds no match and the helper would answer -1 even for a good file.
        tracktion::engine::registerAudioFormats (m);
        std::unique_ptr<juce::AudioFormatReader> r (m.createReaderFor (f));
        return r == nullptr ? -1 : r->lengthInSamples;
    }

    // Answers the sample kind and puts the bit depth in `bits`. When no reader opens the file the
    // answers are an empty string and 0, so a comparison with an expected kind or depth fails
    // instead of passing by accident.
    juce::String formatOf (const juce::File& f, int& bits)
    {
        juce::AudioFormatManager m;
        tracktion::engine::registerAudioFormats (m);
        std::unique_ptr<juce::AudioFormatReader> r (m.createReaderFor (f));
        bits = r == nullptr ? 0 : (int) r->bitsPerSample;
        return r == nullptr ? juce::String() : (r->usesFloatingPointData ? "float" : "int");
    }

    // Adds nothing to the fixture. It gives the tests below their suite name, while the host, the
    // engine and the export helpers come from ExportRunTest.
    class CoreExportRun : public core_export_run::ExportRunTest
    {
    };
}

using namespace core_export_run_tests;
namespace te = tracktion::engine;

TEST_F (CoreExportRun, DefaultNamesTheReplyAndASecondRun)
{
    // The arguments are the track's index, then the clip's start and end in seconds; a fourth,
    // used further down, is the offset into the source file.
    addWave (0, 0.0, 4.0);
    session->save();
    // The clean state is a precondition. Without it the same check after the export could not tell
    // a change made by the run from one left by the setup.
    ASSERT_FALSE (edit().hasChangedSinceSaved());
    juce::var first;
    const auto reply = exportWith ("session.export", R"({"format":"wav"})", &first);

    // Two answers are in play: `first` is what the command returned at once, saying that the real
    // one comes later, and `reply` is what the run handed to the host once it had finished.
    EXPECT_EQ (juce::JSON::toString (first, true), "{\"ok\": true, \"deferred\": true}");
    const auto file = bounces().getChildFile ("export.wav");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply);
    EXPECT_EQ (reply["file"].toString(), file.getFullPathName());
    EXPECT_EQ (runHost.lastLine(), juce::String::fromUTF8 ("exported \xe2\x86\x92 export.wav"));
    // The key lists are compared whole, so an added key fails the test too. That also proves that
    // an audible export carries no "warning" and that one without stems carries no stem keys.
    EXPECT_EQ (keysOf (reply), juce::StringArray ({ "ok", "file", "message", "settings", "length_s", "peak_dbfs" }));
    EXPECT_EQ (keysOf (reply["settings"]),
               juce::StringArray ({ "format", "bit_depth", "sample_rate", "dither", "normalize", "trim_silence", "stems", "range" }));
    EXPECT_EQ ((int) reply["settings"]["bit_depth"], 24);
    EXPECT_EQ (reply["settings"]["range"].toString(), "all");

    const auto samples = samplesOf (file);
    const double rate = (double) reply["settings"]["sample_rate"];
    // The reply's length is the file's real length rounded to the millisecond. For example, 176500
    // samples at 44100 Hz are 4.00227 s, and round (4002.27) / 1000 gives 4.002.
    EXPECT_DOUBLE_EQ ((double) reply["length_s"], std::round ((double) samples / rate * 1000.0) / 1000.0);
    // The tone peaks at 0.5 (-6.02 dBFS) through a unity channel.
    EXPECT_NEAR ((double) reply["peak_dbfs"], -6.02, 0.5);
    EXPECT_FALSE (edit().hasChangedSinceSaved());

    // A second default-named run: export2.wav, with its stems beside it.
    const auto second = exportWith ("session.export", R"({"format":"wav","stems":true})");
    EXPECT_TRUE ((bool) second["ok"]) << juce::JSON::toString (second);
    EXPECT_TRUE (bounces().getChildFile ("export2.wav").existsAsFile());
    // The stems folder takes its name from the master file, not from a count of its own, so the
    // second run's stems cannot mix with those of export.wav.
    EXPECT_EQ (second["stems_folder"].toString(), bounces().getChildFile ("export2 stems").getFullPathName());
    EXPECT_TRUE (bounces().getChildFile ("export2 stems").getChildFile ("Audio 1.wav").existsAsFile());
}

TEST_F (CoreExportRun, RangeRefusalsAndTheLoopOfAnEmptyEdit)
{
    // exportWith answers void when the command itself refuses. A filled reply here therefore means
    // that the command was accepted and deferred, and that the run found the empty timeline and
    // refused through its answer.
    auto reply = exportWith ("session.export", R"({"format":"wav"})");
    EXPECT_EQ (juce::JSON::toString (reply, true), "{\"ok\": false, \"error\": \"nothing to export: the timeline is empty\"}");
    // A refused run has to clear this flag as a finished one does; the exports below start on the
    // same ExportRun object.
    EXPECT_FALSE (exportRun().running.load());

    addWave (0, 0.0, 1.0);
    // The range is 1.005 - 1.0 = 5 ms long. It is a real range on the transport, yet the export
    // treats it as no loop at all.
    edit().getTransport().setLoopRange ({ te::TimePosition::fromSeconds (1.0), te::TimePosition::fromSeconds (1.005) });
    reply = exportWith ("session.export", R"({"format":"wav","range":"loop"})");
    EXPECT_EQ (reply["error"].toString(), "can't export the loop: no loop range is set");
    EXPECT_EQ (runHost.lastLine(), "can't export the loop: no loop range is set");

    // A valid loop past the content renders (silence), 2 s long.
    edit().getTransport().setLoopRange ({ te::TimePosition::fromSeconds (10.0), te::TimePosition::fromSeconds (12.0) });
    reply = exportWith ("session.export", R"({"format":"wav","range":"loop"})");
    EXPECT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply);
    EXPECT_EQ (reply["settings"]["range"].toString(), "loop");
    // The length follows the loop, 12 - 10 = 2 s, and not the content, which ends at 1 s. The
    // tolerance is 10 ms.
    EXPECT_NEAR ((double) reply["length_s"], 2.0, 0.01);
    // Silence is a warning and not a failure: the file is written and "ok" stays true.
    EXPECT_EQ (reply["warning"].toString(), "the file is SILENT (check mutes/routing)");
}

TEST_F (CoreExportRun, FormatsAndDepthsAsWritten)
{
    addWave (0, 0.0, 1.0);
    struct Case { const char* format; int depth; const char* kind; int bits; };
    // Asked depth against written depth. A 32-bit request is kept as float in wav, while aiff
    // comes out as 24-bit integer, so the depth in the file may differ from the one in the
    // request.
    const Case cases[] { { "aiff", 32, "int", 24 }, { "wav", 32, "float", 32 }, { "flac", 16, "int", 16 } };

    for (auto& c : cases)
    {
        // The request object lives on between runs and exportFromRequest fills in nothing, so a
        // value not set here would be carried over from the previous case.
        exportRun().request.format = c.format;
        exportRun().request.bitDepth = c.depth;
        exportRun().request.file = home().getChildFile (juce::String ("depth.") + c.format).getFullPathName();
        const auto reply = exportFromRequest();
        ASSERT_TRUE ((bool) reply["ok"]) << c.format << juce::JSON::toString (reply);
        int bits = 0;
        EXPECT_EQ (formatOf (juce::File (exportRun().request.file), bits), c.kind) << c.format;
        EXPECT_EQ (bits, c.bits) << c.format;
    }

    // An mp3 request (only the panel's request can carry one) fails by name.
    exportRun().request.format = "mp3";
    exportRun().request.bitDepth = 24;
    // Clears the path left by the flac case, so that the run has to pick its default name. That is
    // why the last check looks for export.mp3 in the bounces folder.
    exportRun().request.file = {};
    const auto mp3 = exportFromRequest();
    EXPECT_EQ (mp3["error"].toString(), "export failed: this build has no mp3 encoder");
    EXPECT_FALSE (bounces().getChildFile ("export.mp3").exists());
}

TEST_F (CoreExportRun, StemsAreNamedUniquelyAndAddUpToTheMaster)
{
    setTrackCount (3);
    track (0).setName ("Bass");
    track (1).setName ("Bass");
    track (2).setName ("Keys");
    addWave (0, 0.0, 2.0);
    // The three clips start at different times. The stems cancel against the master below only if
    // each one keeps its place on the timeline instead of starting at its own first sound.
    addWave (1, 1.0, 3.0);
    addWave (2, 0.5, 2.5);
    track (2).setMute (true);
    edit().getUndoManager().clearUndoHistory();
    session->save();
    ASSERT_FALSE (edit().hasChangedSinceSaved());

    const auto reply = exportWith ("session.export", R"({"format":"wav","stems":true})");
    ASSERT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply);

    const auto folder = bounces().getChildFile ("export stems");
    // The marker lists the stem files in track order, one name to a line. The second "Bass"
    // becomes "Bass 2", and the muted track has no entry.
    EXPECT_EQ (folder.getChildFile (".quorvel-stems").loadFileAsString(), "Bass.wav\r\nBass 2.wav\r\n");
    EXPECT_EQ (juce::JSON::toString (reply["stems"], true), "[\"Bass.wav\", \"Bass 2.wav\"]");
    EXPECT_EQ (juce::JSON::toString (reply["muted_stems"], true), "[\"Keys\"]");
    // The total counts the stems that were due, so the muted track is named but not counted: 2/2
    // and not 2/3.
    EXPECT_TRUE (reply["message"].toString().contains ("  (+2/2 stems; muted, so left out: Keys)")) << reply["message"].toString();
    EXPECT_FALSE (folder.getChildFile ("Keys.wav").exists());

    // Each stem at full volume, the master inverted: nothing is left.
    auto master = qtest::audio::read (bounces().getChildFile ("export.wav"));
    for (auto name : { "Bass.wav", "Bass 2.wav" })
    {
        const auto stem = qtest::audio::read (folder.getChildFile (name));
        // Asserted, not just expected: addFrom below reads as many samples from the stem as the
        // master has, and a shorter stem would be read past its end.
        ASSERT_EQ (stem.getNumSamples(), master.getNumSamples()) << name;
        for (int ch = 0; ch < master.getNumChannels(); ++ch)
            master.addFrom (ch, 0, stem, ch, 0, master.getNumSamples(), -1.0f);
    }
    // -90 dB as a linear gain is 10^(-4.5), about 0.00003. The residue of the subtraction has to
    // stay under it, which allows for the rounding of the 24-bit files but not for a missing or
    // shifted stem.
    EXPECT_LT (qtest::audio::peak (master), std::pow (10.0f, -90.0f / 20.0f));

    // The borrow went back: mutes and solos as they were, the edit still clean.
    EXPECT_FALSE (track (0).isMuted (false));
    EXPECT_FALSE (track (1).isMuted (false));
    EXPECT_TRUE (track (2).isMuted (false));
    EXPECT_FALSE (edit().hasChangedSinceSaved());
    EXPECT_FALSE (exportRun().borrow.held);

    // A second export to the same explicit file, started as the panel starts it, replaces
    // the earlier stems and keeps the user's own file.
    ASSERT_TRUE (folder.getChildFile ("mine.txt").replaceWithText ("keep"));
    // The new name differs from the first track's by case alone and still gets the " 2", so names
    // are compared without regard to case. On a file system that ignores case the two stems would
    // otherwise share one file.
    track (1).setName ("bass");
    // Just the path is set here. The format and the stems switch are still those of the command
    // above, and the stem checks that follow depend on that.
    exportRun().request.file = bounces().getChildFile ("export.wav").getFullPathName();
    bounces().getChildFile ("export.wav").deleteFile();
    const auto again = exportFromRequest();
    ASSERT_TRUE ((bool) again["ok"]) << juce::JSON::toString (again);
    EXPECT_EQ (folder.getChildFile (".quorvel-stems").loadFileAsString(), "Bass.wav\r\nbass 2.wav\r\n");
    // The folder is reused and not emptied: a file that the marker does not list survives the
    // second export.
    EXPECT_TRUE (folder.getChildFile ("mine.txt").existsAsFile());
    EXPECT_FALSE (folder.getChildFile ("Bass 2.wav").exists());
}

TEST_F (CoreExportRun, ASilentMasterWarnsAndMissingMediaLeavesTheFileAlone)
{
    addWave (0, 0.0, 1.0);
    track (0).setMute (true);
    track (1).setMute (true);

    auto reply = exportWith ("session.export", R"({"format":"wav"})");
    ASSERT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply);
    // The message carries the warning with a dash and a sign in front, while the "warning" key
    // holds the bare text. Both have to stay in step, as callers may read either one.
    EXPECT_TRUE (reply["message"].toString().endsWith (exportDash + juce::String::fromUTF8 ("\xe2\x9a\xa0 the file is SILENT (check mutes/routing)")));
    EXPECT_EQ (reply["warning"].toString(), "the file is SILENT (check mutes/routing)");

    // A missing source: the refusal by name; an earlier file stays as it was.
    track (0).setMute (false);
    // A copy is used because the shared tone file must stay: the clip on the first track plays it,
    // and the refusal has to name one missing file and no more.
    const auto kick = home().getChildFile ("kick.wav");
    ASSERT_TRUE (wav.copyFileTo (kick));
    track (1).insertWaveClip ("kick", kick, { { te::TimePosition(), te::TimePosition::fromSeconds (1.0) }, {} }, te::DeleteExistingClips::no);
    // Deleted after the clip was made, so that the edit holds a clip whose source is gone.
    ASSERT_TRUE (kick.deleteFile());

    const auto target = home().getChildFile ("kept.wav");
    // Plain text instead of audio makes a change easy to see: if the run had opened or replaced
    // the target, the text would no longer read "earlier".
    ASSERT_TRUE (target.replaceWithText ("earlier"));
    exportRun().request.file = target.getFullPathName();
    reply = exportFromRequest();
    EXPECT_EQ (reply["error"].toString(), "export failed: 1 audio file is missing (kick.wav)" + exportDash
                                            + "relink or remove the clips that play it, then render again");
    EXPECT_EQ (target.loadFileAsString(), "earlier");
    // A render is first written beside its target under an ".exporting" name and then moved over
    // it. A refusal must leave no such file behind.
    EXPECT_FALSE (home().getChildFile ("kept.exporting.wav").exists());
}

TEST_F (CoreExportRun, TheBorrowGivesLauncherTracksBackAndWritesAnOwedSave)
{
    addWave (0, 0.0, 1.0);
    track (0).state.setProperty (te::IDs::playSlotClips, true, nullptr);
    track (1).setSolo (true);
    session->save();
    ASSERT_FALSE (edit().hasChangedSinceSaved());

    // The borrow is taken by hand, with no render and no thread, so the borrowed state can be
    // looked at and a save asked for while it is out.
    exportRun().takeBorrow();
    exportRun().recordTrackStates();
    EXPECT_FALSE (track (0).playSlotClips.get()) << "the render plays the arrangement";
    EXPECT_FALSE (track (1).isSolo (false));
    // The launcher switch and the solo have just been changed for the render, yet the edit still
    // reads as saved. The borrow must not look like work of the user.
    EXPECT_FALSE (edit().hasChangedSinceSaved());

    // A save asked for now is owed ...
    track (0).setName ("Lead");
    const auto editFile = session->folder().getChildFile ("session.tracktionedit");
    // The save answers true although nothing reaches the disk yet. Success here means accepted:
    // the file is still the old one and the owed flag holds the promise.
    EXPECT_TRUE (session->save());
    EXPECT_FALSE (editFile.loadFileAsString().contains ("Lead"));
    EXPECT_TRUE (session->saveOwedAfterExport());
    EXPECT_TRUE (edit().hasChangedSinceSaved());

    // ... and written by the put-back.
    exportRun().putBack();
    EXPECT_TRUE (track (0).playSlotClips.get());
    EXPECT_TRUE (track (1).isSolo (false));
    EXPECT_FALSE (session->saveOwedAfterExport());
    EXPECT_FALSE (edit().hasChangedSinceSaved());
    EXPECT_TRUE (editFile.loadFileAsString().contains ("Lead"));
}

TEST_F (CoreExportRun, AMeasureStoppedAsTheQuitFlowStopsItLeavesTheChainUncut)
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
    // One entry is on and the other off, so a put-back that simply switched everything on would be
    // caught by the checks at the end.
    chain->setChain (juce::JSON::parse (R"({"entries":[{"type":"limiter","enabled":true,"target_lufs_i":-14},{"type":"meter","enabled":false}]})"));

    // The measure pauses right after its cut; the quit flow then stops the thread.
    juce::WaitableEvent cut, release;
    exportRun().afterMeasureCutForTest = [&] { cut.signal(); release.wait (10000); };
    expectOk (run ("mix.measure", "{}"));
    // Polls with wait (0) inside the pump instead of blocking, so that messages are still handled
    // on this thread while the run makes its way to the cut.
    ASSERT_TRUE (qtest::pumpUntil ([&] { return cut.wait (0); }, 20000));

    // Both stop signs are set before `release`. The other way round the measure could wake, see no
    // reason to stop and go on rendering.
    exportRun().cancel = true;
    exportRun().thread().signalThreadShouldExit();
    release.signal();
    ASSERT_TRUE (exportRun().thread().waitForThreadToExit (20000));
    // The hook refers to local variables of this test, so it is cleared before they go out of
    // scope, and after the thread has ended so that nobody is calling it meanwhile.
    exportRun().afterMeasureCutForTest = nullptr;
    // Puts the chain back from this thread at once, without waiting for the put-back that the
    // stopped run posted. That one arrives during the pump below, so putting back twice has to do
    // no harm.
    exportRun().putBack();

    const auto text = juce::JSON::toString (chain->getChainVar());
    EXPECT_FALSE (text.contains ("measure_cut_was_on")) << text;
    EXPECT_TRUE ((bool) chain->getChainVar()["entries"][0]["enabled"]);
    EXPECT_FALSE ((bool) chain->getChainVar()["entries"][1]["enabled"]);
    // What the stopped run posted (its put-back and its answer) has arrived.
    ASSERT_TRUE (qtest::pumpUntil ([&] { return ! runHost.answers.isEmpty(); }, 20000));

    // A save now stores no cut.
    session->save();
    EXPECT_FALSE (session->folder().getChildFile ("session.tracktionedit").loadFileAsString().contains ("measure_cut_was_on"));
}

TEST_F (CoreExportRun, AnExportAskedForOnAMeasuresAnswerRuns)
{
    // The brain asks for its export as soon as its measure is answered: the measure's thread
    // is still ending then (held here a while after its answer), which refuses nothing.
    addWave (0, 0.0, 2.0);
    exportRun().afterAnswerForTest = [] { juce::Thread::sleep (300); };
    juce::var started;
    runHost.onAnswered = [&] (const juce::var&)
    {
        // The handler is also called with the export's own answer. The check on `started` makes it
        // act on the measure's answer alone; otherwise the export's answer would ask for yet
        // another export.
        if (started.isVoid())
            started = run ("session.export", R"({"format":"wav"})");
    };

    expectOk (run ("mix.measure", "{}"));
    const auto refused = [&] { return started.isObject() && ! (bool) started["ok"]; };
    // Ends early when the export was refused, as a second answer would then not come and the pump
    // would run to its two minutes. Otherwise it waits for both answers and for the thread to end.
    ASSERT_TRUE (qtest::pumpUntil ([&] { return refused() || (runHost.answers.size() == 2 && ! exportRun().thread().isThreadRunning()); },
                                   120000)) << runHost.answers.size();
    exportRun().afterAnswerForTest = nullptr;

    ASSERT_EQ (juce::JSON::toString (started, true), "{\"ok\": true, \"deferred\": true}");
    EXPECT_TRUE ((bool) runHost.answers[0]["ok"]) << juce::JSON::toString (runHost.answers[0]);
    EXPECT_TRUE ((bool) runHost.answers[1]["ok"]) << juce::JSON::toString (runHost.answers[1]);
    EXPECT_TRUE (bounces().getChildFile ("export.wav").existsAsFile());
}

TEST_F (CoreExportRun, ACancelDuringTheStemsKeepsTheWrittenMaster)
{
    addWave (0, 0.0, 1.0);
    addWave (1, 0.0, 1.0);
    // The cancel is raised on the stage named "master", with the master written and no stem yet.
    // The reply's "0 of 2 stems" rests on that moment.
    exportRun().stageForTest = [this] (const juce::String& stage, int) { if (stage == "master") exportRun().cancel = true; };

    const auto reply = exportWith ("session.export", R"({"format":"wav","stems":true})");
    exportRun().stageForTest = nullptr;

    EXPECT_FALSE ((bool) reply["ok"]);
    // A cancelled run answers as failed, but the reply still carries the file and its settings, so
    // the caller can tell that a usable master exists.
    EXPECT_TRUE ((bool) reply["master_written"]);
    EXPECT_EQ (reply["file"].toString(), bounces().getChildFile ("export.wav").getFullPathName());
    EXPECT_TRUE (reply.hasProperty ("settings"));
    EXPECT_EQ (reply["error"].toString(), "export cancelled during the stems: the master was already written and is kept (export.wav); 0 of 2 stems were written");
    EXPECT_TRUE (bounces().getChildFile ("export.wav").existsAsFile());
    EXPECT_FALSE (exportRun().running.load());
    EXPECT_FALSE (exportRun().borrow.held);
}

TEST_F (CoreExportRun, AStemPlayingIntoAnotherTrackGoesStraightToTheMasterWithItsPathsDelay)
{
    setTrackCount (3);
    // The first track plays into the second, the second into the third and the third to the
    // master, so the first track's sound normally passes three device chains.
    track (0).getOutput().setOutputToTrack (&track (1));
    track (1).getOutput().setOutputToTrack (&track (2));
    chainOn (track (0)).applyTrackDelay (50.0);
    chainOn (track (1)).applyTrackDelay (300.0);
    chainOn (track (2)).applyTrackDelay (600.0);
    const auto before = track (0).getOutput().getOutputName();

    // Sends the track straight to the master for the stem. The delays of the tracks it now skips
    // are added to its own, since without them the stem would come too early against the master.
    auto borrowed = dawsession::borrowDirectOutput (track (0));
    ASSERT_TRUE (borrowed.active);
    EXPECT_TRUE (track (0).getOutput().usesDefaultAudioOut());
    EXPECT_DOUBLE_EQ (chainOn (track (0)).getAppliedDelayMs(), 800.0) << "50 + 300 + 600, held to 800 ms";

    // Both changes have to be undone: the output to the second track and the track's own 50 ms in
    // place of the sum.
    dawsession::returnBorrowedOutput (edit(), borrowed);
    EXPECT_EQ (track (0).getOutput().getOutputName(), before);
    EXPECT_DOUBLE_EQ (chainOn (track (0)).getAppliedDelayMs(), 50.0);

    // A frozen track on the path keeps the stem on its normal path.
    track (2).setFrozen (true, te::FreezeType::individualFreeze);
    // The path is followed beyond the next track: the frozen one is two steps away and is still
    // found, and no borrow is made because of it.
    EXPECT_EQ (dawsession::groupFrozenOnPath (track (0)), track (2).getName());
    EXPECT_FALSE (dawsession::borrowDirectOutput (track (0)).active);
    EXPECT_EQ (track (0).getOutput().getOutputName(), before);

    // A track straight to the master borrows nothing.
    EXPECT_FALSE (dawsession::borrowDirectOutput (track (2)).active);
}

TEST_F (CoreExportRun, TheWrittenFilesReadAsSoxReadsThem)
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
    // soxi -D prints the length in seconds with more decimals than the reply has, so it is rounded
    // to the millisecond in the same way before the two are compared.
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
    // Guards the check above. If the stems were silent or sox read nothing useful, the difference
    // would be quiet as well and prove nothing.
    EXPECT_GT (qtest::tools::soxStatsPeakDb (inputs), -10.0);

    // Depths and encodings as soxi reads them.
    struct Case { const char* format; int depth; const char* bits; const char* encoding; };
    const Case cases[] { { "aiff", 32, "24", "Signed Integer PCM" }, { "wav", 32, "32", "Floating Point PCM" },
                         { "flac", 16, "16", "FLAC" }, { "flac", 24, "24", "FLAC" }, { "wav", 16, "16", "Signed Integer PCM" } };
    for (auto& c : cases)
    {
        exportRun().request.format = c.format;
        exportRun().request.bitDepth = c.depth;
        // The command at the top of this test left the stems on. They are switched off so that
        // these cases write one file each.
        exportRun().request.stems = false;
        exportRun().request.file = home().getChildFile (juce::String (c.depth) + "-bit." + c.format).getFullPathName();
        const auto written = exportFromRequest();
        ASSERT_TRUE ((bool) written["ok"]) << c.format << " " << c.depth << juce::JSON::toString (written);
        EXPECT_EQ (qtest::tools::soxi ("-b", juce::File (exportRun().request.file)), c.bits) << c.format << " " << c.depth;
        EXPECT_EQ (qtest::tools::soxi ("-e", juce::File (exportRun().request.file)), c.encoding) << c.format << " " << c.depth;
    }
}

TEST_F (CoreExportRun, AStemThatCannotBeWrittenLeavesNoFileAndIsNamed)
{
    track (0).setName ("Vocal");
    track (1).setName ("Keys");
    addWave (0, 0.0, 1.0);
    addWave (1, 0.25, 1.0);

    // The rename of the Keys stem over its file fails: the render is thrown away.
    static juce::String refused;
    refused = "Keys.exporting.wav";
    const auto defaultReplace = dawsession::g_replaceFileQuery;
    // Replaces a program-wide hook. It answers false for the one refused name without moving the
    // file, and does the real move for the others, so the master and the other stem are written as
    // usual.
    dawsession::g_replaceFileQuery = [] (const juce::File& from, const juce::File& to)
    {
        return from.getFileName() != refused && from.moveFileTo (to);
    };

    const auto reply = exportWith ("session.export", R"({"format":"wav","stems":true})");
    // Restored before the first assertion. An ASSERT returns from the test at once, and the
    // failing hook would then stay in place for the tests after it.
    dawsession::g_replaceFileQuery = defaultReplace;

    // A stem that could not be written does not fail the export. It is missing from "stems",
    // listed in "stems_failed" and counted in the total, hence 1/2.
    ASSERT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply);
    EXPECT_EQ (juce::JSON::toString (reply["stems"], true), "[\"Vocal.wav\"]");
    EXPECT_EQ (juce::JSON::toString (reply["stems_failed"], true), "[\"Keys\"]");
    EXPECT_TRUE (reply["message"].toString().contains ("(+1/2 stems; not written: Keys)")) << reply["message"].toString();

    const juce::File folder (reply["stems_folder"].toString());
    EXPECT_TRUE (folder.getChildFile ("Vocal.wav").existsAsFile());
    EXPECT_FALSE (folder.getChildFile ("Keys.wav").exists());
    EXPECT_TRUE (folder.findChildFiles (juce::File::findFiles, false, "*.exporting*").isEmpty());
}


TEST_F (CoreExportRun, AHeadlessSessionExportsAWavThatDecodesToTheMixAndMeasuresIt)
{
    // Two tracks of the 220 Hz tone at half scale: the first at [0, 2) s, the second at
    // [1, 3) s playing the file from 0.5 s, its fader at half gain. Where both play, the mix
    // is their sum.
    addWave (0, 0.0, 2.0);
    addWave (1, 1.0, 3.0, 0.5);
    ASSERT_NE (track (1).getVolumePlugin(), nullptr);
    // 20 * log10 (0.5) is about -6.02 dB, which is the gain of 0.5 used in the expected sum below.
    track (1).getVolumePlugin()->setVolumeDb (20.0f * std::log10 (0.5f));
    double toneRate = 0.0;
    const auto tone = qtest::audio::read (wav, &toneRate);
    ASSERT_EQ (toneRate, 44100.0);

    const auto file = home().getChildFile ("heard.wav");
    juce::var first;
    // 32-bit float at the tone's own rate: neither rounding to integers nor resampling comes
    // between the mix and the file, so the samples can be compared directly.
    const auto reply = exportWith ("session.export", "{\"format\":\"wav\",\"bit_depth\":32,\"sample_rate\":44100,\"file\":\""
                                                     + file.getFullPathName() + "\"}", &first);
    EXPECT_EQ (juce::JSON::toString (first, true), "{\"ok\": true, \"deferred\": true}");
    ASSERT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply);
    EXPECT_EQ (reply["file"].toString(), file.getFullPathName());
    EXPECT_EQ (runHost.outcomes.joinIntoString ("|"), juce::String::fromUTF8 ("done: exported \xe2\x86\x92 heard.wav @heard.wav"));

    double rate = 0.0;
    const auto heard = qtest::audio::read (file, &rate);
    ASSERT_EQ (rate, 44100.0);
    ASSERT_EQ (heard.getNumChannels(), 2);
    ASSERT_GE (heard.getNumSamples(), 3 * 44100 - 1);

    // Sample for sample, away from the clips' edges (10 ms), each channel is the sum.
    const auto expected = [&] (int i)
    {
        const double t = i / 44100.0;
        float sum = 0.0f;
        if (t < 2.0)
            sum += tone.getSample (0, i);
        // The clip starts at sample 44100 and plays its source from 0.5 s, which is sample 22050.
        // At i = 66150 (1.5 s) the first clip plays tone sample 66150 and this one 66150 - 44100 +
        // 22050 = 44100.
        if (t >= 1.0 && t < 3.0)
            sum += 0.5f * tone.getSample (0, i - 44100 + 22050);
        return sum;
    };
    // Leaves out 10 ms on either side of a clip edge, which is 441 samples at this rate. There the
    // clips start and stop, and the plain sum need not hold.
    const auto nearEdge = [] (int i)
    {
        for (double edge : { 0.0, 1.0, 2.0, 3.0 })
            if (std::abs (i / 44100.0 - edge) < 0.01)
                return true;
        return false;
    };

    float worst = 0.0f, loudest = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 3 * 44100 - 1; ++i)
            if (! nearEdge (i))
            {
                worst = std::max (worst, std::abs (heard.getSample (ch, i) - expected (i)));
                loudest = std::max (loudest, std::abs (heard.getSample (ch, i)));
            }

    EXPECT_LT (worst, 1.0e-4f);
    // The two clips are 22050 samples apart in the tone, or 0.5 s, which is 110 whole cycles at
    // 220 Hz. They add in phase to a peak of 0.5 + 0.25 = 0.75, while one clip alone would reach
    // just 0.5.
    EXPECT_GT (loudest, 0.6f) << "the sum of the two tones is heard where both play";
    EXPECT_LT (loudest, 0.8f);

    // The measure of the same mix: its kept file is the export's samples, and its loudness
    // is the file's.
    const auto measured = exportWith ("mix.measure", "{}");
    ASSERT_TRUE ((bool) measured["ok"]) << juce::JSON::toString (measured);
    // The measure names the file it rendered. It is compared over the shorter of the two lengths,
    // so a different tail at the end does not matter here.
    const auto kept = qtest::audio::read (juce::File (measured["file"].toString()));
    ASSERT_EQ (kept.getNumChannels(), 2);
    float apart = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < std::min (kept.getNumSamples(), heard.getNumSamples()); ++i)
            apart = std::max (apart, std::abs (kept.getSample (ch, i) - heard.getSample (ch, i)));
    EXPECT_LT (apart, 1.0e-5f);

    const auto loudness = dawsession::measureLoudnessOfFile (file);
    ASSERT_TRUE (loudness.ok);
    EXPECT_NEAR ((double) measured["pre_limiter_lufs_i"], loudness.integratedLufs, 0.06);
    EXPECT_EQ (runHost.lastLine(), "mix measured: " + juce::String ((double) measured["pre_limiter_lufs_i"], 1)
                                       + " LUFS into the master's limiter");
    // The one outcome is that of the export above. The measure answers its host and shows a status
    // line but must not report to the export window.
    EXPECT_EQ (runHost.outcomes.size(), 1) << "a measure shows nothing in the export window";
    EXPECT_FALSE (exportRun().borrow.held);
    EXPECT_FALSE (exportRun().inProgress());
}

TEST_F (CoreExportRun, ASaveAskedForWhileTheRunRendersIsOwedAndWrittenByThePutBack)
{
    addWave (0, 0.0, 2.0);
    track (1).setMute (true);
    ASSERT_TRUE (session->save());

    // Held on the run's thread after its pre-limiter measure cut the chain: the borrow is out.
    masterChain().setChain (juce::JSON::parse (R"({"entries":[{"type":"limiter","enabled":true,"target_lufs_i":-14}]})"));
    juce::WaitableEvent cut, release;
    exportRun().afterMeasureCutForTest = [&] { cut.signal(); release.wait (20000); };
    // Counted before the command is sent, so an answer is recognised as new however soon it
    // arrives.
    const int before = runHost.answers.size();
    expectOk (run ("session.export", R"({"format":"wav","stems":true})"));
    ASSERT_TRUE (qtest::pumpUntil ([&] { return cut.wait (0); }, 20000));

    track (0).setName ("Lead");
    // During an export the save command succeeds with "queued" in its reply, which tells the
    // caller that the file on disk is not up to date yet.
    const auto reply = run ("session.save");
    EXPECT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply);
    EXPECT_TRUE (reply.hasProperty ("queued")) << juce::JSON::toString (reply);
    EXPECT_TRUE (session->saveOwedAfterExport());
    EXPECT_EQ (runHost.lastLine(), "saving when the export finishes");
    EXPECT_FALSE (session->editFile().loadFileAsString().contains ("Lead")) << "nothing borrowed is written";

    release.signal();
    const auto answer = answerAfter (before);
    // Cleared once the run's thread has ended, which answerAfter waits for. The hook refers to the
    // two local events.
    exportRun().afterMeasureCutForTest = nullptr;
    ASSERT_TRUE ((bool) answer["ok"]) << juce::JSON::toString (answer);

    // Written as the user left it: the name, each track's own mute, the chain uncut.
    EXPECT_FALSE (session->saveOwedAfterExport());
    const auto written = session->editFile().loadFileAsString();
    EXPECT_TRUE (written.contains ("Lead"));
    EXPECT_FALSE (written.contains ("measure_cut_was_on"));
    EXPECT_FALSE (edit().hasChangedSinceSaved());
    EXPECT_TRUE (track (1).isMuted (false));
    EXPECT_FALSE (track (0).isMuted (false));
}

TEST_F (CoreExportRun, AnExportWhilePlayingSaysItStoppedPlayback)
{
    addWave (0, 0.0, 3.0);
    addWave (1, 0.0, 3.0);
    auto& transport = edit().getTransport();
    // Searches the feed as kept so far and skips events that are not strings. It does not forget
    // between the cases below.
    const auto said = [this] (const juce::String& text)
    {
        return std::any_of (runHost.feedEvents.begin(), runHost.feedEvents.end(),
                            [&text] (const juce::var& event) { return event.isString() && event.toString().contains (text); });
    };

    struct Case { bool playing; const char* file; };
    // The stopped case has to come first. The host keeps what it was told, so after the playing
    // case the sentence would still be found and the stopped one would fail.
    for (const auto& c : { Case { false, "stopped.wav" }, Case { true, "playing.wav" } })
    {
        SCOPED_TRACE (c.file);
        if (c.playing)
        {
            transport.ensureContextAllocated();
            transport.setPosition (te::TimePosition());
            transport.play (false);
            ASSERT_TRUE (transport.isPlaying());
        }

        const auto target = home().getChildFile (c.file);
        const int before = runHost.answers.size();
        expectOk (run ("session.export", "{\"format\": \"wav\", \"file\": \"" + target.getFullPathName() + "\"}"));
        // Looked for before the run's answer is awaited: the user is told that playback stopped
        // when the export starts, not when it ends.
        EXPECT_EQ (runHost.saw ("playback stopped for the export"), c.playing) << runHost.statusText();
        const auto answer = answerAfter (before);
        EXPECT_TRUE ((bool) answer["ok"]) << juce::JSON::toString (answer);
        EXPECT_TRUE (target.existsAsFile());
        EXPECT_EQ (said ("playback stopped for the export"), c.playing) << "the feed keeps it";
    }

    EXPECT_TRUE (runHost.lastLine().startsWith (juce::String::fromUTF8 ("exported \xe2\x86\x92 playing.wav"))) << runHost.lastLine();
    EXPECT_FALSE (transport.isPlaying()) << "the song's playback stopped for the render";
}

TEST_F (CoreExportRun, TheCleanEditHandedBackStaysCleanWhileOnlyThePutBackChangesIt)
{
    addWave (0, 0.0, 1.0);
    session->save();
    ASSERT_FALSE (edit().hasChangedSinceSaved());

    exportRun().takeBorrow();
    // Zero means that no settling is under way. It starts with the put-back, not with the borrow.
    EXPECT_EQ (exportRun().settleUntilMs, 0u);
    exportRun().putBack();
    ASSERT_GT (exportRun().settleUntilMs, 0u);

    // A late change that is no user edit is settled away ...
    edit().markAsChanged();
    exportRun().tickSettle();
    EXPECT_FALSE (edit().hasChangedSinceSaved());
    EXPECT_GT (exportRun().settleUntilMs, 0u);

    // ... a user edit ends the settling and stays.
    ++dawsession::userEditCount();
    edit().markAsChanged();
    exportRun().tickSettle();
    EXPECT_TRUE (edit().hasChangedSinceSaved());
    EXPECT_EQ (exportRun().settleUntilMs, 0u);

    // A property written without undo or co-edit ends it too; the session's own clock ticks it.
    session->save();
    exportRun().takeBorrow();
    exportRun().putBack();
    ASSERT_GT (exportRun().settleUntilMs, 0u);
    // Written straight to the state with a null undo manager and without touching the counter, so
    // the change has to be noticed in another way. If it were not, a real change would be marked
    // as saved and could be lost.
    track (0).state.setProperty ("qtestPan", 0.25, nullptr);
    ASSERT_TRUE (qtest::pumpUntil ([&] { return exportRun().settleUntilMs == 0; }, 5000));
    EXPECT_TRUE (edit().hasChangedSinceSaved());

    // Left alone, the settling ends once its time is up.
    session->save();
    exportRun().takeBorrow();
    exportRun().putBack();
    ASSERT_GT (exportRun().settleUntilMs, 0u);
    // The limit is three times the settling time, which leaves room for a slow machine and still
    // fails if the settling does not end.
    ASSERT_TRUE (qtest::pumpUntil ([&] { return exportRun().settleUntilMs == 0; }, 3 * (int) dawcore::ExportRun::settleMs));
    EXPECT_FALSE (edit().hasChangedSinceSaved());
}

TEST_F (CoreExportRun, TheBrainsExportIsAnsweredOnceItsFileIsWritten)
{
    addWave (0, 0.0, 4.0);
    const int before = runHost.answers.size();
    juce::Array<juce::var> replies;

    // As a brain's request on a session no window holds (a new file inside the project needs
    // no yes): the run's reply is its answer.
    const auto file = bounces().getChildFile ("brain.wav");
    auto args = juce::JSON::parse (R"({"format":"wav","stems":false})");
    args.getDynamicObject()->setProperty ("file", file.getFullPathName());
    // Goes in by the brain's entry and not by the command helper. The callback is kept by the run,
    // so the request is open until the file is written.
    dawcore::brainentry::answer (*session, "session.export", args, 0, -1, [&replies] (const juce::var& reply) { replies.add (reply); });
    ASSERT_TRUE (replies.isEmpty()) << "answered before the file was written: " << juce::JSON::toString (replies[0]);

    const auto outcome = answerAfter (before);
    // The host's answer and the brain's reply are separate deliveries, so the second is pumped for
    // as well and not taken as there already.
    ASSERT_TRUE (qtest::pumpUntil ([&replies] { return ! replies.isEmpty(); }, 5000));
    ASSERT_EQ (replies.size(), 1);
    const auto& answered = replies[0];
    EXPECT_TRUE ((bool) answered["ok"]) << juce::JSON::toString (answered);
    // The brain gets the run's finished reply in place of the interim one. A "deferred" here would
    // mean that the command's first answer had leaked through.
    EXPECT_FALSE (answered.hasProperty ("deferred"));
    EXPECT_EQ (answered["file"].toString(), file.getFullPathName());
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (answered["file"], outcome["file"]);
    EXPECT_TRUE (answered.hasProperty ("snapshot_seq"));
    EXPECT_FALSE ((bool) session->exportRun().answerWaiting) << "answered once";
}

TEST_F (CoreExportRun, TheBrainGivingUpOnItsExportCancelsTheRunAndAnswersNobody)
{
    addWave (0, 0.0, 4.0);
    const int before = runHost.answers.size();
    juce::Array<juce::var> replies;

    auto args = juce::JSON::parse (R"({"format":"wav","stems":false})");
    args.getDynamicObject()->setProperty ("file", bounces().getChildFile ("given-up.wav").getFullPathName());
    // The request carries the number 7, and the run remembers it with the callback. Giving up is
    // matched on this number.
    dawcore::brainentry::answer (*session, "session.export", args, 0, 7, [&replies] (const juce::var& reply) { replies.add (reply); });
    ASSERT_TRUE ((bool) exportRun().answerWaiting);
    EXPECT_EQ (exportRun().answerWaitingRequest, 7);

    // Another request given up leaves the export waiting.
    dawcore::brainentry::abandon (*session, 8);
    EXPECT_TRUE ((bool) exportRun().answerWaiting);
    EXPECT_FALSE (exportRun().cancel.load());

    dawcore::brainentry::abandon (*session, 7);
    // The callback is dropped along with the cancel. Were it kept, the cancelled run's answer
    // would still go to a request that has been given up.
    EXPECT_FALSE ((bool) exportRun().answerWaiting);
    EXPECT_EQ (exportRun().answerWaitingRequest, -1);
    EXPECT_TRUE (exportRun().cancel.load());
    EXPECT_TRUE (runHost.saw (juce::String::fromUTF8 ("the agent stopped waiting for its export \xe2\x80\x94 cancelled")))
        << runHost.statusText();

    // The run still answers its host, and the brain's request gets nothing.
    answerAfter (before);
    EXPECT_TRUE (replies.isEmpty()) << juce::JSON::toString (replies[0]);
}

TEST_F (CoreExportRun, TheRequestWaitingForTheRunIsAnsweredOnceThenNoneWaits)
{
    // This local hides the fixture's run (key, args) helper inside this test. No export is
    // started: the waiting request is set by hand and answer() is called directly.
    auto& run = session->exportRun();
    juce::Array<juce::var> answered;
    run.answerWaiting = [&answered] (const juce::var& reply) { answered.add (reply); };
    run.answerWaitingRequest = 7;

    run.answer (juce::JSON::parse (R"({"ok": true, "file": "a.wav"})"));
    ASSERT_EQ (answered.size(), 1);
    EXPECT_EQ (answered[0]["file"].toString(), "a.wav");
    // Both halves of the waiting state are reset together, the number to -1 and the callback to
    // empty, so the next answer finds nobody to call.
    EXPECT_EQ (run.answerWaitingRequest, -1);
    EXPECT_EQ (run.answerWaiting, nullptr);

    // A second answer (the run's own end after the host's) reaches nobody.
    run.answer (juce::JSON::parse (R"({"ok": true, "file": "b.wav"})"));
    EXPECT_EQ (answered.size(), 1);
}
