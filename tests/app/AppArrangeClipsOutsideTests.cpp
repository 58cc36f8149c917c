// The arrangement's clips in the built program: started from outside on a generated project
// with a faded sine, a looped clip, a clip with effects, a MIDI clip, a step clip, two
// sections, a chord progression and a clip showing its takes. A screenshot of the display is
// saved for a person to look at; the sine clip's wave band must show its waveform.
#include "tests/app/AppRoutingFixture.h"
#include "tests/support/AudioGen.h"
#include "tests/support/DisplayFixture.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/X11.h"

#include "engine/model/clips/ClipIdentifiers.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/clips/StepClip.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/model/midi/MidiList.h"

#include <algorithm>
#include <map>

namespace te = tracktion::engine;

namespace arrange_clips_outside_tests
{
    class AppArrangeClipsOutside : public qtest::DisplayHomeTest
    {
    };

    /** The colour most pixels of a row have. */
    juce::Colour rowColour (const juce::Image& picture, int y, int x0, int x1)
    {
        std::map<juce::uint32, int> counts;

        for (int x = x0; x < x1; ++x)
            ++counts[picture.getPixelAt (x, y).getARGB()];

        return juce::Colour (std::max_element (counts.begin(), counts.end(), [] (const auto& a, const auto& b) { return a.second < b.second; })->first);
    }

    /** Whether, below the first clip title band in the area (a bright run of 8 rows or more),
        the rows hold a dark run of at least 6 rows between two lighter runs of at least 4
        (body, waveform ink, body) before anything bright again. A body without a waveform
        has a single run down to the next lane. Runs are rows of one common colour; runs under
        3 rows (the envelope's blended edge, the gaps between lanes) are passed over. */
    bool holdsInkBetweenBody (const juce::Image& picture, juce::Rectangle<int> area)
    {
        area = area.getIntersection (picture.getBounds());
        struct Run { juce::Colour colour; int rows; };
        std::vector<Run> runs;

        for (int y = area.getY(); y < area.getBottom(); ++y)
        {
            const auto c = rowColour (picture, y, area.getX(), area.getRight());
            if (runs.empty() || c != runs.back().colour)
                runs.push_back ({ c, 0 });
            ++runs.back().rows;
        }

        runs.erase (std::remove_if (runs.begin(), runs.end(), [] (const Run& r) { return r.rows < 3; }), runs.end());
        std::vector<Run> merged;
        for (const auto& r : runs)
        {
            if (! merged.empty() && merged.back().colour == r.colour)
                merged.back().rows += r.rows;
            else
                merged.push_back (r);
        }

        const auto band = std::find_if (merged.begin(), merged.end(),
                                        [] (const Run& r) { return r.rows >= 8 && r.colour.getBrightness() > 0.6f; });
        if (band == merged.end() || std::distance (band, merged.end()) < 4)
            return false;

        const auto& above = *(band + 1);
        const auto& ink = *(band + 2);
        const auto& below = *(band + 3);
        return ink.rows >= 6 && above.rows >= 4 && below.rows >= 4
            && above.colour.getBrightness() - ink.colour.getBrightness() > 0.1f
            && below.colour.getBrightness() - ink.colour.getBrightness() > 0.1f;
    }

    /** The x of the playhead's orange line in a row, searching from the left; -1 for none. */
    int playheadColumn (const juce::Image& picture, int y, int x0, int x1)
    {
        for (int x = x0; x < x1; ++x)
        {
            const auto c = picture.getPixelAt (x, y);
            if (std::abs (c.getRed() - 0xe8) + std::abs (c.getGreen() - 0x91) + std::abs (c.getBlue() - 0x3a) < 12)
                return x;
        }

        return -1;
    }

    te::WaveAudioClip* wave (te::AudioTrack& track, const juce::String& name, const juce::File& file, double start, double end)
    {
        return track.insertWaveClip (name, file, { { te::TimePosition::fromSeconds (start), te::TimePosition::fromSeconds (end) }, {} },
                                     te::DeleteExistingClips::no).get();
    }
}

using namespace arrange_clips_outside_tests;

TEST_F (AppArrangeClipsOutside, TheProgramShowsClipsWithWaveformsNotesAndTitles)
{
    const auto folder = folderInHome ("Song");
    const auto audio = folderInHome ("audio");
    audio.createDirectory();
    const auto sine = audio.getChildFile ("sine1k.wav");
    const auto beat = audio.getChildFile ("beat.wav");
    ASSERT_TRUE (qtest::audio::write (sine, qtest::audio::sine (1000.0, 0.5f, 6.0, 44100.0), 44100.0));
    ASSERT_TRUE (qtest::audio::write (beat, qtest::audio::joined ({ qtest::audio::noise (0.6f, 0.1, 44100.0),
                                                                     qtest::audio::silence (0.9, 44100.0) }), 44100.0));

    {
        app_routing::Song song;
        song.make (folder, audio);
        auto& e = song.edit();
        e.tempoSequence.getTempo (0)->setBpm (120.0);

        while (! te::getAudioTracks (e).isEmpty())
            e.deleteTrack (te::getAudioTracks (e).getFirst());
        song.w->trackedNodes.clear();

        std::map<juce::String, te::AudioTrack*> tracks;
        for (const auto* name : { "Sine", "Takes", "Loop", "Effects", "Keys" })
        {
            te::DeviceChainPlugin* chain = nullptr;
            tracks[name] = dawsession::addBlankAudioTrack (e, name, &chain);
            song.w->trackedNodes[name] = chain;
        }

        // The sine with fades in and out.
        auto* faded = wave (*tracks["Sine"], "Sine 1k", sine, 0.5, 6.5);
        faded->setFadeIn (te::TimeDuration::fromSeconds (1.0));
        faded->setFadeOut (te::TimeDuration::fromSeconds (1.5));

        // A one-second beat looped over eight seconds.
        auto* looped = wave (*tracks["Loop"], "Loop", beat, 0.0, 8.0);
        auto info = looped->getLoopInfo();
        info.setNumBeats (2.0);
        looped->setLoopInfo (info);
        looped->setLoopRangeBeats ({ te::BeatPosition(), te::BeatPosition::fromBeats (2.0) });

        // Two clip effects.
        auto* effects = wave (*tracks["Effects"], "With effects", beat, 1.0, 6.0);
        effects->enableEffects (true, false);
        for (const auto* type : { "invert", "makeMono" })
            effects->getClipEffectsState().appendChild (juce::ValueTree (te::IDs::EFFECT).setProperty ("type", type, nullptr), nullptr);

        // A dozen notes.
        auto keys = tracks["Keys"]->insertMIDIClip ("Keys", { te::TimePosition::fromSeconds (2.0), te::TimePosition::fromSeconds (8.0) });
        for (int i = 0; i < 12; ++i)
            keys->getSequence().addNote (60 + (i * 5) % 12, te::BeatPosition::fromBeats (i), te::BeatDuration::fromBeats (0.75), 100, 0, nullptr);

        // A step clip of two rows after the notes.
        auto* steps = dynamic_cast<te::StepClip*> (tracks["Keys"]->insertNewClip (te::TrackItem::Type::step, "Steps",
                                                   { te::TimePosition::fromSeconds (9.0), te::TimePosition::fromSeconds (11.0) }));
        ASSERT_NE (steps, nullptr);
        for (int i = 0; i < 2; ++i)
            ASSERT_TRUE (steps->insertNewChannel (i));
        auto pattern = steps->getPattern (0);
        pattern.setNumNotes (16);
        for (int j = 0; j < 16; j += 4)
            pattern.setNote (0, j, true);
        for (int j = 2; j < 16; j += 4)
            pattern.setNote (1, j, true);

        // Three takes, shown.
        auto* takes = wave (*tracks["Takes"], "Vocal", sine, 1.0, 5.0);
        for (int i = 0; i < 3; ++i)
            takes->addTake (sine.getFullPathName());
        takes->setCurrentTake (1);
        takes->setShowingTakes (true);

        EXPECT_TRUE ((bool) song.run ("section.add", R"({"start_s": 0, "end_s": 4, "name": "Intro"})")["ok"]);
        EXPECT_TRUE ((bool) song.run ("section.add", R"({"start_s": 4, "end_s": 12, "name": "Verse"})")["ok"]);
        EXPECT_TRUE ((bool) song.run ("chord.set", R"({"chords": ["C", "Am", "F", "G"], "beats_per_chord": 4})")["ok"]);

        ASSERT_TRUE (song.w->saveSession());
        qtest::pumpUntil ([&song] { return ! song.w->runThread.isThreadRunning(); }, 20000);
    }

    qtest::ChildRun app;
    startWithoutBrain (app, folder);
    const auto window = qtest::x11::waitForWindow (folder.getFileName());
    ASSERT_NE (window, 0) << app.outputSoFar();
    const auto bounds = qtest::x11::windowBounds (window);
    ASSERT_GT (bounds.getWidth(), 400);

    // The sine clip's wave band: the lanes start where the playhead's line stands at 0 s (at
    // fit width about 36 px a second); 2 to 4.5 s lies between the fades. The first lane lies
    // under the top strip, the ruler and the section and chord strips.
    juce::Image picture;
    const bool shown = qtest::sleepUntil ([&]
    {
        picture = qtest::x11::saveScreenshot (display->getName(), "arrangement-2-clips.png");
        const int x0 = playheadColumn (picture, bounds.getY() + 330, bounds.getX() + 8, bounds.getRight() - 196);
        if (x0 < 0)
            return false;

        return holdsInkBetweenBody (picture, { x0 + 72, bounds.getY() + 140, 90, 160 });
    }, 30000);

    EXPECT_TRUE (shown) << "the sine clip's wave band shows no waveform (or no playhead shows where the lanes are)";
}
