// The recorded takes on a session with no window: the check after a stop of recording (a
// silent or cut take named, a new take made its track's source for the brain, the takes known
// afterwards), the source that follows a chosen take, and the takes known at opening.
#include "daw/app/StoredIds.h"
#include "daw/core/TakeCheck.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/core/project/SessionClock.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "tests/support/AudioGen.h"
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/QueuedRegistrations.h"

namespace core_take_check_tests
{
    namespace te = tracktion::engine;

    constexpr double rate = 8000.0;

    class CoreTakeCheck : public qtest::SessionTest
    {
    protected:
        /** Writes the audio as a take of the project ("recordings/<name>.wav"). */
        juce::File take (const juce::String& name, const juce::AudioBuffer<float>& audio)
        {
            const auto file = folder.getChildFile ("recordings/" + name + ".wav");
            file.getParentDirectory().createDirectory();
            EXPECT_TRUE (qtest::audio::write (file, audio, rate));
            return file;
        }

        /** A wave clip of the file on the track, from `startS` on, its source from `offsetS`. */
        te::WaveAudioClip* place (te::AudioTrack& track, const juce::File& file, double startS, double lengthS, double offsetS = 0.0)
        {
            const te::ClipPosition where { { te::TimePosition::fromSeconds (startS), te::TimePosition::fromSeconds (startS + lengthS) },
                                           te::TimeDuration::fromSeconds (offsetS) };
            auto clip = track.insertWaveClip (file.getFileNameWithoutExtension(), file, where, te::DeleteExistingClips::no);
            EXPECT_NE (clip, nullptr);
            return clip.get();
        }

        te::AudioTrack& firstTrack()
        {
            setTrackCount (1);
            return *te::getAudioTracks (edit())[0];
        }

        void clearQueuedRegistrations() { qtest::clearQueuedRegistrations (*session); }

        static juce::String sourceOf (te::AudioTrack& track) { return track.state[storedids::brainSource].toString(); }
    };
}

using namespace core_take_check_tests;

TEST_F (CoreTakeCheck, ANewTakeIsNamedWhenSilentAndBecomesItsTracksSource)
{
    namespace audio = qtest::audio;
    const auto warn = juce::String::fromUTF8 ("\xe2\x9a\xa0 the take on Audio 1");

    struct Case { const char* name; juce::AudioBuffer<float> audio; juce::String line; };
    const Case cases[] = {
        { "silent", audio::silence (0.5, rate, 1), warn + " is SILENT (check the input + gain)" },
        // Longer than the head and the tail the check reads, and quiet only at its end.
        { "cut", audio::joined ({ audio::sine (220.0, 0.5f, 35.0, rate, 1), audio::silence (10.5, rate, 1) }),
          warn + " went SILENT before the stop (did the input device disconnect mid-take?)" },
        { "sounding", audio::sine (220.0, 0.5f, 0.5, rate, 1), {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& track = firstTrack();

        for (auto* clip : track.getClips())
            clip->removeFromParent();

        track.state.removeProperty (storedids::brainSource, nullptr);
        host.lines.clear();
        clearQueuedRegistrations();

        const auto file = take (c.name, c.audio);
        place (track, file, 1.0, 0.5);
        EXPECT_FALSE (session->knownTakes().contains (file.getFullPathName()));

        dawcore::takecheck::afterStop (*session, host);

        EXPECT_EQ (host.statusText(), c.line);
        EXPECT_EQ (qtest::queuedRegistrations (*session), juce::StringArray ("Audio 1 " + file.getFullPathName() + " replace @1"))
            << "no window registers the take: the session queues it itself";
        EXPECT_EQ (sourceOf (track), file.getFullPathName());
        EXPECT_TRUE (session->knownTakes().contains (file.getFullPathName()));

        // Checked once: the next stop finds no new take and says nothing again.
        host.lines.clear();
        dawcore::takecheck::afterStop (*session, host);
        EXPECT_EQ (host.statusText(), "");
        EXPECT_EQ (qtest::queuedRegistrations (*session).size(), 1);
        clearQueuedRegistrations();
    }
}

TEST_F (CoreTakeCheck, ATakeTheSourceCoversOrATrackWithOtherAudioKeepsItsSource)
{
    auto& track = firstTrack();
    const auto whole = take ("whole", qtest::audio::sine (220.0, 0.5f, 4.0, rate, 1));
    place (track, whole, 0.0, 4.0);
    track.state.setProperty (storedids::brainSource, whole.getFullPathName(), nullptr);
    session->knownTakes().clear();

    // A punch-in inside what the source plays: the source covers it.
    const auto punch = take ("punch", qtest::audio::sine (330.0, 0.5f, 1.0, rate, 1));
    place (track, punch, 1.0, 1.0);
    dawcore::takecheck::afterStop (*session, host);
    EXPECT_TRUE (qtest::queuedRegistrations (*session).isEmpty()) << qtest::queuedRegistrations (*session).joinIntoString (" | ");
    EXPECT_EQ (sourceOf (track), whole.getFullPathName());

    // A take past its end on a track that also plays an imported file: the source stays.
    const auto imported = folder.getChildFile ("stems/bed.wav");
    imported.getParentDirectory().createDirectory();
    ASSERT_TRUE (qtest::audio::write (imported, qtest::audio::sine (110.0, 0.5f, 1.0, rate, 1), rate));
    place (track, imported, 8.0, 1.0);
    const auto late = take ("late", qtest::audio::sine (440.0, 0.5f, 1.0, rate, 1));
    place (track, late, 5.0, 1.0);
    dawcore::takecheck::afterStop (*session, host);
    EXPECT_TRUE (qtest::queuedRegistrations (*session).isEmpty()) << qtest::queuedRegistrations (*session).joinIntoString (" | ");
    EXPECT_EQ (sourceOf (track), whole.getFullPathName());
    EXPECT_TRUE (session->knownTakes().contains (late.getFullPathName()));
}

TEST_F (CoreTakeCheck, TheSourceFollowsTheTakeAClipPlays)
{
    auto& track = firstTrack();
    const auto first = take ("first", qtest::audio::sine (220.0, 0.5f, 2.0, rate, 1));
    const auto second = take ("second", qtest::audio::sine (330.0, 0.5f, 2.0, rate, 1));
    place (track, second, 2.0, 1.0, 0.5);

    // A source no clip plays any more: the first clip's file takes over from its source start.
    track.state.setProperty (storedids::brainSource, first.getFullPathName(), nullptr);
    dawcore::takecheck::followChoice (*session, "Audio 1");
    EXPECT_EQ (sourceOf (track), second.getFullPathName());
    EXPECT_EQ (qtest::queuedRegistrations (*session), juce::StringArray ("Audio 1 " + second.getFullPathName() + " replace @1.5"));
    EXPECT_TRUE (session->knownTakes().contains (second.getFullPathName()));

    // A source a clip still plays, a source that is no take, and no such track: nothing.
    const auto imported = folder.getChildFile ("stems/mix.wav");
    imported.getParentDirectory().createDirectory();
    ASSERT_TRUE (qtest::audio::write (imported, qtest::audio::sine (110.0, 0.5f, 1.0, rate, 1), rate));

    for (const auto& source : { second, imported })
    {
        track.state.setProperty (storedids::brainSource, source.getFullPathName(), nullptr);
        dawcore::takecheck::followChoice (*session, "Audio 1");
        EXPECT_EQ (sourceOf (track), source.getFullPathName());
    }

    dawcore::takecheck::followChoice (*session, "No Such Track");
    EXPECT_EQ (qtest::queuedRegistrations (*session).size(), 1);
}

TEST_F (CoreTakeCheck, TakesAlreadyOnDiskAreKnownOnceTheSessionIsOpen)
{
    const auto recorded = folder.getChildFile ("recordings/Vox take 1.wav");
    const auto stem = folder.getChildFile ("stems/Vox.wav");

    for (auto& file : { recorded, stem })
    {
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (qtest::audio::write (file, qtest::audio::sine (440.0, 0.25f, 0.5, 48000.0), 48000.0));
    }

    edit().ensureNumberOfAudioTracks (2);
    const te::ClipPosition where { { te::TimePosition(), te::TimePosition::fromSeconds (0.5) }, {} };

    for (auto [index, file] : { std::pair<int, juce::File> { 0, recorded }, { 1, stem } })
        ASSERT_NE (te::getAudioTracks (edit())[index]->insertWaveClip (file.getFileNameWithoutExtension(), file, where,
                                                                       te::DeleteExistingClips::no), nullptr);

    reopen();
    EXPECT_EQ (session->knownTakes(), juce::StringArray (recorded.getFullPathName()));
}

TEST_F (CoreTakeCheck, EveryChannelWithASourceFollowsItsTakesWhileStopped)
{
    setTrackCount (3);
    auto tracks = te::getAudioTracks (edit());
    tracks[1]->setName ("bus:Takes");
    tracks[2]->setName ("Keys");

    const auto first = take ("first", qtest::audio::sine (220.0, 0.5f, 2.0, rate, 1));
    const auto second = take ("second", qtest::audio::sine (330.0, 0.5f, 2.0, rate, 1));
    const auto third = take ("third", qtest::audio::sine (440.0, 0.5f, 2.0, rate, 1));

    // Each track's source is a take none of its clips plays; "Keys" has no source at all.
    place (*tracks[0], second, 0.0, 1.0);
    tracks[0]->state.setProperty (storedids::brainSource, first.getFullPathName(), nullptr);
    place (*tracks[1], third, 0.0, 1.0);
    tracks[1]->state.setProperty (storedids::brainSource, first.getFullPathName(), nullptr);
    place (*tracks[2], third, 0.0, 1.0);

    dawcore::takecheck::followPlayed (*session);
    EXPECT_EQ (sourceOf (*tracks[0]), second.getFullPathName());
    EXPECT_EQ (sourceOf (*tracks[1]), first.getFullPathName()) << "a bus is no channel of its own";
    EXPECT_EQ (sourceOf (*tracks[2]), "") << "a track with no source gets none";
    EXPECT_EQ (qtest::queuedRegistrations (*session), juce::StringArray ("Audio 1 " + second.getFullPathName() + " replace"));

    // A second look changes nothing.
    dawcore::takecheck::followPlayed (*session);
    EXPECT_EQ (qtest::queuedRegistrations (*session).size(), 1);
}

TEST_F (CoreTakeCheck, TheSessionsClockHasEveryChannelFollowItsTakeOutsidePlayback)
{
    // A bus with a source is left alone; a channel whose source no clip plays follows its clip.
    setTrackCount (2);
    auto& track = *te::getAudioTracks (edit())[0];
    auto& bus = *te::getAudioTracks (edit())[1];
    bus.setName ("bus:Drums");
    const auto first = take ("first", qtest::audio::sine (220.0, 0.5f, 2.0, rate, 1));
    const auto second = take ("second", qtest::audio::sine (330.0, 0.5f, 2.0, rate, 1));
    place (track, second, 2.0, 1.0, 0.5);
    place (bus, second, 2.0, 1.0, 0.5);
    track.state.setProperty (storedids::brainSource, first.getFullPathName(), nullptr);
    bus.state.setProperty (storedids::brainSource, first.getFullPathName(), nullptr);
    ASSERT_NE (session->clock(), nullptr) << "a session no window holds keeps its own clock";

    session->clock()->tick();
    EXPECT_EQ (sourceOf (track), second.getFullPathName());
    EXPECT_EQ (sourceOf (bus), first.getFullPathName());
    EXPECT_EQ (qtest::queuedRegistrations (*session), juce::StringArray ("Audio 1 " + second.getFullPathName() + " replace @1.5"));
}

TEST_F (CoreTakeCheck, EachCheckNamesItsSilentOrCutTakesOnceAcrossTheTracks)
{
    while (! te::getAudioTracks (edit()).isEmpty())
        edit().deleteTrack (te::getAudioTracks (edit()).getFirst());

    auto& vox = *dawsession::addBlankAudioTrack (edit(), "Vox", nullptr);
    auto& bass = *dawsession::addBlankAudioTrack (edit(), "Bass", nullptr);
    auto& keys = *dawsession::appendNamedTrack (edit(), "Keys", "midi");

    /** A take of a sine with silence from `silentFromS` on. */
    auto writeTake = [this] (const juce::String& name, double seconds, double silentFromS)
    {
        auto audio = qtest::audio::sine (220.0, 0.5f, seconds, rate, 1);
        const int from = (int) (silentFromS * rate);
        audio.clear (0, from, audio.getNumSamples() - from);
        return take (name, audio);
    };

    // The take check's warnings one check shows.
    auto check = [this]
    {
        host.lines.clear();
        dawcore::takecheck::afterStop (*session, host);
        juce::StringArray found;

        for (const auto& line : host.lines)
            if (line.startsWith (juce::String::fromUTF8 ("\xe2\x9a\xa0 the take on ")))
                found.add (line);

        return found;
    };
    auto one = [] (const char* text) { return juce::StringArray (juce::String::fromUTF8 (text)); };

    // A 20-second take of silence: named as silent; too short for the cut test.
    place (bass, writeTake ("bass1", 20.0, 0.0), 0.0, 20.0);
    EXPECT_EQ (check(), one ("\xe2\x9a\xa0 the take on Bass is SILENT (check the input + gain)"));

    // A 60-second take that stops sounding at 45 s: cut.
    bass.deleteRegion ({ te::TimePosition(), te::TimePosition::fromSeconds (100.0) }, nullptr);
    place (bass, writeTake ("bass2", 60.0, 45.0), 0.0, 60.0);
    EXPECT_EQ (check(), one ("\xe2\x9a\xa0 the take on Bass went SILENT before the stop (did the input device disconnect mid-take?)"));

    // Silent from the start wins over cut; two silent tracks share one line.
    place (bass, writeTake ("bass3", 60.0, 45.0), 0.0, 60.0);
    place (keys, writeTake ("keys1", 5.0, 0.0), 0.0, 5.0);
    place (vox, writeTake ("vox1", 5.0, 0.0), 0.0, 5.0);
    EXPECT_EQ (check(), one ("\xe2\x9a\xa0 the take on Vox, Keys is SILENT (check the input + gain)"));

    // A file outside "recordings" is not a take; known takes are not checked again.
    const auto outside = home().getChildFile ("elsewhere.wav");
    ASSERT_TRUE (qtest::audio::write (outside, qtest::audio::silence (1.0, rate, 1), rate));
    place (vox, outside, 0.0, 1.0);
    EXPECT_EQ (check(), juce::StringArray());
}
