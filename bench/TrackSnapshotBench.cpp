// Taking a large track as a value record and building it again, against copying the
// same track's tree; and restoring with ten times the curve points, which must stay near
// linear.
#include "bench/BenchEditTrees.h"
#include "bench/Compare.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawNativeNodes.h"
#include "daw/session/DawTrackSnapshot.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/PluginIdentifiers.h"
#include "engine/model/automation/AutomationIdentifiers.h"
#include "engine/model/clips/ClipIdentifiers.h"
#include "engine/model/racks/RackTypeList.h"

#include <stdexcept>

namespace track_snapshot_bench
{
    namespace te = tracktion::engine;

    constexpr int numClips = 1500, numHosted = 16, numRackInstances = 4, manyPoints = 5000, fewPoints = 500;

    struct Session
    {
        std::unique_ptr<te::Engine> engine;
        std::unique_ptr<te::Edit> edit;
        te::AudioTrack* track = nullptr;
        dawsession::TrackSnapshot snap;
        juce::ValueTree treeCopy;
    };

    juce::ValueTree curveTree (const char* paramID, int points, float low, float high)
    {
        juce::ValueTree curve (te::IDs::pluginCurve);
        curve.setProperty (te::IDs::curveParamID, paramID, nullptr);

        for (int i = 0; i < points; ++i)
        {
            juce::ValueTree p (te::modelids::POINT);
            p.setProperty (te::modelids::time, i * 0.05, nullptr);
            p.setProperty (te::modelids::value, (i % 2) == 0 ? low : high, nullptr);
            p.setProperty (te::modelids::curve, 0.0f, nullptr);
            curve.appendChild (p, nullptr);
        }

        return curve;
    }

    /** An edit with one track of 1500 MIDI clips, 20 plug-ins (16 hosted ones held as
        stored state and 4 instances of 2 racks) besides its own, and volume and pan curves
        of the given number of points. */
    void build (Session& s, int curvePoints, int clips = numClips)
    {
        s.engine = std::make_unique<te::Engine> ("QuorvelSnapshotBench");
        dawsession::registerNativeNodes (*s.engine);
        s.edit = te::Edit::createEdit ({ *s.engine, te::Edit::createEmptyEditState ({ 1, 1 }), { 1, 1 } });
        auto& edit = *s.edit;

        auto rackA = edit.getRackList().addNewRackType();
        auto rackB = edit.getRackList().addNewRackType();
        juce::int64 nextID = 1000000;
        auto id = [&nextID] { return juce::var (nextID++); };

        juce::ValueTree track (te::IDs::TRACK);
        track.setProperty (te::IDs::id, id(), nullptr);
        track.setProperty (te::IDs::name, "Big", nullptr);
        track.setProperty ("qorTrackKind", "midi", nullptr);

        for (int c = 0; c < clips; ++c)
            track.appendChild (benchtrees::midiClipState (nextID++, c), nullptr);

        auto plugin = [&] (const char* type)
        {
            juce::ValueTree p (te::IDs::PLUGIN);
            p.setProperty (te::IDs::type, type, nullptr);
            p.setProperty (te::IDs::id, id(), nullptr);
            track.appendChild (p, nullptr);
            return p;
        };

        plugin (te::DeviceChainPlugin::xmlTypeName);
        for (int i = 0; i < numHosted; ++i)
            plugin ("vst").setProperty (te::IDs::filename, "/plugins/Effect" + juce::String (i) + ".vst3", nullptr);
        for (int i = 0; i < numRackInstances; ++i)
            plugin ("rack").setProperty (te::IDs::rackType, ((i % 2) == 0 ? rackA : rackB)->rackID.toString(), nullptr);

        auto volume = plugin ("volume");
        volume.appendChild (curveTree ("volume", curvePoints, 0.2f, 0.8f), nullptr);
        volume.appendChild (curveTree ("pan", curvePoints, -0.5f, 0.5f), nullptr);
        plugin ("level");

        s.track = dynamic_cast<te::AudioTrack*> (edit.insertTrack (te::TrackInsertPoint (nullptr, nullptr), track, nullptr).get());
        if (s.track == nullptr || s.track->getClips().size() != clips)
            throw std::runtime_error ("the big track was not made");

        s.snap = dawsession::snapshotTrack (*s.track);
        if ((int) s.snap.volumeCurve.size() != curvePoints || (int) s.snap.panCurve.size() != curvePoints
             || s.snap.clips.size() != clips || s.snap.pluginStates.size() != numHosted + numRackInstances)
            throw std::runtime_error ("the record does not hold the whole track");
    }

    Session& big()      { static Session s; return s; }
    Session& small()    { static Session s; return s; }
    Session& bareBig()  { static Session s; return s; }
    Session& bareSmall(){ static Session s; return s; }

    void tearDown (Session& s)
    {
        s.snap = {};
        s.treeCopy = {};
        s.edit.reset();
        s.engine.reset();
    }

    /** The record of a restored track holds as much as the one it was restored from. */
    benchcmp::SameResult sameAsRecord (const dawsession::TrackSnapshot& restored, const dawsession::TrackSnapshot& source)
    {
        auto r = benchcmp::SameResult::agree();
        r.figure ("clips", restored.clips.size()).figure ("curve_points", (double) restored.volumeCurve.size());

        if (restored.clips.size() != source.clips.size())
            r.differ ("the restored track has another number of clips");
        if (restored.pluginStates.size() != source.pluginStates.size())
            r.differ ("the restored track has another number of plug-ins");
        if (restored.volumeCurve.size() != source.volumeCurve.size() || restored.panCurve.size() != source.panCurve.size())
            r.differ ("the restored curves have another number of points");
        return r;
    }

    te::AudioTrack* restoreOnce (Session& s)
    {
        auto* t = dawsession::restoreTrack (*s.edit, s.snap, "Copy", nullptr, nullptr, nullptr);
        if (t == nullptr)
            throw std::runtime_error ("nothing was restored");
        return t;
    }

    /** Restoring the track with many curve points against restoring it with few. */
    void addCurveRatio (const std::string& name, Session& (*many)(), Session& (*few)(), int clips)
    {
        benchcmp::Comparison c { name,
                                 [many, few, clips] { build (many(), manyPoints, clips); build (few(), fewPoints, clips); },
                                 [many] { restoreOnce (many()); },
                                 [few] { restoreOnce (few()); },
                                 5 };
        c.sameResult = [many, few]
        {
            auto r = sameAsRecord (dawsession::snapshotTrack (*te::getAudioTracks (*many().edit).getLast()), many().snap);
            auto s = sameAsRecord (dawsession::snapshotTrack (*te::getAudioTracks (*few().edit).getLast()), few().snap);
            if (! s.same)
                r.differ (s.why);
            return r;
        };
        c.tearDown = [many, few] { tearDown (many()); tearDown (few()); };
        benchcmp::add (std::move (c));
    }

    const bool registered = []
    {
        {
            benchcmp::Comparison c { "track_snapshot_take_1500_clips_vs_tree_copy",
                                     [] { build (big(), manyPoints); },
                                     [] { big().snap = dawsession::snapshotTrack (*big().track); },
                                     [] { big().treeCopy = big().track->state.createCopy(); },
                                     5 };
            c.sameResult = []
            {
                auto r = benchcmp::SameResult::agree();
                int copiedClips = 0;
                for (auto child : big().treeCopy)
                    copiedClips += child.hasType (te::IDs::MIDICLIP) ? 1 : 0;
                r.figure ("clips", copiedClips);
                if (copiedClips != big().snap.clips.size())
                    r.differ ("the record and the tree copy hold different numbers of clips");
                return r;
            };
            c.tearDown = [] { tearDown (big()); };
            c.figures = [] (double quorvelMs, double) { std::printf ("track_snapshot_take_1500_clips.ms %.3f\n", quorvelMs); };
            benchcmp::add (std::move (c));
        }

        {
            benchcmp::Comparison c { "track_snapshot_restore_1500_clips_vs_tree_copy",
                                     [] { build (big(), manyPoints); },
                                     [] { restoreOnce (big()); },
                                     [] { big().treeCopy = big().track->state.createCopy(); },
                                     5 };
            c.sameResult = [] { return sameAsRecord (dawsession::snapshotTrack (*te::getAudioTracks (*big().edit).getLast()), big().snap); };
            c.tearDown = [] { tearDown (big()); };
            c.figures = [] (double quorvelMs, double) { std::printf ("track_snapshot_restore_1500_clips.ms %.3f\n", quorvelMs); };
            benchcmp::add (std::move (c));
        }

        // The ratio printed last is the time with 5000-point curves over the time with 500-point
        // ones (goal: below 15; inserting points in quadratic time shows as ~100); the second
        // runs without clips, whose insertion otherwise hides the curves' share.
        addCurveRatio ("track_snapshot_restore_5000_vs_500_point_curves", big, small, numClips);
        addCurveRatio ("track_snapshot_restore_no_clips_5000_vs_500_point_curves", bareBig, bareSmall, 0);

        return true;
    }();
}
