#pragma once

#include "TempoSetting.h"
#include "TimeSigSetting.h"
#include "TreeChildListener.h"
#include "engine/model/automation/CurveLaw.h"

#include <memory>
#include <mutex>
#include <vector>

namespace tracktion::engine::tempo { class Sequence; }

namespace tracktion::engine
{
/** A position as bars and beats: whole bars from 0, the beats into that bar, and the
    time signature of the bar. */
struct BarsAndBeats
{
    int bars = 0;
    BeatDuration beats;
    int numerator = 4;
    int denominator = 4;

    int getWholeBeats() const            { return (int) std::floor (beats.inBeats()); }
    double getFractionalBeats() const    { return beats.inBeats() - std::floor (beats.inBeats()); }
};

/** The edit's tempo and time-signature map ("TEMPOSEQUENCE" of the edit's state): tempo
    points with ramps between them, and time signatures. Converts between seconds, beats and
    bars; the conversions are closed-form and exact inverses of each other.

    Beats are the map's own: one beat is one note of the time signature's denominator, and
    the tempo counts those beats per minute. */
class TempoSequence : private TreeChildListener
{
public:
    /** The map in the child "TEMPOSEQUENCE" of a parent tree, created when missing; an
        empty map gets a first tempo and time signature. Neither creation is undoable. */
    TempoSequence (juce::ValueTree parentState, juce::UndoManager*);

    /** The edit's map: its state's "TEMPOSEQUENCE", changed through the edit's undo manager. */
    template <typename EditType>
        requires requires (EditType& e) { e.state; e.getUndoManager(); }
    explicit TempoSequence (EditType& edit)
        : TempoSequence (edit.state, &edit.getUndoManager()) {}

    ~TempoSequence() override = default;

    TempoSequence (const TempoSequence&) = delete;
    TempoSequence& operator= (const TempoSequence&) = delete;

    juce::ValueTree state;
    juce::UndoManager* getUndoManager() const       { return undoManager; }

    //==============================================================================
    int getNumTempos() const                         { return tempos.size(); }
    TempoSetting* getTempo (int index) const         { return tempos[index].get(); }
    const juce::ReferenceCountedArray<TempoSetting>& getTempos() const  { return tempos; }

    /** The tempo point in force at a time or beat (the first one before the map starts). */
    TempoSetting& getTempoAt (TimePosition) const;
    TempoSetting& getTempoAt (BeatPosition) const;

    /** Adds a tempo point at the beat of a time, keeping the tempo and curve in force there;
        a point already at that beat is returned instead. Null for a time before the start
        or not a number. */
    TempoSetting::Ptr insertTempo (TimePosition);
    TempoSetting::Ptr insertTempo (BeatPosition, double bpm, float curve);

    /** Removes a tempo point; the first one stays. Without remapEdit the edit's contents
        keep their seconds instead of their beats (see setEditRemapper). */
    void removeTempo (int index, bool remapEdit);

    //==============================================================================
    int getNumTimeSigs() const                       { return timeSigs.size(); }
    TimeSigSetting* getTimeSig (int index) const     { return timeSigs[index].get(); }
    const juce::ReferenceCountedArray<TimeSigSetting>& getTimeSigs() const  { return timeSigs; }

    TimeSigSetting& getTimeSigAt (TimePosition) const;
    TimeSigSetting& getTimeSigAt (BeatPosition) const;

    /** Adds a time signature at the start of the bar that holds a time, as the signature in
        force there; one already at that bar line is returned instead. */
    TimeSigSetting::Ptr insertTimeSig (TimePosition);

    /** Adds a time signature at exactly a beat (one already there is returned instead). */
    TimeSigSetting::Ptr insertTimeSig (BeatPosition);

    /** Removes a time signature; the first one stays. */
    void removeTimeSig (int index);

    //==============================================================================
    BeatPosition toBeats (TimePosition) const;
    TimePosition toTime (BeatPosition) const;
    BeatRange toBeats (TimeRange r) const            { return { toBeats (r.getStart()), toBeats (r.getEnd()) }; }
    TimeRange toTime (BeatRange r) const             { return { toTime (r.getStart()), toTime (r.getEnd()) }; }

    BarsAndBeats toBarsAndBeats (TimePosition) const;
    BarsAndBeats toBarsAndBeats (BeatPosition) const;
    BeatPosition toBeats (BarsAndBeats) const;
    TimePosition toTime (BarsAndBeats b) const       { return toTime (toBeats (b)); }

    /** The tempo at a time, following ramps. */
    double getBpmAt (TimePosition) const;
    double getBpmAt (BeatPosition b) const           { return getBpmAt (toTime (b)); }
    double getBeatsPerSecondAt (TimePosition t) const { return getBpmAt (t) / 60.0; }

    /** A fixed copy of the map as it is now, for the audio thread (see tempo::Sequence).
        The same copy is answered until the map changes. Any thread: the copy is made on the
        message thread as the map changes, and another thread (a plug-in prepared for a clip's
        render) gets the one made last. */
    std::shared_ptr<const tempo::Sequence> getInternalSequence() const;

    //==============================================================================
    /** Keeps the edit's contents on their beats when the map changes: the edit sets one.
        Any change of the map's timing (a verb here, a setting's setter, a direct change of
        the tree) calls it synchronously, inside the transaction of the change: first
        savePreChangeState while this sequence still answers with the map as it was, then
        remapEdit with the new map. Undo and redo do not call it (the transaction restores
        the contents itself), nor do changes that leave every time where it was (e.g. a
        time signature: beats and seconds are the same under any signature). */
    struct EditRemapper
    {
        virtual ~EditRemapper() = default;
        virtual void savePreChangeState (TempoSequence&) = 0;
        virtual void remapEdit (TempoSequence&) = 0;
    };

    void setEditRemapper (EditRemapper* r)           { editRemapper = r; }

    /** While one exists, changes of the map leave the edit's contents at their seconds. */
    struct ScopedNoEditRemap
    {
        explicit ScopedNoEditRemap (TempoSequence& s) : seq (s), was (s.remapSuppressed) { seq.remapSuppressed = true; }
        ~ScopedNoEditRemap()                          { seq.remapSuppressed = was; }
        TempoSequence& seq;
        const bool was;
    };

private:
    struct TempoSection
    {
        double startBeat = 0, startTime = 0, beatLength = 0, timeLength = 0;
        double bpm = 0, endBpm = 0, area = 0;   // area: mean bpm over the section
        double curve = 0;
        bool isStep = true, isLast = true;
        curvelaw::Shape shape;                   // over x = 0..1 of the section's time
    };

    struct SigSection
    {
        double startBeat = 0;
        int startBar = 0, numerator = 4, denominator = 4;
        TimeSigSetting* setting = nullptr;
    };

    juce::UndoManager* undoManager = nullptr;
    juce::ReferenceCountedArray<TempoSetting> tempos;
    juce::ReferenceCountedArray<TimeSigSetting> timeSigs;
    juce::ReferenceCountedArray<TempoSetting> removedTempos;      // kept for callers that hold them
    juce::ReferenceCountedArray<TimeSigSetting> removedTimeSigs;
    std::vector<TempoSection> sections;
    std::vector<SigSection> sigSections;
    EditRemapper* editRemapper = nullptr;
    bool remapSuppressed = false, remapping = false;
    mutable TempoSetting::Ptr fallbackTempo;
    mutable TimeSigSetting::Ptr fallbackTimeSig;
    // The copy of the map the other threads read: replaced whole, under the lock.
    mutable std::mutex internalLock;
    std::shared_ptr<const tempo::Sequence> internalSequence;

    /** Makes the copy of the map as it is now and hands it out from here on. */
    void publishInternalSequence();
    TempoSetting* getFallbackTempo() const;
    TimeSigSetting* getFallbackTimeSig() const;

    void ensureDefaults();
    void syncObjects();
    void rebuildSections();
    bool shouldRemapEdit() const;
    static bool sameTiming (const std::vector<TempoSection>&, const std::vector<TempoSection>&);
    void remapEditAcross (std::vector<TempoSection> before, std::vector<SigSection> beforeSigs);
    const TempoSection& sectionForTime (double) const;
    const TempoSection& sectionForBeat (double) const;
    const SigSection& sigSectionForBeat (double) const;
    static double areaTo (const TempoSection&, double x);
    static double xForArea (const TempoSection&, double area);

    void childListChanged() override;
    void childPropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
};
}
