/*
 * Keeps the window's state from before an undo step for the repairs to use afterwards. Content is
 * mended from the saved arpeggiators and loop, links from the saved structure signature and stems.
 */
#include "daw/session/DawUndoAftercare.h"

namespace dawsession
{
    UndoAftercare::UndoAftercare (DawComponent& w)
        : window (w), structure (w.trackStructureSig()), stems (w.stemTrackNames()), arps (w.arpsOnTracks())
    {
        // Without an edit the loop stays empty, and repairContent skips it.
        if (auto* edit = w.getEdit())
            loop.emplace (*edit);
    }

    void UndoAftercare::repairContent()
    {
        window.cutNotesOfArpsTheUndoTook (arps);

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
            window.healAndTellBrainAfterUndo (stems);
        else
            window.reconcileRoutingAfterUndo();

        window.syncRackChainNodes();
        window.resyncMidiMappingsAfterUndo();
        window.refreshAutoArmButton();
        window.repaintTimeline();
    }
}
