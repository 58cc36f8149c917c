// The session window's opening and closing of the piano roll in its lower editor panel.
#include "daw/window/DawComponent.h"

#include "daw/clipeditor/AudioClipView.h"
#include "daw/noteeditors/PianoRollView.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/playback/TransportControl.h"

namespace te = tracktion::engine;

void DawComponent::openPianoRoll (te::MidiClip& clip)
{
    if (edit == nullptr)
        return;

    if (dockOverlay != nullptr)
    {
        closeDeviceZoom();
        updateView();
    }

    if (audioClipEditor != nullptr || audioClipEditorClip != nullptr)
    {
        closeAudioClipEditor();
        updateView();
    }

    if (pianoRollClip.get() != &clip)
        pianoRollClip = &clip;

    pianoRoll.reset();
    pianoRoll = std::make_unique<PianoRollView> (*edit, clip);
    PianoRollView::laneHeightRef() = pianoLaneHeight >= 40 ? pianoLaneHeight : PianoRollView::laneHeightRef();

    auto& view = *pianoRoll;
    view.takeHold = takeHoldForViews();
    view.onClose = [weak = weakSelf]
    {
        juce::MessageManager::callAsync ([weak]
                                         {
                                             if (auto* window = weak.get())
                                                 window->closePianoRoll();
                                         });
    };
    view.isBusy = [weak = weakSelf]
    {
        auto* window = weak.get();
        return window != nullptr && window->computerKeyboard.on;
    };
    // The chain view's plug-in boxes light their drum pads once they exist; until then the
    // audition flashes nothing outside the roll.
    view.onNoteAudition = [] (int) {};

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
    auto* clip = dynamic_cast<te::MidiClip*> (pianoRollClip.get());
    auto* track = clip != nullptr ? dynamic_cast<te::AudioTrack*> (clip->getTrack()) : nullptr;

    if (track == nullptr)
        return {};

    const int index = track->getClips().indexOf (clip);

    if (index < 0)
        return {};

    auto* obj = new juce::DynamicObject();
    obj->setProperty ("kind", "piano_roll");
    obj->setProperty ("track", track->getName());
    obj->setProperty ("clip", index);
    return juce::var (obj);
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
