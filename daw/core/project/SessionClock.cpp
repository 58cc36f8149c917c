// The clock of a session no window holds: the autosave's ticks, the model's upkeep the window's
// timer runs too (daw/core/project/SessionTicks.h), the freezes lost at opening, the commands put off until the errand thread is
// idle, the asides' answers, the brain's snapshot and its flush.
#include "daw/core/project/SessionClock.h"
#include "daw/core/project/SessionTicks.h"
#include "daw/core/project/EditSwitch.h"
#include "daw/core/LostFreezes.h"
#include "daw/core/Reference.h"
#include "daw/core/brain/ReferenceErrands.h"
#include "daw/core/brain/AfterTurn.h"
#include "daw/core/brain/ChatSend.h"
#include "daw/core/brain/CoeditQueue.h"
#include "daw/core/brain/ErrandStart.h"

#include "daw/core/Session.h"
#include "daw/core/SnapshotPush.h"

namespace dawcore
{
void SessionClock::tick()
{
    if (session.edit() == nullptr)
        return;

    // The crash reporter's unsaved bit follows the edit and the standing rescue copy with it,
    // then the autosave counts its period.
    sessionticks::rescueSteps (session, session.editFile());
    // A scratch folder becomes a project at the first change, as the window's timer makes it.
    sessionticks::scratchSteps (session);
    autosave::tick (session, session.editFile(), tickSpan);
    // An edit a command changed right after its opening stays marked as changed.
    keepchanged::tick (session, juce::Time::getMillisecondCounter(), tickSpan);

    // The model's upkeep, as the window's timer runs it: the track delays, the solos, the
    // engine facts, the takes played, the stems, the audio files, the lost output (the stall
    // watch is the host's to tick: a device a test drives block by block never advances on its
    // own), the samples back, the export's clean edit, the chain tails and the outputs; then
    // the tempo handed to the devices that follow it, the launcher deck's steps and the rides
    // written while the transport plays.
    sessionticks::slowBlock (session, { true, false, juce::Time::getMillisecondCounterHiRes() });
    sessionticks::handTempo (session, tempoHand, tickSpan);
    sessionticks::deckSteps (session, deckLook, juce::Time::getMillisecondCounter());
    sessionticks::rideSteps (session, rideLook);
    // The take's look (a take started by other means than a command has no watch of its own),
    // the MIDI inputs read in when they changed, the deck's sources for the brain and the
    // inputs a scripted slot-record run left.
    sessionticks::takeSteps (session);
    sessionticks::midiSteps (session, midiLook, sessionticks::midiInputIds, tickSpan);
    sessionticks::deckSourceSteps (session, deckWasPlaying);
    sessionticks::smokeSteps (session, smokeLook, tickSpan);
    // The audio device's changes, which the window hears from the device manager.
    sessionticks::deviceSteps (session, deviceKnown);

    lostfreezes::watch (session, juce::Time::getMillisecondCounter(), true);
    // The project's stored reference loads again, and listening to it ends once the song
    // plays again, as the window's timer has them.
    referenceerrands::loadOwed (session, session.loadedReference().owed, true);
    reference::watchListen (session);
    afterturn::tick (session, tickSpan);
    // Between errands nothing else reads the brain's answers to the asides that wait.
    chatsend::pumpAsides (session, juce::Time::getMillisecondCounter(), session.chatWaits().lastDrainAt);
    // The "open_edit" a switch owes the brain goes again once the brain is up.
    editswitch::retryTell (session, juce::Time::getMillisecondCounter());

    // The stem's errand, the groove extraction or the tuning that waits starts once no errand runs.
    errandstart::tickStarts (session);

    // The brain's snapshot follows the edit once it has been still for a moment.
    snapshotpush::tick (session, [this] (bool fresh) { return snapshotpush::sessionBuild (session, fresh); },
                        juce::Time::getMillisecondCounter());

    // What the brain is owed goes out once it has been owed for the flush's wait and no errand
    // runs, and the key match and the routing that wait start, as the window's timer starts
    // them for a session it holds.
    tickFlush();

    // The project's first readout, last as in the window's tick (an errand that started first
    // puts it off: its count starts again).
    sessionticks::firstReadoutSteps (session, tickSpan);
}

void SessionClock::tickFlush()
{
    // The key match, the groove extraction, the flush and the routing that wait start as the
    // window's timer starts them for a session it holds.
    errandstart::tickFollowUps (session, coedits::flushWanted (session), flushOwedTicks, tickSpan);
}
}
