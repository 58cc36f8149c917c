#include "daw/window/DawComponent.h"

#include "daw/instruments/SimplerPlugin.h"
#include "daw/instruments/drumedit/DrumRackView.h"
#include "daw/instruments/sampleredit/SimplerEditorView.h"
#include "daw/noteeditors/PianoRollView.h"
#include "daw/noteeditors/StepGridView.h"

#include "engine/model/AudioTrack.h"

namespace te = tracktion::engine;

namespace
{
    /** Closes the zoomed device, the piano roll, the step grid and the audio clip editor,
        whichever are open: the sampler editor and the drum kit panel take the band alone. */
    void closeBandEditorsOtherThanKits (DawComponent& w)
    {
        if (w.dockOverlay != nullptr)
            w.closeDeviceZoom();
        if (w.pianoRoll != nullptr || w.pianoRollClip != nullptr)
            w.closePianoRoll();
        if (w.stepGrid != nullptr || w.stepGridClip != nullptr)
            w.closeStepGrid();
        if (w.audioClipEditor != nullptr || w.audioClipEditorClip != nullptr)
            w.closeAudioClipEditor();
    }
}

void DawComponent::openSimplerEditor (te::AudioTrack* track, te::SimplerPlugin* sampler, int padNote)
{
    if (edit == nullptr || track == nullptr || sampler == nullptr)
        return;

    // One editor at a time in the lower band.
    closeBandEditorsOtherThanKits (*this);
    closeDrumRack();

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

void DawComponent::openDrumRack (te::AudioTrack& track)
{
    if (edit == nullptr || ! track.state.isAChildOf (edit->state))
        return;

    // One editor at a time in the lower band; the kit's panel takes the sampler editor's place.
    closeBandEditorsOtherThanKits (*this);
    closeSamplerEditor();

    drumRackEditor.reset();
    drumRackEditor = std::make_unique<DrumRackView> (*edit, track);
    drumRackEditorTrackId = track.itemID.toString();
    wireDrumRack (*drumRackEditor, track);

    addAndMakeVisible (*drumRackEditor);
    drumRackEditor->toFront (false);
    updateView();
}

void DawComponent::closeSamplerEditor()
{
    if (samplerEditor == nullptr)
        return;

    samplerEditor.reset();
    samplerEditorTrackId.clear();
    samplerEditorPadName.clear();
    samplerEditorPadNote = -1;
    updateView();
}

void DawComponent::closeDrumRack()
{
    if (drumRackEditor == nullptr)
        return;

    drumRackEditor.reset();
    drumRackEditorTrackId.clear();
    updateView();
}
