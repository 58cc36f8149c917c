// The arrangement's clip cache check, which runs up to 60 times a second and on every paint,
// against a bare loop that reads every track's clip list twice; and clearing the overlaps
// under one placed clip on a track of 1500 clips (the most a track holds: 1499 and the placed
// one), against one bare pass over those clips.
#include "bench/Compare.h"
#include "daw/session/DawClipOrder.h"
#include "daw/timeline/ArrangeView.h"
#include "daw/timeline/LaneLayout.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/clips/ClipIdentifiers.h"

#include <stdexcept>

namespace arrange_cache_bench
{
    namespace te = tracktion::engine;

    constexpr int numTracks = 100, clipsPerTrack = 100, longTrackClips = 1499, callsPerRun = 1000;

    te::Engine& engine()
    {
        static te::Engine e ("QuorvelArrangeBench");
        return e;
    }

    /** Audio tracks of MIDI clips, 1.5 s long every 2 s. */
    juce::ValueTree makeEditState (int tracks, int clips)
    {
        namespace IDs = te::IDs;
        auto state = te::Edit::createEmptyEditState ({ 1, 1 });
        juce::int64 nextID = 1000;

        for (int t = 0; t < tracks; ++t)
        {
            juce::ValueTree track (IDs::TRACK);
            track.setProperty (IDs::id, nextID++, nullptr);
            track.setProperty (IDs::name, "Track " + juce::String (t + 1), nullptr);

            for (int c = 0; c < clips; ++c)
            {
                juce::ValueTree clip (IDs::MIDICLIP);
                clip.setProperty (IDs::id, nextID++, nullptr);
                clip.setProperty (IDs::start, c * 2.0, nullptr);
                clip.setProperty (IDs::length, 1.5, nullptr);
                track.appendChild (clip, nullptr);
            }

            state.appendChild (track, nullptr);
        }

        return state;
    }

    struct Cache
    {
        std::unique_ptr<te::Edit> edit;
        LaneLayout layout;
        std::unique_ptr<ArrangeView> view;
        long long seen = 0;
    };

    Cache& cache()
    {
        static Cache c;
        return c;
    }

    /** The peer: two passes over every track's clip list, reading each clip's address. */
    long long bareTwoPasses (te::Edit& edit)
    {
        long long sum = 0;

        for (int pass = 0; pass < 2; ++pass)
            for (auto* track : te::getAudioTracks (edit))
                for (auto* clip : track->getClips())
                    sum += (long long) (reinterpret_cast<std::uintptr_t> (clip) & 0xff) + 1;

        return sum;
    }

    const bool resyncRegistered = benchcmp::add ({
        "arrange_resync_100x100_x1000_vs_two_bare_passes",
        []
        {
            auto& c = cache();
            c.edit = te::Edit::createEdit ({ engine(), makeEditState (numTracks, clipsPerTrack), { 1, 1 } });
            c.view = std::make_unique<ArrangeView> (*c.edit, juce::StringArray(), c.layout);
            c.view->resyncIfEditChanged();

            // The same result: both sides see every clip, and the check rebuilds nothing.
            const int boxes = (int) c.view->midiBoxes.size();
            if (boxes != numTracks * clipsPerTrack || c.view->laneTracks.size() != numTracks)
                throw std::runtime_error ("the cache does not hold every clip");
        },
        []
        {
            auto& c = cache();
            const auto* firstBoxes = c.view->midiBoxes.data();

            for (int i = 0; i < callsPerRun; ++i)
                c.view->resyncIfEditChanged();

            if (c.view->midiBoxes.data() != firstBoxes || (int) c.view->midiBoxes.size() != numTracks * clipsPerTrack)
                throw std::runtime_error ("an unchanged edit was rebuilt");
        },
        []
        {
            auto& c = cache();
            long long sum = 0;

            for (int i = 0; i < callsPerRun; ++i)
                sum += bareTwoPasses (*c.edit);

            if (sum <= 0)
                throw std::runtime_error ("the bare passes saw no clips");

            c.seen = sum;
        },
        7, {},
        []
        {
            // Both sides went over the same clips: the cache holds a box for every clip the
            // bare passes walked.
            auto& c = cache();
            int clips = 0;
            for (auto* track : te::getAudioTracks (*c.edit))
                clips += track->getClips().size();

            auto r = benchcmp::SameResult::agree().figure ("clips", clips);
            if ((int) c.view->midiBoxes.size() != clips)
                r.differ ("the cache holds " + std::to_string (c.view->midiBoxes.size()) + " boxes for " + std::to_string (clips) + " clips");
            if (c.seen <= 0)
                r.differ ("the bare passes saw no clips");
            return r;
        } });

    struct Overlaps
    {
        std::unique_ptr<te::Edit> edit;
        te::AudioTrack* track = nullptr;
        te::Clip::Ptr placed;
    };

    Overlaps& overlaps()
    {
        static Overlaps o;
        return o;
    }

    const bool overlapsRegistered = benchcmp::add ({
        "clear_overlaps_1500_clips_x100_vs_bare_pass",
        []
        {
            auto& o = overlaps();
            cache().view.reset();
            cache().edit.reset();
            o.edit = te::Edit::createEdit ({ engine(), makeEditState (1, longTrackClips), { 1, 1 } });
            o.track = te::getAudioTracks (*o.edit)[0];
            // Placed in the gap between the middle clips (one ends at 1501.5 s, the next starts
            // at 1502 s): it only touches them, so every run does the same work and leaves
            // the track as it was.
            o.placed = o.track->insertNewClip (te::TrackItem::Type::midi, "placed",
                                               { te::TimePosition::fromSeconds (1501.5), te::TimePosition::fromSeconds (1502.0) });
            if (o.placed == nullptr)
                throw std::runtime_error ("no placed clip");
        },
        []
        {
            auto& o = overlaps();

            for (int i = 0; i < 100; ++i)
                dawsession::clearClipOverlaps (*o.track, o.placed.get());

            if (o.track->getClips().size() != longTrackClips + 1)
                throw std::runtime_error ("a clip that only touches was cut");
        },
        []
        {
            auto& o = overlaps();
            const double s = 1501.5, e = 1502.0;
            int hits = 0;

            for (int i = 0; i < 100; ++i)
                for (auto* clip : o.track->getClips())
                    if (clip != o.placed.get())
                    {
                        const auto position = clip->getPosition();
                        hits += position.getEnd().inSeconds() > s + 1e-6 && position.getStart().inSeconds() < e - 1e-6 ? 1 : 0;
                    }

            if (hits != 0)
                throw std::runtime_error ("the bare pass found an overlap the clean-up did not");
        },
        7, {},
        []
        {
            // The clean-up cut nothing (the placed clip only touches its neighbours) and the
            // bare pass found no overlap on the same track.
            auto& o = overlaps();
            auto r = benchcmp::SameResult::agree().figure ("clips", o.track->getClips().size());
            if (o.track->getClips().size() != longTrackClips + 1)
                r.differ ("the clean-up changed the track");
            return r;
        } });
}
