// What an undo or redo leaves beside the edit, brought back in line on the session: the
// notes of arpeggiators the step took out, the loop on its bars, the assistant's clip pitch
// and the instrument knobs; the host repairs what it keeps (SessionHost::historyStepped).
#include "daw/core/SessionUndo.h"

#include "daw/core/Session.h"
#include "daw/core/TrackStructure.h"
#include "daw/core/UndoFollowUp.h"
#include "daw/core/project/ChainHarvest.h"
#include "daw/core/UndoRouting.h"
#include "daw/core/UndoStems.h"
#include "daw/instruments/ArpPlugin.h"
#include "daw/session/DawPitchFollowUps.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/PluginList.h"

#include <algorithm>

namespace te = tracktion::engine;

namespace dawcore
{
std::vector<ArpOnTrack> Session::arpsOnTracks() const
{
    std::vector<ArpOnTrack> arps;

    if (auto* e = edit())
        for (auto* track : te::getAudioTracks (*e))
            for (auto* plugin : track->pluginList.getPlugins())
                if (dynamic_cast<te::ArpPlugin*> (plugin) != nullptr)
                    arps.push_back ({ te::Plugin::Ptr (plugin), te::Selectable::WeakRef (track) });

    return arps;
}

int Session::cutNotesOfArpsTheUndoTook (const std::vector<ArpOnTrack>& before)
{
    auto* e = edit();

    if (e == nullptr)
        return 0;

    int handled = 0;

    for (const auto& seen : before)
    {
        auto* track = dynamic_cast<te::AudioTrack*> (seen.track.get());
        auto* arp = dynamic_cast<te::ArpPlugin*> (seen.arp.get());

        // A track the undo removed takes its notes along; an arpeggiator still in place plays on.
        if (arp == nullptr || track == nullptr || ! te::getAudioTracks (*e).contains (track)
            || track->pluginList.getPlugins().contains (arp))
            continue;

        cutNotesLeftBy (*arp, *track);
        ++handled;
    }

    return handled;
}

void Session::cutNotesLeftBy (te::ArpPlugin& arp, te::AudioTrack& track)
{
    int pitches[te::ArpPlugin::maxSounding], channels[te::ArpPlugin::maxSounding];
    const int count = arp.readSoundingNotes (pitches, te::ArpPlugin::maxSounding, channels);

    for (int i = 0; i < count; ++i)
    {
        track.injectLiveMidiMessage (juce::MidiMessage::noteOff (channels[i], pitches[i]));

        PendingOff off;
        off.track = &track;
        off.note = pitches[i];
        off.channel = channels[i];
        off.ticksLeft = 12;
        notesOwedOff.push_back (off);
    }
}

void Session::drainPendingNoteOffs()
{
    for (auto& off : notesOwedOff)
    {
        auto* track = dynamic_cast<te::AudioTrack*> (off.track.get());

        if (track == nullptr)
        {
            off.ticksLeft = 0;
            continue;
        }

        track->injectLiveMidiMessage (juce::MidiMessage::noteOff (off.channel, off.note));

        if (off.ticksLeft <= 1)
            track->injectLiveMidiMessage (juce::MidiMessage::allNotesOff (off.channel));

        --off.ticksLeft;
    }

    notesOwedOff.erase (std::remove_if (notesOwedOff.begin(), notesOwedOff.end(), [] (const PendingOff& off) { return off.ticksLeft <= 0; }),
                        notesOwedOff.end());
}

//==============================================================================
HistoryStep::HistoryStep (Session& s) : session (s), arps (s.arpsOnTracks())
{
    s.host().historyStepping();

    if (auto* e = s.edit())
    {
        loop = std::make_unique<dawsession::LoopBarsAcrossUndo> (*e);
        structure = trackstructure::structureSig (*e);
        stems = trackstructure::stemTrackNames (*e);
    }
}

HistoryStep::~HistoryStep() = default;

void HistoryStep::repairContent()
{
    session.cutNotesOfArpsTheUndoTook (arps);

    if (loop != nullptr)
        loop->reseat();

    if (auto* e = session.edit())
    {
        dawsession::reseatAgentClipPitch (*e);
        dawsession::resyncInstrumentKnobsAfterUndo (*e);
    }
}

void HistoryStep::repairLinks()
{
    auto* e = session.edit();
    const bool restructured = e != nullptr && trackstructure::structureSig (*e) != structure;
    const bool told = restructured && undostems::tellBrain (session, stems);

    // The chain nodes and the focus follow the restored track list, the racks' nodes and the
    // MIDI mappings every step; then the host, then the routing the step left is reported.
    if (restructured)
        undofollowup::healStructure (session);
    else
        chainharvest::syncRackNodes (session);

    undofollowup::resyncMidiMappings (session);
    session.host().historyStepped (restructured);
    undorouting::reconcile (session);

    // What the step told waits for the brain: the flush sends it unless an errand runs.
    if (told && ! session.errands().isRunning())
        session.startErrand ("flush_coedits");
}
}
