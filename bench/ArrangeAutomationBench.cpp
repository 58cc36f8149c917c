// Automation editing in the arrangement: one drag event moving a point of a 10 000-point
// engine curve, and of a 10 000-point device-chain lane while an audio thread renders the
// chain, each against writing the same points once without the view; the undo actions left
// after 100 drag events; one paint of 40 rows whose active lanes hold 1000 curved points each
// against the same paint with automation edit mode off; and one tempo point drag step among
// 200 tempo points against one tempo change of the sequence. Each is measured against the
// 60 Hz frame.
#include "bench/Compare.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawNativeNodes.h"
#include "daw/timeline/ArrangeView.h"
#include "daw/timeline/LaneLayout.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/Identifiers.h"
#include "engine/model/PluginCache.h"
#include "engine/model/PluginRenderContext.h"
#include "engine/model/automation/AutomationCurve.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/model/tempo/TempoSetting.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

#include <atomic>
#include <cstdio>
#include <stdexcept>
#include <thread>

namespace arrange_automation_bench
{
    namespace te = tracktion::engine;

    constexpr double frameMs = 1000.0 / 60.0;
    // The 40 rows take 1040 px and 160 px are left for the rest of the view, which makes it 1200
    // px high.
    constexpr int rows = 40, rowH = 26, viewW = 1480, viewH = 160 + rows * rowH;
    // Spaced 0.002 s and 0.02 s apart, the 10000 and the 1000 points both span 20 s, the length
    // the view shows.
    constexpr int curvePoints = 10000, paintPoints = 1000, tempoPoints = 200;

    // The scene of one comparison: makeRig builds it, the timed functions reach it through rig(),
    // and dropRig deletes it. The members are destroyed in reverse order, so the view would go
    // before the layout, the edit and the engine it was built on.
    struct Rig
    {
        std::unique_ptr<te::Engine> engine;
        std::unique_ptr<te::Edit> edit;
        LaneLayout layout;
        std::unique_ptr<ArrangeView> view;
        // Not owned here. It is null except in the device-chain comparison.
        te::DeviceChainPlugin* chain = nullptr;
        // Made once, so that the timed paints do not include creating an image.
        juce::Image image { juce::Image::ARGB, viewW, viewH, true };
        // Atomic because one thread clears it while the audio thread reads it before every block.
        std::atomic<bool> rendering { false };
        std::thread audio;
        // Where the current gesture began. Every drag event is placed relative to it.
        juce::Point<int> pressed;
        int drags = 0;

        ~Rig()
        {
            // The audio thread uses the chain, so it must have ended before the chain is
            // deinitialised or the edit goes.
            stopAudio();
            view.reset();

            // Balances the baseClassInitialise call in addChainLaneDrag. The other comparisons
            // never set the chain and skip this.
            if (chain != nullptr && chain->isInitialised())
                chain->baseClassDeinitialise();
        }

        // May be called twice, as the chain comparison does through its tearDown and the
        // destructor: after the first join the thread is no longer joinable.
        void stopAudio()
        {
            // Cleared before the join, which would otherwise wait for a loop that never ends.
            rendering = false;

            if (audio.joinable())
                audio.join();
        }
    };

    // Returns the pointer by reference, so makeRig and dropRig can assign it. It is null while no
    // rig exists.
    Rig*& current()
    {
        static Rig* r = nullptr;
        return r;
    }

    // Throws when no rig exists, so a function called outside setUp and tearDown fails with a
    // message instead of following a null pointer.
    Rig& rig()
    {
        if (current() == nullptr)
            throw std::runtime_error ("no rig");

        return *current();
    }

    // Builds a left-button event in the view's own coordinates, as JUCE would deliver it. down is
    // where the button was pressed, and a press passes the same point for both.
    juce::MouseEvent eventAt (juce::Point<int> at, juce::Point<int> down, bool dragged)
    {
        auto& v = *rig().view;
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), at.toFloat(), juce::ModifierKeys::leftButtonModifier,
                 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &v, &v, now, down.toFloat(), now, 1, dragged };
    }

    // Makes points in rising time whose values repeat 0.2, 0.35, 0.5, 0.65, 0.8. Only those with
    // an even index get the given curve, so curved and straight segments alternate.
    std::vector<te::AutomationCurve::Point> curveOf (int count, double spacing, float curve)
    {
        std::vector<te::AutomationCurve::Point> pts;

        for (int i = 0; i < count; ++i)
            pts.push_back ({ te::TimePosition::fromSeconds (i * spacing), (float) (0.2 + 0.6 * ((i % 5) / 4.0)), i % 2 == 0 ? curve : 0.0f });

        return pts;
    }

    /** An edit of 40 audio tracks in a view that shows each row 26 px high over 20 s. */
    void makeRig()
    {
        // Creates JUCE's message manager on this thread before any component is made.
        juce::MessageManager::getInstance();
        auto* r = new Rig();
        // Set before the rest is built, so that dropRig can still reach a rig whose building threw
        // partway.
        current() = r;
        r->engine = std::make_unique<te::Engine> (std::make_unique<te::PropertyStorage> ("QuorvelArrangeAutomationBench"), nullptr, nullptr);
        dawsession::registerNativeNodes (*r->engine);
        r->edit = te::Edit::createEdit ({ *r->engine, {}, te::ProjectItemID (1, 1) });
        r->edit->ensureNumberOfAudioTracks (rows);
        r->view = std::make_unique<ArrangeView> (*r->edit, juce::StringArray(), r->layout);
        r->view->setBounds (0, 0, viewW, viewH);
        r->view->rebuildClips();
        // Twenty seconds from 0 at zoom 1. The presses convert times to pixels with the same 20.0,
        // so a different length here would put them beside their points.
        r->view->viewLen = 20.0;
        r->view->viewLenSet = true;
        r->view->zoom = 1.0;
        r->view->viewStart = 0.0;
        r->view->snapOn = false;

        // Overwrites the heights that exist by now, so it has to follow rebuildClips.
        for (auto& h : r->layout.heights)
            h = rowH;

        // Called directly because the bounds have not changed since the heights did, and JUCE
        // calls resized by itself only when the size changes.
        r->view->resized();
        r->view->automationEdit = true;
    }

    void dropRig()
    {
        delete current();
        // Cleared so that a later rig() throws instead of returning a deleted object, and a second
        // dropRig deletes null, which does nothing.
        current() = nullptr;
    }

    // Follows each pointer without a check, so the index must be below the 40 tracks that makeRig
    // creates.
    te::AutomatableParameter& volumeOf (int track)
    {
        return *te::getAudioTracks (*rig().edit)[track]->getVolumePlugin()->volParam;
    }

    /** Presses the point in the middle of the row's active lane: the drag gesture is armed. */
    void pressMiddlePoint (int row)
    {
        auto& v = *rig().view;
        ArrangeView::AutoLaneRef lane;

        if (! v.findAutoLane (v.autoRowName (row), v.activeTarget (v.autoRowName (row)), lane))
            throw std::runtime_error ("no active lane");

        // Read afresh at each press, since earlier drags may have moved the point. In the
        // 10000-point engine curve the middle is index 5000, at 10 s.
        const auto pts = v.readLane (lane);
        const auto& middle = pts[pts.size() / 2];
        // Time gives x and value gives y through the view's own conversions, so the press lands
        // where the view draws the point.
        rig().pressed = { v.timeToX (middle.time, 20.0), juce::roundToInt (v.laneValToY (row, lane, middle.value)) };
        v.mouseDown (eventAt (rig().pressed, rig().pressed, false));

        // Without an armed gesture the drag events would do nothing, and their timing would mean
        // nothing.
        if (! v.autoEditActive)
            throw std::runtime_error ("the press took no point");
    }

    // Needs a press first. The offset counts from the pressed position and not from the last
    // event, so the point swings between two places and does not wander off.
    void oneDrag()
    {
        auto& r = rig();
        // Even events go 3 px up and odd ones 3 px down, so no event repeats the position before
        // it.
        const int dy = (r.drags++ % 2 == 0) ? -3 : 3;
        r.view->mouseDrag (eventAt (r.pressed + juce::Point<int> (0, dy), r.pressed, true));
    }

    // Turns the view's points into the engine's type, with the time as a TimePosition, so that the
    // peer can write them to a curve.
    std::vector<te::AutomationCurve::Point> asCurve (const std::vector<ArrangeView::AutoPt>& pts)
    {
        std::vector<te::AutomationCurve::Point> out;

        for (auto& p : pts)
            out.push_back ({ te::TimePosition::fromSeconds (p.time), p.value, p.curve });

        return out;
    }

    // Gives the points the form writeAutomation takes: a list of objects with t_s and value, and
    // with curve only where it is not 0.
    juce::var asVar (const std::vector<ArrangeView::AutoPt>& pts)
    {
        juce::Array<juce::var> list;

        for (auto& p : pts)
        {
            // The var made from this pointer below takes shared ownership of the object, so
            // nothing deletes it by hand.
            auto* o = new juce::DynamicObject();
            o->setProperty ("t_s", p.time);
            o->setProperty ("value", p.value);

            if (p.curve != 0.0f)
                o->setProperty ("curve", p.curve);

            list.add (juce::var (o));
        }

        return list;
    }

    // A result of 1 means a whole frame: 4 ms prints as 0.2400.
    void printFrames (const std::string& name, double quorvelMs, double peerMs)
    {
        std::printf ("%s.quorvel_over_frame %.4f\n%s.peer_over_frame %.4f\n", name.c_str(), quorvelMs / frameMs, name.c_str(), peerMs / frameMs);
    }

    //==============================================================================
    // (a) and (c): a 10 000-point engine curve.
    std::vector<te::AutomationCurve::Point> peerCurveResult;

    // The drag works on the volume curve of track 0. The peer copies the gesture's points to track
    // 1, so it can run only after the press in setUp.
    void addEngineCurveDrag()
    {
        const std::string name = "arrange_automation_engine_curve_drag_vs_add_points";
        benchcmp::Comparison c { name,
                                 []
                                 {
                                     makeRig();
                                     // Written with a null undo manager, so the 10000 starting
                                     // points add nothing to the undo history.
                                     volumeOf (0).getCurve().addPoints (curveOf (curvePoints, 0.002, 0.0f), nullptr);
                                     // Separates what the gesture records from the actions of
                                     // building the rig.
                                     rig().edit->getUndoManager().beginNewTransaction();
                                     pressMiddlePoint (0);
                                 },
                                 [] { oneDrag(); },
                                 []
                                 {
                                     // The same points written once without the view, into a curve of its own.
                                     auto& curve = volumeOf (1).getCurve();
                                     // Without the clear, each run would add another 10000 points
                                     // to those of the run before. Both calls take the undo
                                     // manager, so its cost counts on the peer's side too.
                                     curve.clear (&rig().edit->getUndoManager());
                                     curve.addPoints (asCurve (rig().view->autoDragPoints), &rig().edit->getUndoManager());
                                 },
                                 9 };
        c.sameResult = []
        {
            const auto& a = volumeOf (0).getCurve().getPoints();
            const auto& b = volumeOf (1).getCurve().getPoints();

            // The sizes are compared first, so that the loop below can index both curves with one
            // counter.
            if (a.size() != b.size())
                return benchcmp::SameResult().differ ("the curves hold different numbers of points");

            // Exact comparison works because the peer copies the dragged values and does not
            // compute them again. It relies on the peer having run after the last drag.
            for (size_t i = 0; i < a.size(); ++i)
                if (a[i].time != b[i].time || a[i].value != b[i].value || a[i].curve != b[i].curve)
                    return benchcmp::SameResult().differ ("point " + std::to_string (i) + " differs");

            return benchcmp::SameResult::agree().figure ("points", (double) a.size());
        };
        c.figures = [name] (double q, double p)
        {
            printFrames (name, q, p);
            // (c): the undo actions 100 drag events leave in the gesture's transaction.
            auto& um = rig().edit->getUndoManager();
            // Ends the timed gesture first, so that the count below starts from a gesture of its
            // own in a new transaction.
            rig().view->mouseUp (eventAt (rig().pressed, rig().pressed, true));
            um.beginNewTransaction();
            pressMiddlePoint (0);
            // Taken after the press, so that the difference printed below holds only what the 100
            // drag events add.
            const int before = um.getNumActionsInCurrentTransaction();

            for (int i = 0; i < 100; ++i)
                oneDrag();

            std::printf ("%s.undo_actions_after_100_drags %d\n", name.c_str(), um.getNumActionsInCurrentTransaction() - before);
            rig().view->mouseUp (eventAt (rig().pressed, rig().pressed, true));
        };
        c.tearDown = [] { dropRig(); };
        benchcmp::add (std::move (c));
    }

    //==============================================================================
    // (b): a 10 000-point device-chain lane, rendered by an audio thread meanwhile.
    void addChainLaneDrag()
    {
        const std::string name = "arrange_automation_chain_lane_drag_vs_write_automation";
        benchcmp::Comparison c { name,
                                 []
                                 {
                                     makeRig();
                                     auto& r = rig();
                                     auto& track = *te::getAudioTracks (*r.edit)[0];
                                     // The plug-in is created on its own and then inserted, which
                                     // leaves a pointer to it for the cast below.
                                     auto made = r.edit->getPluginCache().createNewPlugin (te::DeviceChainPlugin::xmlTypeName, {});
                                     track.pluginList.insertPlugin (made, 0, nullptr);
                                     r.chain = dynamic_cast<te::DeviceChainPlugin*> (made.get());
                                     std::vector<te::DeviceChainPlugin::Lane> lanes;
                                     std::vector<te::DeviceChainPlugin::Point> pts;

                                     // The values repeat -30, -24, -18, -12 and -6, one point
                                     // every 2 ms up to 20 s.
                                     for (int i = 0; i < curvePoints; ++i)
                                         pts.push_back ({ i * 0.002, (float) (-30.0 + 24.0 * ((i % 5) / 4.0)), 0.0f });

                                     lanes.push_back ({ "gain.gain_db", pts });
                                     // Starts empty. The peer writes the dragged points here, and
                                     // the check then compares the two lanes.
                                     lanes.push_back ({ "comp.threshold_db", {} });
                                     r.chain->setLanes (std::move (lanes));
                                     // Must come before the thread starts. The rate and the block
                                     // size are the ones the thread renders with.
                                     r.chain->baseClassInitialise ({ te::TimePosition(), 48000.0, 256 });
                                     // Called again because the chain joined the track after
                                     // makeRig made its call.
                                     r.view->rebuildClips();
                                     pressMiddlePoint (0);
                                     // Set before the thread starts, which could otherwise read
                                     // false at once and end.
                                     r.rendering = true;
                                     // The thread holds a reference to the rig, so it must be
                                     // joined before the rig is deleted.
                                     r.audio = std::thread ([&r]
                                     {
                                         juce::AudioBuffer<float> block (2, 256);
                                         double t = 0.0;

                                         // The loop does not wait between blocks, so it calls the
                                         // chain far more often than real-time playback, which
                                         // needs a block every 5.33 ms.
                                         while (r.rendering)
                                         {
                                             block.clear();
                                             te::PluginRenderContext rc;
                                             rc.destBuffer = &block;
                                             rc.bufferNumSamples = 256;
                                             // The span of this block on the edit's time line, 256
                                             // samples or 5.33 ms long.
                                             rc.editTime = { te::TimePosition::fromSeconds (t), te::TimePosition::fromSeconds (t + 256.0 / 48000.0) };
                                             rc.isPlaying = true;
                                             r.chain->applyToBuffer (rc);
                                             // Starts over once past 19 s, so the chain always
                                             // renders inside the 20 s that the points cover.
                                             t = t > 19.0 ? 0.0 : t + 256.0 / 48000.0;
                                         }
                                     });
                                 },
                                 [] { oneDrag(); },
                                 []
                                 {
                                     // Takes the points the gesture holds and puts them in the
                                     // second lane, which leaves the dragged lane alone.
                                     rig().chain->writeAutomation ("comp.threshold_db", asVar (rig().view->autoDragPoints),
                                                                   te::DeviceChainPlugin::LaneWrite::wholeLane, nullptr, false);
                                 },
                                 9 };
        // Reads both lanes back from the chain itself, so it checks what the drag stored there and
        // not what the view shows. The audio thread may still be rendering meanwhile.
        c.sameResult = []
        {
            const auto a = rig().chain->lanePoints ("gain.gain_db");
            const auto b = rig().chain->lanePoints ("comp.threshold_db");

            if (a.size() != b.size())
                return benchcmp::SameResult().differ ("the lanes hold different numbers of points");

            for (size_t i = 0; i < a.size(); ++i)
                if (a[i].time != b[i].time || a[i].value != b[i].value)
                    return benchcmp::SameResult().differ ("point " + std::to_string (i) + " differs");

            return benchcmp::SameResult::agree().figure ("points", (double) a.size());
        };
        c.figures = [name] (double q, double p) { printFrames (name, q, p); };
        c.tearDown = []
        {
            // The audio thread ends before the gesture does, and the gesture ends while the view
            // still exists.
            rig().stopAudio();
            rig().view->mouseUp (eventAt (rig().pressed, rig().pressed, true));
            dropRig();
        };
        benchcmp::add (std::move (c));
    }

    //==============================================================================
    // (d): a paint of 40 rows of 1000 curved points each.
    void addPaint()
    {
        // Both sides paint the same view into the same image and differ only in the edit mode, so
        // their difference is the cost of the lanes.
        const std::string name = "arrange_automation_paint_40_rows_vs_mode_off";
        benchcmp::Comparison c { name,
                                 []
                                 {
                                     makeRig();

                                     // Each row gets a point every 0.02 s across the 20 s shown,
                                     // about 1.5 px apart, which makes 40000 points in all.
                                     for (int t = 0; t < rows; ++t)
                                         volumeOf (t).getCurve().addPoints (curveOf (paintPoints, 0.02, 0.4f), nullptr);
                                 },
                                 []
                                 {
                                     auto& r = rig();
                                     // Set inside the timed function because the other side leaves
                                     // it off.
                                     r.view->automationEdit = true;
                                     juce::Graphics g (r.image);
                                     // Paints the view and its children at once into the image,
                                     // with no window or repaint message involved.
                                     r.view->paintEntireComponent (g, true);
                                 },
                                 []
                                 {
                                     auto& r = rig();
                                     r.view->automationEdit = false;
                                     juce::Graphics g (r.image);
                                     r.view->paintEntireComponent (g, true);
                                 },
                                 7 };
        c.budgetOnly = "the mode-off paint draws no automation by design: it is the frame the lanes are drawn over";
        c.figures = [name] (double q, double p) { printFrames (name, q, p); };
        c.tearDown = [] { dropRig(); };
        benchcmp::add (std::move (c));
    }

    //==============================================================================
    // (e): a tempo point drag step among 200 points.
    void addTempoDrag()
    {
        const std::string name = "arrange_automation_tempo_drag_vs_bpm_change";
        benchcmp::Comparison c { name,
                                 []
                                 {
                                     makeRig();
                                     auto& r = rig();
                                     auto& seq = r.edit->tempoSequence;

                                     // Starts at 1 because the sequence already has its first
                                     // tempo, which makes 200 in all. They lie a quarter beat
                                     // apart and cycle through 121, 122 and 120 bpm.
                                     for (int i = 1; i < tempoPoints; ++i)
                                         seq.insertTempo (te::BeatPosition::fromBeats (i * 0.25), 120.0 + (i % 3), 0.0f);

                                     r.view->setTempoLaneShown (true);
                                     r.view->viewLen = 20.0;
                                     r.view->zoom = 1.0;
                                     // Brought up to date before tempoYOf is used, so that the
                                     // press is computed with the range the lane shows.
                                     r.view->updateTempoLaneRange();
                                     // Index 100 lies at beat 25, about 12.4 s in and so within
                                     // the 20 s shown, and has 121 bpm.
                                     auto* point = seq.getTempo (tempoPoints / 2);
                                     r.pressed = { r.view->timeToX (point->getStartTime().inSeconds(), 20.0), (int) r.view->tempoYOf (point->getBpm()) };
                                     r.view->mouseDown (eventAt (r.pressed, r.pressed, false));

                                     // A negative index means the press took no tempo point, and
                                     // the drags would then time nothing.
                                     if (r.view->tempoDragIndex < 0)
                                         throw std::runtime_error ("the press took no tempo point");
                                 },
                                 [] { oneDrag(); },
                                 []
                                 {
                                     // Index 50 is not the dragged point and starts at 122 bpm.
                                     // The test below switches it between 120 and 122, so each run
                                     // makes a real change.
                                     auto* other = rig().edit->tempoSequence.getTempo (tempoPoints / 4);
                                     other->setBpm (other->getBpm() > 121.0 ? 120.0 : 122.0);
                                 },
                                 9 };
        c.budgetOnly = "a drag step moves a point in tempo and time, while the peer changes one tempo: the maps differ";
        c.figures = [name] (double q, double p) { printFrames (name, q, p); };
        c.tearDown = []
        {
            // The gesture must end before dropRig, because the event refers to the view.
            rig().view->mouseUp (eventAt (rig().pressed, rig().pressed, true));
            dropRig();
        };
        benchcmp::add (std::move (c));
    }

    // Runs at program start and only registers the four comparisons. Each builds its own rig in
    // its setUp.
    const bool registered = []
    {
        addEngineCurveDrag();
        addChainLaneDrag();
        addPaint();
        addTempoDrag();
        return true;
    }();
}
