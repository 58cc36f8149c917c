#pragma once

#include "daw/look/SpokenZones.h"
#include "daw/session/DawTakeHold.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <unordered_set>
#include <utility>
#include <vector>

namespace tracktion::engine
{
class Edit;
class MidiClip;
class MidiNote;
class MidiControllerEvent;
class AudioTrack;
class Selectable;
}

/** The editor of one MIDI clip in the session window's lower editor panel: a header with
    the grid, FOLD and SCALE chips, the bar ruler and loop strip, the key column with its
    note ruler, the note grid (chromatic pitches, drum-pad rows or the folded pitches in use)
    and the controller lane at the bottom. It reads the edit, the clip, the tempo sequence
    and the transport afresh on every paint, mouse and timer event and keeps no copy of the
    notes. Message thread only. */
class PianoRollView : public juce::Component,
                      public juce::TooltipClient,
                      private juce::Timer
{
public:
    PianoRollView (tracktion::engine::Edit&, tracktion::engine::MidiClip&);
    ~PianoRollView() override;

    /** Asks the window to close the roll (the close glyph, and the timer once the clip lost its track). */
    std::function<void()> onClose;
    /** Called with the pitch each time the roll starts auditioning a note. */
    std::function<void (int)> onNoteAudition;
    /** Whether the window's computer MIDI keyboard takes the plain keys. */
    std::function<bool()> isBusy;

    /** Gives the note-names and audition switches the palette's accent when on and repaints
        the roll in the palette (again at a theme change). */
    void applyColours();

    /** The invisible zones a screen reader speaks the notes by. */
    dawui::SpokenZoneLayer spokenZones;
    juce::uint32 lastZoneSyncMs = 0;
    /** Refuses playhead and loop moves while a take is being recorded. */
    dawsession::TakeHold takeHold;

    tracktion::engine::Edit& edit;
    tracktion::engine::MidiClip& clip;

    struct DrumRow { int pitch = 0; juce::String name; };

    /** A header switch: a label, lit when on, and a click action. */
    struct Chip : public juce::Component, public juce::SettableTooltipClient
    {
        ~Chip() override = default;
        void mouseEnter (const juce::MouseEvent&) override   { repaint(); }
        void mouseExit (const juce::MouseEvent&) override    { repaint(); }
        void mouseUp (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;

        juce::String label;
        bool on = false;
        bool valueStyle = false;
        std::function<void()> onClick;
    };

    /** The audition switch of the key column (a headphones glyph). */
    struct CueToggle : public juce::Button
    {
        explicit CueToggle (const juce::String& name) : juce::Button (name) {}
        ~CueToggle() override = default;
        void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    };

    struct BarRef { double start = 0.0, length = 4.0; int number = 1; };
    struct RulerLabel { int pitch = 0; float y = 0.0f; bool showName = false; };
    struct GridDiv { const char* label; double quarters; };
    /** A selected note as it was when a gesture began; every drag step places from these. */
    struct DragRef
    {
        tracktion::engine::MidiNote* note = nullptr;
        double startRoll = 0.0, length = 0.0;
        int pitch = 0, velocity = 0;
    };

    /** The grid divisions of the menu, in menu order. */
    static const std::array<GridDiv, 9> gridDivs;

    std::vector<DrumRow> drumRows;
    std::vector<std::pair<int, juce::String>> foldRows;
    bool foldOn = false;
    int rowScroll = 0;
    std::vector<BarRef> bars;
    double barBeats = 4.0;
    int drumPollTicks = 0, foldPollTicks = 0;

    juce::TextButton closeButton { juce::String::fromUTF8 ("\xc3\x97") };
    Chip gridChip, foldChip, scaleChip;
    bool scaleOn = true;
    juce::TextButton namesButton { "Aa" };
    CueToggle auditionToggle { "audition" };
    bool noteNamesOn = true;
    bool auditionOn = true;
    int auditionPitch = -1;
    int flashPitch = -1;
    int releasePitch = -1;
    int releaseTicks = 0;
    juce::WeakReference<tracktion::engine::Selectable> auditionTrack;
    int drumMissTicks = 0;
    bool keyAudition = false;

    // View state.
    double hZoom = 1.0;
    double scrollBeats = 0.0;
    int topPitch = 72;
    double topPitchFrac = 0.0;
    int centrePitch = 60;
    bool centred = false;
    double gridBeats = 0.25;
    double lastNoteLength = 0.0;
    int hoverPitch = -1;
    tracktion::engine::MidiNote* hoverNote = nullptr;
    int laneController = -1;
    bool laneResizing = false;
    bool marqueeActive = false;
    bool rulerScrub = false;
    bool noteRulerDrag = false;
    bool noteRulerHover = false;
    bool seekOnRelease = false;
    bool velocitySweep = false;
    bool gestureLost = false;
    tracktion::engine::MidiNote* dragNote = nullptr;
    tracktion::engine::MidiNote* velocityNote = nullptr;
    juce::Point<float> pressPoint, dragPoint;
    juce::Array<tracktion::engine::MidiNote*> selection;
    juce::Array<tracktion::engine::MidiNote*> selectionAtPress;
    juce::Array<DragRef> dragRefs;
    std::unordered_set<const tracktion::engine::MidiNote*> liveNotes;
    bool noteGestureOpen = false;
    bool resizingEnd = false, trimmingStart = false;
    double dragGrabOffset = 0.0;
    int loopEdgeHover = 0;
    tracktion::engine::MidiControllerEvent* dragCcEvent = nullptr;
    float laneResizeStartY = 0.0f;
    int laneResizeStartHeight = 70;
    bool velocityGroup = false;
    float noteRulerStartX = 0.0f;
    double noteRulerStartZoom = 1.0, noteRulerAnchorPitch = 60.0;
    double scrubStartBeat = 0.0, scrubStartZoom = 1.0;
    float scrubStartY = 0.0f;
    bool scrubMoved = false;
    bool loopGestureMoved = false;
    double loopAnchorBeat = 0.0, loopPressBeat = 0.0, loopBraceStartAtPress = 0.0, loopBraceEndAtPress = 0.0;
    double vZoom = 1.0;
    double wheelRowRemainder = 0.0;
    int loopGesture = 0;
    juce::int64 loopKey = -1;
    double lastPlayheadSec = -1.0;
    /** The clip's place and extent as last seen by the timer (start, end, offset, loop start and
        length in beats, looping): a change from outside (the arrangement, a command, undo)
        repaints the roll with the clip's new length. */
    std::array<double, 6> clipShape {};

    /** The lane height shared by every roll of the process (the window keeps it stored). */
    static int& laneHeightRef();

    /** Seams of the timer: the mouse buttons held right now and the millisecond counter. */
    std::function<bool()> mouseButtonsHeld;
    std::function<juce::uint32()> millisecondCounter;
    /** Counts the layouts the row polls asked for. */
    int relayoutCount = 0;

    //==============================================================================
    // Modes and beat spaces.
    bool rowsMode() const;
    int rowCount() const;
    int rowPitch (int row) const;
    double contentBeats() const;
    double pixelsPerBeat() const;
    double contentOffset() const;
    double rollToSeq (double rollBeat) const;
    double noteStartRoll (const tracktion::engine::MidiNote&) const;
    double noteEndRoll (const tracktion::engine::MidiNote&) const;
    double rollBeatToClipBeat (double rollBeat) const;
    float beatToX (double rollBeat) const;
    double xToBeat (float x) const;
    float pitchTopY (int pitch) const;
    double rowHF() const;
    int rowHInt() const;
    bool pitchVisible (int pitch) const;
    int lowestVisiblePitch() const;
    int keyColumnPitchAtY (float y) const;
    int foldRowAtY (float y) const;
    int foldRowsVisible() const;
    int laneH() const;
    juce::Rectangle<int> gridArea() const;
    juce::Rectangle<int> velArea() const;
    std::pair<double, double> loopBraceRollBeats() const;
    double playheadRollBeat() const;
    bool transportInsideClip() const;
    bool isSlotClip() const;
    void seekToBeat (double rollBeat);
    void clampView();
    void setTopPitchF (double topValue);
    /** The root pitch class of the project's key at the clip's start, or -1 with no key set. */
    int scaleRoot() const;
    bool inScale (int pitch) const;
    bool keyIsSet() const;
    tracktion::engine::AudioTrack* auditionAudioTrack() const;
    int auditionChannel() const;
    void foldAction();

    // Rows.
    bool readDrumRows();
    void rebuildFoldRows();
    void refreshDrumRowsIfChanged();
    void refreshFoldRowsIfChanged();
    void leaveDrumMode();

    // Zoom, scroll and wheel.
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void mouseMagnify (const juce::MouseEvent&, float scaleFactor) override;
    void applyWheelBody (juce::Point<float> position, bool zoomModifier, bool alt, bool shift, float deltaX, float deltaY,
                         bool isSmooth, bool isInertial);
    void zoomAround (float x, double factor);
    void zoomVerticalAround (float y, double factor);
    void zoomToNotes();
    void fitRowsToNotes();
    double maxHZoom() const;

    // Grid menu, timer and tooltips.
    /** The value in beats of a grid division row (0-based). */
    double gridDivBeats (int row) const;
    void showGridMenu();
    /** The menu of the grid chip, ticked for the current grid (ids 1 to 9). */
    juce::PopupMenu gridMenu() const;
    void chooseGridDiv (int itemId);
    juce::String gridText() const;
    void timerCallback() override;
    juce::String getTooltip() override;
    juce::String tooltipAt (juce::Point<int>) const;
    /** Rebuilds the spoken zones of the notes when they are wanted. */
    void syncSpokenZones();
    /** The spoken text of a note's zone. */
    juce::String spokenNote (const tracktion::engine::MidiNote&) const;

    // Painting.
    void paint (juce::Graphics&) override;
    void paintNoteRuler (juce::Graphics&);
    std::vector<RulerLabel> noteRulerLabels() const;
    void rebuildBars (double endBeat);
    BarRef barAt (double beat) const;
    juce::String rulerLabel (double beat) const;
    juce::String modeLabel() const;
    void repaintNoteBar (tracktion::engine::MidiNote*);
    void flashRow (int pitch);

    void resized() override;

    //==============================================================================
    // Note gestures and selection (PianoRollNotes.cpp).
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    /** Opens a named undo step of a gesture or key (joins the agent's turn while one runs). */
    void openEditStep (const juce::String& name);
    tracktion::engine::MidiNote* noteAt (juce::Point<float>, bool* rightEdge = nullptr, bool* leftEdge = nullptr) const;
    void selectOnly (tracktion::engine::MidiNote*);
    void pruneSelection();
    void selectAllNotes();
    void captureDragRefs();
    /** The index of the pitch's row in rows mode, or -1. */
    int rowIndexOf (int pitch) const;
    void applyGroupMove (const DragRef& anchor, int pitchDelta, double anchorStartRoll);
    void applyGroupResize (const DragRef& anchor, double anchorLength);
    void applyGroupTrimLeft (const DragRef& anchor, double anchorStartRoll);
    int pitchDeltaFor (const DragRef& anchor, float y) const;
    double clampTimeDelta (double delta, double minStart, double maxEnd) const;
    int clampPitchDelta (int delta, int minPitch, int maxPitch) const;
    int snapPitchToScale (int pitch) const;
    double snapBeat (double beat, bool free) const;
    tracktion::engine::MidiNote* addNoteAt (int pitch, double rollBeat, bool free);
    void deleteNote (tracktion::engine::MidiNote*);
    void endNoteGesture();
    bool gesturePointersLive();
    /** Clears every gesture flag and record (the release's and the timer's reset). */
    void resetGestureState();
    void refreshHoverAt (juce::Point<float>);
    void refreshHoverUnderPointer();
    void clearHover();

    // Keys (PianoRollKeys.cpp).
    bool keyPressed (const juce::KeyPress&) override;

    // Overlaps and audition (PianoRollAudition.cpp).
    void resolveOverlaps (const juce::Array<tracktion::engine::MidiNote*>& preferred);
    /** Settles every overlap with no note preferred (the bare quantize calls it). */
    void normaliseOverlaps();
    void resolveCcOverlaps (tracktion::engine::MidiControllerEvent*);
    void audition (int pitch, int velocity);
    /** Releases the sounding audition note into the repeated note-off. */
    void endAudition();

    // Velocity and controller lanes (PianoRollLanes.cpp).
    static const std::vector<std::pair<int, juce::String>>& laneModes();
    std::vector<std::pair<int, juce::String>> laneMenuModes() const;
    juce::PopupMenu laneMenu() const;
    void showLaneMenu();
    void chooseLaneMode (int itemId, const std::vector<std::pair<int, juce::String>>& entries);
    juce::String laneLabel() const;
    juce::Array<tracktion::engine::MidiControllerEvent*> laneEvents() const;
    juce::Path ccLanePath (const juce::Array<tracktion::engine::MidiControllerEvent*>&) const;
    tracktion::engine::MidiControllerEvent* ccEventNear (float x) const;
    double ccSnappedBeat (const juce::MouseEvent&) const;
    int ccYToVal (float y) const;
    /** The lane's value fraction 0..1 at a y. */
    double laneFractionAtY (float y) const;
    int velocityAtY (float y) const;
    tracktion::engine::MidiNote* nearestNoteByStart (float x, float y) const;
    void applyVelocityAtY (float y);
    void setVelFromY (tracktion::engine::MidiNote*, float y);
    void lanePress (const juce::MouseEvent&);
    void laneDrag (const juce::MouseEvent&);
    void laneResizeDrag (float y);

    // Loop strip, ruler and note ruler (PianoRollNavigation.cpp).
    void beginLoopGesture (const juce::MouseEvent&);
    void loopDrag (const juce::MouseEvent&);
    void applyLoopDrag (double rollBeat, bool snapped);
    void setLoopBeats (double startRoll, double endRoll);
    void loopClick();
    void beginRulerScrub (juce::Point<float>);
    void applyRulerScrub (float x, float y);
    void beginNoteRulerDrag (juce::Point<float>);
    void applyNoteRulerDrag (juce::Point<float>);

    /** Note-offs that outlive a closed roll: each repeats its pitch's note-off at 30 Hz for
        its ticks, then deletes itself. Every live one is listed process-wide, so that the
        application's shut-down and the window's teardown and edit switch can end them. */
    static void startLateNoteOff (tracktion::engine::AudioTrack&, int channel, int pitch, int ticks);
    /** Sends each live late note-off's remaining note-off (while its track exists) and deletes it. */
    static void flushLateNoteOffs();
    /** How many late note-offs are live. */
    static int liveLateNoteOffs();

private:
    juce::int64 currentLoopKey() const;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PianoRollView)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PianoRollView)
};
