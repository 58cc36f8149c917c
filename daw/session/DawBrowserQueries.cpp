// The song facts the file browser asks the session window for.
#include "daw/session/DawBrowserQueries.h"

#include "daw/app/StoredIds.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/Engine.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/groove/GrooveTemplate.h"
#include "engine/model/groove/GrooveTemplateManager.h"

namespace te = tracktion::engine;

namespace
{
    /** The groove a clip uses: a MIDI clip's template, an audio clip's stored name. */
    juce::String grooveOfBrowserClip (te::Clip& clip)
    {
        // The clip's kind decides where the name is read: a MIDI clip is asked directly, an audio
        // clip's name comes from a property on its state. Other clips give an empty name.
        if (auto* midi = dynamic_cast<te::MidiClip*> (&clip))
            return midi->getGrooveTemplate();

        if (dynamic_cast<te::AudioClipBase*> (&clip) != nullptr)
            return clip.state.getProperty (storedids::grooveName).toString();

        return {};
    }

    // The visitor is called once per clip, also with an empty name for a clip without a groove, so
    // visitors must cope with empty names and repeats.
    template <typename Visit>
    void forEachClipGroove (te::Edit& edit, Visit&& visit)
    {
        for (auto* track : te::getAudioTracks (edit))
            for (auto* clip : track->getClips())
                if (clip != nullptr)
                    visit (grooveOfBrowserClip (*clip));
    }
}

dawsession::MusicalKey dawsession::keyFromText (const juce::String& text)
{
    const auto trimmed = text.trim();

    if (trimmed.isEmpty())
        return {};

    // The whole text goes first so that a mode word counts: "A min" is tried as "Amin". Trying the
    // first word first would pass just "A" and lose the mode.
    if (const auto whole = keyFromToken (trimmed.removeCharacters (" "), false); whole.isKey())
        return whole;

    return keyFromToken (trimmed.upToFirstOccurrenceOf (" ", false, false), true);
}

juce::StringArray dawsession::groovesInUse (te::Edit& edit)
{
    juce::StringArray names;
    forEachClipGroove (edit, [&names] (const juce::String& name)
    {
        // The comparison is case-sensitive, so two names that differ in case are both listed.
        if (name.isNotEmpty())
            names.addIfNotAlreadyThere (name);
    });
    return names;
}

juce::String dawsession::grooveShape (te::Engine& engine, const juce::String& name)
{
    const auto* groove = engine.getGrooveTemplateManager().getTemplateByName (name);

    if (groove == nullptr || groove->isEmpty())
        return {};

    // A subdivision without a word of its own is written as a number: 5 notes per beat gives
    // "5/beat".
    const int perBeat = groove->getNotesPerBeat();
    const juce::String word = perBeat == 2 ? "8ths"
                            : perBeat == 3 ? "8th triplets"
                            : perBeat == 4 ? "16ths"
                            : perBeat == 6 ? "16th triplets"
                            : perBeat == 8 ? "32nds"
                                           : juce::String (perBeat) + "/beat";
    // The separator is a non-ASCII character spelled as UTF-8 bytes, so it has to be decoded
    // explicitly.
    return word + juce::String::fromUTF8 (" \xc2\xb7 ") + juce::String (groove->getNumberOfNotes());
}

int dawsession::clipsUsingGroove (te::Edit& edit, const juce::String& name)
{
    // Clips without a groove are visited with an empty name; without this return an empty query
    // would count them.
    if (name.isEmpty())
        return 0;

    int count = 0;
    forEachClipGroove (edit, [&count, &name] (const juce::String& used)
    {
        if (used == name)
            ++count;
    });
    return count;
}
