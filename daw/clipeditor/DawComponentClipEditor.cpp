// The window's side of the audio clip editor panel: its edits mapped to the clip commands, its
// colour, and the key match (daw/window/DawComponentEditors.cpp opens and closes it).
#include "daw/window/DawComponent.h"

#include "daw/clipeditor/AudioClipView.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/look/PelPalette.h"
#include "daw/snapshot/ArrangeRows.h"
#include "daw/timeline/ArrangeView.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/LoopInfo.h"
#include "engine/model/tempo/PitchSequence.h"
#include "engine/model/tempo/PitchSetting.h"
#include "engine/model/tempo/TempoSequence.h"

namespace te = tracktion::engine;

bool DawComponent::clipEditorEdit (const juce::String& key, const juce::var& value, bool sameGesture)
{
    juce::String trackName;
    int index = -1;

    if (audioClipEditorClip == nullptr || ! clipAddress (audioClipEditorClip.get(), trackName, index))
        return false;

    struct Mapping { const char* key; const char* command; const char* argument; };
    static constexpr Mapping mappings[] {
        { "pitch", "clip.pitch", "semitones" }, { "gain", "clip.gain", "gain_db" }, { "reverse", "clip.reverse", "reversed" },
        { "warp", "clip.warp", "on" }, { "loop", "clip.loop", "on" }, { "auto_pitch", "clip.auto_pitch", "on" },
    };

    const Mapping* mapping = nullptr;

    for (const auto& m : mappings)
        if (key == m.key)
            mapping = &m;

    if (mapping == nullptr)
        return false;

    auto* args = new juce::DynamicObject();
    juce::var holder (args);
    args->setProperty ("track", trackName);
    args->setProperty ("clip", index);

    if (sameGesture)
        args->setProperty ("same_gesture", true);

    args->setProperty (mapping->argument, value);

    // Following the key needs the clip's root: a file that knows none takes the song's key at
    // the clip's start.
    if (key == "auto_pitch" && (bool) value && edit != nullptr)
        if (auto* audio = dynamic_cast<te::AudioClipBase*> (audioClipEditorClip.get()); audio != nullptr && audio->getLoopInfo().getRootNote() < 0)
        {
            const auto beat = edit->tempoSequence.toBeats (audio->getPosition().getStart());
            args->setProperty ("root_note", ((edit->pitchSequence.getPitchAt (beat).getPitch() % 12) + 12) % 12);
        }

    return (bool) invokeChecked (dawcmd::idForKey (mapping->command), holder).getProperty ("ok", false);
}

juce::Colour DawComponent::clipEditorColour()
{
    auto* track = audioClipEditorClip != nullptr ? audioClipEditorClip->getTrack() : nullptr;

    if (track == nullptr || arrangeView == nullptr || edit == nullptr)
        return PelPalette::accent;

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
    if (audioClipEditor != nullptr && (juce::int64) audioClipEditor->clip.itemID.getRawID() == clipId)
        audioClipEditor->statusLabel.setText (text, juce::dontSendNotification);
}
