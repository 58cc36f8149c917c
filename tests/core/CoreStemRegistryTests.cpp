// The stems the brain holds, as a headless session takes the brain's answers: a stem taken in
// stands registered as it plays (on the project's copy when the brain made one of a file from
// outside, only when that copy is the same audio inside the folder), a refused one is said and
// no longer counted as the track's source; stems no track plays leave the brain's mix.
#include "daw/app/StoredIds.h"
#include "daw/core/brain/StemRegistry.h"
#include "daw/session/DawLauncherWatch.h"
#include "daw/session/DawProjectSources.h"
#include "daw/snapshot/TrackQueries.h"
#include "tests/core/CoreMixResultFixture.h"

#include "engine/model/clips/WaveAudioClip.h"

namespace core_stem_registry
{
    namespace te = tracktion::engine;

    // Fixture for tests that call the dawcore::stems functions directly on the session, with no
    // brain running. They read the outcome from the clip, the session's link and mix state, and
    // what the host recorded in feedEvents and coedits.
    class CoreStemRegistry : public qtest::MixResultSessionTest
    {
    protected:
        /** The track's clip plays a file outside the project, and the brain's folder in the
            project holds a copy of it and a slightly longer file. */
        void playFromOutside()
        {
            // The function returns void because the ASSERT_ macros leave it with a plain return.
            openWith ({ "Vox" });
            outside = home().getChildFile ("elsewhere").getChildFile ("Vox take.wav");
            ASSERT_TRUE (outside.getParentDirectory().createDirectory());
            ASSERT_TRUE (qtest::audio::write (outside, qtest::audio::sine (440.0, 0.5f, 1.0, rate), rate, 32));
            copies = folder.getChildFile ("brain");
            ASSERT_TRUE (copies.createDirectory());
            // A byte copy under the same file name, so only the folder tells it from the file
            // outside.
            ASSERT_TRUE (outside.copyFileTo (copies.getChildFile ("Vox take.wav")));
            ASSERT_TRUE (qtest::audio::write (copies.getChildFile ("longer.wav"), qtest::audio::sine (440.0, 0.5f, 1.002, rate), rate, 32));

            clip = dynamic_cast<te::WaveAudioClip*> (trackNamed ("Vox")->getClips().getFirst());
            ASSERT_NE (clip, nullptr);
            // The absolute path goes straight into the clip's state, with no undo step. The check
            // below makes sure the clip really resolves to the outside file, since the tests
            // compare against that starting point.
            clip->state.setProperty ("source", outside.getFullPathName(), nullptr);
            ASSERT_EQ (clip->getOriginalFile(), outside);
        }

        // The clip pointer is not owned here: the clip belongs to the track in the open edit.
        juce::File outside, copies;
        te::WaveAudioClip* clip = nullptr;
    };
}

using namespace core_stem_registry;

TEST_F (CoreStemRegistry, ClipsMoveOnlyOntoTheSameAudioInsideTheProject)
{
    playFromOutside();
    struct Case { juce::String wav; bool moves; };
    // The rows share one clip, so the accepted one has to come last: once the clip has moved, it
    // no longer plays the outside file and a refused row after it would fail. The third row starts
    // inside the folder, but its first ".." only undoes "brain" and the second one climbs out.
    const Case cases[] = {
        { "../elsewhere/Vox take.wav", false },                          // climbs out of the project
        { copies.getChildFile ("Vox take.wav").getFullPathName(), false }, // absolute
        { "brain/../../elsewhere/Vox take.wav", false },
        { "brain/longer.wav", false },                                   // 0.002 s longer: another audio
        { "brain/missing.wav", false },
        { "", false },
        { "brain/Vox take.wav", true },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (dawcore::stems::repointRegisteredClips (*session, "Vox", outside, c.wav), c.moves) << c.wav;
        EXPECT_EQ (clip->getOriginalFile() == copies.getChildFile ("Vox take.wav"), c.moves) << c.wav;
        // A refusal must leave the clip on its old file, not merely keep it off the copy.
        EXPECT_EQ (clip->getOriginalFile() == outside, ! c.moves) << c.wav;
    }

    // The project's copy is stored as the project stores its own files.
    EXPECT_EQ (clip->state.getProperty ("source").toString(),
               dawsession::storedSourceFor (edit(), copies.getChildFile ("Vox take.wav"), folder));
}

TEST_F (CoreStemRegistry, ATakenStemStandsRegisteredAsItPlays)
{
    playFromOutside();
    session->brainLink().autoReadoutTicks = -1; // the first readout is done
    // The call carries both paths: the outside file that was registered and the brain's copy
    // relative to the project. The copy passes the same-audio check, so it replaces the outside
    // file in the clip and in the record.
    dawcore::stems::registered (*session, "Vox", outside.getFullPathName(), "brain/Vox take.wav", true, 2.5);

    auto& link = session->brainLink();
    EXPECT_TRUE (link.brainStemNames.contains ("Vox"));
    EXPECT_EQ (session->mixResults().brainFacts.count ("Vox"), 1u) << "its facts are followed";
    EXPECT_EQ (clip->getOriginalFile(), copies.getChildFile ("Vox take.wav"));
    // The record is the path, a newline and the number with four decimals, so 2.5 is kept as
    // "2.5000". The path is the copy's, not the one passed in.
    EXPECT_EQ (link.registeredStems["Vox"], copies.getChildFile ("Vox take.wav").getFullPathName() + "\n2.5000");
    EXPECT_EQ (link.autoReadoutTicks, 0) << "the grid still follows the song: the readout is made again";

    // A brain that heard nothing new, or a grid that follows the song no more, asks for none.
    const std::tuple<bool, bool, int> cases[] = { { false, false, -1 }, { true, true, -1 } };

    // The first row fails on "changed" alone and the second on the settled grid alone. Together
    // with the call above, they show that a new readout needs both a change and a grid that still
    // follows the song.
    for (const auto& [changed, settled, ticks] : cases)
    {
        // Put back before each row, because a 0 left by an earlier call would hide whether this
        // one asked for a readout.
        link.autoReadoutTicks = -1;
        session->mixResults().gridTempoSettled = session->mixResults().gridKeySettled = settled;
        // With no copy named, the path passed in is recorded as it is. The negative number is
        // recorded as 0.0000, and the stem is recorded although no track is called "Other".
        dawcore::stems::registered (*session, "Other", folder.getChildFile ("Other.wav").getFullPathName(), {}, changed, -1.0);
        EXPECT_EQ (link.autoReadoutTicks, ticks) << changed << settled;
        EXPECT_EQ (link.registeredStems["Other"], folder.getChildFile ("Other.wav").getFullPathName() + "\n0.0000");
    }
}

TEST_F (CoreStemRegistry, ARefusedStemIsSaidAndNoLongerTheTracksSource)
{
    openWith ({ "Vox", "Bass" });
    const auto path = folder.getChildFile ("Vox.wav").getFullPathName();

    // Both tracks get the same path on purpose: the refusal must clear the source by track name,
    // not on every track that shares the file.
    for (const auto* name : { "Vox", "Bass" })
        trackNamed (name)->state.setProperty (storedids::brainSource, path, nullptr);

    // Seeded so that the count of 0 below proves the entry was erased, not that it was never
    // there.
    session->brainLink().registeredStems["Vox"] = dawcore::stems::registration (path, 0.0);
    dawcore::stems::refused (*session, "Vox", path, "couldn't register Vox.wav");

    ASSERT_EQ (host.feedEvents.size(), 1);
    EXPECT_EQ (host.feedEvents[0].toString(), "couldn't register Vox.wav");
    EXPECT_EQ (session->brainLink().registeredStems.count ("Vox"), 0u);
    EXPECT_EQ (dawsession::brainAudioSource (*trackNamed ("Vox")), juce::String());
    EXPECT_EQ (trackNamed ("Bass")->state[storedids::brainSource].toString(), path) << "another track's source stays";
}

//==============================================================================
TEST_F (CoreStemRegistry, StemsNoTrackPlaysLeaveTheMixAndAreCounted)
{
    openWith ({ "a" });
    // In the second row "a" has a track, "bus:x" and "master" are not plain stems, and "out" is
    // already excluded, which leaves s1 to s6. The line counts all six but names only the first
    // four.
    const std::pair<const char*, const char*> cases[] = {
        { R"({"gone": {}})", "\xc2\xb7 1 stem that no track plays was taken out of the mix (gone)" },
        { R"({"s1": {}, "s2": {}, "s3": {}, "s4": {}, "s5": {}, "s6": {}, "a": {}, "bus:x": {}, "master": {}, "out": {"excluded": true}})",
          "\xc2\xb7 6 stems that no track plays were taken out of the mix (s1, s2, s3, s4\xe2\x80\xa6)" },
    };

    for (const auto& [strip, line] : cases)
    {
        dawcore::stems::retireNoTrackPlays (*session, parsed (strip), {});
        ASSERT_FALSE (host.feedEvents.isEmpty());
        // The expected lines hold UTF-8 bytes beyond ASCII, so they must be read with fromUTF8 to
        // compare equal.
        EXPECT_EQ (host.feedEvents.getLast().toString(), juce::String::fromUTF8 (line));
    }

    // s6 is cut from the printed names, yet it is taken out like the others.
    EXPECT_TRUE (host.coedits.contains ("/api/set_stem?stem=s6&excluded=true"));
    EXPECT_TRUE (session->mixResults().takenOutStems.contains ("s6"));

    // Once out, a stem is not taken out again; a stem a rename still brings is not gone.
    const auto entries = host.feedEvents.size();
    // No track plays either name. s1 is passed over because the loop above already put it out, and
    // "renamed" because it is in the list of names to spare, so the feed must not grow.
    dawcore::stems::retireNoTrackPlays (*session, parsed (R"({"s1": {}, "renamed": {}})"), { "renamed" });
    EXPECT_EQ (host.feedEvents.size(), entries);
}

TEST_F (CoreStemRegistry, AStemNoTrackPlaysLeavesTheMixAfterItsDwellWhileNothingIsUnderWay)
{
    openWith ({ "a" });
    auto& s = session->mixResults();
    // Each name but "gone" has one reason to stay: "a" has a track, "bus:x" is a bus, "MASTER" is
    // the master whatever its case, "out" is already excluded, and "unknown" gets no strip below.
    s.brainStems = { "a", "gone", "bus:x", "MASTER", "out", "unknown" };
    for (auto* stem : { "a", "gone", "bus:x", "MASTER" })
        s.brainStrips[stem] = {};
    s.brainStrips["out"] = { 0.0, false, true };
    // The watch takes its clock in milliseconds as an argument, so the test can step through the
    // dwell without waiting.
    const double dwellMs = dawsession::g_stemNoTrackDwellSeconds * 1000.0;

    dawcore::stems::watchNoTrackPlays (*session, false, 0.0);
    EXPECT_TRUE (s.stemDwell.empty()) << "nothing before the brain's chains arrived";

    s.brainChainsSeen = true;
    // With a dwell of D, the busy step at D + 1 wipes the first start and the calm begins again at
    // D + 2. At 2D + 1 only D - 1 has passed; at 2D + 2 exactly D has, and that is enough.
    const std::tuple<bool, double, bool> steps[] = {
        { false, 0.0, false },                  // the dwell starts
        { false, dwellMs - 1.0, false },
        { true, dwellMs + 1.0, false },         // something under way: it starts over
        { false, dwellMs + 2.0, false },
        { false, 2.0 * dwellMs + 1.0, false },
        { false, 2.0 * dwellMs + 2.0, true },
    };

    for (const auto& [busy, at, out] : steps)
    {
        dawcore::stems::watchNoTrackPlays (*session, busy, at);
        // The host's list keeps growing, so a co-edit sent too early would show up in every later
        // step as well.
        EXPECT_EQ (host.coedits.contains ("/api/set_stem?stem=gone&excluded=true"), out) << busy << " at " << at;

        if (! busy && ! out)
        {
            EXPECT_EQ (s.stemDwell.size(), 1u) << "only a plain stem with a strip the brain still mixes counts, at " << at;
            EXPECT_EQ (s.stemDwell.count ("gone"), 1u);
        }
        else if (busy)
        {
            EXPECT_TRUE (s.stemDwell.empty()) << "the calm starts over";
        }
    }

    // Comparing the whole joined list proves that one co-edit was sent over all the steps, and for
    // no other stem.
    EXPECT_EQ (host.coedits.joinIntoString ("|"), "/api/set_stem?stem=gone&excluded=true")
        << "a, the bus, the master, the excluded stem and the one without a strip stay";
    for (auto* kept : { "a", "bus:x", "MASTER", "out", "unknown" })
        EXPECT_TRUE (s.brainStems.contains (kept)) << kept;
    // The session's own picture changes along with the co-edit: the name leaves the stems, while
    // its strip stays, marked as excluded.
    EXPECT_FALSE (s.brainStems.contains ("gone"));
    EXPECT_TRUE (s.brainStrips["gone"].excluded);
    EXPECT_TRUE (s.takenOutStems.contains ("gone"));
    EXPECT_TRUE (s.stemDwell.empty());
}

TEST_F (CoreStemRegistry, WhatIsUnderWayHoldsTheWatchAndTheOwedRenamesStillHaveTheirTracks)
{
    openWith ({ "a" });
    auto& queues = session->errandQueues();
    // Nothing may be under way at the start, or the checks below could not tell which item caused
    // the answer.
    EXPECT_FALSE (dawcore::stems::underWay (*session));

    // (what waits, how it is put there and taken away again)
    struct Case { const char* what; std::function<void (bool)> wait; };
    // Each row puts a single item in place and clears it again, so every source is shown to count
    // on its own. The queues with a lock are changed under it, and it is released when the lambda
    // returns, before underWay is asked.
    const Case cases[] = {
        { "a co-edit flush in flight", [this] (bool on) { session->brain().flushInFlight = on; } },
        { "a command waiting for the turn's end", [&queues] (bool on)
          {
              if (on) queues.afterTurnJobs.push_back ({});
              else    queues.afterTurnJobs.clear();
          } },
        { "a registration", [&queues] (bool on) { const juce::ScopedLock sl (queues.registerLock); queues.registerQueue = on ? juce::StringArray ("x") : juce::StringArray(); } },
        { "a restore", [&queues] (bool on) { const juce::ScopedLock sl (queues.registerLock); queues.restoreStems = on ? juce::StringArray ("x") : juce::StringArray(); } },
        { "a rename", [&queues] (bool on) { const juce::ScopedLock sl (queues.renameLock); queues.pendingRenames = on ? juce::StringArray ("a\nb") : juce::StringArray(); } },
        { "a co-edit", [this] (bool on)
          {
              auto& link = session->brain();
              const juce::ScopedLock sl (link.coeditLock);
              link.coeditQueue = on ? juce::StringArray ("/api/set_stem?stem=a&muted=true") : juce::StringArray();
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.wait (true);
        EXPECT_TRUE (dawcore::stems::underWay (*session));
        c.wait (false);
        // Also guarantees that the next row starts with nothing waiting.
        EXPECT_FALSE (dawcore::stems::underWay (*session));
    }

    // A running errand too.
    ASSERT_TRUE (session->startErrand ("console_park"));
    EXPECT_TRUE (dawcore::stems::underWay (*session));
    // The errand stays parked until this signal, which keeps it running for the check above. It
    // does not end at once, so the messages are pumped until it has stopped.
    queues.parkEvent.signal();
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! session->errands().isRunning(); }, 20000));
    EXPECT_FALSE (dawcore::stems::underWay (*session));

    {
        // The inner block frees the lock before the names are read.
        const juce::ScopedLock sl (queues.renameLock);
        // Each entry holds the two names of one rename, split by a newline. Both come back, in
        // queue order, so a stem under either name can be spared while the rename is still owed.
        queues.pendingRenames = { "Kick\nKick 2", "Vox\nLead" };
    }
    EXPECT_EQ (dawcore::stems::owedRenameNames (*session).joinIntoString (","), "Kick,Kick 2,Vox,Lead");
}
