#pragma once

#include "daw/content/SampleFinish.h"
#include "daw/content/SoundFactoryRecords.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace soundfactory { struct PlanContext; }

/** Multisample instruments in a sample pack: one synth sound rendered at evenly spaced root
    notes, finished into zone files that all get one common gain (so the patch's own balance
    across the keys survives), with the patch's preset file beside them and an entry in the
    pack's manifest. */
namespace samplepacks
{
    /** One zone of an instrument. */
    struct ZoneEntry
    {
        /** The note the zone is rendered at. */
        int rootNote = 60;
        /** The keys the zone plays. */
        int loNote = 0;
        int hiNote = 127;
        /** The zone's file: the pack folder joined with packPath. */
        juce::File wavFile;
        /** The hidden sibling the zone is first written to; none once it is in place. */
        juce::File incomingFile;
        /** The zone file's path inside the pack. */
        juce::String packPath;
        samplefinish::Report report;
    };

    /** The state of one pack.multisample job between planning, finishing (on the sound
        factory's thread) and merging (on the message thread); shared, never used by two
        threads at once. */
    struct MultiJob
    {
        juce::File packDir;
        /** packDir joined with folderPath. */
        juce::File instrumentDir;
        /** packDir joined with presetPath. */
        juce::File presetFile;
        /** The name, trimmed. */
        juce::String instrumentName;
        /** "track:" or "preset:" and its name (" + patch" when a patch lies over it), or "patch". */
        juce::String sourceText;
        /** "Instruments/" and the name. */
        juce::String folderPath;
        /** Emptied when no preset file was written. */
        juce::String presetPath;
        bool overwriteAllowed = false;
        /** Lowest root first. */
        std::vector<ZoneEntry> zones;
        bool succeeded = false;
        juce::String failure;
        /** The gain every zone received. */
        double gainDb = 0.0;
        /** 2 when the zones were kept stereo, else 1. */
        int channelCount = 0;
    };

    /** The value rounded to that many decimals, halves away from zero (as replies and
        manifests write levels and lengths). */
    double roundToDecimals (double value, int decimals);

    /** A note's name with sharps and middle C (60) in octave 3: 60 is C3, 61 C#3, 0 C-2. */
    juce::String noteName (int note);

    /** The planner's layout of an instrument: the job's folder and preset paths under the
        pack folder, and one zone per root from loNote every stepSemitones up to hiNote, whose
        key ranges cover 0..127 without gaps (each zone reaches halfway to its neighbours),
        each with its file. The caller has checked the range and the zone count. */
    void layOutInstrument (MultiJob&, const juce::File& packDir, const juce::String& name, int loNote, int hiNote,
                           int stepSemitones);

    /** Finishes the rendered zones into the instrument folder (the sound factory's reply
        builder of pack.multisample): reads each render back, shapes it as a one-shot, keeps
        every zone stereo when one needs it (else folds them all to mono), levels all with
        the gain that brings the loudest zone's true peak to -1 dBTP, writes them as hidden
        incoming files, sets the folder's older audio aside under hidden names, moves the
        zones into place (putting the older audio back when that fails, else sending it to
        the Trash) and writes the preset file of the first render's patch. A folder that
        leads out of the pack is never written into. Answers the command's reply, or
        a void value when cancel was seen (then no incoming file is left). */
    juce::var finishMultisample (const std::shared_ptr<MultiJob>& job, const std::vector<soundfactory::Plan>& plans,
                                 const std::vector<soundfactory::Rendered>& rendered, int renderMs,
                                 const std::atomic<bool>& cancel);

    /** Checks a pack.multisample call, lays out its zones and fills one plan per zone and
        the job; empty when accepted, else the refusal. Message thread; writes nothing. */
    juce::String planMultisample (const juce::var& args, soundfactory::PlanContext& context,
                                  std::vector<soundfactory::Plan>& plans, MultiJob& job);

    /** Writes a finished instrument's entry into the pack's manifest (replacing one of the
        same name) and unmarks the pack as finished; message thread. Empty when done or when
        the job did not succeed, else the message. */
    juce::String mergeMultisample (const MultiJob&);

    /** For tests: asked before each zone is put in place (by its index); false makes that
        placing fail. Empty restores the real placing. */
    void setZonePlacingHookForTesting (std::function<bool (size_t zoneIndex)> allow);

    /** Writes a synth preset file {"quorvel": "vessom-preset", "format": 1, "author",
        "description", "tags": [tag], "patch"}; false when the patch is not an object or the
        file could not be written. Any thread. */
    bool writePresetFile (const juce::File&, const juce::var& patch, const juce::String& description, const juce::String& tag);
}
