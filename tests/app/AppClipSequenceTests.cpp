// Clip, time-range and track commands sent through the brain's command entry one after the
// other: a seeded random series of a few hundred commands on a small project, after which the
// saved edit opens again.
#include "tests/app/AppClipFixture.h"

#include <random>

// Drives a real window through its command entry and checks that it survives whatever order the
// commands come in. The fixture lays out two named tracks with clips, and send() turns the entry's
// callback into a return value by running the message loop. Each step of the test reads the tracks
// as they are now, draws a command and arguments from them, and needs a reply object; a refusal
// counts as an answer. At the end the window is closed and reopened on the same folder, and track
// names with clip counts must match.
class AppClipSequence : public AppClipFixture
{
protected:
    juce::File longWav;

    void SetUp() override
    {
        AppClipFixture::SetUp();
        longWav = home().getChildFile ("tone10s.wav");
        ASSERT_TRUE (qtest::audio::write (longWav, qtest::audio::sine (330.0, 0.5f, 10.0, 44100.0), 44100.0));
    }

    /** "Keys" with a 4 s clip at 0 s and "Pad" with a 10 s clip at 0 s. */
    void keysAndPad()
    {
        track (0).setName ("Keys");
        track (1).setName ("Pad");
        addWave (0, 0.0, 4.0);
        const te::ClipPosition where { { te::TimePosition(), te::TimePosition::fromSeconds (10.0) }, {} };
        ASSERT_NE (track (1).insertWaveClip ("Pad", longWav, where, te::DeleteExistingClips::no), nullptr);
        view().rebuildClips();
    }

    /** Sends one request the way the brain's reader hands it on, and answers its reply. */
    juce::var send (const juce::String& key, const juce::String& args)
    {
        // The reply and its flag are shared with the callback, so a reply that arrives after the
        // wait below has given up still writes to live memory.
        auto answer = std::make_shared<juce::var>();
        auto answered = std::make_shared<bool> (false);
        w->handleBrainRequest (key, juce::JSON::parse (args), 0, [answer, answered] (const juce::var& reply)
        {
            *answer = reply;
            *answered = true;
        });
        // A timeout fails the test without leaving this method; the void value then returned is
        // what stops the series at the caller's isObject check.
        EXPECT_TRUE (qtest::pumpUntil ([answered] { return *answered; }, 20000)) << key << " " << args;
        return *answer;
    }

    int clipCount()
    {
        int n = 0;
        for (auto* t : te::getAudioTracks (edit()))
            n += t->getNumClips();
        return n;
    }
};

TEST_F (AppClipSequence, ASeededRandomSeriesRunsThroughAndItsSavedEditOpensAgain)
{
    const auto seed = (unsigned) std::random_device{}();
    SCOPED_TRACE ("seed " + std::to_string (seed) + " (set QUORVEL_SEQUENCE_SEED to run it again)");
    // A non-empty environment variable takes precedence over the fresh seed.
    std::mt19937 random (juce::SystemStats::getEnvironmentVariable ("QUORVEL_SEQUENCE_SEED", {}).isNotEmpty()
                             ? (unsigned) juce::SystemStats::getEnvironmentVariable ("QUORVEL_SEQUENCE_SEED", {}).getLargeIntValue()
                             : seed);

    keysAndPad();
    addWave (0, 6.0, 8.0, 1.0, "Later");

    // Draws 0 to n - 1; the floor of 1 keeps the modulo from dividing by zero, so n = 0 gives 0.
    auto pick = [&random] (int n) { return (int) (random() % (unsigned) std::max (n, 1)); };
    // Rounded to hundredths to keep the logged arguments short: 12.3456 becomes 12.35.
    auto seconds = [&random] (double top) { return std::round (std::uniform_real_distribution<double> (0.0, top) (random) * 100.0) / 100.0; };

    const char* const kinds[] = { "clip.duplicate", "clip.copy", "clip.cut", "clip.paste", "clip.delete", "clip.split",
                                  "clip.move", "clip.trim", "time.insert", "time.delete", "time.cut", "time.copy",
                                  "time.paste", "time.duplicate", "track.add_blank", "track.duplicate", "track.rename",
                                  "track.delete", "edit.undo", "edit.redo" };
    juce::StringArray sent;
    int answered = 0, succeeded = 0;

    for (int step = 0; step < 300; ++step)
    {
        // Fetched anew on every step, because the previous command may have added, removed or
        // reordered tracks and old pointers could dangle.
        const auto audio = te::getAudioTracks (edit());
        juce::Array<te::AudioTrack*> tracks;
        for (auto* t : audio)
            if (t->getName() != "master")
                tracks.add (t);

        if (tracks.isEmpty())
        {
            // With no track left there is nothing to draw from, so this step only adds one and
            // stays out of the counts.
            expectOk (send ("track.add_blank", R"({"name": "Spare"})"));
            continue;
        }

        auto* t = tracks[pick (tracks.size())];
        const auto name = t->getName();
        const int clips = t->getNumClips();
        const juce::String key = kinds[pick ((int) std::size (kinds))];
        auto* args = new juce::DynamicObject();
        // The var holds the reference that owns the object, so the raw pointer stays valid to the
        // end of the step and a skipped step frees it.
        juce::var argsVar (args);

        // The index runs from 0 to the clip count inclusive, so a track with 2 clips can get 2,
        // one past its last clip, and an empty track always gets a missing one.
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
            // Starting at 10 keeps the end from falling before the start, which is at most 10.
            args->setProperty ("end_s", 10.0 + seconds (10.0));
        }
        else if (key == "time.insert")
        {
            args->setProperty ("start_s", seconds (20.0));
            args->setProperty ("length_s", 0.1 + seconds (4.0));
        }
        else if (key.startsWith ("time.") && key != "time.paste")
        {
            // Drawn once and kept, since the end builds on it: a start of 3.2 and a draw of 1.5
            // give an end of 4.8, and the added 0.1 keeps the range from being empty.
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
            // Growth stops at five tracks besides the master; a skipped step sends nothing and is
            // not counted.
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
            // The step number keeps the names given by renames distinct from each other.
            args->setProperty ("name", "Lane " + juce::String (step));
        }
        else if (key == "track.delete")
        {
            // The last track is kept, so later steps still have something to edit.
            if (tracks.size() <= 1)
                continue;
            args->setProperty ("track", name);
        }

        const auto argText = juce::JSON::toString (argsVar, true);
        // Logged before sending, so the command that breaks the series is the last one in the
        // failure message.
        sent.add (key + " " + argText);
        const auto reply = send (key, argText);
        ASSERT_TRUE (reply.isObject()) << "step " << step << ": " << sent.joinIntoString ("\n");
        ++answered;
        // A reply without an "ok" field counts as not succeeded.
        succeeded += (bool) reply.getProperty ("ok", false) ? 1 : 0;
    }

    EXPECT_GT (answered, 200);
    // Integer division: with 250 answers the bound is 83, so at least 84 must succeed.
    EXPECT_GT (succeeded, answered / 3) << "most commands of the series are ones that edit";

    // The edit as it stands is saved and opens again with the same tracks and clips.
    juce::StringArray namesBefore;
    // One entry per track, such as "Pad:1", in track order, so a changed order fails the
    // comparison as well.
    for (auto* t : te::getAudioTracks (edit()))
        namesBefore.add (t->getName() + ":" + juce::String (t->getNumClips()));

    ASSERT_TRUE (w->saveSession()) << sent.joinIntoString ("\n");
    // The old window goes before a new one opens the same folder, so the two never hold the
    // project at once.
    w.reset();
    w = std::make_unique<DawComponent> (folderInHome ("Song"));
    qtest::pumpFor (30);
    ASSERT_NE (w->getEdit(), nullptr);

    juce::StringArray namesAfter;
    for (auto* t : te::getAudioTracks (edit()))
        namesAfter.add (t->getName() + ":" + juce::String (t->getNumClips()));

    EXPECT_EQ (namesAfter.joinIntoString (" "), namesBefore.joinIntoString (" ")) << sent.joinIntoString ("\n");
}
