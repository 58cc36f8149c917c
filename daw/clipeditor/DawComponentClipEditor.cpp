// The window's side of the audio clip editor panel: its edits sent as the clip commands
// (daw/core/ClipEditorOps.h maps them), its colour, and the key match
// (daw/window/DawComponentEditors.cpp opens and closes it).
#include "daw/window/DawComponent.h"

#include "daw/clipeditor/AudioClipView.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/core/ClipEditorOps.h"
#include "daw/look/PelPalette.h"
#include "daw/snapshot/ArrangeRows.h"
#include "daw/timeline/ArrangeView.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/clips/AudioClipBase.h"

namespace te = tracktion::engine;

// True goes back only when the command ran and its reply says "ok". An open clip that can't be
// addressed, or a key that maps to no command, ends in false without anything being sent.
bool DawComponent::clipEditorEdit (const juce::String& key, const juce::var& value, bool sameGesture)
{
    juce::String trackName;
    int index = -1;

    // Commands name a clip by track name and index, so the address is looked up anew for each
    // edit; a stored index could go stale when clips are moved or removed.
    if (audioClipEditorClip == nullptr || ! clipAddress (audioClipEditorClip.get(), trackName, index))
        return false;

    const auto command = dawcore::clipeditorops::commandFor (edit.get(), *audioClipEditorClip, trackName, index, key, value, sameGesture);

    if (! command.has_value())
        return false;

    return (bool) invokeChecked (dawcmd::idForKey (command->key), command->args).getProperty ("ok", false);
}

juce::Colour DawComponent::clipEditorColour()
{
    auto* track = audioClipEditorClip != nullptr ? audioClipEditorClip->getTrack() : nullptr;

    if (track == nullptr || arrangeView == nullptr || edit == nullptr)
        return PelPalette::accent;

    // A track that is not an AudioTrack casts to null. When the track is not among the
    // arrangement's lanes the index is negative, and the colour comes from the track itself, or
    // from the palette if that colour is transparent.
    const int lane = arrangeView->laneTracks.indexOf (dynamic_cast<te::AudioTrack*> (track));

    if (lane >= 0)
        return arrangeView->laneColourRaw (lane);

    const auto own = track->getColour();
    return own.isTransparent() ? PelPalette::trackColour (dawsession::trackColourOrdinal (*edit, *track)) : own;
}

void DawComponent::matchClipKey()
{
    juce::String trackName;
    int index = -1;

    if (audioClipEditorClip != nullptr && clipAddress (audioClipEditorClip.get(), trackName, index))
    {
        // The juce::var built below takes shared ownership of this object, so it is not deleted
        // here.
        auto* args = new juce::DynamicObject();
        args->setProperty ("track", trackName);
        args->setProperty ("clip", index);
        invokeCommand (dawcmd::idForKey ("clip.match_key"), juce::var (args));
    }
    else if (audioClipEditor != nullptr)
    {
        audioClipEditor->statusLabel.setText ("no clip open", juce::dontSendNotification);
    }
}

void DawComponent::showKeyMatchInClipEditor (const juce::String& text, juce::int64 clipId)
{
    // The panel may show another clip by the time a result comes in, so the text is shown only if
    // the IDs agree.
    if (audioClipEditor != nullptr && (juce::int64) audioClipEditor->clip.itemID.getRawID() == clipId)
        audioClipEditor->statusLabel.setText (text, juce::dontSendNotification);
}
