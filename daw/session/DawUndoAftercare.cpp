#include "daw/session/DawUndoAftercare.h"

#include "daw/timeline/ArrangeView.h"
#include "daw/window/DawComponent.h"

namespace dawsession
{
    UndoAftercare::UndoAftercare (DawComponent& w)
        : window (w), structure (w.trackStructureSig()), stems (w.stemTrackNames()), arps (arpsOnTracks (w))
    {
        if (auto* edit = w.getEdit())
            loop.emplace (*edit);
    }

    void UndoAftercare::repairContent()
    {
        cutNotesOfArpsTheUndoTook (window, arps);

        if (loop.has_value())
            loop->reseat();

        if (auto* edit = window.getEdit())
        {
            reseatAgentClipPitch (*edit);
            resyncInstrumentKnobsAfterUndo (*edit);
        }
    }

    void UndoAftercare::repairLinks()
    {
        if (window.trackStructureSig() != structure)
            healAndTellBrainAfterUndo (window, stems);
        else
            reconcileRoutingAfterUndo (window);

        window.syncRackChainNodes();
        resyncMidiMappingsAfterUndo (window);
        refreshAutoArmButton (window);

        if (window.arrangeView != nullptr)
            window.arrangeView->repaint();

        window.repaint();
    }

    //==============================================================================
    juce::StringArray arpsOnTracks (DawComponent&)                                   { return {}; }
    void cutNotesOfArpsTheUndoTook (DawComponent&, const juce::StringArray&)         {}
    void healAndTellBrainAfterUndo (DawComponent& w, const std::map<juce::String, juce::String>&) { reconcileRoutingAfterUndo (w); }

    void reconcileRoutingAfterUndo (DawComponent& w)
    {
        // The brain's routing may now differ from the edit's: the next flush resyncs.
        if (w.brainChainsSeen)
            w.chainsStale = true;
    }
    void resyncMidiMappingsAfterUndo (DawComponent&)                                 {}
    void refreshAutoArmButton (DawComponent&)                                        {}
}
