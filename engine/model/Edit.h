#pragma once

#include "EditItemID.h"
#include "Engine.h"
#include "Identifiers.h"
#include "ProjectItemID.h"
#include "Track.h"
#include "tempo/PitchSequence.h"
#include "tempo/TempoSequence.h"
#include "engine/io/CheckedNumbers.h"

#include <juce_data_structures/juce_data_structures.h>

namespace tracktion::engine
{
class AudioTrack;
class FolderTrack;
class ArrangerTrack;
class ChordTrack;
class MarkerTrack;
class EditTracks;
class PluginCache;
class PluginList;
class MarkerManager;
class ParameterControlMappings;
class VolumeAndPanPlugin;
class SelectionManager;
class SceneList;
class LaunchQuantisation;
class RackTypeList;
class EditTimecodeRemapperSnapshot;
class EditInputDevices;
class TransportControl;
class ClipProxyManager;

/** The edit's undo manager. While an UndoTransactionInhibitor is held, starting a new
    transaction is ignored, so everything done meanwhile joins the transaction open
    before (e.g. a render that must leave no undo step of its own). */
class EditUndoManager : public juce::UndoManager
{
public:
    using juce::UndoManager::UndoManager;

    void beginNewTransaction();
    void beginNewTransaction (const juce::String& actionName);

    int inhibitors = 0;
};

class MessageThreadReleases;

/** One edit: the tree rooted at "EDIT" and the objects that view it (tracks, plug-ins,
    tempo and key maps, markers). Every change goes through the edit's undo manager;
    properties and children the engine does not know are kept as they are. */
class Edit : private juce::ValueTree::Listener
{
public:
    enum class EditRole
    {
        forEditing,
        forRendering,
        forExamining
    };

    /** Lets a loader watch progress or stop a long load. */
    struct LoadContext
    {
        std::atomic<float> progress { 0.0f };
        std::atomic<bool> completed { false }, shouldExit { false };
    };

    static constexpr int defaultNumUndoLevels = 30;

    struct Options
    {
        Engine& engine;
        juce::ValueTree editState;
        ProjectItemID editProjectItemID;
        EditRole role = EditRole::forEditing;
        LoadContext* loadContext = nullptr;
        int numUndoLevelsToStore = defaultNumUndoLevels;
        std::function<juce::File()> editFileRetriever = {};
        std::function<juce::File (const juce::String&)> filePathResolver = {};
        /** Audio tracks a new, empty edit starts with. */
        int numAudioTracks = 0;
    };

    /** Makes an edit from a state (an empty state makes a new edit). */
    static std::unique_ptr<Edit> createEdit (Options);
    /** A tree for a new, empty edit with an id. */
    static juce::ValueTree createEmptyEditState (ProjectItemID);

    explicit Edit (Options);
    ~Edit() override;

    Engine& engine;
    juce::ValueTree state;

private:
    // Made before everything that changes the tree through it, and the maps before
    // the public references to them.
    EditUndoManager undoManager;
    std::unique_ptr<TempoSequence> tempoSequenceHolder;
    std::unique_ptr<PitchSequence> pitchSequenceHolder;

public:
    TempoSequence& tempoSequence;
    PitchSequence& pitchSequence;

    EditRole getEditRole() const noexcept               { return role; }
    bool shouldPlay() const noexcept                    { return role != EditRole::forExamining; }
    bool isLoading() const noexcept                     { return loading; }

    ProjectItemID getProjectItemID() const noexcept     { return projectItemID; }
    /** Gives the edit another id and stores it as "projectID". */
    void setProjectItemID (ProjectItemID);
    /** The edit's file, from the options' file retriever (none when not given). */
    juce::File getEditFile() const;
    std::function<juce::File()> editFileRetriever;
    std::function<juce::File (const juce::String&)> filePathResolver;
    /** The edit's name: the file's name without extension. */
    juce::String getName() const;

    //==============================================================================
    EditUndoManager& getUndoManager() noexcept          { return undoManager; }
    void undo();
    void redo();

    /** While one exists, no new undo transaction is started on the edit. */
    struct UndoTransactionInhibitor
    {
        explicit UndoTransactionInhibitor (Edit&);
        UndoTransactionInhibitor (const UndoTransactionInhibitor&);
        ~UndoTransactionInhibitor();

        juce::WeakReference<Edit> edit;
    };

    //==============================================================================
    /** True when the edit changed since it was loaded or last saved. Moving the play
        position is not a change. */
    bool hasChangedSinceSaved() const noexcept          { return changeCount != savedChangeCount; }
    void markAsChanged()                                { ++changeCount; }
    void resetChangedStatus()                           { savedChangeCount = changeCount; }
    int getChangeCount() const noexcept                 { return changeCount; }

    /** Makes the tree hold everything the live objects hold (plug-in states). */
    void flushState();
    /** Writes one plug-in's live state when it asked for it; answers whether it did. */
    bool flushPluginStateIfNeeded (Plugin&);

    //==============================================================================
    /** A new id, unused in this edit. */
    EditItemID createNewItemID();

    EditTracks& getTrackList() const noexcept           { return *trackList; }
    Track* findTrackForID (EditItemID) const;
    Track* findTrackForState (const juce::ValueTree&) const;
    Clip* findClipForID (EditItemID) const;

    /** Adds audio tracks at the end until there are at least this many. */
    void ensureNumberOfAudioTracks (int minimumNumber);
    /** A new audio track at a place, with the default plug-ins (fader and meter). */
    juce::ReferenceCountedObjectPtr<AudioTrack> insertNewAudioTrack (TrackInsertPoint, SelectionManager*, bool addDefaultPlugins = true);
    /** A new folder track: a VCA folder, or a submix folder with its own fader. */
    juce::ReferenceCountedObjectPtr<FolderTrack> insertNewFolderTrack (TrackInsertPoint, SelectionManager*, bool asSubmix);
    /** A new track of any kind from its tree type. */
    Track::Ptr insertNewTrack (TrackInsertPoint, const juce::Identifier& xmlType, SelectionManager*);
    /** Inserts a track tree (given a new id when it has none or a used one). */
    Track::Ptr insertTrack (TrackInsertPoint, juce::ValueTree trackState, SelectionManager*);

    /** Moves a track under a parent after a sibling. Refused into itself or its own
        members. */
    void moveTrack (Track::Ptr, TrackInsertPoint);
    /** Removes a track (and its members); tracks that fed it go to the default output. */
    void deleteTrack (Track*);

    /** Works out every track's indirect mute and solo from the tracks' own flags, the
        folders and the routing. */
    void updateMuteSoloStatuses();
    bool areAnyTracksSolo() const;

    //==============================================================================
    PluginCache& getPluginCache() noexcept              { return *pluginCache; }
    /** Where a graph freed off the message thread leaves the edit objects it held. */
    const std::shared_ptr<MessageThreadReleases>& getMessageThreadReleases() const noexcept { return messageThreadReleases; }
    PluginList& getMasterPluginList() noexcept          { return *masterPluginList; }
    /** The master fader ("MASTERVOLUME"). */
    VolumeAndPanPlugin* getMasterVolumePlugin() const;
    /** Every plug-in of the edit: master, tracks and their clips. */
    Plugin::Array getAllPlugins() const;

    ArrangerTrack* getArrangerTrack() const;
    ArrangerTrack* ensureArrangerTrack();
    ChordTrack* getChordTrack() const;
    ChordTrack* ensureChordTrack();
    MarkerTrack* getMarkerTrack() const;
    MarkerTrack* ensureMarkerTrack();

    MarkerManager& getMarkerManager() noexcept          { return *markerManager; }
    ParameterControlMappings& getParameterControlMappings() noexcept { return *parameterControlMappings; }
    /** The launcher's scenes ("SCENES") and the grid its clips launch on. */
    SceneList& getSceneList();
    LaunchQuantisation& getLaunchQuantisation();
    /** The edit's rack types ("RACKS"). */
    RackTypeList& getRackList() const noexcept          { return *rackTypes; }
    /** The edit's instances of the engine's input devices and their targets. */
    EditInputDevices& getEditInputDevices();

    //==============================================================================
    /** The end of the last clip. */
    TimeDuration getLength() const;

    /** The click: on/off, only while recording, its level (gain 0..1), and a range in
        which it always sounds. */
    juce::CachedValue<bool> clickTrackEnabled, clickTrackRecordingOnly;
    juce::CachedValue<float> clickTrackGain;
    TimeRange getClickTrackRange() const;
    void setClickTrackRange (TimeRange);
    void setClickTrackVolume (float gain);
    float getClickTrackVolume() const                   { return clickTrackGain.get(); }

    /** Count-in before recording: none, one or two bars, or a number of beats. */
    enum class CountIn
    {
        none = 0,
        oneBar = 1,
        twoBar = 2,
        oneBeat = 3,
        twoBeat = 4
    };
    juce::CachedValue<int> countInMode;
    CountIn getCountInMode() const;
    void setCountInMode (CountIn);
    /** The count-in's length in beats at the edit's start (bars count their beats). */
    int getNumCountInBeats() const;

    /** Punch in/out recording ("recordPunchInOut" on the transport). */
    bool isPunchEnabled() const;
    void setPunchEnabled (bool);

    /** How times are shown: 0 seconds (timecode), 1 bars and beats. */
    enum class TimecodeFormat
    {
        seconds = 0,
        barsBeats = 1
    };
    juce::CachedValue<int> timecodeFormat;
    TimecodeFormat getTimecodeFormat() const            { return (TimecodeFormat) timecodeFormat.get(); }
    /** Switches between bars-and-beats and seconds. */
    void toggleTimecodeMode();

    /** The transport's stored state ("TRANSPORT"). */
    juce::ValueTree getTransportState() const           { return state.getChildWithName (IDs::TRANSPORT); }

    /** The folder for the edit's temporary files (freeze renders ...): "edit_" and the
        edit's id in file-name form, in the engine's temporary folder. */
    juce::File getTempDirectory (bool createIfNeeded) const;

    //==============================================================================
    /** The edit's transport: play, stop, position, loop, and the playback context. */
    TransportControl& getTransport() const noexcept     { return *transportControl; }

    /** Renders the proxy files of the edit's clips in the background. */
    ClipProxyManager& getClipProxyManager() const noexcept  { return *clipProxyManager; }

    //==============================================================================
    /** Asks the playback graph to be rebuilt (routing or solo changed). */
    void restartPlayback();
    int getNumPlaybackRestarts() const noexcept         { return playbackRestarts; }
    /** Called (synchronously) on restartPlayback, for the playback context to rebuild. */
    std::function<void()> onRestartPlayback;

    /** Marks the edit as being rendered for its lifetime. */
    struct ScopedRenderStatus
    {
        ScopedRenderStatus (Edit&, bool shouldReallocateOnDestruction);
        ~ScopedRenderStatus();

        juce::WeakReference<Edit> edit;
        const bool reallocateOnDestruction;
    };
    bool isRendering() const noexcept                   { return renderCount.load() > 0; }
    int getNumRendersInProgress() const noexcept        { return renderCount.load(); }

    //==============================================================================
    /** A count that moves whenever any value of any plug-in or other automatable item of the
        edit moves (AutomatableEditItem::getValuesMovedStamp): while it stands, none moved.
        Compared, never read as a number. Any thread. */
    juce::uint32 getValuesMovedCount() const noexcept   { return valuesMoved->load (std::memory_order_acquire); }
    /** The count itself, which the edit's items step (and hold on to). */
    const std::shared_ptr<std::atomic<juce::uint32>>& getValuesMovedCountHandle() const noexcept  { return valuesMoved; }

    /** A count that moves after each live MIDI message queued for one of the edit's tracks
        (AudioTrack::injectLiveMidiMessage): while it stands, no track has any waiting.
        Compared, never read as a number. Any thread. */
    juce::uint32 getLiveMidiQueuedCount() const noexcept    { return liveMidiQueued.load (std::memory_order_acquire); }
    void noteLiveMidiQueued() noexcept                      { liveMidiQueued.fetch_add (1, std::memory_order_release); }

    /** How many of the edit's tracks were removed while playing and have not yet rendered the
        block that fades them out (VolumeAndPanPlugin::fadeOutForRemoval): while any has not,
        the playback graph keeps the one that still has their sources feeding them. Any thread. */
    bool isRemovalFadeOwed() const noexcept                  { return removalFadesOwed->load (std::memory_order_acquire) > 0; }
    /** The count itself, which the faders step (and hold on to). */
    const std::shared_ptr<std::atomic<int>>& getRemovalFadesOwedHandle() const noexcept  { return removalFadesOwed; }

private:
    EditRole role;
    ProjectItemID projectItemID;
    bool loading = true;
    int changeCount = 0, savedChangeCount = 0;
    uint64_t nextID = 1;
    int playbackRestarts = 0;
    std::atomic<int> renderCount { 0 };
    // Before every member that makes items: they take the count as they are made.
    const std::shared_ptr<std::atomic<juce::uint32>> valuesMoved = std::make_shared<std::atomic<juce::uint32>> (0);
    std::atomic<juce::uint32> liveMidiQueued { 0 };
    const std::shared_ptr<std::atomic<int>> removalFadesOwed = std::make_shared<std::atomic<int>> (0);

    std::unique_ptr<PluginCache> pluginCache;
    std::shared_ptr<MessageThreadReleases> messageThreadReleases;
    std::unique_ptr<PluginList> masterPluginList;
    std::unique_ptr<RackTypeList> rackTypes;
    juce::ReferenceCountedObjectPtr<Plugin> masterVolumePlugin;
    std::unique_ptr<EditTracks> trackList;
    std::unique_ptr<MarkerManager> markerManager;
    std::unique_ptr<ParameterControlMappings> parameterControlMappings;
    // The launcher's views, made on first use (see launcher/SceneList.cpp).
    std::shared_ptr<SceneList> sceneList;
    std::shared_ptr<LaunchQuantisation> launchQuantisation;
    // Made on first use (inputs/EditInputDevices.cpp); released before the tracks.
    std::shared_ptr<EditInputDevices> editInputDevices;
    // Made last and deleted first: its playback graph reads the tracks and plug-ins.
    std::unique_ptr<TransportControl> transportControl;
    std::unique_ptr<ClipProxyManager> clipProxyManager;

    /** Keeps clips synced to the beats, and automation where the engine's behaviour asks
        for it, on their beats when the tempo map changes. */
    struct TempoRemapper : public TempoSequence::EditRemapper
    {
        explicit TempoRemapper (Edit& e);
        ~TempoRemapper() override;
        void savePreChangeState (TempoSequence&) override;
        void remapEdit (TempoSequence&) override;
        Edit& edit;
        std::unique_ptr<EditTimecodeRemapperSnapshot> snapshot;
    };
    std::unique_ptr<TempoRemapper> tempoRemapper;

    void initialiseStructure();
    void initialiseMasterVolume();
    void scanForHighestID();
    juce::ValueTree findOrMakeParentState (EditItemID parentID) const;
    template <typename TrackType> TrackType* findFirstTrackOfType() const;
    template <typename TrackType> TrackType* ensureTrackOfType (const juce::Identifier&);

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Edit)
    JUCE_DECLARE_NON_COPYABLE (Edit)
};

//==============================================================================
/** A new edit for a file, with one audio track, an id of a new project. */
std::unique_ptr<Edit> createEmptyEdit (Engine&, const juce::File&);

/** Reads an edit file (XML, or JUCE's binary tree form) into its state; gives it the
    id when the file holds none. An invalid tree when the file cannot be read. */
juce::ValueTree loadEditFromFile (Engine&, const juce::File&, ProjectItemID);
/** Reads an edit file and makes the edit; null when it cannot be read. */
std::unique_ptr<Edit> loadEditFromFile (Engine&, const juce::File&, Edit::EditRole = Edit::EditRole::forEditing);

/** Whether the edit-wide time edits close the gap they leave. */
enum class CloseGap
{
    no,
    yes
};

/** Inserts empty time into every track (clips and track automation move later). */
void insertSpaceIntoEdit (Edit&, TimeRange);
/** Deletes a time range from the tracks (all, or those selected), closing the gap when
    asked, clips and track automation alike: the curves of each track's own plug-ins, and
    once per rack type those of the plug-ins inside every rack type that a rack instance on a
    clip or folder track uses. */
void deleteRegionOfTracks (Edit&, TimeRange, bool onlySelected, CloseGap, SelectionManager*);

} // namespace tracktion::engine
