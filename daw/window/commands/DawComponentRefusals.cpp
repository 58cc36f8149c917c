// Window-side refusals and lookups that the interpreter and the command cases share.
#include "daw/window/DawComponent.h"
#include "daw/core/ChannelOps.h"
#include "daw/core/FreezeOps.h"
#include "daw/core/HostedPlugins.h"
#include "daw/plugins/PluginGuard.h"
#include "daw/session/DawFreezeRefusal.h"
#include "daw/session/DawSessionDevices.h"

#include "engine/devices/DeviceManager.h"
#include "engine/model/AudioTrack.h"
#include "engine/playback/TransportControl.h"

namespace te = tracktion::engine;

namespace dawcomponent_refusals_detail
{
    // Builds an object reply from name and value pairs; a name given twice keeps its last value.
    juce::var reply (std::initializer_list<std::pair<const char*, juce::var>> properties)
    {
        auto* o = new juce::DynamicObject();

        for (auto& [name, value] : properties)
            o->setProperty (name, value);

        // The var shares ownership of the reference-counted object, so nobody deletes it by hand.
        return juce::var (o);
    }
}

// Either sign is enough: the window's own flag, or a transport that is recording. With no edit the
// flag alone decides.
bool DawComponent::takeInProgress() const
{
    return takeFlag || (edit != nullptr && edit->getTransport().isRecording());
}

bool DawComponent::exportInProgress() const
{
    return exportRun.inProgress();
}

tracktion::engine::AudioTrack* DawComponent::colourableTrackByName (const juce::String& name) const
{
    return trackIndex.colourableTrackByName (name);
}

juce::String DawComponent::noChannel (const juce::String& name) const
{
    return session->noChannel (name);
}

// Opens the inputs through the session, unless they are held back.
bool DawComponent::ensureInputs()
{
    // While inputs are held the request is only counted and answered false, and no device is
    // touched.
    if (holdInputs)
    {
        ++heldInputRequests;
        return false;
    }

    return dawcore::channelops::openInputsOnce (*session);
}

juce::String DawComponent::noInputsWhy() const
{
    return dawcore::channelops::noInputsWhy (*session);
}

tracktion::engine::AudioTrack* DawComponent::freezeTargetById (const juce::String& id) const
{
    // The same exact lookup, through the index while the window rebuilds or lays out.
    return trackByExactName (id);
}

// The text in what names the change being asked for, so callers can word one refusal for different
// edits.
juce::String DawComponent::frozenRefusalFor (const juce::String& id, const juce::String& what) const
{
    return dawcore::channelops::frozenRefusalFor (*session, id, what);
}

juce::String DawComponent::renderDoorRefusal() const
{
    return dawcore::freezeops::renderDoorRefusal (*session);
}

// Void without a launcher panel, whatever the session has selected.
juce::var DawComponent::deckSelectionVar() const
{
    // The panel's keyboard selection: its channel, and its slot when one is selected.
    return launcherPanel != nullptr ? session->deckSelection().toVar() : juce::var();
}

juce::String DawComponent::quarantinedRefusal (const juce::String& pluginName) const
{
    return dawcore::hostedplugins::quarantinedRefusal (pluginName);
}

// Describes the one editor that is open, or returns void. The checks run in a fixed order and the
// first match wins: sampler, drum rack, audio clip, piano roll, step grid.
juce::var DawComponent::editorOpenVar() const
{
    if (edit == nullptr)
        return {};

    // The track an overlay was opened for, by its item id: empty once it is gone.
    auto trackNamed = [this] (const juce::String& itemId)
    {
        auto* track = itemId.isNotEmpty() ? edit->findTrackForID (te::EditItemID::fromString (itemId)) : nullptr;
        return track != nullptr ? track->getName() : juce::String();
    };

    if (samplerEditor != nullptr)
    {
        auto editor = dawcomponent_refusals_detail::reply ({ { "kind", "sampler" }, { "track", trackNamed (samplerEditorTrackId) } });

        // The note is added only for a pad. A negative value leaves the property out, so a reader
        // can test for its presence.
        if (samplerEditorPadNote >= 0)
            editor.getDynamicObject()->setProperty ("note", samplerEditorPadNote);

        return editor;
    }

    if (drumRackEditor != nullptr)
        return dawcomponent_refusals_detail::reply ({ { "kind", "drum_rack" }, { "track", trackNamed (drumRackEditorTrackId) } });

    // A held clip counts even without its view, and the same goes for the two note editors below.
    if (audioClipEditor != nullptr || audioClipEditorClip != nullptr)
    {
        juce::String track;
        int index = -1;

        // A clip that no longer has a track and index gives void at once; the editors further down
        // are not asked.
        if (! clipAddress (audioClipEditorClip.get(), track, index))
            return {};

        return dawcomponent_refusals_detail::reply ({ { "kind", "audio_clip" }, { "track", track }, { "clip", index } });
    }

    if (pianoRoll != nullptr || pianoRollClip != nullptr)
        return pianoRollOpenVar();

    if (stepGrid != nullptr || stepGridClip != nullptr)
        return stepGridOpenVar();

    return {};
}

// Merges the editor's description into the reply at top level. With the sampler open on pad note
// 36 of a track, the reply holds ok, open, kind, track and note 36. If open is true but nothing
// can be described, only ok and open remain.
juce::var DawComponent::editorReply (bool open) const
{
    auto result = dawcomponent_refusals_detail::reply ({ { "ok", true }, { "open", open } });

    // The description is held for the loop: the object belongs to it.
    const auto described = open ? editorOpenVar() : juce::var();

    // A void description has no object, so the loop is skipped and the reply stays as it is.
    if (auto* editor = described.getDynamicObject())
        for (auto& property : editor->getProperties())
            result.getDynamicObject()->setProperty (property.name, property.value);

    return result;
}

// Reports what is really visible, not just what is switched on. A browser that is shown but hidden
// for lack of space gives open false, and the note explains why if the caller had asked for it to
// open.
juce::var DawComponent::sidePanelReply (bool browser, bool asked) const
{
    const bool open = browser ? (browserShown && ! browserHiddenForSpace) : (chatShown && ! chatHiddenForSpace);
    auto result = dawcomponent_refusals_detail::reply ({ { "ok", true }, { "open", open } });

    // Without asked, a closed panel is the expected result and needs no explanation.
    if (asked && ! open)
        result.getDynamicObject()->setProperty ("note", "the window is too narrow at this interface size for the arrangement "
                                                        "and this panel - Zoom Out or widen the window");

    return result;
}
