// The session window's answers to the arrangement: what a drop, a clip-menu command, a
// selection, a marker or the tempo lane asks of the window, the MIDI track the add buttons
// make, clips released below the lanes, and the header column's arrangement answers. Drops
// are posted, so the view's drop returns before the edit changes; posted work holds only a
// weak reference to the window and does nothing once the window has gone.
#include "daw/window/DawComponent.h"

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/session/DawClipOrder.h"
#include "daw/session/DawInstrumentTracks.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/session/DawTurnState.h"
#include "daw/timeline/ArrangeView.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/PluginManager.h"
#include "engine/model/clips/Clip.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/tempo/TempoSequence.h"

namespace te = tracktion::engine;

namespace dawcomponent_arrange_detail
{
    juce::var arrangeArgs (std::initializer_list<std::pair<const char*, juce::var>> entries)
    {
        auto* object = new juce::DynamicObject();
        for (const auto& [name, value] : entries)
            object->setProperty (name, value);
        return juce::var (object);
    }

    bool replyOk (const juce::var& reply)
    {
        return reply.isObject() && (bool) reply.getProperty ("ok", false);
    }

    /** Runs the work on a later turn while the window still exists. */
    template <typename Work>
    void postToWindow (juce::WeakReference<DawComponent> weak, Work work)
    {
        juce::MessageManager::callAsync ([weak, work]
        {
            if (auto* window = weak.get())
                work (*window);
        });
    }

    const juce::String emDash = juce::String::fromUTF8 ("\xe2\x80\x94");

    /** A track just made: its chain in the node map, the track views rebuilt, and the track
        selected, focused and scrolled into view; answers its name. */
    juce::String showNewTrack (DawComponent& w, te::AudioTrack& track)
    {
        const auto name = track.getName();
        w.registerTrackNode (&track);
        w.trackNames.addIfNotAlreadyThere (name);
        w.buildTrackUI();
        w.updateView();
        w.selectNode (name);

        if (w.arrangeView != nullptr)
            w.arrangeView->revealTrack (name);

        return name;
    }
}

//==============================================================================
void DawComponent::installArrangeAnswers (ArrangeView& view)
{
    using namespace dawcomponent_arrange_detail;

    view.onAudioFileDropped = [this] (const juce::File& file, const juce::String& track, double start)
    {
        postToWindow (weakSelf, [file, track, start] (DawComponent& w) { w.dropAudioClip (file, track, start, false, false, nullptr); });
    };
    view.onDeviceDropped = [this] (const juce::String& type, const juce::String& track)
    {
        postToWindow (weakSelf, [type, track] (DawComponent& w) { w.arrangeDeviceDropped (type, track); });
    };
    view.onTrackImportDropped = [this] (const juce::File& folder, const juce::String& track)
    {
        postToWindow (weakSelf, [folder, track] (DawComponent& w) { w.arrangeTrackImportDropped (folder, track); });
    };
    view.onPluginDropped = [this] (const juce::String& name, const juce::String& track)
    {
        postToWindow (weakSelf, [name, track] (DawComponent& w) { w.arrangePluginDropped (name, track); });
    };
    view.onChainDeviceDropped = [this] (const juce::String& description, const juce::String& track, bool copy)
    {
        handleDeviceDrop (description, track, copy);
    };
    view.onInstrumentDropped = [this] (const juce::String& kind, const juce::String& track)
    {
        postToWindow (weakSelf, [kind, track] (DawComponent& w) { w.arrangeInstrumentDropped (kind, track); });
    };
    view.instrumentDropHint = [this] (const juce::String& kind, const juce::String& track)
    {
        return instrumentDropHint (kind, track);
    };
    view.onClipsDroppedToNewTracks = [this] (const juce::Array<te::Clip*>& clips, const juce::Array<int>& rows)
    {
        if (arrangeView == nullptr)
            return;

        // The plan is made from the lanes of this moment; the clips are held until it runs.
        const auto plan = arrangeView->dropPlanFor (rows);
        juce::ReferenceCountedArray<te::Clip> held;

        for (auto* clip : clips)
            held.add (clip);

        postToWindow (weakSelf, [held, plan] (DawComponent& w)
        {
            juce::Array<te::Clip*> list;

            for (auto* clip : held)
                list.add (clip);

            w.dropClipsToNewTracks (list, plan);
        });
    };
    view.onExtractGroove = [this] (const juce::String& track, int index)
    {
        arrangeClipCommand ("clip.extract_groove", track, index, "extract groove failed");
    };
    view.onTuneNotes = [this] (const juce::String& track, int index)
    {
        arrangeClipCommand ("clip.pitch_correct", track, index, "tune notes failed");
    };
    view.onMatchKey = [this] (const juce::String& track, int index)
    {
        arrangeClipCommand ("clip.match_key", track, index, "match key failed");
    };
    view.onGrooveDropped = [this] (const juce::String& groove, const juce::String& track, int index)
    {
        arrangeGrooveDropped (groove, track, index);
    };
    view.onTrackSelected = [this] (const juce::String& track)
    {
        trackFocusFlag = false;
        selectNode (track);
    };
    view.onTrackClicked = [this] (const juce::String& track, juce::ModifierKeys mods)
    {
        trackFocusFlag = false;
        selectNodeMods (track, mods);
    };
    view.onClipTrackClicked = [this] (const juce::String& track, juce::ModifierKeys mods)
    {
        trackFocusFlag = false;
        const juce::ScopedValueSetter<bool> byClips (selectingByClips, true);
        selectNodeMods (track, mods);
    };
    view.onClipSelected = [this] { trackFocusFlag = false; };
    view.onAddMarker = [this] (double seconds)
    {
        invokeChecked (dawcmd::idForKey ("marker.add"), arrangeArgs ({ { "position_s", seconds } }));
    };
    view.onLeaveSessionPlayback = [this] { exitSessionPlayback(); };
    view.onTempoLaneToggled = [this] { markSnapshotOwed (true); };
    view.onChordsEdited = [this] { markSnapshotOwed (true); };
}

void DawComponent::installHeadColumnArrangeAnswers (TrackHeadColumn& column)
{
    column.autoTargetLabelOf = [this] (const juce::String& track)
    {
        return arrangeView != nullptr ? arrangeView->friendlyActiveTarget (track) : juce::String ("Volume");
    };
    column.onChooseAutoTarget = [this] (const juce::String& track, juce::Rectangle<int> screenArea)
    {
        if (arrangeView != nullptr)
            arrangeView->showAutoTargetMenuFor (track, screenArea);
    };
    column.onFitWidth = [this] { invokeCommand (dawcmd::idForKey ("arrange.fit_width"), juce::var()); };
    column.onFitHeight = [this] { invokeCommand (dawcmd::idForKey ("arrange.fit_height"), juce::var()); };
    column.isFitWidth = [this] { return arrangeView != nullptr && arrangeView->fitWidthActive(); };
    column.isFitHeight = [this] { return isHeightFitted(); };
    column.onAddAudioTrack = [this] { addBlankTrack ({}, false); };
    column.onAddMidiTrack = [this] { addBlankMidiTrack (false); };
    column.onAddReturnTrack = [this] { invokeCommand (dawcmd::idForKey ("return.add"), juce::var()); };
}

//==============================================================================
void DawComponent::arrangeDeviceDropped (const juce::String& type, const juce::String& track)
{
    using namespace dawcomponent_arrange_detail;
    auto name = track;
    const bool arp = type == "arp";
    bool made = false;

    if (name.isEmpty())
    {
        name = arp ? addBlankMidiTrack (false) : addBlankTrack ({}, false);
        made = name.isNotEmpty();
    }

    if (name.isEmpty())
    {
        setStatus ("Drop a device onto a track");
        return;
    }

    selectNode (name);

    if (deviceView != nullptr)
        deviceView->addDevice (type);

    if (made && arp)
        setStatus (name + ": Arpeggiator added " + emDash + " drop a Sampler, Synth or Drum Kit onto the track to give it a sound");
}

void DawComponent::arrangePluginDropped (const juce::String& pluginName, const juce::String& track)
{
    using namespace dawcomponent_arrange_detail;

    if (edit == nullptr)
        return;

    auto name = track;

    if (name.isEmpty())
    {
        bool instrument = false;

        for (const auto& description : edit->engine.getPluginManager().knownPluginList.getTypes())
            if (description.name == pluginName)
            {
                instrument = description.isInstrument;
                break;
            }

        name = instrument ? addBlankMidiTrack (false) : addBlankTrack ({}, false);
    }

    if (name.isEmpty())
    {
        setStatus ("Drop a plug-in onto a track");
        return;
    }

    invokeChecked (dawcmd::idForKey ("plugin.add"), arrangeArgs ({ { "track", name }, { "name", pluginName } }));
}

void DawComponent::arrangeInstrumentDropped (const juce::String& kind, const juce::String& track)
{
    if (track.isNotEmpty())
        setInstrumentOnTrack (track, kind);
    else
        addInstrumentTrackAndClip (kind);
}

juce::String DawComponent::instrumentDropHint (const juce::String& kind, const juce::String& track)
{
    const auto label = dawsession::instrumentKindLabel (kind);

    if (track.isEmpty())
        return "Drop here: a new track with the " + label;

    auto* target = trackById (track);

    if (target == nullptr)
        return {};

    if (! dawsession::isMidiTrack (*target))
        return track + juce::String::fromUTF8 (" is an audio track \xe2\x80\x94 drop below the tracks for a new ") + label + " track";

    const auto current = dawsession::trackInstrumentLabel (*target);

    if (current.isEmpty())
        return "Drop here: the " + label + " goes on " + track;

    return "Drop here: replaces the " + current + " on " + track + " with the " + label;
}

void DawComponent::arrangeTrackImportDropped (const juce::File& folder, const juce::String& track)
{
    using namespace dawcomponent_arrange_detail;
    // Checked, so that a refusal of the command itself (another errand running) is said.
    invokeChecked (dawcmd::idForKey ("project.import_track"),
                   arrangeArgs ({ { "dir", folder.getFullPathName() }, { "track", track } }));
}

void DawComponent::arrangeGrooveDropped (const juce::String& groove, const juce::String& track, int clipIndex)
{
    using namespace dawcomponent_arrange_detail;
    const auto reply = invokeCommand (dawcmd::idForKey ("clip.set_groove"),
                                      arrangeArgs ({ { "track", track }, { "clip", clipIndex }, { "template", groove } }));

    if (replyOk (reply))
    {
        sayStatus ("groove: " + groove);
        return;
    }

    const auto error = reply.isObject() ? reply.getProperty ("error", {}).toString() : juce::String();
    sayStatus (error.isNotEmpty() ? error : juce::String ("could not apply that groove"));
}

void DawComponent::arrangeClipCommand (const juce::String& key, const juce::String& track, int clipIndex, const juce::String& fallback)
{
    using namespace dawcomponent_arrange_detail;
    const auto reply = invokeCommand (dawcmd::idForKey (key), arrangeArgs ({ { "track", track }, { "clip", clipIndex } }));

    if (reply.isObject() && ! (bool) reply.getProperty ("ok", false))
    {
        const auto error = reply.getProperty ("error", {}).toString();
        sayStatus (error.isNotEmpty() ? error : fallback);
        feedLine (juce::String::fromUTF8 ("\xc2\xb7 ") + (error.isNotEmpty() ? error : fallback));
    }
}

//==============================================================================
juce::String DawComponent::addBlankMidiTrack (bool withSynth)
{
    using namespace dawcomponent_arrange_detail;

    if (edit == nullptr)
        return {};

    dawsession::openUserEditStep (edit->getUndoManager(), "add MIDI track");
    auto* track = dawsession::addInstrumentTrack (*edit, "MIDI", withSynth);

    if (track == nullptr)
        return {};

    const auto name = showNewTrack (*this, *track);

    editChangedMark = true;
    markSnapshotOwed (true);
    sayStatus ("added MIDI track \"" + name + "\" " + emDash + " double-click the lane to add notes"
               + (withSynth ? juce::String() : "; drop an instrument on it to hear them"));

    if (engineerPanel != nullptr)
        engineerPanel->append (juce::String::fromUTF8 ("\xc2\xb7 ") + "added MIDI track " + name);

    repaint();
    return name;
}

juce::String DawComponent::addInstrumentTrackAndClip (const juce::String& kind)
{
    using namespace dawcomponent_arrange_detail;

    if (edit == nullptr)
        return {};

    const bool drums = kind == "drums", sampler = kind == "sampler";
    dawsession::openUserEditStep (edit->getUndoManager(), drums ? "add drum track" : "add MIDI track");

    // The kit starts with the stock kit on its pads, so the first notes are heard.
    te::AudioTrack* track = drums ? dawsession::addDrumTrack (*edit, uniqueStemName ("Drums"), true)
                                  : dawsession::addInstrumentTrack (*edit, uniqueStemName (sampler ? "Sampler" : "Instrument"), true);

    if (track == nullptr)
        return {};

    if (sampler)
        dawsession::setTrackInstrument (*edit, *track, "sampler", false);

    // Sixteen beats, four bars of 4/4, at the tempo at the start.
    const double bpm = std::max (edit->tempoSequence.getBpmAt (te::TimePosition()), 1.0);
    auto clip = track->insertMIDIClip (track->getName(), { te::TimePosition(), te::TimePosition::fromSeconds (960.0 / bpm) });

    const auto name = showNewTrack (*this, *track);
    editChangedMark = true;
    markSnapshotOwed (true);

    if (drums || sampler)
    {
        showAddedInstrument (*track, kind);
        sayStatus (drums ? juce::String ("Drum kit added - the stock kit is on its pads; drop samples onto a pad to swap it")
                         : juce::String ("Sampler added - drop a sample from the browser onto it"));
    }
    else
    {
        dockShown = true;

        if (clip != nullptr)
            openPianoRoll (*clip);

        sayStatus ("Synth track added - editing in the piano roll (double-click the clip to reopen)");
    }

    repaint();
    return name;
}

//==============================================================================
void DawComponent::dropClipsToNewTracks (const juce::Array<te::Clip*>& clips, const ArrangeDropPlan& plan)
{
    if (edit == nullptr)
        return;

    const int made = dawsession::dropClipsToTracks (*edit, clips, plan.tracks, plan.newTrackIndex,
        [this] (const juce::String& name, te::DeviceChainPlugin* chain)
        {
            if (chain != nullptr)
                trackedNodes[name] = chain;
        },
        false);

    if (made <= 0)
        return;

    chainNodeCount = (int) trackedNodes.size();
    buildTrackUI();
    updateView();

    if (arrangeView != nullptr)
    {
        juce::String last;

        for (auto* track : te::getAudioTracks (*edit))
        {
            const auto name = track->getName();

            if (! name.startsWith ("bus:") && ! name.startsWith ("return:") && name != "sink:null")
                last = name;
        }

        if (last.isNotEmpty())
            arrangeView->revealTrack (last);
    }

    markSnapshotOwed (true);
    sayStatus ("dropped into " + juce::String (made) + (made == 1 ? " new track" : " new tracks"));
    repaint();
}

bool DawComponent::isHeightFitted() const
{
    if (arrangeView == nullptr || laneLayout.scroll != 0)
        return false;

    const int bottom = laneLayout.lanesTop + laneLayout.ordinarySum();
    const int limit = laneLayout.pinnedCount > 0 ? laneLayout.lanesBottom - laneLayout.pinnedRegionHeight() : laneLayout.lanesBottom;
    return bottom <= limit + 1;
}
