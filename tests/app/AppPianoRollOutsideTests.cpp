// The piano roll in the built program: the stand-in brain selects the MIDI track "Keys",
// inserts a clip there and writes twelve notes into it; the roll opens in the lower panel and
// the display is saved as a screenshot for a person to look at (once on a plain MIDI track,
// once on a drum rack track).
#include "tests/support/DrumPads.h"
#include "tests/support/DisplayFixture.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/StandInRecord.h"
#include "tests/support/X11.h"

#include "daw/session/DawBlankTrack.h"
#include "daw/window/DawComponent.h"

#include "engine/model/EditTracks.h"

#include <csignal>

namespace te = tracktion::engine;

namespace apppianorolloutside_detail
{
    // Samples every third pixel in the lower 40 percent of the screen, less a margin of 80 px at
    // the sides and 20 px above and below, and compares it with the centre pixel. In a picture
    // 1000 px high that is y 620 to 980. One flat colour gives false.
    bool rollAreaHasPicture (const juce::Image& picture)
    {
        // Also covers the first pass of the waiting loop in runAndShoot, where no screenshot has
        // been taken yet.
        if (! picture.isValid())
            return false;

        const auto area = picture.getBounds().withTrimmedTop (picture.getHeight() * 6 / 10).reduced (80, 20);
        const auto first = picture.getPixelAt (area.getCentreX(), area.getCentreY());

        for (int y = area.getY(); y < area.getBottom(); y += 3)
            for (int x = area.getX(); x < area.getRight(); x += 3)
                if (picture.getPixelAt (x, y) != first)
                    return true;

        return false;
    }

    juce::String brainScript (const juce::String& pitches)
    {
        juce::String notes;
        const auto list = juce::StringArray::fromTokens (pitches, ",", {});

        for (int i = 0; i < list.size(); ++i)
            notes << (i > 0 ? "," : "") << R"({"pitch":)" << list[i] << R"(,"start_beat":)" << juce::String (i * 0.25 + (i % 3) * 0.5)
                  << R"(,"length_beats":0.5,"velocity":)" << (60 + i * 5) << "}";

        // The order matters: the insert uses the selected track, and the notes go to clip 0, the
        // one just inserted. runAndShoot waits for reply 3, so a change in the number of requests
        // must be made there too.
        return R"({"methods":{"observations":{"before":[
            {"daw_request":"track.select","args":{"track":"Keys"}},
            {"daw_request":"midi.insert_at_selection","args":{}},
            {"daw_request":"midi.add_notes","args":{"track":"Keys","clip":0,"notes":[)" + notes + "]}}]}}}";
    }
}

class AppPianoRollOutside : public qtest::DisplayHomeTest
{
protected:
    // Works in two stages: a window in this process builds and saves the project, then the real
    // program opens that folder as a child process and is driven through the script.
    void runAndShoot (bool drums, const juce::String& pitches, const juce::String& png)
    {
        // The inner scope destroys the window before the child process opens the same folder.
        const auto project = folderInHome (drums ? "Drums" : "Song");
        {
            auto w = std::make_unique<DawComponent> (project);
            ASSERT_NE (w->getEdit(), nullptr);
            ASSERT_TRUE (qtest::pumpUntil ([&] { return w->session->loadSettled(); }, 10000)) << "the posted load settling";
            auto& e = *w->getEdit();

            // Leaves "Keys" as the only audio track, so the script's track name and clip index
            // cannot meet older content.
            while (! te::getAudioTracks (e).isEmpty())
                e.deleteTrack (te::getAudioTracks (e).getFirst());

            auto* keys = dawsession::appendNamedTrack (e, "Keys", "midi");
            ASSERT_NE (keys, nullptr);

            if (drums)
                app_drum_pads::addDrumRack (e, *keys, { 36, 38, 42, 46, 49 });

            ASSERT_TRUE (w->saveSession());
            // Gives the run thread up to 20 s to finish before the window is destroyed.
            qtest::pumpUntil ([&w] { return ! w->runThread.isThreadRunning(); }, 20000);
        }

        const auto record = home().getChildFile (png + ".jsonl");
        const auto script = home().getChildFile (png + ".json");
        ASSERT_TRUE (script.replaceWithText (apppianorolloutside_detail::brainScript (pitches)));

        auto env = environment();
        env["PELVARON_DAW_BRAIN"] = qtest::standInBrain().getFullPathName().toStdString();
        env["PELVARON_STANDIN_RECORD"] = record.getFullPathName().toStdString();
        env["PELVARON_STANDIN_SCRIPT"] = script.getFullPathName().toStdString();

        qtest::ChildRun app;
        ASSERT_TRUE (app.start (qtest::appPath(), { project.getFullPathName().toStdString() }, env));
        ASSERT_NE (qtest::x11::waitForWindow (project.getFileName()), 0) << app.outputSoFar();

        // Reads the record file anew on each call, since the other process keeps writing to it.
        auto answered = [&record]
        {
            for (const auto& line : qtest::standInReceived (record))
                if (line.hasProperty ("daw_reply") && (int) line["daw_reply"] == 3)
                    return true;

            return false;
        };

        // Plain sleeps are enough, because the work happens in another process. At most 600 sleeps
        // of 100 ms make 60 s, not counting the reads.
        for (int waited = 0; waited < 60000 && ! answered(); waited += 100)
            juce::Thread::sleep (100);

        ASSERT_TRUE (answered()) << app.outputSoFar();

        // The roll paints on its next frames; read the display until it shows them.
        juce::Image picture;

        // Up to 50 screenshots, 200 ms apart, so a slow first paint has at least 10 s.
        for (int tries = 0; tries < 50 && ! apppianorolloutside_detail::rollAreaHasPicture (picture); ++tries)
        {
            juce::Thread::sleep (200);
            picture = qtest::x11::saveScreenshot (display->getName(), png);
        }

        EXPECT_TRUE (apppianorolloutside_detail::rollAreaHasPicture (picture));

        // Asks the program to end and checks only that it does so within 30 s; the exit code is
        // not looked at.
        app.signal (SIGTERM);
        EXPECT_FALSE (app.wait (30000).timedOut);
    }
};

TEST_F (AppPianoRollOutside, TheBrainsNewClipOpensInTheRoll)
{
    runAndShoot (false, "60,62,64,65,67,69,71,72,67,64,60,55", "piano-roll-1.png");
}

TEST_F (AppPianoRollOutside, ADrumRackTrackOpensTheRollInDrumKitMode)
{
    // Every pitch in this list is one of the five pads that runAndShoot puts in the rack.
    runAndShoot (true, "36,42,38,42,36,42,38,46,36,42,38,49", "piano-roll-2-drum-kit.png");
}
