// The model's upkeep that both clocks run: the window's timer for a session it holds, and the
// session's own clock when no window holds it.
#include "daw/core/project/SessionTicks.h"

#include "daw/core/ChainNodes.h"
#include "daw/core/ChannelOps.h"
#include "daw/core/DeviceOps.h"
#include "daw/core/GainRide.h"
#include "daw/core/Recovery.h"
#include "daw/core/Session.h"
#include "daw/core/TakeCheck.h"
#include "daw/core/brain/EngineFacts.h"
#include "daw/core/DeckPlay.h"
#include "daw/core/brain/StemRegistry.h"
#include "daw/core/export/ExportRun.h"
#include "daw/session/DawArp.h"
#include "daw/session/DawLauncherModel.h"
#include "daw/session/DawLauncherWatch.h"
#include "daw/session/DawSamplerTimer.h"
#include "daw/session/DawTrackRouting.h"

#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/playback/TransportControl.h"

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
}
