// The window's side of the control surfaces: the session wires and answers them
// (daw/core/SurfaceWiring.h); the window keeps its names for them, shows their notices in the
// top bar, rides a channel's gain for a surface fader as for its own strips and tells the snap
// and follow lights; the session moves the focus with the surfaces' selection
// (daw/core/SurfaceFocus.h), which the window shows through its selectionChanged.
#include "daw/window/DawComponent.h"
#include "daw/core/GainRide.h"

#include "daw/core/SurfaceWiring.h"
#include "daw/session/DawAutomationHold.h"
#include "daw/session/DawSessionDevices.h"
#include "daw/timeline/ArrangeView.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/SelectionManager.h"

namespace te = tracktion::engine;

//==============================================================================
void DawComponent::wireSurfaceStrips()                      { session->surfaces().wire(); }
void DawComponent::unwireSurfaceStrips()                    { session->surfaces().unwire(); }
bool DawComponent::surfaceTrackIsOurs (const te::Track& track) const { return session->surfaces().isOurs (track); }
void DawComponent::surfaceSay (const juce::String& text)    { session->surfaces().say (text); }
bool DawComponent::surfaceInvoke (const juce::String& key, const juce::var& args) { return session->surfaces().invoke (key, args); }

// The optional keeps "no position to show" apart from a fader at 0, so callers must test it before
// reading the value.
std::optional<float> DawComponent::surfaceFaderPosOf (te::DeviceChainPlugin* chain) const
{
    return session->surfaces().faderPositionOf (chain);
}

// The value goes on unchanged together with isDelta; nothing is clamped or converted on the
// window's side.
bool DawComponent::surfaceMovedFader (const juce::String& name, te::DeviceChainPlugin* chain, float value, bool isDelta)
{
    return session->surfaces().movedFader (name, chain, value, isDelta);
}

bool DawComponent::surfaceMovedPan (te::Track& track, float value, bool isDelta)
{
    return session->surfaces().movedPan (track, value, isDelta);
}

bool DawComponent::surfaceMovedSend (te::AudioTrack& track, te::AuxSendPlugin& send, float position)
{
    return session->surfaces().movedSend (track, send, position);
}

bool DawComponent::surfacePressedKey (te::SurfaceKey key, float value) { return session->surfaces().pressedKey (key, value); }

bool DawComponent::surfaceTrackArmed (te::AudioTrack& track)
{
    // The null test has to come first, as the edit is dereferenced for the call; without an edit
    // no track counts as armed.
    return edit != nullptr && dawcore::trackArmedToRecord (*edit, track);
}

bool DawComponent::surfaceMovedParameter (te::AutomatableParameter& parameter, float value, bool pressed)
{
    return session->surfaces().movedParameter (parameter, value, pressed);
}

std::optional<bool> DawComponent::surfaceKeyLight (te::SurfaceKey key) const { return session->surfaces().keyLight (key); }
void DawComponent::syncSurfaceFaders()                      { session->surfaces().syncFaders(); }
void DawComponent::syncSurfaceLights()                      { session->surfaces().syncLights(); }
void DawComponent::pushSurfaceFader (const juce::String& channel) { session->surfaces().pushFader (channel); }

//==============================================================================
juce::uint32 DawComponent::millisecondCounter() const
{
    // Hands out the window's own clock, the one surfaceNotice stamps with, so times taken from
    // either can be compared. The value is 32 bits wide and wraps after about 49.7 days, so
    // compare by difference.
    return nowMs();
}

// A new notice replaces the one before it; there is no queue, and the time stamp starts afresh
// with each text.
void DawComponent::surfaceNotice (const juce::String& text)
{
    noticeText = text;
    noticeAt = nowMs();
    // Repaints only the top 38 pixels across the full width, which spares the rest of the window a
    // redraw for a line of text.
    repaint (0, 0, getWidth(), 38);
}

// Empty and 0.0 are different answers here: a position of zero seconds is a real one.
std::optional<double> DawComponent::lastPlayedSeconds() const
{
    return lastPlayPositionSeconds;
}

std::optional<bool> DawComponent::snapShown() const
{
    // Three answers are possible: on, off, or nothing while there is no arrange view. The explicit
    // optional type is needed because the two branches of the conditional would otherwise have no
    // common type.
    return arrangeView != nullptr ? std::optional<bool> (arrangeView->snapOn) : std::nullopt;
}

std::optional<bool> DawComponent::followShown() const
{
    // Without a view the answer is empty, not false, so a caller can tell "not shown" from
    // "switched off".
    return arrangeView != nullptr ? std::optional<bool> (arrangeView->followPlayhead) : std::nullopt;
}

void DawComponent::rideRelease (const juce::String& id)
{
    // The last play position goes along as an argument, since it is kept by the window and not by
    // the session.
    dawcore::gainride::release (*session, id, lastPlayPositionSeconds);
}
