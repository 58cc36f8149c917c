// The clock of a session no window holds: the autosave's ticks and the media watch.
#include "daw/core/project/SessionClock.h"

#include "daw/core/Session.h"

namespace dawcore
{
void SessionClock::tick()
{
    if (session.edit() == nullptr)
        return;

    // The crash reporter's unsaved bit follows the edit, then the autosave counts its period
    // and the watch looks at the audio files.
    recovery::noteUnsavedEditsBit (session);
    autosave::tick (session, session.editFile(), tickSpan);
    session.watchLostAudio();
}
}
