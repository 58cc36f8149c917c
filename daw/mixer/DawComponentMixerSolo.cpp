// The session window's answers to a strip's mute, solo and arm keys across the mixer
// selection, the group drags of faders and pan knobs, the fader's rides and automation
// questions, and the strips' dimming while a group has the focus.
#include "daw/window/DawComponent.h"

#include <optional>

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/core/ChannelReads.h"
#include "daw/core/GainRide.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/mixer/ChannelStrip.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/snapshot/TrackQueries.h"
#include "daw/timeline/ArrangeView.h"

#include "engine/inputs/EditInputDevices.h"
#include "engine/inputs/InputDeviceInstance.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/MuteSoloBatch.h"
#include "engine/model/automation/AutomationCurve.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

namespace
{
    namespace te = tracktion::engine;

    using dawcore::channelreads::takesPartInSelection;

    constexpr float faderFloorDb = -60.0f, faderCeilingDb = 6.0f;
    constexpr float outsideFocusAlpha = 0.62f, darkStripAlpha = 0.55f;
}

//==============================================================================
bool DawComponent::selectionGangsStrips() const
{
    return dawcore::channelreads::selectionGangs (*session);
}

juce::StringArray DawComponent::stripTargets (const juce::String& key) const
{
    return dawcore::channelreads::keyTargets (*session, key);
}

void DawComponent::fanOutTrackFlag (const juce::String& key, bool mute, bool on)
{
    dawcore::channelflags::set (*session, key, mute, on);
}

void DawComponent::soloFromUi (const juce::String& key, bool on, bool keepOthers)
{
    dawcore::channelflags::solo (*session, key, on, keepOthers);
}

bool DawComponent::isTrackArmed (const juce::String& key)
{
    return dawcore::channelreads::isArmed (*session, key);
}

void DawComponent::armTrackFromUi (const juce::String& key)
{
    if (const auto message = dawcore::channelflags::arm (*session, key); message.isNotEmpty())
        setStatus (message);
}

//==============================================================================
void DawComponent::beginStripGroupDrag (ChannelStrip* strip, bool pan)
{
    stripGroupDrag.clear();
    stripGroupDragActive = false;

    if (strip == nullptr || ! (selectionGangsStrips() && selectedTrackNames.contains (strip->key)))
        return;

    stripGroupDragAnchor = pan ? strip->pan.getValue() : strip->fader.getValue();
    dawcore::gainride::beginGroupDrag (*session);

    for (auto* other : strips)
        if (other != strip && takesPartInSelection (other->key) && selectedTrackNames.contains (other->key))
            stripGroupDrag.push_back ({ juce::Component::SafePointer<ChannelStrip> (other),
                                        pan ? other->pan.getValue() : other->fader.getValue() });
}

void DawComponent::applyStripGroupDrag (ChannelStrip* strip, bool pan, double value)
{
    if (! stripGroupDragActive || strip == nullptr || applyingStripGroupDrag)
        return;

    const juce::ScopedValueSetter<bool> guard (applyingStripGroupDrag, true);
    const double delta = value - stripGroupDragAnchor;

    for (auto& [follower, start] : stripGroupDrag)
    {
        if (follower == nullptr)
            continue;

        if (pan)
            follower->pan.setValue (juce::jlimit (-1.0, 1.0, start + delta), juce::sendNotificationSync);
        else
            follower->fader.setValue (juce::jlimit ((double) faderFloorDb, (double) faderCeilingDb, start + delta),
                                      juce::sendNotificationSync);
    }
}

void DawComponent::endStripGroupDrag()
{
    // The followers' rides stayed open while the group moved: they end with the hand's,
    // unless they ride in latch.
    const auto followers = std::move (stripGroupDrag);
    stripGroupDrag.clear();
    juce::StringArray keys;

    for (const auto& [follower, start] : followers)
        if (follower != nullptr)
            keys.add (follower->key);

    dawcore::gainride::endGroupDrag (*session, keys, lastPlayPositionSeconds);
}

bool DawComponent::trackVolumeAutomated (const juce::String& key) const
{
    return dawcore::channelreads::volumeAutomated (*session, key);
}

void DawComponent::revealStripLane (const juce::String& key, const juce::String& param)
{
    if (arrangeView != nullptr)
    {
        arrangeView->activeTargets[key] = param;
        arrangeView->automationEdit = true;
        arrangeView->repaint();
    }

    selectNode (key);
}

//==============================================================================
void DawComponent::applyGroupFocusDim (const juce::String& group)
{
    for (auto* strip : strips)
    {
        if (strip->key == "master" || strip->key.startsWith ("return:"))
            continue;

        auto* groupTrack = strip->key.startsWith ("bus:") ? strip->track : strip->groupTrack;
        const auto name = groupTrack != nullptr ? groupTrack->getName().fromFirstOccurrenceOf ("bus:", false, false)
                                                : juce::String();

        strip->baseAlpha = group.isEmpty() || name == group ? 1.0f : outsideFocusAlpha;
        const float alpha = strip->baseAlpha * (strip->displayActive ? 1.0f : darkStripAlpha);
        strip->setAlpha (alpha);

        if (strip->powerLamp.stripAlpha != alpha)
        {
            strip->powerLamp.stripAlpha = alpha;
            strip->powerLamp.repaint();
        }
    }
}

//==============================================================================
void DawComponent::installSoloAnswers (ChannelStrip& strip)
{
    const auto key = strip.key;
    auto* self = this;

    strip.onMute = [self, key] (bool on) { self->fanOutTrackFlag (key, true, on); };
    strip.onSolo = [self, key] (bool on)
    {
        self->soloFromUi (key, on, juce::ModifierKeys::getCurrentModifiersRealtime().isCommandDown());
    };

    // A held fader's key stays among the riding tracks (which the surfaces' rides share)
    // until the hand lets go; rideRelease ends the ride unless the track rides in latch.
    strip.onDragStart = [self, s = &strip] (bool pan)
    {
        self->beginStripGroupDrag (s, pan);

        if (! pan)
            dawcore::gainride::hold (*self->session, s->key);
    };
    strip.onGroupDrag = [self, s = &strip] (bool pan, double value) { self->applyStripGroupDrag (s, pan, value); };
    strip.onDragEnd = [self, key] (bool pan)
    {
        self->endStripGroupDrag();

        if (! pan)
            self->rideRelease (key);
    };
    strip.onRideGain = [self] (const juce::String& id, float db) { self->rideGain (id, db); };
    strip.onRevealLane = [self, key] (const juce::String& param) { self->revealStripLane (key, param); };
    strip.volumeAutomated = [self, key] { return self->trackVolumeAutomated (key); };

    if (dawcore::channelreads::kindOf (key) == dawcore::channelreads::ChannelKind::track)
    {
        strip.onArm = [self, key] { self->armTrackFromUi (key); };
        strip.isArmed = [self, key] { return self->isTrackArmed (key); };
    }
}
