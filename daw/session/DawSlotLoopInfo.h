#pragma once

namespace tracktion::engine
{
class AudioClipBase;
class Edit;
}

/** How many beats an audio clip's source holds, so that the engine can stretch it to the
    song tempo: for the launcher's pads, which always follow the tempo, and for the clip
    warp. Message thread. */
namespace dawsession
{
    /** Switches the loop info's one-shot off and fills a missing time signature from the
        edit's first one; writes only when something changed. */
    void makeSlotClipLoopable (tracktion::engine::Edit&, tracktion::engine::AudioClipBase&);

    /** Makes the clip loopable, then sets its loop info's beat count by the first rule that
        applies: the stated source tempo, the tempo in the file name, a guess of 4..128 beats
        near the song tempo, the song tempo when no count is held yet, or, for a clip that
        does not follow the tempo and whose file holds no beats, its present speed. A count
        within 1e-6 of the present one is not written. */
    void seedSlotLoopInfo (tracktion::engine::Edit&, tracktion::engine::AudioClipBase&);
}
