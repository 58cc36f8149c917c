/*
 * Builds one object tree for an open edit by appending part after part to a single root. Some
 * helpers return a value that snapshot() files under a key, while those ending in Into write to
 * the root themselves and may leave keys out. The plug-in quarantine is loaded once per call and
 * shared by the track walk, the racks and the guard part, so they work from the same list. The
 * track walk has to run before the selection part, because it also reports which selected clip it
 * met. Only the track walk and the undo part are given the record cache.
 */
#include "daw/snapshot/EditSnapshot.h"

#include "daw/app/Prefs.h"
#include "daw/app/StoredIds.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/mixer/MeterLook.h"
#include "daw/plugins/PluginStartupCheck.h"
#include "daw/snapshot/SnapshotChannels.h"
#include "daw/snapshot/SnapshotDevices.h"
#include "daw/snapshot/SnapshotOrganisation.h"
#include "daw/snapshot/SnapshotRacks.h"
#include "daw/snapshot/SnapshotRecordCache.h"
#include "daw/snapshot/TrackQueries.h"

#include "engine/model/Edit.h"
#include "engine/model/PluginList.h"
#include "engine/model/PluginManager.h"

namespace editsnapshot
{
    namespace te = tracktion::engine;

    namespace edit_snapshot_detail
    {
        // Limits "history" alone. With 40 undo steps the object says a "depth" of 40 and lists 16
        // descriptions.
        static constexpr int maxUndoHistory = 16;

        /** The face view switches, in the order the snapshot lists them. */
        struct FaceViews
        {
            // snapshot() fills these by position from a braced list. As they are all bool, a
            // swapped pair would compile and quietly turn on the wrong key, so a change of order
            // here must be repeated there.
            bool compScope, gateTape, mbTapes, satCards, ottTapes, clipScope, odScope, satTape,
                 delayTape, revTape, irPrint;
        };

        // A switch that is off writes nothing, so a reader has to take a missing key as off.
        static void faceViewsInto (juce::DynamicObject& root, const FaceViews& views)
        {
            // Each key is tied to its member by name here, so the order of these rows decides only
            // the order of the keys in the result.
            const std::pair<const char*, bool> switches[] = {
                { "comp_scope_view", views.compScope }, { "gate_tape_view", views.gateTape },
                { "mb_tapes_view", views.mbTapes },     { "sat_cards_view", views.satCards },
                { "ott_tapes_view", views.ottTapes },   { "clip_scope_view", views.clipScope },
                { "od_scope_view", views.odScope },     { "sat_tape_view", views.satTape },
                { "delay_tape_view", views.delayTape }, { "rev_tape_view", views.revTape },
                { "ir_print_view", views.irPrint },
            };

            for (auto& [key, on] : switches)
                if (on)
                    root.setProperty (key, true);
        }

        // Turns the window's numeric choices into words. An unknown number falls back to a default
        // word for the spectrogram but drops the key for the width scope: a widthScope of 0 writes
        // nothing, a picture of 7 gives "tape" and an under of 7 gives "bands".
        static void spectrumViewsInto (juce::DynamicObject& root, int widthScope, int picture, int under, bool full)
        {
            if (widthScope == 1 || widthScope == 2)
                root.setProperty ("width_scope_view", widthScope == 1 ? "level" : "lissa");

            // These two keys are written on each call, unlike the conditional ones before and
            // after them.
            root.setProperty ("spectrogram_picture", picture == 1 ? "ridge" : "tape");
            root.setProperty ("spectrogram_under", under == 0 ? "off" : under == 2 ? "notes" : "bands");

            if (full)
                root.setProperty ("spectrogram_full", true);
        }

        // Takes the delay from the first device chain in the master's plug-in list; a master
        // without one gets no key.
        static void masterDelayInto (juce::DynamicObject& root, te::Edit& edit)
        {
            for (auto* plugin : edit.getMasterPluginList())
            {
                if (auto* chain = dynamic_cast<te::DeviceChainPlugin*> (plugin))
                {
                    auto delay = chain->getTrackDelayMs();

                    // The threshold is half of the last decimal kept. A delay of 0.004 ms would
                    // print as 0 and is left out, while -0.006 ms is written as -0.01.
                    if (std::abs (delay) > 0.005)
                        root.setProperty ("master_delay_ms", roundAway (delay, 2));

                    // Leaves even when the delay was too small to write, so a later chain in the
                    // list is not consulted.
                    return;
                }
            }
        }
    }

    // Scales up, rounds to a whole number and scales back: 0.125 at two decimals becomes 12.5,
    // then 13, then 0.13, and -0.125 becomes -0.13.
    double roundAway (double value, int decimals)
    {
        auto scale = std::pow (10.0, decimals);
        return std::round (value * scale) / scale;
    }

    // With nothing to undo or redo the object still carries both flags as false, a depth of 0 and
    // an empty history; only the two next_ keys are missing.
    juce::var undoVar (juce::UndoManager& undo)
    {
        auto* out = new juce::DynamicObject();
        auto canUndo = undo.canUndo();
        auto canRedo = undo.canRedo();
        out->setProperty ("can_undo", canUndo);
        out->setProperty ("can_redo", canRedo);

        if (canUndo)
            out->setProperty ("next_undo", undo.getUndoDescription());

        if (canRedo)
            out->setProperty ("next_redo", undo.getRedoDescription());

        auto descriptions = undo.getUndoDescriptions();
        out->setProperty ("depth", descriptions.size());

        juce::StringArray history;

        // The undo manager lists the newest step first, so stopping after the first 16 drops the
        // oldest ones.
        for (int i = 0; i < juce::jmin (descriptions.size(), edit_snapshot_detail::maxUndoHistory); ++i)
            history.add (descriptions[i]);

        out->setProperty ("history", juce::var (history));
        return juce::var (out);
    }

    // A focused track or the track focus flag does not make a selection by itself. Both are
    // written only beside selected tracks, a time range, a met clip or selected devices; with none
    // of these the answer is void.
    juce::var selectionVar (const Selection& selection, const juce::String& clipTrack, int clipIndex)
    {
        // Index 0 is a real clip, so only a negative index or an empty track name means that the
        // walk met none.
        auto clipMet = clipTrack.isNotEmpty() && clipIndex >= 0;

        if (selection.tracks.isEmpty() && ! selection.hasTimeRange && ! clipMet && selection.devices.isEmpty())
            return {};

        auto* out = new juce::DynamicObject();

        if (! selection.tracks.isEmpty())
            out->setProperty ("tracks", juce::var (selection.tracks));

        if (selection.focusedTrack.isNotEmpty())
            out->setProperty ("focused_track", selection.focusedTrack);

        if (selection.trackFocus)
            out->setProperty ("track_focus", true);

        if (selection.hasTimeRange)
        {
            out->setProperty ("start_s", selection.startSeconds);
            out->setProperty ("end_s", selection.endSeconds);
        }

        if (clipMet)
        {
            auto* clip = new juce::DynamicObject();
            clip->setProperty ("track", clipTrack);
            clip->setProperty ("clip", clipIndex);
            out->setProperty ("clip", juce::var (clip));
        }

        // The chosen devices carry their own track name, since it is kept apart from the selected
        // tracks. The key "devices" names both this object and the list inside it.
        if (! selection.devices.isEmpty())
        {
            auto* devices = new juce::DynamicObject();
            devices->setProperty ("track", selection.devicesTrack);
            devices->setProperty ("devices", juce::var (selection.devices));
            out->setProperty ("devices", juce::var (devices));
        }

        return juce::var (out);
    }

    juce::var snapshot (te::Edit& edit,
                        juce::ApplicationCommandManager* commandManager,
                        const LiveChainMap* liveChains,
                        te::Project* project,
                        bool launcherCapture,
                        bool launcherPlayback,
                        bool compScopeView,
                        bool tempoLaneOpen,
                        const Selection& selection,
                        const juce::var& computerKeyboard,
                        bool gateTapeView,
                        bool mbTapesView,
                        bool satCardsView,
                        bool ottTapesView,
                        bool clipScopeView,
                        bool odScopeView,
                        bool satTapeView,
                        bool delayTapeView,
                        bool revTapeView,
                        bool irPrintView,
                        int widthScopeView,
                        int spectrogramPicture,
                        int spectrogramUnder,
                        bool spectrogramFull,
                        bool timeRulerHidden,
                        snapshotcache::RecordCache* kept)
    {
        using namespace edit_snapshot_detail;
        auto* root = new juce::DynamicObject();
        // Takes a reference to the root at once, so the object stays alive while the helpers write
        // through the raw pointer and is released if one of them throws.
        juce::var result (root);

        auto quarantine = dawguard::loadQuarantine (dawguard::defaultPaths());

        // The cast settles which juce::var constructor is used, whatever integer type the counter
        // has.
        if (const auto lostReads = dawguard::g_foreignLostMapReads.load(); lostReads > 0)
            root->setProperty ("plugin_files_lost", (juce::int64) lostReads);

        // Besides the track array, the walk hands back the track name and index of the selected
        // clip, which the selection part below depends on.
        auto walk = writeTracks (edit, liveChains, selection, dawsession::returnIdsByBus (edit), quarantine, kept);
        root->setProperty ("tracks", walk.tracks);

        masterAndReturnsInto (*root, edit, liveChains);

        root->setProperty ("tempo", tempoVar (edit));

        auto groove = dawsession::grooveAmount (edit);

        // 1.0 is also what grooveAmount answers for an edit without a groove child, so a missing
        // key reads as 1 in both cases.
        if (std::abs (groove - 1.0) > 0.000001)
            root->setProperty ("groove_amount", groove);

        root->setProperty ("transport", transportVar (edit, launcherPlayback));

        // The order must match the members of FaceViews, not that of this function's parameters,
        // where other arguments stand in between.
        faceViewsInto (*root, { compScopeView, gateTapeView, mbTapesView, satCardsView, ottTapesView,
                                clipScopeView, odScopeView, satTapeView, delayTapeView, revTapeView,
                                irPrintView });
        spectrumViewsInto (*root, widthScopeView, spectrogramPicture, spectrogramUnder, spectrogramFull);

        auto& prefs = dawprefs::live();
        root->setProperty ("meter_style", meterlook::name (meterlook::current()));

        if (tempoLaneOpen)
            root->setProperty ("tempo_lane_open", true);

        if (timeRulerHidden)
            root->setProperty ("time_ruler_hidden", true);

        if (prefs.showIoSection)
            root->setProperty ("io_section", true);

        // A void value, like anything else that is not an object, leaves the key out.
        if (computerKeyboard.isObject())
            root->setProperty ("computer_keyboard", computerKeyboard);

        // Handed over as a function, so the undo object is not built before the cache is asked.
        // Without a cache it is called straight away.
        const auto undo = [&edit] { return undoVar (edit.getUndoManager()); };
        root->setProperty ("undo", kept != nullptr ? kept->undoPart (edit, undo) : undo());
        racksInto (*root, edit, &quarantine);

        groupsInto (*root, edit, liveChains);
        harmonyAndVcasInto (*root, edit);
        root->setProperty ("markers", markersVar (edit));
        sectionsInto (*root, edit);
        scenesInto (*root, edit, launcherCapture);
        launcherSnapshotsInto (*root, edit);

        if (project != nullptr)
        {
            root->setProperty ("library", libraryVar (*project));
            root->setProperty ("edits", editsVar (*project, edit));
        }

        // The known plug-in list belongs to the engine, so it does not depend on which edit is
        // being described.
        availablePluginsInto (*root, edit.engine.getPluginManager().knownPluginList.getTypes());
        root->setProperty ("plugin_guard", pluginGuardVar (quarantine, dawguard::g_lastStartupReport));
        deviceKeysInto (*root, edit);

        // Must stay after writeTracks, whose result supplies the clip.
        auto selected = selectionVar (selection, walk.selectedClipTrack, walk.selectedClipIndex);

        if (selected.isObject())
            root->setProperty ("selection", selected);

        // The root keeps its keys in the order they were first set, so moving a call such as this
        // one also moves its key in the result.
        masterDelayInto (*root, edit);
        root->setProperty ("commands", dawcmd::catalogToVar (commandManager));
        return result;
    }
}

namespace dawsession
{
    // Only looks the child up and never creates it, so asking leaves the edit's state as it was.
    double grooveAmount (const tracktion::engine::Edit& edit)
    {
        auto groove = edit.state.getChildWithName (storedids::editGroove);

        if (! groove.isValid())
            return 1.0;

        // A child that lacks the property also counts as 1. Stored values outside the range are
        // pulled in: 1.4 gives 1 and -0.2 gives 0.
        return juce::jlimit (0.0, 1.0, (double) groove.getProperty (storedids::grooveAmount, 1.0));
    }
}
