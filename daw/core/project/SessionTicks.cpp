// The model's upkeep that both clocks run: the window's timer for a session it holds, and the
// session's own clock when no window holds it.
#include "daw/core/project/SessionTicks.h"

#include "daw/app/AppBoundary.h"
#include "daw/core/ChainNodes.h"
#include "daw/core/ChannelOps.h"
#include "daw/core/DeviceOps.h"
#include "daw/core/GainRide.h"
#include "daw/core/Recovery.h"
#include "daw/core/Session.h"
#include "daw/core/TakeCheck.h"
#include "daw/core/brain/EngineFacts.h"
#include "daw/core/brain/MixApply.h"
#include "daw/core/DeckPlay.h"
#include "daw/core/DeckWatch.h"
#include "daw/core/PrefsOps.h"
#include "daw/core/RecordingOps.h"
#include "daw/core/brain/ErrandStart.h"
#include "daw/core/brain/StemRegistry.h"
#include "daw/core/export/ExportRun.h"
#include "daw/session/DawArp.h"
#include "daw/session/DawLauncherModel.h"
#include "daw/session/DawLauncherWatch.h"
#include "daw/session/DawSamplerTimer.h"
#include "daw/session/DawSessionDevices.h"
#include "daw/session/DawTrackRouting.h"

#include "engine/devices/DeviceManager.h"
#include "engine/devices/MidiInputDevice.h"
#include "engine/io/OutsideText.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/playback/TransportControl.h"
#include "engine/recording/EditRecording.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <cmath>

namespace te = tracktion::engine;

namespace dawcore::sessionticks
{
bool slowBlock (Session& session, const Look& look)
{
    auto* edit = session.edit();
    auto& host = session.host();

    if (edit == nullptr || session.rendering() || session.exportRun().borrow.held)
        return false;

    // The channels' delays when their signature moved, and the returns' solo; the engine
    // facts and the watchers.
    channelops::followChannels (session, host.graphHeld());
    enginefacts::report (session);
    takecheck::followPlayed (session);
    stems::watch (session, look.nowHiResMs);
    session.watchLostAudio();

    if (look.watchStream)
        session.watchAudioStream();

    session.watchAudioOutput();
    session.watchMissingSamples (look.inFront);

    // A clean edit the export gave back stays clean while nothing else changed it.
    session.exportRun().tickSettle();

    // The chain tails, then the outputs.
    for (auto* track : te::getAudioTracks (*edit))
        devices::syncChainTails (*track, false, host);

    dawsession::reconcileTrackOutputs (*edit);
    return true;
}

double handTempo (Session& session, TempoHand& hand, int tickSpan)
{
    auto* edit = session.edit();

    if (edit == nullptr)
        return hand.lastTempo;

    const auto bpm = edit->tempoSequence.getBpmAt (edit->getTransport().getPosition());
    const bool sameTempo = std::abs (bpm - hand.lastTempo) <= 1.0e-9;

    if (sameTempo)
    {
        if (hand.looks + tickSpan <= 9)
        {
            hand.looks += tickSpan;
            return bpm;
        }

        hand.looks = 0;
    }

    // At rest, an edit that did not change since the tempo was handed on holds nothing new
    // to hand it to.
    const auto version = recovery::editVersion (session);

    if (sameTempo && tickSpan > 1 && version == hand.handedAtVersion)
        return bpm;

    hand.handedAtVersion = version;

    // The chain nodes read the tempo at their playhead as they play; the arpeggiators and
    // samplers are handed it, from one walk over the edit's plug-ins (handing a tempo adds
    // and removes none).
    hand.lastTempo = bpm;
    chainnodes::prune (session);
    const auto plugins = edit->getAllPlugins();
    dawsession::handTempoToArps (*edit, plugins);
    dawsession::handTempoToSamplers (*edit, plugins);
    return bpm;
}

void deckSteps (Session& session, DeckLook& look, juce::uint32 nowMs)
{
    look.stoppedTake = look.snapshotOwed = false;
    auto* edit = session.edit();

    if (edit == nullptr)
        return;

    auto& transport = edit->getTransport();
    auto& deck = session.deck();

    if (! transport.isRecording())
    {
        // Stopped by other means: nothing is left to stop at its beat.
        deck.slotRecordStopBeat = -1.0;
    }
    else if (deck.slotRecordStopBeat > 0.0 && ! deck.pendingSlotTakes.empty())
    {
        if (edit->tempoSequence.toBeats (transport.getPosition()).inBeats() >= deck.slotRecordStopBeat)
        {
            deck.slotRecordStopBeat = -1.0;
            transport.stopRecording (false);
            takecheck::afterStop (session, session.host());
            look.stoppedTake = true;
        }
    }

    // The slot takes land once no recording runs.
    if (! deck.pendingSlotTakes.empty() && ! transport.isRecording())
        session.landPendingSlotTakes();

    // The pending launch watched, then slot mode and the loop hold while the deck plays.
    if (! session.exportRun().running.load() && ! session.rendering())
        session.tickDeck();

    // A change of the slots' states alone is a change the brain's picture owes.
    if (const auto signature = dawsession::launchStateSignature (*edit); signature != look.launchSig)
    {
        look.launchSig = signature;
        session.owedSnapshot().mark (true, nowMs);
        look.snapshotOwed = true;
    }

    if (dawsession::shouldParkAfterLauncher (*edit))
        session.exitDeckPlayback();
}

void rideSteps (Session& session, RideLook& look)
{
    auto* edit = session.edit();

    if (edit == nullptr)
        return;

    auto& transport = edit->getTransport();

    if (transport.isPlaying())
    {
        look.lastPlayedSeconds = transport.getPosition().inSeconds();

        if (! look.writing)
            gainride::beginWriteRides (session);

        look.writing = true;
    }
    else if (look.writing)
    {
        look.writing = false;
        chainnodes::endAllRides (session, look.lastPlayedSeconds);
    }
}

bool takeSteps (Session& session)
{
    auto* edit = session.edit();

    if (edit == nullptr)
        return false;

    auto& look = session.takeLook();
    auto& host = session.host();
    auto& transport = edit->getTransport();

    if (transport.isRecording())
    {
        if (! look.seenRunning)
        {
            look.noted = true;
            takecheck::noteKnown (session);
        }

        look.seenRunning = true;

        // A take whose file can no longer be written keeps what it wrote: the recording stops
        // there rather than run on losing the rest.
        if (auto* recording = transport.getCurrentRecording(); recording != nullptr && recording->hasWriteFailure())
        {
            transport.stop (false, false);
            takecheck::stopped (session, host);
            look.seenRunning = false;
            return false;
        }

        return true;
    }

    // A take that ended by other means than a stop that checks it is checked now.
    if (look.seenRunning && look.noted)
        takecheck::afterStop (session, host);

    look.seenRunning = false;

    // A focus change made during the take arms its MIDI track now.
    if (auto& arms = session.recordArms(); arms.followOwed)
    {
        arms.followOwed = false;

        if (const auto focused = host.focusedTrack(); focused != arms.implicitArmTrack)
            recordingops::followFocus (session, focused);
    }

    if (look.recordPrefsOwed)
    {
        look.recordPrefsOwed = false;
        prefsops::applyRecordSettings (session);
    }

    return false;
}

juce::StringArray systemMidiInputIds()
{
    juce::StringArray ids;

    for (const auto& device : juce::MidiInput::getAvailableDevices())
        ids.add (device.identifier);

    return ids;
}

bool midiSteps (Session& session, MidiLook& look, const std::function<juce::StringArray()>& ids, int tickSpan)
{
    if (look.ticks + tickSpan > MidiLook::listMark)
    {
        look.ticks = 0;
        juce::String list;

        for (const auto& id : ids != nullptr ? ids() : juce::StringArray())
            list << id << ";";

        if (look.list.isNotEmpty() && list != look.list)
            look.changed = true;

        look.list = list;
    }
    else
    {
        look.ticks += tickSpan;
    }

    auto* edit = session.edit();

    if (! look.changed || edit == nullptr || session.errands().isRunning())
        return false;

    auto& transport = edit->getTransport();

    // A keyboard plugged in during playback is read in once the transport stops.
    if (transport.isPlaying() || transport.isRecording())
        return false;

    look.changed = false;
    auto& engine = session.engine();
    engine.getDeviceManager().rescanMidiDeviceList();
    dawsession::enableMidiInputs (engine);
    transport.freePlaybackContext();
    transport.ensureContextAllocated (true);

    auto& host = session.host();
    recordingops::followInputs (session, host.focusedTrack());
    host.status ("MIDI devices updated");
    return true;
}

void smokeSteps (Session& session, SmokeLook& look, int tickSpan)
{
    if (look.done)
        return;

    if (look.ticks <= SmokeLook::mark)
        look.ticks += tickSpan;

    if (look.ticks <= SmokeLook::mark || session.edit() == nullptr)
        return;

    // A scripted slot-record run may still want its inputs.
    if (appboundary::devHook ("DAW_SMOKE_SLOTREC", appboundary::applicationPath()) == "1")
        return;

    look.done = true;
    auto& devices = session.engine().getDeviceManager();

    for (int i = devices.getNumMidiInDevices(); --i >= 0;)
        if (auto* input = devices.getMidiInDevice (i); input != nullptr && input->getName().startsWith ("slotrec-"))
            devices.deleteVirtualMidiDevice (*input);
}

void deckSourceSteps (Session& session, bool& wasPlaying)
{
    auto* edit = session.edit();

    if (edit == nullptr)
        return;

    const bool playing = edit->getTransport().isPlaying();

    if (playing)
        deckwatch::samplePlayedSources (session);
    else if (wasPlaying)
        deckwatch::syncPlayedSources (session);

    wasPlaying = playing;
}

void deviceSteps (Session& session, bool& known)
{
    if (! known)
    {
        known = true;
        session.audioWatch().deviceSig = audiowatch::deviceSignature (session.engine());
        return;
    }

    // A look that finds the device as it was is no change (the device manager would say
    // nothing either).
    if (session.engine().getDeviceManager().hasLostAudioDevice()
         || audiowatch::deviceSignature (session.engine()) != session.audioWatch().deviceSig)
        session.audioDevicesChanged();
}

void rescueSteps (Session& session, const juce::File& editFile)
{
    recovery::noteUnsavedEditsBit (session);
    errandstart::refreshStandingCopy (session, editFile, false);
}

void scratchSteps (Session& session)
{
    if (auto* edit = session.edit(); session.isScratch() && session.loadSettled() && edit != nullptr && edit->hasChangedSinceSaved())
        session.becomeProject ("the edit changed");
}

bool firstReadoutSteps (Session& session, int tickSpan)
{
    auto& link = session.brainLink();

    if (link.autoReadoutTicks < 0)
        return false;

    // The count stays just past its mark (it is read again on every look).
    const int old = link.autoReadoutTicks;
    link.autoReadoutTicks = juce::jmin (old + tickSpan, BrainLinkState::autoReadoutAfterTicks + 1);

    if (old < BrainLinkState::autoReadoutAfterTicks)
        return false;

    // The window counts its chain nodes as it makes them; a session nothing shows finds them
    // in the edit (looked up only once the count has reached its mark).
    const int chains = session.isHeldByWindow() ? session.mixResults().chainNodeCount
                                                : (int) mixapply::chainNodes (session).size();

    if (chains < 1)
        return false;

    if (te::environmentText ("PELVARON_DAW_NO_AUTOBRAIN", {}).isNotEmpty())
        return false;

    const bool started = session.startErrand ("readout");
    link.autoReadoutTicks = started ? -1 : 0;
    return started;
}
}
