#pragma once

#include "daw/content/SampleFinish.h"
#include "daw/content/SoundFactoryRecords.h"

#include <atomic>
#include <memory>
#include <vector>

namespace dawsession { struct MusicalKey; }
namespace soundfactory { struct PlanContext; }

/** Adding rendered sounds to a sample pack: the planning of a pack.add call (names, folders
    and the checks that keep the browser reading a file's tempo and key right), and its
    finishing on the sound factory's thread with the merge into the manifest. */
namespace samplepacks
{
    /** One sound of a pack.add call. */
    struct SoundEntry
    {
        /** The sound's name, trimmed. */
        juce::String name;
        /** The kind's word ("boom" for "808"). */
        juce::String kind;
        juce::String source;
        /** Loops: the key token when a key was given. */
        juce::String key;
        bool loop = false;
        /** Loops: the tail is folded ("wrap") rather than cut. */
        bool wrapTail = true;
        int loopBeats = 0;
        /** One-shots of a pitched kind played at a single pitch: that note; else -1. */
        int rootNote = -1;
        /** Loops with a key: the tonic's pitch class (C = 0); else -1. */
        int keyTonic = -1;
        double bpm = 0.0;
        juce::File wavFile;
        juce::File presetFile;
        /** wavFile relative to the pack folder. */
        juce::String packPath;
        /** presetFile relative to the pack folder; emptied when no preset is written. */
        juce::String presetPath;
        juce::var notes;
        juce::StringArray leftOut;

        bool written = false;
        juce::String error;
        samplefinish::Report report;
        /** The hidden sibling the finished file is written to before it is put in place. */
        juce::File incomingFile;
    };

    /** One pack.add call, shared by the command, the reply builder and the completion. */
    struct AddJob
    {
        juce::File packDir;
        bool overwriteAllowed = false;
        std::vector<SoundEntry> sounds;
    };

    /** Checks a pack.add call and fills the plans and the job; empty when accepted, else the
        refusal. Message thread; writes nothing. */
    juce::String planAdd (const juce::var& args, soundfactory::PlanContext& context,
                          std::vector<soundfactory::Plan>& plans, AddJob& job);

    /** The plan's first 64 notes as [pitch, startBeat, lengthBeats, velocity] arrays. */
    juce::var notesVar (const soundfactory::Plan& plan);

    /** A key as file names carry it ("Am", "F#maj", "Bbm", "Cmaj"); empty for a text that
        names no key. Fills `key` when given. */
    juce::String keyToken (const juce::String& text, dawsession::MusicalKey* key = nullptr);

    /** The file name of a sound, without ".wav". */
    juce::String fileStem (const juce::String& kind, const juce::String& name, bool isLoop, double bpm,
                           const juce::String& keyToken, int rootNote);

    /** Why the browser would read the stem's tempo or key wrong; empty when it reads right. */
    juce::String nameReadsWrong (const juce::String& stem, bool isLoop, double bpm, const juce::String& keyToken);

    /** The folder under "Loops/" that loops of the kind go in. */
    juce::String loopFolderFor (const juce::String& kind);

    /** The names a pack.add or pack.multisample call with "overwrite": true would replace,
        as the manifest stores them: the instrument of "name" (a call without "sounds"), else
        the sounds of the call's names, each once. Empty without overwrite and when the pack
        or its manifest cannot be read. Message thread. */
    juce::StringArray namesAddWouldReplace (const juce::var& args);

    /** The reply builder of a pack.add job, on the sound factory's thread: finishes every
        render into its place in the pack with its preset file. Void when the job was
        cancelled. */
    juce::var finishAdd (const std::shared_ptr<AddJob>& job, const std::vector<soundfactory::Plan>& plans,
                         const std::vector<soundfactory::Rendered>& rendered, int tookMs,
                         const std::atomic<bool>& cancelRender);

    /** Records the sounds the job added in the pack's manifest; message thread. Empty on
        success or when there was nothing to merge, else the message. */
    juce::String mergeAdd (const AddJob& job);
}
