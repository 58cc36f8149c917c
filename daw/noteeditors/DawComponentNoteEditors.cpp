// The session window's opening and closing of the note editors (the piano roll and the step
// grid) in its lower editor panel; one of them is open at a time. What the snapshot reports of
// the clip an editor shows is read from the edit (daw/core/ClipEditorOps.h).
#include "daw/window/DawComponent.h"

#include "daw/clipeditor/AudioClipView.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/core/ClipEditorOps.h"
#include "daw/devices/chainview/DeviceBox.h"
#include "daw/noteeditors/PianoRollView.h"
#include "daw/noteeditors/StepGridView.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/clips/StepClip.h"
#include "engine/playback/TransportControl.h"

namespace te = tracktion::engine;

namespace noteeditors_window_detail
{
    /** An editor's close request: the close runs later, after the view's own callback has
        returned, and not at all once the window is gone. */
    std::function<void()> postedClose (juce::WeakReference<DawComponent> weak, void (DawComponent::*close)())
    {
        return [weak, close]
        {
            juce::MessageManager::callAsync ([weak, close]
                                             {
                                                 if (auto* window = weak.get())
                                                     (window->*close)();
                                             });
        };
    }

    /** Before a note editor opens: one editor in the band at a time, so the sampler editor,
        the drum kit panel and the audio clip view go. */
    void closeOverlaysForNoteEditor (DawComponent& w)
    {
        w.closeSamplerEditor();
        w.closeDrumRack();

        if (w.audioClipEditor != nullptr || w.audioClipEditorClip != nullptr)
        {
            w.closeAudioClipEditor();
            w.updateView();
        }
    }
}

void DawComponent::openPianoRoll (te::MidiClip& clip)
{
    if (edit == nullptr)
        return;

    if (dockOverlay != nullptr)
    {
        closeDeviceZoom();
        updateView();
    }

    if (stepGrid != nullptr || stepGridClip != nullptr)
        closeStepGrid();

    noteeditors_window_detail::closeOverlaysForNoteEditor (*this);

    if (pianoRollClip.get() != &clip)
        pianoRollClip = &clip;

    pianoRoll.reset();
    pianoRoll = std::make_unique<PianoRollView> (*edit, clip);
    PianoRollView::laneHeightRef() = pianoLaneHeight >= 40 ? pianoLaneHeight : PianoRollView::laneHeightRef();

    auto& view = *pianoRoll;
    view.takeHold = takeHoldForViews();
    view.onClose = noteeditors_window_detail::postedClose (weakSelf, &DawComponent::closePianoRoll);
    view.isBusy = [weak = weakSelf]
    {
        auto* window = weak.get();
        return window != nullptr && window->computerKeyboard.on;
    };
    // An auditioned note lights its drum pad in the dock's plug-in boxes when the dock shows
    // the track the roll's clip sits on.
    view.onNoteAudition = [weak = weakSelf] (int pitch)
    {
        auto* window = weak.get();

        if (window == nullptr || window->deviceView == nullptr || window->pianoRoll == nullptr)
            return;

        auto* shown = window->trackById (window->focusedNode);

        if (shown == nullptr || window->pianoRoll->clip.getTrack() != shown)
            return;

        for (auto* box : window->deviceView->pluginBoxes)
            box->flashPad (pitch);
    };

    addAndMakeVisible (view);
    updateView();
}

void DawComponent::closePianoRoll()
{
    if (pianoRoll == nullptr && pianoRollClip == nullptr)
        return;

    // The lane height the roll leaves is the one the window stores.
    if (pianoRoll != nullptr && PianoRollView::laneHeightRef() >= 40)
        pianoLaneHeight = PianoRollView::laneHeightRef();

    pianoRoll.reset();
    pianoRollClip = nullptr;
    updateView();
}

juce::var DawComponent::pianoRollOpenVar() const
{
    return dawcore::clipeditorops::openEditorVar ("piano_roll", dynamic_cast<te::MidiClip*> (pianoRollClip.get()));
}

bool DawComponent::pianoRollOnTrack (const te::Track* track) const
{
    return track != nullptr && pianoRollClip != nullptr && pianoRollClip->getTrack() == track;
}

void DawComponent::flashPianoRollRow (const te::Track* track, int pitch)
{
    if (pianoRoll != nullptr && pianoRollOnTrack (track))
        pianoRoll->flashRow (pitch);
}

//==============================================================================
void DawComponent::openStepGrid (te::StepClip& clip)
{
    auto* track = dynamic_cast<te::AudioTrack*> (clip.getTrack());

    if (edit == nullptr || track == nullptr)
        return;

    if (dockOverlay != nullptr)
    {
        closeDeviceZoom();
        updateView();
    }

    if (pianoRoll != nullptr || pianoRollClip != nullptr)
        closePianoRoll();

    noteeditors_window_detail::closeOverlaysForNoteEditor (*this);

    if (stepGridClip.get() != &clip)
        stepGridClip = &clip;

    stepGrid.reset();
    stepGrid = std::make_unique<StepGridView> (*edit, *track, clip);

    auto& view = *stepGrid;
    view.onClose = noteeditors_window_detail::postedClose (weakSelf, &DawComponent::closeStepGrid);
    // The reply is dropped: a refused cell edit leaves the grid as the clip is.
    view.onSetCell = [weak = weakSelf] (const juce::var& args)
    {
        if (auto* window = weak.get())
            window->invokeCommand (dawcmd::idForKey ("step.set_cell"), args);
    };

    addAndMakeVisible (view);
    updateView();
}

void DawComponent::closeStepGrid()
{
    if (stepGrid == nullptr && stepGridClip == nullptr)
        return;

    stepGrid.reset();
    stepGridClip = nullptr;
    updateView();
}

juce::var DawComponent::stepGridOpenVar() const
{
    return dawcore::clipeditorops::openEditorVar ("step_grid", dynamic_cast<te::StepClip*> (stepGridClip.get()));
}

bool DawComponent::stepGridOnTrack (const te::Track* track) const
{
    return track != nullptr && stepGridClip != nullptr && stepGridClip->getTrack() == track;
}
