#pragma once

#include "daw/core/ArrangeModes.h"
#include "daw/core/ArrangeSelection.h"
#include "daw/core/ClipClipboard.h"
#include "daw/core/ClipOps.h"
#include "daw/look/InlineRename.h"
#include "daw/look/SpokenZones.h"
#include "daw/look/TimerPace.h"
#include "daw/session/DawAutomationRegions.h"
#include "daw/session/DawLauncherCapture.h"
#include "daw/session/DawTakeHold.h"
#include "daw/timeline/LaneLayout.h"
#include "daw/timeline/LiveMidi.h"
#include "daw/timeline/WavePaint.h"

#include "engine/core/TimeTypes.h"
#include "engine/model/AutomatableParameter.h"
#include "engine/model/Plugin.h"
#include "engine/model/EditItemID.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/tempo/TempoSetting.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <optional>
#include <vector>

namespace tracktion::engine
{
class AudioClipBase;
class AudioTrack;
class Clip;
class MidiClip;
class StepClip;
class DeviceChainPlugin;
class TempoSetting;
class Edit;
class SmartThumbnail;
class WaveAudioClip;
}

/** Where clips released on rows go: per row a lane's track (none for a group head or a
    new-track row) and the new track's index (-1 for a lane). */
struct ArrangeDropPlan
{
    juce::Array<tracktion::engine::AudioTrack*> tracks;
    juce::Array<int> newTrackIndex;
};

/** The arrangement view: the timeline of lanes and clips. It reads the edit directly and
    keeps only a cache of its lanes and clip boxes, rebuilt after each of its own edits and
    whenever a cheap fingerprint of the edit's tracks and clips moves. It carries out the
    clip commands of the interpreter (a clip is named by a track text and its index in the
    track's clip list), each as one named user-edit step. Message thread only. */
class ArrangeView : public juce::Component,
                    public juce::FileDragAndDropTarget,
                    public juce::DragAndDropTarget,
                    private juce::Timer
{
public:
    /** A view of the edit's lanes; its editing modes are `sharedModes` and its time selection
        and time clipboard `sharedSelection` when given (the session's, so that they outlive a
        rebuild of the view and commands reach them without it), else its own. */
    ArrangeView (tracktion::engine::Edit&, juce::StringArray laneNames, LaneLayout&, dawcore::ArrangeModes* sharedModes = nullptr,
                 dawcore::ArrangeSelection* sharedSelection = nullptr);
    ~ArrangeView() override;

    //==============================================================================
    /** The record of one audio clip on a lane. */
    struct ClipBox
    {
        ClipBox();
        ~ClipBox();

        int lane = -1;
        /** Held, so that a clip that left its track is never freed (nor its address reused)
            while the view keeps its box. */
        juce::ReferenceCountedObjectPtr<tracktion::engine::AudioClipBase> clip;
        /** The waveform's peaks, read in the background; the view repaints as they come. */
        std::unique_ptr<tracktion::engine::SmartThumbnail> thumbnail;
        /** The envelope's peak bins per zoom level, with the thumbnail key they were filled for. */
        wavepaint::BinCache bins;
        /** The clip's audio file when the box was made. */
        juce::File file;

        /** One exact high-zoom stretch of the waveform: the lowest and highest value of
            each pixel column between two source times. */
        struct WaveSlice
        {
            double startS = 0.0, endS = 0.0;
            int width = 0;
            std::vector<float> mins, maxs;
        };

        static constexpr int maxSlices = 12;
        /** A reader of `file`, opened at the first high-zoom paint. */
        std::unique_ptr<juce::AudioFormatReader> reader;
        /** The last high-zoom slices painted (at most 12; the oldest is reused after that). */
        std::vector<WaveSlice> slices;
        int sliceCursor = 0;
        /** The clip's source length in seconds, read at the first paint (the box is made
            anew when its clip plays another file); below 0 until then. */
        double sourceSeconds = -1.0;
        /** The file's sample rate, once known (asking the engine takes a lock). */
        double sampleRate = 0.0;
        /** The box's rectangle in the paint numbered rectPaint (0: none yet), and whether
            its clip shows its takes then (-1: not known). */
        mutable juce::Rectangle<int> paintRect;
        mutable juce::uint64 rectPaint = 0;
        mutable signed char paintTakes = -1;
        /** A narrow clip's waveform as the last paint read it (daw/timeline/ArrangePaintKeep.h). */
        struct KeptWave;
        std::unique_ptr<KeptWave> keptWave;

        /** The reader of `file`, opened with the formats on first use; null when the file
            is gone, no format reads it or its sample rate is not positive. */
        juce::AudioFormatReader* openReader (juce::AudioFormatManager&);
        /** The slice of exactly this source range and width: the kept one, or a new one read
            from the file (appended while under 12, else written over the slot at the cursor);
            null when there is no reader, no samples in the range or no width. */
        const WaveSlice* sliceFor (juce::AudioFormatManager&, double t0, double t1, int width);

        JUCE_DECLARE_NON_COPYABLE (ClipBox)
    };

    /** The record of one MIDI or step clip on a lane. */
    struct MidiBox
    {
        int lane = -1;
        tracktion::engine::Clip::Ptr clip;
    };

    /** One clip of a group edit (clips that move, trim or duplicate together). */
    struct GroupSib
    {
        tracktion::engine::Clip::Ptr clip;
        double start = 0.0;
        int lane = -1;
        double end = 0.0;
    };

    /** A time range picked over a range of lanes (the session's, daw/core/ArrangeSelection.h). */
    using TimeSelection = dawcore::TimeSelection;

    //==============================================================================
    // Clip cache
    /** Builds the lane list and the clip boxes from the edit, keeping lane heights per
        track, the selected clip and a drag that is under way. */
    void rebuildClips();
    /** Rebuilds when the edit's tracks or clips changed underneath; cheap when nothing did. */
    void resyncIfEditChanged();
    /** The identity signature of every (track, clip id) pair of the edit's audio tracks. */
    juce::uint64 clipIdSignature() const;
    /** The quick fingerprint of the audio tracks' and clips' objects (not their times). */
    static juce::uint64 quickFingerprint (tracktion::engine::Edit&);
    /** A gesture holds clips or lanes: the deep check waits for its end. */
    bool gestureUnderway() const;

    /** Grows the view's time length to cover `length` (shrink: also shortens it). */
    void ensureViewLen (double length, bool shrink);
    /** The zoom clamped to the current view length's bounds. */
    double clampZoom (double z) const;
    /** A view start kept inside 0 .. the scroll limit at the current zoom. */
    double clampViewStart (double start) const;
    /** Keeps the same music in view after a global tempo change at the anchor time. */
    void tempoRescaledFrom (double anchor, double oldBpm, double newBpm);
    /** Lets go of the edit before it goes: ends a scrub, releases the thumbnails. */
    void releaseEdit();

    //==============================================================================
    // Snap grid
    /** The one snapping rule: the nearest grid step counted from the grid origin (halves
        away from it), never negative; max(t, 0) with snapping off. */
    double snapTime (double t, double length) const;
    /** Moves the grid origin (never negative) and stores it in the edit, without an undo step. */
    void setGridOrigin (double t);
    void buildGridMenu (juce::PopupMenu&) const;
    /** The grid menu's result: changes only the grid state. */
    void gridMenuChosen (int id);
    void showGridMenu();

    /** The zoom factor's bounds for a view length L (the visible span is L / zoom): at the
        widest the view shows 1.5 × L, at least 300 s and never more than L / 0.003; at the
        closest a quarter of a second, or L / 400 for a shorter L. */
    static double zMin (double viewLen);
    static double zMax (double viewLen);

    /** The sections band plus the chords band: 0, 16, 18 or 34 pixels. */
    int sectionH() const;
    /** Where the lanes lie in the view. */
    juce::Rectangle<int> laneArea() const;

    //==============================================================================
    // Coordinates. The length argument is the timeline length: max(viewLen, 1), or the
    // length a running gesture captured at its press.
    /** The integer x of a time (rounded to nearest, halves to even), for clips, labels,
        markers and the playhead. */
    int timeToX (double time, double length) const;
    /** The unrounded x of a time, for grid lines and ticks. */
    float timeToXf (double time, double length) const;
    /** The time under an x; 0 while the view is 8 px wide or less. */
    double xToTime (int px, double length) const;

    /** The lane index equal to the lane count stands for the master strip. */
    int laneTop (int lane) const;
    /** The master strip's height for it, 120 for an index without a height. */
    int laneH (int lane) const;
    /** The lane for a pointer position: never -1 while lanes exist (0 above the first lane,
        the last ordinary lane below them); -1 without lanes. */
    int laneAt (int y) const;
    /** The row a moved clip would go to: beyond the last ordinary lane the rows go on as new
        rows of its height; -1 over a pinned lane or without ordinary lanes; 0 without lanes. */
    int rowAt (int y) const;
    /** The lane (never the master strip) whose band holds y where that band is visible, or -1. */
    int laneIndexAtY (int y) const;
    bool laneRowVisibleAt (int lane, int y) const;
    bool inMasterStrip (int y) const;
    /** The top of the master strip: the lane area's bottom less its height. */
    int masterTop() const;
    /** The lanes before the pinned return lanes. */
    int ordinaryLaneCount() const;

    /** Calls fn (lane, top, height) for each lane in order (the master strip not among
        them), the tops summed as it goes, until fn answers true. */
    template <typename Fn>
    void forLaneTops (Fn&& fn) const
    {
        const int lanes = laneTracks.size();
        const int firstPinned = layout.pinnedCount > 0 ? layout.firstPinned() : -1;
        int top = 0;

        for (int lane = 0; lane < lanes; ++lane)
        {
            if (lane == 0 || lane == firstPinned)
                top = laneTop (lane);

            if (fn (lane, top, laneH (lane)))
                return;

            if (lane < layout.numLanes())
                top += layout.heights[(size_t) lane];
        }
    }

    /** Where an audio box's clip lies in time and whether it shows its take rows. */
    struct BoxPlace
    {
        double start = 0.0, end = 0.0;
        bool takes = false;
    };
    /** The boxes of a lane as indices into clipBoxes; empty for a lane without audio boxes.
        false when the index does not match the boxes (then walk the boxes themselves). */
    bool laneBoxRange (int lane, int& first, int& end) const;
    /** The places of a lane's boxes, in the lane's box order, read again from the clips
        after any clip's start, length or take rows changed; null when there is no index. */
    const BoxPlace* lanePlaces (int lane) const;

    /** A clip's rectangle in its lane (at least 3 px wide); serves audio boxes too. */
    juce::Rectangle<int> midiClipRect (const MidiBox&, double length) const;
    juce::Rectangle<int> midiClipRect (const ClipBox&, double length) const;
    /** Where an audio clip is drawn: in the row it will land in while a move drags it. */
    juce::Rectangle<int> drawnClipRect (const ClipBox&, double length) const;

    //==============================================================================
    // The view's clip edits. The operations themselves are dawcore::ClipOps (on the edit,
    // with no view); the view runs them for its gestures and menus and shows what they change.
    /** A lane's track when the text is a lane name, else the first audio track named so
        (never a bus, a return or the sink); null when none. The view's own lookup, for its
        lanes; commands find their tracks with dawcore::ClipOps::track. */
    tracktion::engine::AudioTrack* commandTrack (const juce::String& trackText) const;
    /** The clip at the index of commandTrack's clip list; null when none. */
    tracktion::engine::Clip* clipAt (const juce::String& trackText, int index) const;
    /** The lane the text names (the first lane of that name), or -1. */
    int laneIndexOf (const juce::String& trackText) const;

    /** The clip operations on this view's edit, saying through the view's status callback
        and shown by showClipChange. */
    dawcore::ClipOps clipOps();
    /** Shows what a clip operation changed: rebuilds the boxes when it asks (or when the set
        of clips changed), selects and reveals the clip it names, watches a background
        render, and repaints. */
    void showClipChange (const dawcore::ClipChange&);

    bool deleteSelectionOrClip();
    juce::String frozenLaneLock (int lane) const;
    juce::String frozenRefusalInSelection (const juce::String& verb) const;
    bool hasClipOrTimeSelection() const;
    void clearClipSelection();
    /** Selects every clip of the edit, the members of folded groups included (Select All);
        a press in the view or another selection ends it. Answers how many there are. */
    int selectAllClips();
    /** Selects the box's clip alone (null: no clip), written through to the clip selection
        the view shows (the session's when it was given one). */
    void selectClipBox (ClipBox*);
    /** Selects a MIDI or step clip alone (null: no clip), written through the same way. */
    void selectNoteClip (tracktion::engine::Clip*);
    /** Lets go of the selected box (a selected MIDI or step clip stays). */
    void dropSelectedBox();
    /** Shows the clip selection as it now stands (a command changed it): the box or the
        clip it names, nothing when its clip went. */
    void showClipSelection();
    std::vector<GroupSib> selectedLaneClips() const;
    /** The lanes (their indices) of the selected tracks, the group the lane-group edits act on. */
    std::vector<int> selectedGroupLanes() const;
    bool clipSetChanged() const;
    void toggleAutomationEdit();
    /** Shows a change of the editing modes made outside the view (automation.edit_toggle):
        a gesture's hover and cursor are let go. */
    void showAutomationModeChange();

    //==============================================================================
    // Splitting
    void splitSelectedAtPlayhead();
    /** The arrangement's playhead: a live capture preview's, else the frozen one, else the
        transport's. */
    double playheadSeconds() const;
    bool playheadInsideClip (tracktion::engine::Clip*) const;
    bool playheadInside (const ClipBox*) const;

    //==============================================================================
    // Clipboards, duplicates and time-range edits
    /** One copied clip: of the clip clipboard, or of a view's time clipboard. */
    using ClipboardEntry = dawcore::ClipClipboard::Entry;

    /** The clip clipboard every view of the process shares (dawcore::ClipClipboard::shared()). */
    static std::vector<ClipboardEntry>& sharedClipClipboard();
    bool copyClipAt (const juce::String& trackText, int index);
    void copySelectedClip();
    int cutSelectedClip();
    static int clipboardTrackCount();
    juce::StringArray pasteClipsAt (double seconds, bool preferFocusedLane, tracktion::engine::AudioTrack* target);
    void materializeForeignSource (tracktion::engine::Clip&, const juce::String& sourcePath);

    void duplicateSelectedClip();
    bool hasDuplicatableClip() const;
    void duplicateClips (const std::vector<GroupSib>&);
    /** Repeats every clip of the edit right after the last one ends, each on its own track
        (shown or inside a folded group), as one undo step; answers how many were made. */
    int duplicateAllClips();
    std::vector<GroupSib> liveLastDuplicated() const;
    bool duplicateSelectionSpan();

    void insertTimeRange (double start, double end);
    void deleteTimeRange (double start, double end);
    void copyTimeRange (double start, double end);
    void cutTimeRange (double start, double end);
    void duplicateTimeRange (double start, double end);
    bool pasteTimeAt (double seconds);
    /** Shows a change of the time selection made outside the view (a time command): a span
        over more lanes than it shows keeps to its lanes. */
    void showSelectionChange();
    std::vector<ClipboardEntry> collectTimeEntries (double start, double end) const;
    void placeTimeEntries (const std::vector<ClipboardEntry>&, double sourceStart, double at, double length);
    //==============================================================================
    // State setters
    void setFrozenPlayhead (std::optional<double> seconds);
    void clearAutoHover();
    void setSelectedTrack (const juce::String& name);
    /** Selects several tracks at once, with the lane of the focused one. */
    void setSelectedTracks (const juce::StringArray& names, const juce::String& focused);
    /** Scrolls the ordinary lanes so that the named lane is in view (its top, or as much of
        it as fits); a return lane or an unknown name changes nothing. */
    void revealTrack (const juce::String& name);

    //==============================================================================
    // Small queries of the musical clip operations and of the brain's glow
    /** The audio clip at clipAt's address, or null. */
    tracktion::engine::AudioClipBase* warpClip (const juce::String& trackText, int index) const;
    /** The edit's project item id, "@" and the edit object's address in hex. */
    juce::String editKey() const;
    /** The item id (as text) of every clip on the lanes' tracks. */
    juce::StringArray allClipIds() const;
    bool hasClipWithId (const juce::String& id) const;

    /** Selects the clip after a rebuild: its audio box, or as the MIDI or step clip. */
    void reselect (tracktion::engine::Clip*);

    //==============================================================================
    // Component
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    /** Ends every gesture. */
    void mouseUp (const juce::MouseEvent&) override;
    /** Zooms or scrolls the time axis, scrolls the lanes or zooms a lane's height. */
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    /** Pinch zoom of the time axis. */
    void mouseMagnify (const juce::MouseEvent&, float scale) override;
    void paint (juce::Graphics&) override;
    /** The group-focus scrim and the assistant's glow, over everything. */
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    //==============================================================================
    // Drops from outside (files) and from the program's own drags
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void fileDragMove (const juce::StringArray& files, int x, int y) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

    /** Whether a path names an audio file by its extension (wav, aif, aiff, flac, mp3, ogg). */
    static bool looksLikeAudio (const juce::String& path);
    /** The drop row at y: a lane, the lane count below the lanes, -1 above them, 0 without lanes. */
    int dropRowFor (int y) const;
    /** The snapped time at x; 0 left of the lane area. */
    double dropTimeAtX (int x) const;
    void updateDropPreview (int x, int y);
    /** Moves the preview to a row and time (a time below 0 previews the row only). */
    void setDropPreview (int row, double time);
    /** The target row's band clipped to where that row shows; empty when none. */
    juce::Rectangle<int> dropMarkerBand() const;
    /** The first MIDI, else audio, clip rectangle under the point (a groove's target). */
    juce::Rectangle<int> grooveTargetAt (juce::Point<int> p, const MidiBox** midi, const ClipBox** audio) const;
    /** Back to no drag: the drop state's idle values. */
    void resetDropState();

    // Drop state.
    int dropPreviewLane = -1, dropPreviewX = -1;
    double dropPreviewTime = -1.0;
    juce::Rectangle<int> grooveTargetRect;
    /** The hovering instrument's hint (instrumentDropHint), drawn in the target row. */
    juce::String dropHint;

    //==============================================================================
    // Carried over a rebuild, cropping, chain lookup
    /** The view state that survives a rebuild of the view. */
    struct CarriedViewState
    {
        bool followPlayhead = true, followSuspended = false, timeSelectionValid = false;
        double selectionStart = 0.0, selectionEnd = 0.0;
        tracktion::engine::AudioTrack* firstTrack = nullptr;
        tracktion::engine::AudioTrack* lastTrack = nullptr;
        std::vector<ClipboardEntry> clipboard;
        double clipboardStart = 0.0, clipboardLength = 0.0;
        std::vector<dawsession::LaneClip> clipboardLanes;
        std::vector<dawsession::CurveClip> clipboardCurves;
        bool automationEdit = false, drawMode = false, automationOnForDraw = false;
    };

    CarriedViewState carriedViewState() const;
    /** Takes a carried state over; the time selection only while both end tracks are lanes. */
    void restoreCarriedViewState (const CarriedViewState&);
    /** Shows `span` seconds (when above 0) from `start`, within the zoom and scroll limits. */
    void showSpanFrom (double span, double start);
    /** Trims the lane's clips that overlap the range to it; true when any changed. */
    bool cropRange (int lane, double start, double end);
    /** The lane's device chain ("master": the master list's), or null. */
    tracktion::engine::DeviceChainPlugin* nodeForTrackName (const juce::String& name) const;

    //==============================================================================
    // Following and zoom
    /** The 60 Hz tick (public so that tests can drive it). Stopped, untouched and with
        nothing to repaint for a second, it ticks ten times a second until a tick finds
        something to repaint or the transport starts (a press or a gesture keeps the full rate;
        a pointer moving over it, or any command or edit of the window, wakes it at once). */
    void timerCallback() override;
    TimerPace pace { *this, 60, 10, 1000 };
    /** Back to the full rate when the tick runs at all (something the window did may show). */
    void wakeTicks()                        { if (isTimerRunning()) pace.runFast(); }
    /** The repaints the tick asked for. */
    int tickRepaints = 0;
    /** Rebuilds when an audio box's source file is no longer its clip's file. */
    void watchProxyRenders();
    /** The following and edge-scrolling step of the tick. */
    void autoScrollAndFollow();
    /** After a zoom change, keeps the playhead at the same fraction of the width while
        following a playing transport; false when it did nothing. */
    bool zoomKeepsPlayhead (double spanBefore);
    /** Lane-height zoom around the lane under y, or over the time selection's lanes. */
    void zoomTrackHeight (int y, double factor);
    /** Every repaint the tick asks for goes through here (full ones as the local bounds). */
    void repaintPart (juce::Rectangle<int> area);
    /** While set, repaintPart appends each area it is asked for. */
    std::vector<juce::Rectangle<int>>* repaintLog = nullptr;
    /** The loop drag's step and the hover's refresh (the pointer gestures fill them in). */
    void applyLoopDrag (double time, bool snap);
    void refreshHoverAt (juce::Point<int> position);

    //==============================================================================
    // Painting
    /** The lane colour: the track's own, a return's teal, its group bus's family, or the
        palette's colour for its ordinal. */
    juce::Colour laneColourRaw (int lane) const;
    /** A lane's band for the focus scrim, across the whole width; empty when none shows. */
    juce::Rectangle<int> focusScrimRect (int lane) const;
    /** The assistant's glow level of the clip's "clip:" key. */
    float clipGlowLevel (const tracktion::engine::Clip*) const;
    void drawEmptyState (juce::Graphics&);
    /** The overview strip and the drop preview (drawn by their own gestures' code). */
    void drawOverview (juce::Graphics&);
    void drawDropPreview (juce::Graphics&);
    /** A MIDI or step clip's drawn rectangle (the note editor's view of it). */
    juce::Rectangle<int> drawnNoteRect (const MidiBox&, juce::Rectangle<int> r) const;

    //==============================================================================
    // Ruler, grid and time labels
    /** The painted grid step in beats: a fixed grid thins out so lines stay 4 px apart. */
    double drawnGridBeats (double length) const;
    /** The grid beats (from the origin) at the left and right ends of what is visible. */
    std::pair<double, double> beatsToPaint (juce::Graphics&, double length) const;
    void paintTimeZebra (juce::Graphics&, juce::Rectangle<int> area, double length);
    void paintGridLines (juce::Graphics&, double length);
    void paintRuler (juce::Graphics&, double length);
    void paintMarkerStrip (juce::Graphics&, double length);
    void paintMarkerFlags (juce::Graphics&, double length);
    void paintLoopDragReadout (juce::Graphics&, double length);
    void paintBottomRuler (juce::Graphics&, double length, int playheadPx);
    juce::Array<juce::Rectangle<int>> markerLabelRects (double length) const;
    static bool rulerLabelUnderMarker (int x, const juce::String& label, const juce::Array<juce::Rectangle<int>>&);
    juce::String rulerLabel (double t, double step = 0.0) const;
    juce::String barBeatSixteenth (double t) const;
    juce::String loopBraceLabel (double start, double end) const;
    juce::String loopDragReadout (double start, double end) const;
    int barAtTime (double t) const;
    /** The bottom ruler's label step in seconds for a pixel rate, and a clock text. */
    static double clockLabelStep (double pixelsPerSecond);
    static juce::String clockLabel (double t, double labelStep);
    /** The time of a grid beat counted from the origin (never below 0). */
    double timeOfGridBeat (double beat) const;
    /** Runs through the audio boxes of the lanes that reach into the bounds (boxes are kept
        in lane order). */
    void forEachVisibleBox (juce::Rectangle<int> bounds, const std::function<void (ClipBox&)>&);
    /** The font of the ruler's texts. */
    static juce::Font rulerFont (float height, bool bold = false);

    //==============================================================================
    // Callbacks into the window, in one block (empty until the window installs them).
    // Tracks are named as their lanes show them ("master" for the master lane).
    std::function<void (const juce::File&, const juce::String& track, double start)> onAudioFileDropped;
    std::function<void (const juce::String& deviceType, const juce::String& track)> onDeviceDropped;
    std::function<void (const juce::File& projectFolder, const juce::String& track)> onTrackImportDropped;
    std::function<void (const juce::String& pluginName, const juce::String& track)> onPluginDropped;
    std::function<void (const juce::String& description, const juce::String& track, bool copy)> onChainDeviceDropped;
    std::function<void (const juce::String& instrumentKind, const juce::String& track)> onInstrumentDropped;
    /** What an instrument dropped here would do, said while it hovers (the track is empty
        over the space below the lanes): a new track, or which instrument it replaces. */
    std::function<juce::String (const juce::String& instrumentKind, const juce::String& track)> instrumentDropHint;
    std::function<void (const juce::Array<tracktion::engine::Clip*>&, const juce::Array<int>& targetRows)> onClipsDroppedToNewTracks;
    /** The launcher slot under a screen point, or -1. */
    std::function<int (juce::Point<int> screenPoint)> launcherHitAt;
    std::function<void (const juce::String& track, int hit)> onLauncherDragHover;
    std::function<void (const juce::String& track, tracktion::engine::Clip*, int hit, bool copy)> onClipDroppedOnLauncher;
    std::function<void (const juce::String& track, int scene, double start, bool copy)> onSlotDroppedOnArrangement;
    std::function<void (const juce::String& track, int clipIndex)> onExtractGroove;
    std::function<void (const juce::String& track, int clipIndex)> onTuneNotes;
    std::function<void (const juce::String& track, int clipIndex)> onMatchKey;
    std::function<void (const juce::String& grooveName, const juce::String& track, int clipIndex)> onGrooveDropped;
    std::function<void (const juce::String& track)> onTrackSelected;
    std::function<void (double seconds)> onAddMarker;
    std::function<void()> onLeaveSessionPlayback;
    std::function<void (const juce::String& track, juce::ModifierKeys)> onTrackClicked;
    /** A clip's lane clicked with modifiers: the tracks it selects are the clips' tracks, not
        tracks picked as tracks (onTrackClicked when not set). */
    std::function<void (const juce::String& track, juce::ModifierKeys)> onClipTrackClicked;
    std::function<void()> onClipSelected;
    std::function<void()> onLanesChanged;
    std::function<void (tracktion::engine::MidiClip*)> onOpenMidiClip;
    std::function<void (tracktion::engine::StepClip*)> onOpenStepClip;
    std::function<void (tracktion::engine::AudioClipBase*)> onOpenAudioClip;
    /** Makes an empty MIDI clip (track name, start and length in seconds; a length of 0
        takes the window's default); true when a clip was made. */
    std::function<bool (const juce::String&, double, double)> onCreateMidiClip;
    std::function<void (const juce::String&)> onStatus;
    /** The take guard of the loop and playhead gestures (its "held" and "tell" functions). */
    dawsession::TakeHold takeHold;
    /** Empty when a render may start now, else why not. */
    std::function<juce::String()> renderRefusal;
    /** Holds the project for a render of the named target while the scope lives. */
    std::function<std::shared_ptr<void> (const juce::String& target)> holdRenderDoor;

    /** The window's own note that the visible span or start moved (saved with the edit). */
    std::function<void()> onViewStateChanged;

    /** Makes MIDI clips over the time selection on every lane it spans, else one at time
        `t` on the lane (the window's default length); true when any clip was made. */
    bool insertMidiAtSelection (int lane, double t);

    //==============================================================================
    tracktion::engine::Edit& edit;
    LaneLayout& layout;

    // Lanes, in display order; the last returnLaneCount are return lanes.
    juce::Array<tracktion::engine::AudioTrack*> laneTracks;
    std::vector<bool> laneIsGroupHead;
    std::vector<int> laneInGroup;
    juce::StringArray laneGroups, laneNames;
    int returnLaneCount = 0;

    /** Opens the readers of the clip boxes' files (the basic formats). */
    juce::AudioFormatManager formatManager;

    /** The edit's length in seconds (the end of its last clip), read again only after a
        clip's start or length or the tree of tracks and clips changed, so that the tick
        never walks every clip of a large edit. */
    double editLengthSeconds() const;
    struct EditLengthWatch;
    std::unique_ptr<EditLengthWatch> editLengthWatch;

    // Clip boxes.
    juce::OwnedArray<ClipBox> clipBoxes;
    std::vector<MidiBox> midiBoxes, stepBoxes;
    /** Lane k's audio boxes are clipBoxes [laneBoxStart[k], laneBoxStart[k + 1]), as the
        rebuild made them; their places per box, lane k's read at placesRead[k] (0: never). */
    std::vector<int> laneBoxStart;
    mutable std::vector<BoxPlace> boxPlaces;
    mutable std::vector<juce::uint64> placesRead;

    // What the last rebuild and resync saw.
    juce::uint64 clipIdSignatureAtRebuild = 0, trackClipHash = 0;
    bool resyncPending = false;

    /** One audio track's share of the fingerprint and the signature, kept while its clip
        list is unchanged (the same track object, id and clip-list version). */
    struct TrackMark
    {
        const void* track = nullptr;
        juce::uint64 trackId = 0, version = 0, fingerprint = 0, signature = 0;
        int clips = 0;
    };
    std::vector<TrackMark> trackMarks;

    // Selection. The time selection and the time clipboard are the session's when the view
    // was given them, else its own.
    dawcore::ArrangeSelection ownSelection;
    dawcore::ArrangeSelection& arrangeSelection;
    // The clip selection as the view shows it: a cache of the clip selection it writes
    // through to (selectClipBox, selectNoteClip), read-only to the rest of the view.
    ClipBox* shownBox = nullptr;
    tracktion::engine::Clip::Ptr shownNoteClip;
    ClipBox* const& selectedBox = shownBox;
    const tracktion::engine::Clip::Ptr& selectedNoteClip = shownNoteClip;
    juce::StringArray selectedTracks;
    int selectedLane = -1;
    TimeSelection& timeSelection = arrangeSelection.time;
    /** Set by selectAllClips: every clip is selected and a duplicate repeats them all. */
    bool& allClipsSelected = arrangeSelection.clips.all;
    bool marqueeActive = false;
    /** The last group duplicate (forgotten when the selection changes). */
    std::vector<GroupSib> lastDuplicated;
    int lastDuplicateCount = 0;
    // The time clipboard.
    std::vector<ClipboardEntry>& timeClipboard = arrangeSelection.timeCopy.entries;
    std::vector<dawsession::LaneClip>& timeClipboardLanes = arrangeSelection.timeCopy.lanes;
    std::vector<dawsession::CurveClip>& timeClipboardCurves = arrangeSelection.timeCopy.curves;
    double& timeClipboardStart = arrangeSelection.timeCopy.start;
    double& timeClipboardLength = arrangeSelection.timeCopy.length;

    /** What a press on an audio clip grabs; it stays with the pressed box until the release. */
    enum class Mode
    {
        none,
        move,
        trimStart,
        trimEnd,
        fadeIn,
        fadeOut,
        fadeInShape,
        fadeOutShape
    };

    // Gesture state.
    Mode pressMode = Mode::none;
    ClipBox* pressedBox = nullptr;
    ClipBox* hoverBox = nullptr;
    int moveTargetRow = -1;
    float moveGrabOffsetY = 0.0f;
    int launcherHit = -1;
    bool groupMove = false;
    std::vector<GroupSib> groupSibs;
    bool pendingSelectionMove = false;
    tracktion::engine::Clip::Ptr noteMoveClip;
    int noteMoveFromLane = -1, noteMoveTargetRow = -1;
    float noteMoveGrabOffsetY = 0.0f;
    tracktion::engine::Clip::Ptr noteTrimClip;
    int noteTrimLane = -1;
    bool noteTrimStartEdge = false;
    tracktion::engine::Clip::Ptr takePickClip;
    int takePickIndex = -1;
    tracktion::engine::Clip::Ptr compBoundaryClip;
    int compBoundaryIndex = -1;
    /** The modifiers held at the press of a clip gesture. */
    bool dragAlt = false, dragShift = false, dragCommand = false;
    /** The timeline length the gesture's time mapping was fixed at. */
    double gestureZoom = 1.0;
    bool scrubbing = false;
    int lastPointerX = -1;
    int loopGesture = 0;

    // Strip gesture state.
    int overviewDragMode = 0;
    tracktion::engine::EditItemID markerDragId;
    tracktion::engine::Clip::Ptr sectionMoveClip, sectionResizeClip;
    int tempoDragIndex = -1;

    // Grid.
    bool snapOn = true, tripletGrid = false, gridFixed = false;
    int adaptiveGridLevel = 3, fixedGridIndex = 5;

    // View window.
    double viewLen = 1.0, zoom = 1.0, viewStart = 0.0, scrollExtent = 0.0;
    bool viewLenSet = false;
    /** Earlier view states, (visible seconds, scroll), most recent last. */
    std::vector<std::pair<double, double>> zoomHistory;
    bool followPlayhead = true, followSuspended = false, manualScroll = false;
    std::optional<double> frozenPlayhead;
    int playheadX = -1;
    /** The launcher's capture preview: its beat offset while one is shown. */
    std::optional<double> capturePreviewBeats;

    // Bands.
    bool tempoLaneShown = false, bottomRulerShown = false, timeRulerShown = true;
    /** Two further window callbacks: the tempo lane was shown or hidden, chords were edited. */
    std::function<void()> onTempoLaneToggled, onChordsEdited;

    // Automation editing.
    /** The editing modes: the session's when the view was given them, else its own. */
    dawcore::ArrangeModes ownModes;
    dawcore::ArrangeModes& modes;
    bool& automationEdit = modes.automationEdit;
    bool& drawMode = modes.drawMode;
    bool& drawTurnedAutoOn = modes.drawTurnedAutoOn;
    bool autoEditActive = false;
    juce::String autoHoverLabel;
    juce::Point<int> autoHoverPos;

    // The tick's bookkeeping.
    bool wasPlaying = false, wasRecording = false, loopShown = false, loopDragged = false, dragHover = false;
    double stoppedPlayheadTime = -1.0, shownLoopStart = 0.0, shownLoopEnd = 0.0;
    int overviewPlayheadX = -1, lastSectionH = 0;
    juce::int64 loopKey = -1;
    juce::uint64 processingHash = 0;
    juce::uint32 lastSpokenSyncMs = 0, lastWheelZoomMs = 0, lastMagnifyMs = 0, heightZoomMs = 0;
    double heightZoomAccum = 1.0;
    int heightZoomLane = -1;
    bool wheelZoomedOnce = false, magnifiedOnce = false;

    /** Counts down while clip proxies render; the cache is rebuilt when a box's file moved. */
    int proxyWatchTicks = 0;
    /** Set by the window when the edit goes before the view. */
    bool editReleased = false;

    /** The pixel heights of the bands above and below the lanes. */
    static constexpr int margin = 4, rulerH = 62, sectionsH = 18, chordsH = 16, tempoLaneH = 38, bottomRulerH = 22;

    //==============================================================================
    // Grid, zoom and playhead nudge
    /** The grid step in beats for a view length (callers pass max(L, 1)). */
    double gridBeats (double viewLen) const;
    /** The grid's text: "1 Bar", "2 Bar", "1/16", with "T" (or " T") for triplets. */
    juce::String gridLabel() const;
    /** One grid step finer or coarser (fixed index or adaptive level); true when it changed. */
    bool narrowGrid();
    bool widenGrid();
    /** Switches between the fixed (true) and the adaptive grid. */
    void setGridFixed (bool fixed);
    /** The adaptive grid's least pixel spacing at the current level. */
    double adaptiveMinPx() const;
    /** The seconds the view shows across its drawable width. */
    double visibleSeconds() const;
    /** Zooms by a factor around the time selection's middle, else the view's centre. */
    void zoomTimeStep (double factor);
    void zoomToSelection();
    void zoomBack();
    void fitWidth();
    void fitHeight();
    /** Moves the playhead by grid steps (or bars), after rounding it to the nearest line. */
    void nudgePlayhead (int steps, bool byBar);
    /** The beat of a time counted from the grid origin. */
    double beatsFromOrigin (double seconds) const;
    /** The first time signature's numerator and denominator, each at least 1. */
    int barBeats() const;
    int beatNote() const;

    //==============================================================================
    // Loop range, lane heights and view toggles
    int laneOfTrack (const juce::String& name);
    juce::String trackAtLane (int lane) const;
    void setLoop (double start, double end);
    void loopFromSelection();
    bool loopSelectedClips();
    bool selectedClipsSpan (double& start, double& end) const;
    void selectLoopMaterial();
    void keyHeightZoom (bool taller);
    /** The lane's new height, or -1 for a bad index. */
    int keyHeightZoomLane (int lane, bool taller);
    void setTempoLaneShown (bool on);
    void setBottomRulerShown (bool on);
    void toggleDrawMode();
    /** The seconds that `bars` bars last from time t. */
    double barsSecAt (double t, double bars) const;

    /** Asks the view to bring the playhead into sight on its next scroll tick. */
    bool revealPlayheadPending = false;

    //==============================================================================
    // Fades and reverse of the selection
    /** Fades every audio clip under the time selection from its edges to the selection's
        (a covered side keeps at least 10 ms), else gives the selected clip 10 ms fades. */
    void createFadesOnSelection();
    /** Flips the selected audio clip's direction and keeps it selected. */
    void reverseSelectedClip();

    //==============================================================================
    // Loop switch of the selection
    /** Loops or unloops the selected clip; `found` tells whether one was selected. Answers
        a refusal, empty on success. */
    juce::String loopSelectedClip (bool& found);

    //==============================================================================
    // Consolidate and crop
    void consolidateSelection();
    /** Glues the track's audio clips over a..b (the whole track when a >= b) into one
        rendered clip; true when one was made (else `consolidateError` tells why). */
    bool consolidateTrackRange (tracktion::engine::AudioTrack&, double a, double b, bool ownStep);
    void consolidateAt (int lane, tracktion::engine::Clip*);
    juce::Array<tracktion::engine::Clip*> consolidateTargets (int lane, tracktion::engine::Clip*) const;
    static juce::File glueFolder (const juce::File& editFolder);
    void cropToSelection();
    bool cropTrackRange (tracktion::engine::AudioTrack&, double a, double b);

    juce::String consolidateError;

    //==============================================================================
    // Pointer gestures: what lies under the pointer, the press, drag and release routing,
    // clip moves and copies, trims, fades and comps, the loop, the marquee, the scrub and
    // the cut and move of the time selection. Each gesture is one named user edit.
    /** The view's bands, top to bottom (the master row is tested before everything). */
    enum class Region
    {
        none,
        master,
        overview,
        chords,
        sections,
        markers,
        loop,
        tempo,
        lanes,
        bottomRuler
    };

    Region regionAt (juce::Point<int>) const;
    /** The audio clip box and the handle under the point; null and `none` when nothing. */
    void findTarget (juce::Point<int>, ClipBox*& box, Mode& mode) const;
    /** On a note clip's edge or on an audio clip's trim, fade or curve handle. */
    bool pressIsOnEdgeHandle (juce::Point<int>) const;
    tracktion::engine::Clip* noteClipAt (juce::Point<int>, int& lane) const;
    bool noteClipTitleAt (const tracktion::engine::Clip*, juce::Point<int>) const;
    tracktion::engine::Clip* noteClipEdgeAt (juce::Point<int>, int& lane, bool& startEdge) const;
    /** The box's take rows under its title band; empty when it shows none. */
    juce::Rectangle<int> takeRowsArea (const ClipBox&, double length) const;
    bool findCompBoundaryAt (juce::Point<int>, double length, tracktion::engine::WaveAudioClip*& clip, int& index) const;
    bool pointInSelection (juce::Point<int>) const;
    /** Within 6 px of the drawn playhead and not on an edge handle. */
    bool inPlayheadGrab (juce::Point<int>) const;
    void setHover (ClipBox*);
    /** The cursor of the row the point lies in (runs the automation hover first). */
    juce::MouseCursor cursorAt (juce::Point<int>);
    void mouseDrag (const juce::MouseEvent&) override;

    /** Every armed target still in the edit; vanished ones are disarmed. */
    bool gestureTargetsLive();
    /** The release's reset of every gesture flag and target. */
    void resetGestureState();
    /** What a launcher drop resets: the clip move. */
    void resetClipMoveState();
    /** The lane's track clicked with modifiers (onTrackClicked, else onTrackSelected). */
    void clickLane (int lane, juce::ModifierKeys);
    /** The lane of a clip clicked with modifiers (onClipTrackClicked, else clickLane). */
    void clickClipLane (int lane, juce::ModifierKeys);
    /** The clip sits on one of the edit's audio tracks. */
    bool clipIsLive (const tracktion::engine::Clip*) const;
    /** The frozen explanation on one line ("this lane", "that track"). */
    static juce::String frozenLine (const juce::String& lockName, const juce::String& what);
    /** snapTime with snapping on and neither alt nor cmd held, else at least 0. */
    double gestureSnap (double t, bool snap, double length) const;
    bool snapAllowed (const juce::ModifierKeys&) const;
    /** Two or more selected tracks, one of them the lane's. */
    bool multiSelectionHasLane (int lane) const;
    /** Every other clip of the selected, not frozen lanes (lanes ascending). */
    void gatherSelectedLaneSibs (const tracktion::engine::Clip* pressed);

    // Clip move and copy
    void pressAudioClip (const juce::MouseEvent&, ClipBox*, Mode);
    void pressNoteClip (const juce::MouseEvent&, tracktion::engine::Clip*, int lane);
    void dragClipMove (const juce::MouseEvent&);
    int rowForMove (int y, int centreY) const;
    bool updateLauncherHover (const juce::MouseEvent&, int lane);
    void leaveAltCopy (tracktion::engine::Clip*);
    void finishGroupMoveOf (tracktion::engine::Clip*, int fromLane, int toRow);
    void moveClipToLane (tracktion::engine::Clip*, int toLane, int fromLane);
    /** The launcher drop of the release; true when it handed a clip over. */
    bool releaseOnLauncher (const juce::MouseEvent&);
    void releaseAudioMove (const juce::MouseEvent&);
    void releaseNoteMove (const juce::MouseEvent&);

    // Trims, fades and comps
    juce::Array<int> edgeGroupLanes (juce::Point<int>, int lane) const;
    tracktion::engine::Clip* trimCounterpart (int lane, double start, double end) const;
    void dragTrimEdge (tracktion::engine::Clip*, bool startEdge, double t, bool snap);
    void finishTrim (tracktion::engine::Clip*, int lane);
    void pressAudioHandle (const juce::MouseEvent&, ClipBox&);
    void pressNoteEdge (const juce::MouseEvent&, tracktion::engine::Clip*, int lane, bool startEdge);
    void dragFade (const juce::MouseEvent&);
    void dragFadeCurve (const juce::MouseEvent&);
    bool pressTakeRow (juce::Point<int>);
    void releaseTakePick();
    bool pressCompBoundary (juce::Point<int>);
    bool moveCompBoundary (tracktion::engine::WaveAudioClip*, int section, double t);
    void releaseCompBoundary();

    // Loop, marquee and scrub
    void beginLoopGesture (const juce::MouseEvent&);
    double loopTimeAtX (int x, bool snap) const;
    void beginMarquee (const juce::MouseEvent&);
    void updateMarquee (const juce::MouseEvent&);
    /** The marquee's lane at y: the lane under it, 0 above the lanes, else the last ordinary lane. */
    int marqueeLaneAt (int y) const;
    void startScrub (int x);
    void scrubTo (int x);

    // Cut and move of the time selection
    void beginSelectionMove (const juce::MouseEvent&);
    juce::Array<tracktion::engine::Clip*> isolateRegion (int lane, double start, double end);
    /** max(one beat from u / 16, 50 ms). */
    double minimumPieceAt (double u) const;

    //==============================================================================
    // Automation lanes over the rows (lane = lane count is the master row): what a row
    // offers, how a lane is found from a track name and a target text, its points, values,
    // heights and texts, the point, bend and pencil gestures, and the target menu.
    /** One automation lane of a row. Kinds: 0 track volume, 1 pan, 2 a device-chain lane,
        3 a rack macro, 4 a hosted plug-in or instrument parameter. */
    struct AutoLaneRef
    {
        int kind = 0;
        tracktion::engine::AutomatableParameter* param = nullptr;
        tracktion::engine::DeviceChainPlugin* plugin = nullptr;
        juce::String target;
        float low = 0.0f, high = 1.0f;
    };

    /** One automation point; the curve bends the segment that starts at it. */
    struct AutoPt
    {
        double time = 0.0;
        float value = 0.0f;
        float curve = 0.0f;
    };

    std::vector<AutoLaneRef> editableLanesFor (int lane) const;
    juce::String activeTarget (const juce::String& trackName) const;
    bool findAutoLane (const juce::String& trackName, const juce::String& target, AutoLaneRef& out) const;
    std::vector<AutoPt> readLane (const AutoLaneRef&) const;
    float currentParamValue (const AutoLaneRef&) const;
    static float interpPts (const std::vector<AutoPt>&, double time);
    float laneValToY (int lane, const AutoLaneRef&, float value) const;
    float laneYToVal (int lane, const AutoLaneRef&, float y) const;
    juce::String automationValueText (const AutoLaneRef&, float value) const;
    /** Keeps the lane's parameter and plug-in alive until the gesture's release. */
    void holdAutoRef (const AutoLaneRef&);
    /** Replaces a lane's points (engine curves through the undo manager; chain lanes live,
        their store deferred). */
    void writeLane (const AutoLaneRef&, const std::vector<AutoPt>&);
    /** The row's name: "master" for the master row, else its lane name (empty when none). */
    juce::String autoRowName (int row) const;
    /** The master row in the master strip, else the lane whose band holds the point, or -1. */
    int autoRowAt (juce::Point<int>) const;
    /** Whether a lane is the row's active lane (same kind and target or parameter). */
    static bool sameAutoLane (const AutoLaneRef&, const AutoLaneRef&);
    /** The lane's value at a time: of its points, or the parameter's value without any. */
    float autoValueAt (const AutoLaneRef&, const std::vector<AutoPt>&, double time) const;
    /** Stores the chain lane a gesture wrote, into the gesture's own undo step. */
    void storeHeldChainLane();
    bool beginAutoDraw (const juce::MouseEvent&, int row);
    void drawAddPoint (const juce::MouseEvent&);
    /** The lane menu's items and its answer (apart, so that tests can read and run them). */
    void buildLaneMenu (juce::PopupMenu&, int row) const;
    void laneMenuChosen (int result, int row, double time);
    /** Layer 8: every row's lanes; layer 13's readout beside it. */
    void paintAutomationLanes (juce::Graphics&, double length);
    void paintAutoLane (juce::Graphics&, int left, int width, double length, juce::Colour, int lane,
                        const AutoLaneRef&, bool active, const std::vector<AutoPt>&) const;
    void paintAutoReadout (juce::Graphics&);

    // The target menu.
    juce::StringArray autoTargetsFor (const juce::String& trackName) const;
    static juce::String friendlyTarget (const juce::String& target);
    static juce::String instrumentTargetLabel (tracktion::engine::AudioTrack&, const juce::String& target, bool disambiguate);
    juce::String friendlyActiveTarget (const juce::String& trackName) const;
    /** The menu's items (ids from 1 in target order) and its answer; false when no lane
        carries the name. */
    bool buildAutoTargetMenu (const juce::String& trackName, juce::PopupMenu&, juce::StringArray& targets) const;
    void autoTargetChosen (const juce::String& trackName, const juce::StringArray& targets, int id);
    void showAutoTargetMenuFor (const juce::String& trackName, juce::Rectangle<int> screenArea);

    /** Track name (or "master") to the target the row shows; not saved. */
    std::map<juce::String, juce::String> activeTargets;
    tracktion::engine::AutomatableParameter::Ptr heldAutoParam;
    tracktion::engine::Plugin::Ptr heldAutoPlugin;
    AutoLaneRef autoDragLane;
    int autoDragLaneIndex = -1;
    std::vector<AutoPt> autoDragPoints;
    /** A gesture wrote a device-chain lane (its store is made at the release). */
    bool autoWroteChainLane = false;
    AutoLaneRef autoDrawLane;
    int autoDrawLaneIndex = -1;
    std::vector<AutoPt> autoDrawPoints, autoDrawBefore;
    float autoDrawStartValue = 0.0f, autoDrawLastValue = 0.0f;
    double autoDrawLastTime = -1.0, autoDrawLeftEdge = -1.0, autoDrawRightEdge = -1.0;
    int autoReadoutX = 0;
    float autoReadoutY = 0.0f;

    bool beginAutoEdit (const juce::MouseEvent&);
    void dragAutoEdit (const juce::MouseEvent&);
    void showLaneMenu (const juce::MouseEvent&);
    void updateAutoHover (juce::Point<int>);
    bool pointerGrabsAutomation (juce::Point<int>) const;
    void overviewMouseDown (const juce::MouseEvent&);
    void overviewDrag (const juce::MouseEvent&);
    void handleSectionMouseDown (const juce::MouseEvent&);
    void dragMarker (const juce::MouseEvent&);
    void dragSectionMove (const juce::MouseEvent&);
    void dragSectionResize (const juce::MouseEvent&);
    /** The section is still one of the arranger track's clips. */
    bool sectionAlive (const tracktion::engine::Clip*) const;
    juce::Rectangle<int> overviewBox() const;
    /** The view shows exactly the fit-width zoom from 0. */
    bool fitWidthActive() const;
    /** One chord of the progression: its clip, index and item state, name and times. */
    struct ChordHit
    {
        tracktion::engine::Clip::Ptr clip;
        int index = -1;
        juce::ValueTree item;
        juce::String name;
        double start = 0.0, end = 0.0;
    };
    std::optional<ChordHit> chordAtX (int x) const;
    tracktion::engine::Clip* sectionEdgeAt (int x, bool* startEdge = nullptr) const;
    tracktion::engine::Clip* sectionAtX (int x) const;
    /** The last marker whose label box covers x. */
    tracktion::engine::Clip* markerAtX (int x) const;
    tracktion::engine::Clip* markerById (tracktion::engine::EditItemID) const;

    // The strips' menus and renames. Each menu is built apart from its answer.
    void buildChordMenu (juce::PopupMenu&, bool overChord) const;
    void chordMenuChosen (int id, int x);
    void showChordMenu (const std::optional<ChordHit>&, int x);
    void startRenameChord (const ChordHit&, int x);
    static juce::Colour sectionSwatch (int index);
    void buildSectionMenu (juce::PopupMenu&, bool withSection) const;
    void sectionMenuChosen (int id, tracktion::engine::EditItemID section, double t);
    void showSectionMenu (tracktion::engine::Clip* section, int x);
    void addSectionRange (double start, double end);
    void addSectionFromContext();
    void startRenameSection (tracktion::engine::Clip*);
    juce::Rectangle<int> sectionRectFor (const tracktion::engine::Clip&) const;
    void buildMarkerMenu (juce::PopupMenu&) const;
    void markerMenuChosen (int id, tracktion::engine::EditItemID marker);
    void showMarkerMenu (tracktion::engine::Clip*);
    void removeMarker (tracktion::engine::EditItemID);
    void startRenameMarker (tracktion::engine::Clip*);
    juce::Rectangle<int> markerNameRectFor (const tracktion::engine::Clip&) const;
    void buildRulerMenu (juce::PopupMenu&) const;
    void rulerMenuChosen (int id, double t, double snapped);
    void showRulerMenu (int x);
    void addMarkerAt (double t);
    /** The tick's step: the rename editor follows its marker or section, and goes with it. */
    void keepRenameEditorPlaced();
    /** The rename field while it shows, else null. */
    InlineRename* renameField() const;

    // The tempo lane.
    /** The tempo point under the menu: its index (-1 for none) and its setting. */
    struct TempoMenuTarget
    {
        int index = -1;
        juce::ReferenceCountedObjectPtr<tracktion::engine::TempoSetting> tempo;
    };
    void handleTempoLaneMouseDown (const juce::MouseEvent&);
    void dragTempoPoint (const juce::MouseEvent&);
    void beginTempoPointDrag (int index, const juce::MouseEvent&, bool openUndo);
    int tempoPointAt (juce::Point<int>) const;
    double tempoLineBpmAt (int x) const;
    std::optional<int> tempoLineYAt (int x) const;
    float tempoYOf (double bpm) const;
    void addTempoAt (double t);
    void buildTempoMenu (juce::PopupMenu&, int index) const;
    void tempoMenuChosen (int id, const TempoMenuTarget&, double t);
    void showTempoMenu (int index, int x);
    void removeTempoFromMenu (const TempoMenuTarget&);
    /** Opens a box beside the tempo point to type its tempo in; Return sets it. */
    void openTempoTypeIn (const TempoMenuTarget&);
    /** Sets a tempo point to a typed tempo as one undo step; false (said) when the point is
        gone or the tempo lies outside 20 … 300 BPM. */
    bool setTypedTempo (const TempoMenuTarget&, double bpm);
    void showClipMenu (tracktion::engine::Clip*, int lane);

    //==============================================================================
    // The clip menu (ArrangeViewClipMenu.cpp, its note and groove entries in
    // ArrangeViewClipMenuNotes.cpp), double-clicks (ArrangeViewDoubleClick.cpp) and the
    // drop preview and plan (ArrangeViewDrops.cpp)
    /** What a clip menu was opened on; the clip is found again by its id when the choice
        arrives. */
    struct ClipMenuTarget
    {
        tracktion::engine::EditItemID clipId;
        int lane = -1;
    };
    /** The clip menu of a clip on a lane (refreshes `clipMenuGrooveNames` when it holds a
        groove submenu). */
    juce::PopupMenu buildClipMenu (tracktion::engine::Clip*, int lane);
    /** Acts on a clip menu choice (0 is a dismissed menu). */
    void clipMenuChosen (int id, const ClipMenuTarget&);
    /** The least distance of a playhead split from the clip's ends: a sixteenth of the beat
        at the time, at least 0.05 s. */
    double splitMarginAt (double seconds) const;
    bool addWarpMarkerAtPlayhead (tracktion::engine::AudioClipBase&);
    bool addWarpMarkerAt (tracktion::engine::AudioClipBase&, double seconds);
    void clearWarpFromMenu (tracktion::engine::AudioClipBase&);
    /** The quantize, velocity and groove submenus of a MIDI clip; the groove submenu of an
        audio clip; and what their entries (and groove extraction and note tuning) do. */
    void addNoteMenus (juce::PopupMenu&, tracktion::engine::MidiClip&);
    void addAudioGrooveMenu (juce::PopupMenu&, tracktion::engine::AudioClipBase&);
    void noteMenuChosen (int id, tracktion::engine::Clip&, int lane);
    /** The groove template names of the last clip menu with a groove submenu. */
    juce::StringArray clipMenuGrooveNames;

    void mouseDoubleClick (const juce::MouseEvent&) override;

    using DropPlan = ArrangeDropPlan;
    DropPlan dropPlanFor (const juce::Array<int>& rows) const;

    // The gesture state of these gestures.
    juce::MouseCursor lastCursor;
    double clipStartAtPress = 0.0, clipEndAtPress = 0.0;
    int pressX = 0;
    bool altCopyArmed = false, altCopyLeft = false, trimMoved = false;
    /** The opposite fade's length at each clip's first fade step, by item id. */
    std::map<juce::uint64, double> otherFadeAtPress;
    double noteMoveStartAtPress = 0.0, noteMoveZoom = 1.0;
    int noteMovePressX = 0;
    int takePickPressX = 0, takePickX = 0;
    double loopAnchor = 0.0, loopPressTime = 0.0, loopStartAtPress = 0.0, loopEndAtPress = 0.0;
    double selectionAnchor = 0.0;
    int selectionAnchorLane = -1, anchorLane = -1;
    int selectionPressX = 0, selectionPressLane = -1;
    bool pressStartedAutoEdit = false, autoDrawing = false, autoBendActive = false;
    int autoDragPoint = -1;
    juce::String autoReadout;
    int markerDragPressX = 0;
    double markerDragStartTime = 0.0;
    bool markerDragMoved = false;
    int overviewDragStartY = 0, sectionMovePressX = 0;
    double overviewDragStartZoom = 1.0, sectionMoveStartTime = 0.0;
    bool sectionResizeFromStart = false;
    juce::ReferenceCountedObjectPtr<tracktion::engine::TempoSetting> tempoDragTempo;
    juce::Point<int> tempoDragPress;
    double tempoDragStartBpm = 120.0, tempoDragStartBeat = 0.0, tempoDragTimeOffset = 0.0;
    bool tempoPointJustAdded = false;
    /** The strips' one inline rename and what it renames. */
    std::unique_ptr<InlineRename> renameEditor;
    tracktion::engine::EditItemID renamingMarkerId;
    juce::ValueTree renamingChordItem;

    // What the lanes and the strips above them show: clip bodies with their waveforms,
    // notes and steps, title bands, warp marks and fades, the section, chord and tempo
    // strips, and the spoken zones over the clips.
    /** A clip's lane colour: the lane's, greyed and darkened while its track does not process. */
    juce::Colour clipLaneColour (int lane) const;
    /** Whether the lane's track is one of the selected tracks. */
    bool laneTrackSelected (int lane) const;
    /** A clip's body colour on its lane. */
    juce::Colour clipBodyColour (int lane, bool selectedClip) const;
    /** Bit 1: another clip of the lane ends within 1 px of r's left edge; bit 2: another
        starts within 1 px of its right edge. */
    int edgesMet (int lane, juce::Rectangle<int> r, double length) const;
    /** Within one paint: a lane's clip edges (this edge's x, the clip's other edge's x),
        sorted, so that the edge test of each clip is a search, not a walk of its lane. */
    struct LaneEdges
    {
        bool built = false;
        double length = 0.0;
        std::vector<std::pair<int, int>> lefts, rights;
        /** The lane colour of this paint, once asked for. */
        std::optional<juce::Colour> colour;
    };
    const LaneEdges& laneEdges (int lane, double length) const;
    /** Set while a paint runs (the tables live on the paint's stack). */
    std::map<int, LaneEdges>* paintEdges = nullptr;
    /** What paints keep from one to the next (daw/timeline/ArrangePaintKeep.h): the lane
        colours and the overview's spans, each read again after the edit changed. */
    struct PaintKeep;
    std::unique_ptr<PaintKeep> paintKeep;
    /** The running paint's number (0 outside a paint), and the last one given. */
    juce::uint64 paintNumber = 0, paintsBegun = 0;

    /** One stretch of a clip's waveform: where it is drawn and the source seconds it shows. */
    struct WaveSegment
    {
        juce::Rectangle<int> area;
        double t0 = 0.0, t1 = 0.0;
    };
    /** The wave band of a clip drawn in r whose part in view spans visibleX; empty when
        none is drawn. */
    static juce::Rectangle<int> waveBand (juce::Rectangle<int> r, juce::Range<int> visibleX);
    /** The source seconds the clip plays at its start. */
    static double waveSourceOffset (tracktion::engine::AudioClipBase&, double sourceLength);
    /** The source length the waveform is laid out over: the thumbnail's or the clip's. */
    static double waveSourceLength (const ClipBox&);
    /** The waveform's segments across the band (loop repetitions, at most 513). */
    std::vector<WaveSegment> waveSegments (const ClipBox&, juce::Rectangle<int> band, double length) const;
    /** One audio clip's body: fill, waveform, outline and take rows. */
    void paintClipBody (juce::Graphics&, ClipBox&, double length);
    /** The bodies of the boxes in paint order: a run of narrow clips in one row drawn as one
        fill, one envelope pass and one outline, showing what drawing them one over the
        other shows; other boxes one by one. */
    void paintClipBodies (juce::Graphics&, const std::vector<ClipBox*>& boxes, double length);
    /** The title bands of the boxes in paint order, runs of bands too narrow for any text
        or edge mark drawn together. */
    void paintClipHeaders (juce::Graphics&, const std::vector<ClipBox*>& boxes, double length);
    /** Clips narrower than this are drawn in runs. */
    static constexpr int narrowClipWidth = 16;
    /** Draws every box alone, as a run would show it (for comparing the two). */
    bool paintClipsOneByOne = false;
    /** The box's sample rate (0 while unknown), read once. */
    static double boxSampleRate (ClipBox&);
    struct BodyPiece;
    void paintBodyRun (juce::Graphics&, std::vector<BodyPiece>&, double length);
    /** The exact waveform of source seconds t0..t1 in the area; false when it cannot be read. */
    bool drawHiZoomWave (juce::Graphics&, ClipBox&, juce::Rectangle<int> area, double t0, double t1,
                         juce::Colour, float gain);
    void paintClipTakes (juce::Graphics&, ClipBox&, double length);
    /** A take row's text: the take's description, else "Take " and its number. */
    static juce::String takeRowLabel (const juce::StringArray& descriptions, int index);

    /** A MIDI clip's content window in beats. */
    struct NoteWindow
    {
        double offset = 0.0, loopStart = 0.0, length = 0.01, loopLength = 0.0;
        bool looping = false;
    };
    /** How the beats of a MIDI clip map to x. */
    struct BeatX
    {
        float x0 = 0.0f;
        double pixelsPerBeat = 1.0, startBeat = 0.0;
        bool tempoVaries = false;
    };
    NoteWindow noteWindow (tracktion::engine::MidiClip&) const;
    BeatX beatXFor (tracktion::engine::MidiClip&, juce::Rectangle<int>, const NoteWindow&, double length) const;
    float beatToX (const BeatX&, double beat, double length) const;
    /** The pitch range a MIDI clip's miniature shows (low, high). */
    static std::pair<int, int> notePitchRange (tracktion::engine::MidiClip&);
    /** A note clip's title band over its notes: 14 px from minHeightForNoteTitle up; a shorter
        clip gives its notes its whole height. */
    static int noteClipBand (int clipHeight) noexcept;
    static constexpr int minHeightForNoteTitle = 32;
    /** The note rectangles of a MIDI box's miniature (loop repetitions, at most 512). */
    std::vector<juce::Rectangle<float>> noteRects (const MidiBox&, double length) const;
    /** The set-step cells of a step box. */
    std::vector<juce::Rectangle<float>> stepCells (const MidiBox&, double length) const;
    void paintNoteClip (juce::Graphics&, const MidiBox&, double length, bool steps);

    void paintClipHeader (juce::Graphics&, ClipBox&, double length);
    void paintHeaderStrip (juce::Graphics&, juce::Rectangle<int> r, int lane, const juce::String& title, bool selected,
                           const juce::String& groove, int reserveRight);
    /** The FX chip's width on a clip this wide; 0 for none. */
    static int fxChipWidth (tracktion::engine::AudioClipBase&, int width);
    /** The x of each hand-placed warp mark of the clip. */
    std::vector<int> warpMarkXs (ClipBox&, double length) const;
    void paintClipMarks (juce::Graphics&, ClipBox&, double length);
    /** A fade's height at g (0..1) for an engine fade curve type. */
    static float fadeShape (int curveType, float g);
    /** Where a fade's handles are drawn: the square at the fade's end, the one on the edge
        and the curve's midpoint. */
    struct FadeHandles
    {
        bool present = false;
        juce::Rectangle<float> fadeEnd, edge;
        juce::Point<float> middle;
    };
    /** The fade-in (true) or fade-out handles of a box; nothing when the clip is too small. */
    std::optional<FadeHandles> fadeHandles (ClipBox&, bool fadeIn, double length) const;
    void paintClipFades (juce::Graphics&, ClipBox&, double length);

    /** The strips above the ruler and below the marker strip; empty when not shown. */
    juce::Rectangle<int> sectionRowStrip() const;
    juce::Rectangle<int> chordStrip() const;
    juce::Rectangle<int> tempoLane() const;
    /** A section's colour: its own, else a hue from its index. */
    static juce::Colour sectionColour (const tracktion::engine::Clip&, int index);
    /** A chord's shown name: one trailing "M" dropped. */
    static juce::String chordLabel (const juce::String& name);
    /** Recomputes the tempo lane's bpm range (kept while a tempo point is dragged). */
    void updateTempoLaneRange();
    void paintSectionRow (juce::Graphics&, double length);
    void paintChordStrip (juce::Graphics&, double length);
    void paintTempoLane (juce::Graphics&, double length);
    double tempoLaneMinBpm = 110.0, tempoLaneMaxBpm = 130.0;
    /** The section and the chord whose inline rename is open (their names are not drawn). */
    tracktion::engine::Clip::Ptr renamingSection;

    /** Where a clip of the launcher's capture will land, drawn until the capture is printed. */
    struct SessionCaptureBox
    {
        juce::String key, label;
        int lane = -1, slot = -1;
        double start = 0.0, end = 0.0;
        tracktion::engine::EditItemID clipId;
        double sourceStart = 0.0, sourceLength = 0.0, repeatLength = 0.0, repeatOffset = 0.0;
        float gain = 1.0f;
        bool isAudio = false, looping = false;
    };
    /** The window's capture runs (finished and running) and its capture flag; no events and
        false clear the preview. */
    void setSessionCapturePreview (const std::vector<dawsession::CaptureEvent>&, bool active);
    juce::Rectangle<int> sessionCaptureRect (const SessionCaptureBox&) const;
    void repaintSessionCaptureBox (const SessionCaptureBox&);
    void repaintSessionCaptureEdge (const SessionCaptureBox&, double oldEnd, double newEnd);
    /** The waveform segments of an audio capture box across the band (at most 513). */
    std::vector<WaveSegment> captureSegments (const SessionCaptureBox&, juce::Rectangle<int> band, juce::Rectangle<int> bounds,
                                              double length) const;
    void drawSessionCapturePreviews (juce::Graphics&, double length);
    void drawLiveRecordingTakes (juce::Graphics&, double length);
    /** True when the input owns the lane's live MIDI take (drawn or not). */
    bool drawLiveMidiTake (juce::Graphics&, int lane, tracktion::engine::InputDeviceInstance&, double length, double now);
    /** The note rows a live MIDI take shows (low, high). */
    static std::pair<int, int> liveNoteRows (const livemidi::Take&);
    bool laneHasClipIn (tracktion::engine::AudioTrack&, double start, double end) const;
    /** Repaints a lane's live MIDI take when its note range or start changed. */
    void pollLiveMidiTakes();
    std::vector<SessionCaptureBox> captureBoxes;
    std::map<tracktion::engine::EditItemID, std::unique_ptr<tracktion::engine::SmartThumbnail>> captureThumbnails;
    /** Per track id: the lowest and highest note row of its live take and its start in ms. */
    std::map<juce::uint64, std::array<int, 3>> liveNoteCache;

    /** Republishes the invisible zones over the clips (only while spoken zones are wanted). */
    void syncSpokenZones();
    /** The spoken title of a clip on a lane. */
    juce::String spokenClipTitle (const tracktion::engine::Clip&, int lane, const juce::String& kind) const;
    /** A zone's press: selects the clip of that id as a press on its title band would and
        does nothing else (nothing when the clip is gone). */
    void selectClipFromZone (tracktion::engine::EditItemID);
    dawui::SpokenZoneLayer spokenZones;

private:
    void say (const juce::String& text) const;
    juce::Rectangle<int> clipRectOn (int lane, const tracktion::engine::Clip*, double length) const;
    void openStep (const juce::String& name);
    /** The lane of a MIDI or step clip (MIDI boxes first), or -1. */
    int laneOfMidiOrStep (const tracktion::engine::Clip*) const;
    /** Brings a time into view, leaving the playhead (the duplicates' reveal). */
    void revealTime (double seconds);
    /** The render door of a consolidate: the window's refusal, else the view's own. */
    juce::String consolidateRefusal() const;
    /** Renders and replaces the clips; the new clip or null. */
    tracktion::engine::Clip* glue (tracktion::engine::AudioTrack&, const juce::Array<tracktion::engine::Clip*>&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArrangeView)
};
