// The session window's editors: which editor a plug-in gets (a desktop window of its own or an
// overlay in the lower band), opening and closing the sampler editor, the drum kit panel and
// the audio clip editor, and the mixer's share of the band with the overlays.
#include "daw/window/DawComponent.h"

#include "daw/app/StoredIds.h"
#include "daw/clipeditor/AudioClipView.h"
#include "daw/instruments/ArpPlugin.h"
#include "daw/instruments/SimplerPlugin.h"
#include "daw/instruments/arpedit/ArpEditorView.h"
#include "daw/instruments/drumedit/DrumRackView.h"
#include "daw/instruments/sampleredit/SimplerEditorView.h"
#include "daw/instruments/synthedit/VessomEditorView.h"
#include "daw/noteeditors/PianoRollView.h"
#include "daw/noteeditors/StepGridView.h"
#include "daw/plugins/FxWindow.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/model/racks/RackType.h"
#include "engine/plugins/ExternalPlugin.h"
#include "engine/plugins/FourOscPlugin.h"
#include "engine/plugins/SamplerPlugin.h"

namespace te = tracktion::engine;

namespace dawcomponent_editors_detail
{
    /** A rack instance whose rack type is marked as a drum rack. */
    bool isDrumRackInstance (te::Plugin* plugin)
    {
        if (auto* rack = dynamic_cast<te::RackInstance*> (plugin))
            if (auto type = rack->getRackType())
                return (bool) type->state.getProperty (storedids::drumRack, false);
        return false;
    }

    /** The three overlays that take the lower band alone when they open. */
    enum class Solo { sampler, drumRack, audioClip };

    /** Before one of them opens: the zoomed device, the piano roll and the step grid close,
        then the two others of the three, each close laying the window out again. */
    void closeOverlaysBefore (DawComponent& w, Solo opening)
    {
        if (w.dockOverlay != nullptr)
            w.closeDeviceZoom();
        if (w.pianoRoll != nullptr || w.pianoRollClip != nullptr)
            w.closePianoRoll();
        if (w.stepGrid != nullptr || w.stepGridClip != nullptr)
            w.closeStepGrid();
        if (opening != Solo::sampler)
            w.closeSamplerEditor();
        if (opening != Solo::drumRack)
            w.closeDrumRack();
        if (opening != Solo::audioClip)
            w.closeAudioClipEditor();
    }
}

void DawComponent::openPluginEditor (te::AudioTrack* track, int index)
{
    using namespace dawcomponent_editors_detail;

    if (track == nullptr || ! juce::isPositiveAndBelow (index, track->pluginList.size()))
        return;

    auto* plugin = track->pluginList[index];

    // A plug-in never gets two windows: the open one comes to the front.
    if (auto* open = findEditorWindow (plugin))
    {
        open->window->toFront (true);
        return;
    }

    dropPreviewMount();

    if (auto* sampler = dynamic_cast<te::SimplerPlugin*> (plugin))
    {
        openSimplerEditor (track, sampler, -1);
    }
    else if (auto* arp = dynamic_cast<te::ArpPlugin*> (plugin))
    {
        auto* view = new ArpEditorView (*track, *arp);
        view->closeCallback = showEditorWindow (juce::String::fromUTF8 ("ARPEGGIATOR \xc2\xb7 MIDI FX"), view, plugin, {}, false, false, view->getWidth(), view->getHeight(), nullptr);
    }
    else if (auto* synth = dynamic_cast<te::FourOscPlugin*> (plugin))
    {
        auto* view = new VessomEditorView (*track, *synth);
        view->closeWindow = showEditorWindow (juce::String::fromUTF8 ("VESSOM \xc2\xb7 4OSC"), view, plugin, "Synth (4OSC)", false, false, view->getWidth(), view->getHeight(), nullptr);
    }
    else if (dynamic_cast<te::SamplerPlugin*> (plugin) != nullptr || isDrumRackInstance (plugin))
    {
        // The kit's panel toggles: asked again for the same track, it closes.
        if (drumRackEditor != nullptr && drumRackEditorTrackId == track->itemID.toString())
            closeDrumRack();
        else
            openDrumRack (*track);
    }
    else if (dynamic_cast<te::ExternalPlugin*> (plugin) != nullptr)
    {
        openExternalPluginWindow (plugin);
    }
}

void DawComponent::openSimplerEditor (te::AudioTrack* track, te::SimplerPlugin* sampler, int padNote)
{
    if (edit == nullptr || track == nullptr || sampler == nullptr)
        return;

    dawcomponent_editors_detail::closeOverlaysBefore (*this, dawcomponent_editors_detail::Solo::sampler);

    samplerEditor.reset();
    samplerEditor = std::make_unique<SimplerEditorView> (*edit, *track, *sampler);
    samplerEditorTrackId = track->itemID.toString();
    samplerEditorPadNote = juce::isPositiveAndBelow (padNote, 128) ? padNote : -1;
    samplerEditorPadName = samplerEditorPadNote >= 0 ? track->getName() : juce::String();
    wireSimplerEditor (*samplerEditor, *track, *sampler, samplerEditorPadNote);

    addAndMakeVisible (*samplerEditor);
    samplerEditor->toFront (false);
    updateView();
}

void DawComponent::closeSamplerEditor()
{
    if (samplerEditor == nullptr)
        return;

    // Taken out of its slot before it goes: what it does while it is destroyed finds none.
    auto gone = std::move (samplerEditor);
    gone.reset();
    samplerEditorTrackId.clear();
    samplerEditorPadName.clear();
    samplerEditorPadNote = -1;
    updateView();
}

void DawComponent::openDrumRack (te::AudioTrack& track)
{
    if (edit == nullptr || ! track.state.isAChildOf (edit->state))
        return;

    dawcomponent_editors_detail::closeOverlaysBefore (*this, dawcomponent_editors_detail::Solo::drumRack);

    drumRackEditor.reset();
    drumRackEditor = std::make_unique<DrumRackView> (*edit, track);
    drumRackEditorTrackId = track.itemID.toString();
    wireDrumRack (*drumRackEditor, track);

    addAndMakeVisible (*drumRackEditor);
    drumRackEditor->toFront (false);
    updateView();
}

void DawComponent::closeDrumRack()
{
    if (drumRackEditor == nullptr)
        return;

    auto gone = std::move (drumRackEditor);
    gone.reset();
    drumRackEditorTrackId.clear();
    updateView();
}

void DawComponent::openAudioClipEditor (te::AudioClipBase& clip)
{
    if (edit == nullptr)
        return;

    dawcomponent_editors_detail::closeOverlaysBefore (*this, dawcomponent_editors_detail::Solo::audioClip);

    // The old panel goes before the clip it shows is let go.
    audioClipEditor.reset();
    if (audioClipEditorClip.get() != &clip)
        audioClipEditorClip = &clip;

    audioClipEditor = std::make_unique<AudioClipView> (*edit, clip);
    auto& panel = *audioClipEditor;

    panel.onClose = [weak = weakSelf]
    {
        juce::MessageManager::callAsync ([weak]
        {
            if (auto* w = weak.get())
                w->closeAudioClipEditor();
        });
    };
    panel.laneColour = [this] { return clipEditorColour(); };
    panel.onEdit = [this] (const juce::String& key, const juce::var& value, bool sameGesture) { return clipEditorEdit (key, value, sameGesture); };
    panel.onMatchKey = [this] { matchClipKey(); };

    addAndMakeVisible (panel);
    panel.toFront (false);
    updateView();
}

void DawComponent::closeAudioClipEditor()
{
    if (audioClipEditor == nullptr && audioClipEditorClip == nullptr)
        return;

    auto gone = std::move (audioClipEditor);
    gone.reset();
    audioClipEditorClip = nullptr;
    updateView();
}

void DawComponent::setMixerShown (std::optional<bool> shown, juce::String* closedOverlay)
{
    const bool overlayOpen = bottomEditorOpen();

    // Hiding, or a toggle while the mixer has the band to itself.
    if ((shown.has_value() && ! *shown) || (! shown.has_value() && mixerShown && ! overlayOpen))
    {
        mixerShown = false;
        markSnapshotOwed (false);
        updateView();
        return;
    }

    if (overlayOpen)
    {
        if (closedOverlay != nullptr)
        {
            const std::pair<bool, const char*> named[] {
                { pianoRoll != nullptr, "piano_roll" },
                { stepGrid != nullptr, "step_grid" },
                { samplerEditor != nullptr, "sampler" },
                { drumRackEditor != nullptr, "drum_rack" },
                { audioClipEditor != nullptr, "audio_clip_editor" },
                { dockOverlay != nullptr, "device_zoom" },
            };

            for (auto& [open, name] : named)
                if (open)
                {
                    *closedOverlay = name;
                    break;
                }
        }

        closeBandOverlays();
    }

    mixerShown = true;
    markSnapshotOwed (false);
    updateView();
}

void DawComponent::closeBandOverlays()
{
    closePianoRoll();
    closeStepGrid();
    closeSamplerEditor();
    closeDrumRack();
    closeAudioClipEditor();
    closeDeviceZoom();
}
