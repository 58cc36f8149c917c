#pragma once

#include "engine/model/Plugin.h"
#include "engine/model/Selectable.h"

#include <juce_core/juce_core.h>

#include <map>
#include <optional>
#include <vector>

namespace tracktion::engine { class ArpPlugin; class AudioTrack; }
namespace dawsession { struct LoopBarsAcrossUndo; }

namespace dawcore
{
    class Session;

    /** One arpeggiator seen on a track before an undo. */
    struct ArpOnTrack
    {
        tracktion::engine::Plugin::Ptr arp;
        tracktion::engine::Selectable::WeakRef track;
    };

    /** A second note-off owed to a note an arpeggiator held when it went: sent again on each
        of the session timer's next ticks, the last with an all-notes-off on its channel. */
    struct PendingOff
    {
        tracktion::engine::Selectable::WeakRef track;
        int note = 0, channel = 1, ticksLeft = 12;
    };

    /** What every undo or redo does around the undo manager's step, so that the arpeggiator
        notes, the loop range, the assistant's clip pitch, the instrument knobs and whatever
        the host keeps beside the edit stay in step with the restored edit. Made before the
        step (the host hears historyStepping), then repairContent, then repairLinks (the brain
        hears of the stems, the host hears historyStepped). Message thread. */
    class HistoryStep
    {
    public:
        explicit HistoryStep (Session&);
        ~HistoryStep();

        /** The notes of arpeggiators the step took out, the loop back on its bars, the
            assistant's clip pitch and the instrument knobs. */
        void repairContent();
        /** The brain told of the stems a step that changed the track list removed, brought
            back or renamed (undostems::tellBrain), the chain nodes, focus and selection healed
            after such a step (undofollowup::healStructure), the racks' nodes and the MIDI
            mappings made to follow (undofollowup), what the host keeps beside the edit brought
            back in line (SessionHost::historyStepped), the routing the step left reported
            (undorouting::reconcile), then the co-edit flush started when anything was told
            and no errand runs. */
        void repairLinks();

    private:
        Session& session;
        std::vector<ArpOnTrack> arps;
        std::unique_ptr<dawsession::LoopBarsAcrossUndo> loop;
        /** The track list before the step (trackstructure::structureSig) and its stems. */
        juce::String structure;
        std::map<juce::String, juce::String> stems;

        JUCE_DECLARE_NON_COPYABLE (HistoryStep)
    };
}
