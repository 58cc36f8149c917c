#pragma once

#include <cmath>

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/midi/MidiList.h"

#include <juce_core/juce_core.h>

#include <random>

namespace qtest
{
    /** The tracks as names, their clips as "start-end:notes", one track a line. */
    /** A time to two places, taken to the microsecond first: a position read back from a saved
        edit can differ in its last binary digits, which must not tip one that lies on a
        rounding boundary (22.365 s) to the other side. */
    inline juce::String twoPlaces (double seconds)
    {
        return juce::String (std::round (seconds * 1.0e6) / 1.0e6, 2);
    }

    inline juce::String sessionTracksOf (tracktion::engine::Edit& edit)
    {
        juce::StringArray rows;

        for (auto* t : tracktion::engine::getAudioTracks (edit))
        {
            juce::StringArray clips;

            for (auto* c : t->getClips())
            {
                const auto span = c->getPosition();
                auto text = twoPlaces (span.getStart().inSeconds()) + "-" + twoPlaces (span.getEnd().inSeconds());

                if (auto* midi = dynamic_cast<tracktion::engine::MidiClip*> (c))
                    text << ":" << midi->getSequence().getNumNotes();

                clips.add (text);
            }

            rows.add (t->getName() + " [" + clips.joinIntoString (" ") + "]");
        }

        return rows.joinIntoString ("\n");
    }

    /** A seeded series of commands a session runs on its own: tracks (an empty one, a MIDI
        one, renamed, deleted), MIDI clips added, moved, trimmed, split and deleted, notes, markers, tempo,
        undo and redo. Each step picks its command and arguments from the random source and
        the edit as it stands (its tracks and their clips), so two edits that answered alike so
        far get the same next command. */
    class SessionSeries
    {
    public:
        /** The seed: QUORVEL_SEQUENCE_SEED when set, else a random one. */
        static unsigned seed()
        {
            const auto fixed = juce::SystemStats::getEnvironmentVariable ("QUORVEL_SEQUENCE_SEED", {});
            return fixed.isNotEmpty() ? (unsigned) fixed.getLargeIntValue() : (unsigned) std::random_device{}();
        }

        explicit SessionSeries (unsigned seed) : random (seed) {}

        struct Step
        {
            juce::String key, args;
        };

        /** The next command for the edit as it stands. */
        Step next (tracktion::engine::Edit& edit, int stepNumber)
        {
            namespace te = tracktion::engine;
            juce::Array<te::AudioTrack*> tracks;

            for (auto* t : te::getAudioTracks (edit))
                tracks.add (t);

            static const char* const kinds[] = { "track.add_blank", "track.add_midi", "track.rename", "track.delete",
                                                 "midi.add_clip", "midi.add_clip", "midi.add_note", "midi.add_notes",
                                                 "clip.move", "clip.trim", "clip.split", "clip.delete", "marker.add", "tempo.set", "edit.undo", "edit.redo" };
            const juce::String key = tracks.isEmpty() ? "track.add_midi" : kinds[pick ((int) std::size (kinds))];
            auto* t = tracks[pick (tracks.size())];
            const auto name = t != nullptr ? t->getName() : juce::String();
            const int clips = t != nullptr ? t->getNumClips() : 0;
            auto* args = new juce::DynamicObject();
            juce::var argsVar (args);

            if (key == "track.add_blank" || key == "track.add_midi")
            {
                if (tracks.size() >= 5)
                    return { "tempo.set", R"({"bpm": 120})" };

                if (pick (3) > 0)
                    args->setProperty ("name", (key == "track.add_midi" ? "Keys " : "Lane ") + juce::String (pick (4)));

                if (key == "track.add_midi")
                    args->setProperty ("instrument", "none");
            }
            else if (key == "track.rename")
            {
                args->setProperty ("track", name);
                args->setProperty ("name", "Part " + juce::String (stepNumber % 7));
            }
            else if (key == "track.delete")
            {
                args->setProperty ("track", pick (8) == 0 ? juce::String ("Nowhere") : name);
            }
            else if (key == "midi.add_clip")
            {
                args->setProperty ("track", name);
                args->setProperty ("start_s", seconds (30.0));
                args->setProperty ("length_s", 0.2 + seconds (6.0));
            }
            else if (key == "midi.add_note" || key == "midi.add_notes")
            {
                args->setProperty ("track", name);
                args->setProperty ("clip", pick (clips + 1));

                if (key == "midi.add_note")
                {
                    args->setProperty ("pitch", 36 + pick (48));
                    args->setProperty ("start_beat", (double) pick (16) / 2.0);
                    args->setProperty ("length_beats", 0.5 + pick (4));
                }
                else
                {
                    juce::Array<juce::var> notes;

                    for (int i = 0, n = 1 + pick (4); i < n; ++i)
                    {
                        auto* note = new juce::DynamicObject();
                        note->setProperty ("pitch", 48 + pick (24));
                        note->setProperty ("start_beat", (double) pick (16) / 4.0);
                        note->setProperty ("length_beats", 0.25 + pick (3));
                        notes.add (juce::var (note));
                    }

                    args->setProperty ("notes", notes);
                }
            }
            else if (key == "clip.move")
            {
                args->setProperty ("track", name);
                args->setProperty ("clip", pick (clips + 1));
                args->setProperty ("start_s", seconds (30.0));
            }
            else if (key == "clip.split" || key == "clip.delete")
            {
                args->setProperty ("track", name);
                args->setProperty ("clip", pick (clips + 1));

                if (key == "clip.split")
                    args->setProperty ("at_s", seconds (20.0));
            }
            else if (key == "clip.trim")
            {
                args->setProperty ("track", name);
                args->setProperty ("clip", pick (clips + 1));
                args->setProperty ("start_s", seconds (10.0));
                args->setProperty ("end_s", 10.0 + seconds (10.0));
            }
            else if (key == "marker.add")
            {
                args->setProperty ("position_s", seconds (40.0));
                args->setProperty ("name", "M" + juce::String (stepNumber));
            }
            else if (key == "tempo.set")
            {
                args->setProperty ("bpm", 60 + pick (120));
            }

            return { key, juce::JSON::toString (argsVar, true) };
        }

    private:
        std::mt19937 random;

        int pick (int n)                { return (int) (random() % (unsigned) std::max (n, 1)); }
        double seconds (double top)     { return std::round (std::uniform_real_distribution<double> (0.0, top) (random) * 100.0) / 100.0; }
    };
}
