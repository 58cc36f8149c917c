// The clock of a session no window holds: the autosave's ticks, the media watch, the
// commands put off until the errand thread is idle and the brain's snapshot.
#include "daw/core/project/SessionClock.h"
#include "daw/core/brain/AfterTurn.h"
#include "daw/core/brain/ErrandStart.h"

#include "daw/core/Session.h"
#include "daw/core/export/ExportRun.h"
#include "daw/core/SnapshotPush.h"
#include "daw/core/TakeCheck.h"

namespace dawcore
{
void SessionClock::tick()
{
    if (session.edit() == nullptr)
        return;

    // The crash reporter's unsaved bit follows the edit, then the autosave counts its period,
    // the watch looks at the audio files and the channels follow the takes they play.
    recovery::noteUnsavedEditsBit (session);
    autosave::tick (session, session.editFile(), tickSpan);
    session.watchLostAudio();
    takecheck::followPlayed (session, session.host());
    afterturn::tick (session, tickSpan);
    session.exportRun().tickSettle();

    // The stem's errand, the groove extraction or the tuning that waits starts once no errand runs.
    errandstart::tickStarts (session);

    // The brain's snapshot follows the edit once it has been still for a moment.
    snapshotpush::tick (session, [this] (bool) { return snapshotpush::sessionBuild (session); },
                        juce::Time::getMillisecondCounter());
}
}
