// Clip and time-range commands run one after the other on a headless session: the sequences
// that once ended in a crash in time.insert, now moving every clip, and a seeded random series
// of a few hundred clip, time-range and track commands sent through the brain's command entry,
// after which the saved edit opens again.
#include "tests/support/CoreClipFixture.h"

#include "daw/core/ClipClipboard.h"
#include "daw/core/brain/BrainEntry.h"

#include <random>

// Each test lays the same two named tracks on the session, sends commands that address tracks by
// name and clips by index, and reads the result back from the edit. The first two tests use the
// fixture's run and compare exact clip spans. The random test goes through send, which waits for a
// reply handed to a callback, and checks only that replies arrive, that enough succeed, and that
// track names and clip counts survive a reopen. The clipboard is shared rather than owned by a
// session, so it is emptied around every test.
class CoreClipSequence : public qtest::ClipSessionTest
{
protected:
    juce::File longWav;

    void SetUp() override
    {
        dawcore::ClipClipboard::shared().clear();
        ClipSessionTest::SetUp();
        // home() is read only after the base SetUp has run. The 10 s length is what lets "Pad"
        // hold a clip longer than the 4 s one on "Keys".
        longWav = home().getChildFile ("tone10s.wav");
        ASSERT_TRUE (qtest::audio::write (longWav, qtest::audio::sine (330.0, 0.5f, 10.0, 44100.0), 44100.0));
    }

    void TearDown() override
    {
        dawcore::ClipClipboard::shared().clear();
        ClipSessionTest::TearDown();
    }

    /** "Keys" with a 4 s clip at 0 s and "Pad" with a 10 s clip at 0 s. */
    void keysAndPad()
    {
        namespace te = tracktion::engine;
        track (0).setName ("Keys");
        track (1).setName ("Pad");
        addWave (0, 0.0, 4.0);
        // The empty second brace is the clip's offset, zero, so the file plays from its beginning.
        const te::ClipPosition where { { te::TimePosition(), te::TimePosition::fromSeconds (10.0) }, {} };
        ASSERT_NE (track (1).insertWaveClip ("Pad", longWav, where, te::DeleteExistingClips::no), nullptr);
    }

    /** Sends one request the way the brain's reader hands it on, and answers its reply. */
    juce::var send (const juce::String& key, const juce::String& args)
    {
        // The callback holds both values by shared pointer, so a reply that comes after the wait
        // below has given up still writes to live memory.
        auto answer = std::make_shared<juce::var>();
        auto answered = std::make_shared<bool> (false);
        dawcore::brainentry::answer (*session, key, juce::JSON::parse (args), 0, -1, [answer, answered] (const juce::var& reply)
        {
            *answer = reply;
            *answered = true;
        });
        // On a timeout this records a failure and the function goes on to return a void var, which
        // callers can tell from a refusal because a refusal is an object.
        EXPECT_TRUE (qtest::pumpUntil ([answered] { return *answered; }, 20000)) << key << " " << args;
        return *answer;
    }

    /** Each audio track's name and clip count, in edit order. */
    juce::String tracksAndClips()
    {
        juce::StringArray names;

        // One entry reads like "Keys:2". Clip positions are not part of the text, so two edits
        // that differ only in where clips lie compare equal.
        for (auto* t : tracktion::engine::getAudioTracks (edit()))
            names.add (t->getName() + ":" + juce::String (t->getNumClips()));

        return names.joinIntoString (" ");
    }
};

TEST_F (CoreClipSequence, TimeInsertedAfterADuplicateOrAPasteMovesEveryClip)
{
    using Steps = std::vector<std::pair<const char*, const char*>>;
    struct Case { const char* name; Steps before; const char* key; const char* args; const char* keysAfter; const char* padAfter; };
    // Two seconds open at 1 s. The 0-4 s clip splits into 0-1 and 3-6, its duplicate at 4-8 moves
    // to 6-10, and a clip pasted at 20-24 moves to 22-26.
    const auto insert = R"({"start_s": 1, "length_s": 2})";
    const Case cases[] = {
        { "duplicate", { { "clip.duplicate", R"({"track": "Keys", "clip": 0})" } }, "time.insert", insert,
          "0.000-1.000 3.000-6.000 6.000-10.000", "0.000-1.000 3.000-12.000" },
        { "copy and paste", { { "clip.copy", R"({"track": "Keys", "clip": 0})" }, { "clip.paste", R"({"track": "Pad", "at_s": 20})" } },
          "time.insert", insert, "0.000-1.000 3.000-6.000", "0.000-1.000 3.000-12.000 22.000-26.000" },
        // A duplicated span makes room at its end the same way.
        { "duplicate, then a span", { { "clip.duplicate", R"({"track": "Keys", "clip": 0})" } }, "time.duplicate",
          R"({"start_s": 1, "end_s": 3})", "0.000-3.000 3.000-5.000 5.000-6.000 6.000-10.000", "0.000-3.000 3.000-5.000 5.000-12.000" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // All cases share one session and keysAndPad only adds clips, so what the previous case
        // left must go first.
        for (int i = 0; i < 2; ++i)
            while (track (i).getNumClips() > 0)
                track (i).getClips().getLast()->removeFromParent();

        keysAndPad();

        for (const auto& [key, args] : c.before)
            expectOk (run (key, args));

        expectOk (run (c.key, c.args));
        EXPECT_EQ (sortedSpans (0), c.keysAfter);
        EXPECT_EQ (sortedSpans (1), c.padAfter);
    }
}

TEST_F (CoreClipSequence, TimeEditsNeedASpanAndDeleteClosesTheGap)
{
    keysAndPad();
    EXPECT_EQ (errorOf (run ("time.insert", "{}")), "time.insert needs a time selection (or start_s + length_s)");
    EXPECT_EQ (errorOf (run ("time.insert", R"({"start_s": 1})")), "time.insert needs length_s (with start_s)");
    // 0.0005 s is half a millisecond, below the smallest length the command takes.
    EXPECT_EQ (errorOf (run ("time.insert", R"({"start_s": 1, "length_s": 0.0005})")),
               "time.insert: nothing to insert - length_s must be more than a millisecond");
    EXPECT_EQ (errorOf (run ("time.delete", R"({"start_s": 2, "end_s": 2})")), "empty time range");
    EXPECT_EQ (sortedSpans (0), "0.000-4.000") << "a refusal changes nothing";

    // Two seconds go from both tracks: on "Keys" 0-1 stays and 3-4 closes up to 1-2, on "Pad" 3-10
    // closes up to 1-8.
    expectOk (run ("time.delete", R"({"start_s": 1, "end_s": 3})"));
    EXPECT_EQ (undoName(), "delete time");
    EXPECT_EQ (sortedSpans (0), "0.000-1.000 1.000-2.000");
    EXPECT_EQ (sortedSpans (1), "0.000-1.000 1.000-8.000");

    // A single undo must bring back both tracks, so the splits, the removal and the shift have to
    // form one undo step.
    ASSERT_TRUE (edit().getUndoManager().undo());
    EXPECT_EQ (sortedSpans (0), "0.000-4.000");
    EXPECT_EQ (sortedSpans (1), "0.000-10.000");
}

TEST_F (CoreClipSequence, ASeededRandomSeriesThroughTheBrainsEntryRunsThroughAndItsSavedEditOpensAgain)
{
    namespace te = tracktion::engine;
    const auto seed = (unsigned) std::random_device{}();
    SCOPED_TRACE ("seed " + std::to_string (seed) + " (set QUORVEL_SEQUENCE_SEED to run it again)");
    // A non-empty environment variable takes the place of the drawn seed. The whole series hangs
    // on this one generator, so adding, removing or reordering a draw below changes what a given
    // seed produces.
    std::mt19937 random (juce::SystemStats::getEnvironmentVariable ("QUORVEL_SEQUENCE_SEED", {}).isNotEmpty()
                             ? (unsigned) juce::SystemStats::getEnvironmentVariable ("QUORVEL_SEQUENCE_SEED", {}).getLargeIntValue()
                             : seed);

    keysAndPad();
    // "Keys" now has a second clip at 6-8 s, playing its file from 1 s, with a gap before it.
    addWave (0, 6.0, 8.0, 1.0, "Later");

    // Answers 0 to n - 1; the max keeps the modulo from dividing by zero, so an n of 0 gives 0.
    auto pick = [&random] (int n) { return (int) (random() % (unsigned) std::max (n, 1)); };
    // Rounded to hundredths, so 12.3456 becomes 12.35 and the logged arguments stay short.
    auto seconds = [&random] (double top) { return std::round (std::uniform_real_distribution<double> (0.0, top) (random) * 100.0) / 100.0; };

    const char* const kinds[] = { "clip.duplicate", "clip.copy", "clip.cut", "clip.paste", "clip.delete", "clip.split",
                                  "clip.move", "clip.trim", "time.insert", "time.delete", "time.cut", "time.copy",
                                  "time.paste", "time.duplicate", "track.add_blank", "track.duplicate", "track.rename",
                                  "track.delete", "edit.undo", "edit.redo" };
    juce::StringArray sent;
    int answered = 0, succeeded = 0;

    for (int step = 0; step < 300; ++step)
    {
        // Gathered anew at each step, because the command before may have added, removed or
        // restored tracks.
        juce::Array<te::AudioTrack*> tracks;

        for (auto* t : te::getAudioTracks (edit()))
            if (t->getName() != "master")
                tracks.add (t);

        if (tracks.isEmpty())
        {
            // With no track to address, the step goes into adding one; it is neither logged in
            // sent nor counted in answered.
            expectOk (send ("track.add_blank", R"({"name": "Spare"})"));
            continue;
        }

        auto* t = tracks[pick (tracks.size())];
        const auto name = t->getName();
        const int clips = t->getNumClips();
        const juce::String key = kinds[pick ((int) std::size (kinds))];
        auto* args = new juce::DynamicObject();
        // The var takes a reference to the object, which frees it at the end of the step, also
        // when a branch below continues.
        juce::var argsVar (args);

        // The index may be one past the last clip: with 3 clips it is 0 to 3, so some requests
        // name a clip that does not exist, as each one does on an empty track.
        const auto clipArgs = [&] { args->setProperty ("track", name); args->setProperty ("clip", pick (clips + 1)); };

        if (key == "clip.duplicate" || key == "clip.copy" || key == "clip.cut" || key == "clip.delete")
        {
            clipArgs();
        }
        else if (key == "clip.paste")
        {
            args->setProperty ("track", name);
            args->setProperty ("at_s", seconds (30.0));
        }
        else if (key == "clip.split")
        {
            clipArgs();
            args->setProperty ("at_s", seconds (20.0));
        }
        else if (key == "clip.move")
        {
            clipArgs();
            args->setProperty ("start_s", seconds (30.0));
        }
        else if (key == "clip.trim")
        {
            clipArgs();
            args->setProperty ("start_s", seconds (10.0));
            // The start lies in 0-10 s and the end in 10-20 s, so the end is never before the
            // start.
            args->setProperty ("end_s", 10.0 + seconds (10.0));
        }
        else if (key == "time.insert")
        {
            args->setProperty ("start_s", seconds (20.0));
            // The added 0.1 s keeps a drawn zero from asking for an empty insert.
            args->setProperty ("length_s", 0.1 + seconds (4.0));
        }
        else if (key.startsWith ("time.") && key != "time.paste")
        {
            // Drawn once and used for both edges, so the span is at least 0.1 s long. This branch
            // serves delete, cut, copy and duplicate; time.insert was taken above because it wants
            // a length instead.
            const double start = seconds (20.0);
            args->setProperty ("start_s", start);
            args->setProperty ("end_s", start + 0.1 + seconds (5.0));
        }
        else if (key == "time.paste")
        {
            args->setProperty ("at_s", seconds (30.0));
        }
        else if (key == "track.add_blank")
        {
            // No track is added once there are five, which bounds the edit's growth; a skipped
            // step sends nothing.
            if (tracks.size() >= 5)
                continue;
        }
        else if (key == "track.duplicate")
        {
            if (tracks.size() >= 5)
                continue;
            args->setProperty ("track", name);
        }
        else if (key == "track.rename")
        {
            args->setProperty ("track", name);
            args->setProperty ("name", "Lane " + juce::String (step));
        }
        else if (key == "track.delete")
        {
            // The last track is kept, so the steps that follow still have something to edit.
            if (tracks.size() <= 1)
                continue;
            args->setProperty ("track", name);
        }

        const auto argText = juce::JSON::toString (argsVar, true);
        sent.add (key + " " + argText);
        const auto reply = send (key, argText);
        // A refused command passes here, since its reply is an object too; only a missing or
        // malformed reply ends the series.
        ASSERT_TRUE (reply.isObject()) << "step " << step << ": " << sent.joinIntoString ("\n");
        ++answered;
        succeeded += (bool) reply.getProperty ("ok", false) ? 1 : 0;
    }

    EXPECT_GT (answered, 200);
    // Refusals are expected, from absent clips for example. With 290 answers the integer division
    // gives 96, so at least 97 must succeed.
    EXPECT_GT (succeeded, answered / 3) << "most commands of the series are ones that edit";

    // The edit as it stands is saved and opens again with the same tracks and clips.
    const auto before = tracksAndClips();
    // A fatal failure inside reopen would otherwise end only that helper; the macro ends the test
    // before the session is used again.
    ASSERT_NO_FATAL_FAILURE (reopen()) << sent.joinIntoString ("\n");
    ASSERT_NE (session->edit(), nullptr);
    EXPECT_EQ (tracksAndClips(), before) << sent.joinIntoString ("\n");
}
