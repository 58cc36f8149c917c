#pragma once

#include <juce_core/juce_core.h>

namespace dawcore
{
    class Session;

    /** Empty MIDI clips the user makes in the arrangement (a lane's menu, a double-click, the
        Insert Empty MIDI Clip command): each is made by midi.add_clip, run on the session, so
        that it lands as the command would land it. Message thread. */
    namespace emptymidi
    {
        /** Makes an empty clip on the MIDI track `trackId` over start.. (the start never
            before 0; a length of 0 or less: one bar of four beats at the tempo there), inside
            the caller's undo step when `sameGesture`. The track is then selected, the host
            shows the clip for editing (`SessionHost::showMadeClip`), and a track with no
            instrument to sound it says so on the status line. False when the track is no MIDI
            track or the command refused. */
        bool makeAt (Session&, const juce::String& trackId, double startSeconds, double lengthSeconds, bool sameGesture);

        /** One clip over the session's time selection on every lane it spans (the lanes as
            the host shows them: ClipClipboard::Lanes with its folded groups), each inside the
            caller's step; false when no selection is live or no clip was made. */
        bool makeOverSelection (Session&);
    }
}
