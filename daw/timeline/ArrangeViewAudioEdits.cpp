// The arrangement's edits of the selected audio clips' own properties: fades over the
// selection (dawcore::selectionedits::fadeOver, daw/core/SelectionClipEdits.cpp) and reversing
// the selected clip. The edits of one addressed clip are dawcore::ClipOps
// (daw/core/ClipOpsAudio.cpp).
#include "daw/timeline/ArrangeView.h"

#include "daw/core/SelectionEdits.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/clips/AudioClipBase.h"

namespace te = tracktion::engine;

//==============================================================================
void ArrangeView::createFadesOnSelection()
{
    openStep ("create fades");
    dawcore::selectionedits::fadeOver (timeSelection, laneTracks, selectedBox != nullptr ? selectedBox->clip.get() : nullptr);
    repaint();
}

void ArrangeView::reverseSelectedClip()
{
    if (selectedBox == nullptr || selectedBox->clip == nullptr)
        return;

    clipOps().flipClip (*selectedBox->clip);
}
