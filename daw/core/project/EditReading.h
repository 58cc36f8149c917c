#pragma once

namespace tracktion::engine { class Edit; }

namespace dawcore
{
    /** The edit as a command, the brain and the snapshot read it: every track's clips in time
        order (they are read by index), and every automated parameter of the tracks at its
        curve's value at the play head while the transport stands, as a playback graph sets it
        (a session with no graph, or one the audio device does not run, reads what a shown
        session's does; left to the graph while the transport plays). The session settles its
        edit so as it opens, after each command it runs and after a switch to another edit.
        Message thread. */
    namespace editreading
    {
        void settle (tracktion::engine::Edit&);
    }
}
