// The arrangement's loop switch of the selected clip. The loop of an addressed clip and the
// clip effects are dawcore::ClipOps (daw/core/ClipOps.cpp, daw/core/ClipOpsAudio.cpp).
#include "daw/timeline/ArrangeView.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/clips/AudioClipBase.h"

namespace te = tracktion::engine;

juce::String ArrangeView::loopSelectedClip (bool& found)
{
    found = false;

    if (selectedBox != nullptr && selectedBox->clip != nullptr)
    {
        found = true;
        return clipOps().loopClip (selectedBox->clip, std::nullopt);
    }

    if (selectedNoteClip != nullptr && laneOfMidiOrStep (selectedNoteClip) >= 0)
    {
        found = true;
        return clipOps().loopClip (selectedNoteClip, std::nullopt);
    }

    return {};
}
