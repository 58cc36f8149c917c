#include "daw/window/DawComponent.h"

#include "daw/instruments/SimplerPlugin.h"
#include "daw/instruments/sampleredit/SimplerEditorView.h"
#include "daw/noteeditors/PianoRollView.h"
#include "daw/noteeditors/StepGridView.h"

#include "engine/model/AudioTrack.h"

namespace te = tracktion::engine;

void DawComponent::openSimplerEditor (te::AudioTrack* track, te::SimplerPlugin* sampler, int padNote)
{
    if (edit == nullptr || track == nullptr || sampler == nullptr)
        return;

    // One editor at a time in the lower band.
    if (dockOverlay != nullptr)
        closeDeviceZoom();
    if (pianoRoll != nullptr || pianoRollClip != nullptr)
        closePianoRoll();
    if (stepGrid != nullptr || stepGridClip != nullptr)
        closeStepGrid();
    if (audioClipEditor != nullptr || audioClipEditorClip != nullptr)
        closeAudioClipEditor();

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
