#pragma once

// What the file browser's rows and menus do to the project, with no browser in sight: a file's
// tempo read against the song's, a groove put on a clip, a groove taken out of the pool
// (daw/core/BrowserOps.cpp). The session window's browser callbacks forward to them.
#include <juce_core/juce_core.h>

#include <functional>

namespace tracktion::engine { class AudioClipBase; class Edit; class Engine; class MidiClip; }

namespace dawcore { class Session; }

namespace dawcore::browserops
{
    /** A file's tempo: from its name, else the tempo at which it lasts whole bars of four
        beats (1 to 32) closest to the song's, never read at more than about 1.5 times or less
        than about 2/3 of it, within 50 to 220 BPM; 0 when none (no edit, a file shorter than
        1.2 s or longer than a minute). */
    double bpmForFile (const tracktion::engine::Edit* edit, const juce::File& file, double seconds);

    /** What putting a groove on a clip did: the status line, and whether the audio clip's
        proxy renders are to be watched (its warp follows the groove). */
    struct GrooveApplied
    {
        juce::String line;
        bool audioRendering = false;
    };

    /** Puts the groove on the MIDI clip, else on the audio clip (full strength), as the step
        "set clip groove" unless an agent turn holds the undo step open. With neither clip (or
        no edit): the line asks for one to be selected. */
    GrooveApplied applyGroove (tracktion::engine::Edit* edit, tracktion::engine::MidiClip* midi,
                               tracktion::engine::AudioClipBase* audio, const juce::String& name);

    /** Takes the groove out of the engine's pool unless clips of the edit still use it; the
        status line says which. `removed` says whether it went. */
    juce::String deleteGroove (tracktion::engine::Engine& engine, tracktion::engine::Edit* edit, const juce::String& name,
                               bool& removed);

    /** A sampler instrument made of an audio file: a new instrument track named after the
        file (its chain node registered), the file loaded into its sampler
        (instrument.load_sample), the track shown (the host's `tracksChanged`) and selected,
        and the status line saying it was added or why the sample was not loaded. Answers the
        new track's name; empty without an edit or when no track could be made. Message
        thread. */
    juce::String addSampler (Session&, const juce::File& file);

    /** An audio file the browser made the reference: kept for the errand "reference"
        (`TurnInputs::referencePath`), shown being loaded (the host's `referenceDoor`) and the
        errand started. False for a file that is not there, or when the errand could not
        start. Message thread. */
    bool setReference (Session&, const juce::File& file);

    /** The song's key the browser matches files against, as text ("A min"): the key the
        project sets, else the one the brain's readout heard; empty when neither knows one. */
    juce::String songKeyText (Session&);

    /** The rack presets saved on this computer (what rack.preset_load takes), read from disk
        on the first ask and kept by the session (`Session::rackPresetNames`) until
        rack.preset_save drops them; the browser and the snapshot list these. Message thread. */
    juce::StringArray rackPresetNames (Session&);

    /** Runs a command by key: the window's frame, or the session's. */
    using Runner = std::function<juce::var (const juce::String& key, const juce::var& args)>;
    /** The browser's "New edit": a new edit made (edit.new) and opened (edit.open with the id
        it answered), each through `run`; the line to show when the edit could not be made
        (nothing is opened then), else empty. */
    juce::String newEdit (const Runner& run);
}
