// Session playback: the launcher deck taking playback from the arrangement and handing it
// back, and the session timer's watch over a deck that was launched on the grid.
#include "daw/window/DawComponent.h"

#include "daw/session/DawLauncherDeck.h"
#include "daw/session/DawLauncherModel.h"
#include "daw/snapshot/TrackQueries.h"
#include "daw/timeline/ArrangeView.h"

#include "engine/model/AudioTrack.h"
#include "engine/playback/TransportControl.h"

namespace te = tracktion::engine;

void DawComponent::enterSessionPlayback (bool quantised)
{
    if (browser != nullptr)
        browser->stopPreview();

    if (edit == nullptr)
        return;

    auto& transport = edit->getTransport();

    if (! launcherPlayback)
    {
        launcherPlayback = true;
        arrangementReturnSeconds = transport.getPosition().inSeconds();
        dawsession::holdLoopBraceForDeck (*edit);

        // The arrangement keeps sounding until the launched clips start.
        if (quantised && transport.isPlaying() && ! transport.isRecording())
        {
            launcherPlaybackPending = true;
            return;
        }
    }
    else if (! launcherPlaybackPending || quantised)
    {
        return;
    }

    takeOverForSession();
}

void DawComponent::takeOverForSession()
{
    launcherPlaybackPending = false;
    dawsession::overrideAllForSession (*edit);

    if (arrangeView != nullptr)
        arrangeView->setFrozenPlayhead (arrangementReturnSeconds);
}

void DawComponent::exitSessionPlayback()
{
    if (! launcherPlayback || edit == nullptr)
        return;

    launcherPlayback = false;
    launcherPlaybackPending = false;
    dawsession::stopAllClips (*edit);
    dawsession::backToArrangement (*edit, nullptr);

    auto& transport = edit->getTransport();
    if (transport.isPlaying() || transport.isRecording())
        transport.stop (false, false, true);

    transport.setPosition (te::TimePosition::fromSeconds (arrangementReturnSeconds));
    dawsession::releaseLoopBraceForDeck (*edit);

    if (arrangeView != nullptr)
        arrangeView->setFrozenPlayhead (std::nullopt);
}

void DawComponent::startDeckTransport()
{
    if (edit == nullptr)
        return;

    auto& transport = edit->getTransport();
    if (transport.isPlaying())
        return;

    // The jam capture's start beat is set here once the capture can be armed.
    dawsession::parkOnLaunchGrid (*edit);
    transport.play (false);
}

void DawComponent::tickLauncherSession()
{
    if (edit == nullptr || ! launcherPlayback)
        return;

    if (! launcherPlaybackPending)
    {
        // A track added meanwhile joins slot mode; a loop switched on meanwhile is held again.
        dawsession::overrideAllForSession (*edit);
        dawsession::holdLoopBraceForDeck (*edit);
        return;
    }

    watchPendingSession();
}
