/*
 * Builds, owns and takes down the objects of one edit around a single ValueTree, and reads such
 * trees from files. Editing mostly means changing the tree through the undo manager; the track
 * list follows, so an inserted track is looked up by id right after its tree was added. The order
 * of construction matters: ids are scanned before new ones are given out, and the plug-in cache
 * and rack types exist before the tracks that use them. As a listener on its own tree the edit
 * counts changes and shortens names. The functions at the end work on time across all tracks,
 * moving or cutting clips and automation together.
 */
#include "Edit.h"
#include "NameLimits.h"
#include "../io/ClipProxyManager.h"
#include "AudioTrack.h"
#include "EditTracks.h"
#include "EditTracksSpecial.h"
#include "MuteSoloBatch.h"
#include "EditTimecodeRemapperSnapshot.h"
#include "FolderTrack.h"
#include "Identifiers.h"
#include "MarkerManager.h"
#include "MessageThreadReleases.h"
#include "ParameterControlMappings.h"
#include "PluginCache.h"
#include "PluginIdentifiers.h"
#include "PluginList.h"
#include "racks/RackInstance.h"
#include "racks/RackTypeList.h"
#include "launcher/ClipSlotList.h"
#include "automation/AutomationCurve.h"
#include "../plugins/LevelMeterPlugin.h"
#include "../plugins/VCAPlugin.h"
#include "../plugins/VolumeAndPanPlugin.h"
#include "../inputs/EditInputDevices.h"
#include "../playback/PlaybackTrace.h"
#include "../playback/TransportControl.h"
#include "../io/OutsideText.h"
#include "../io/SafeParse.h"
#include "../io/OutsideText.h"

namespace tracktion::engine
{

namespace edit_detail
{
    inline const juce::Identifier masterVolumeType ("MASTERVOLUME");

    /** Where a track goes among a parent's children: after its preceding sibling, or,
        without one, before the parent's first track (-1: at the end). */
    static int insertIndex (const juce::ValueTree& parent, const Track* preceding)
    {
        // A sibling that lives in another parent is no guide to a place in this one and is
        // ignored.
        if (preceding != nullptr && preceding->state.getParent() == parent)
            return parent.indexOf (preceding->state) + 1;

        for (int i = 0; i < parent.getNumChildren(); ++i)
            if (Track::isTrackState (parent.getChild (i)))
                return i;
        return -1;
    }

    static uint64_t highestID (const juce::ValueTree& v)
    {
        uint64_t h = 0;
        // A MAP tree's own id is left out of the maximum, but its children are still visited.
        if (! v.hasType ("MAP"))
            h = EditItemID::fromID (v).getRawID();
        for (const auto& c : v)
            h = std::max (h, highestID (c));
        return h;
    }
}

//==============================================================================
void EditUndoManager::beginNewTransaction()
{
    // While any inhibitor is alive the call does nothing, so the changes that follow join the
    // transaction already open and are undone with it.
    if (inhibitors == 0)
        juce::UndoManager::beginNewTransaction();
}

void EditUndoManager::beginNewTransaction (const juce::String& actionName)
{
    if (inhibitors == 0)
        juce::UndoManager::beginNewTransaction (actionName);
}

//==============================================================================
juce::ValueTree Edit::createEmptyEditState (ProjectItemID id)
{
    juce::ValueTree v (IDs::EDIT);
    if (id.isValid())
        v.setProperty (IDs::projectID, id.toString(), nullptr);
    v.setProperty (IDs::appVersion, "Quorvel", nullptr);
    v.setProperty (IDs::creationTime, juce::String (juce::Time::currentTimeMillis()), nullptr);
    return v;
}

std::unique_ptr<Edit> Edit::createEdit (Options options)
{
    return std::make_unique<Edit> (std::move (options));
}

Edit::Edit (Options o)
    : engine (o.engine),
      state (o.editState.isValid() ? o.editState : createEmptyEditState (o.editProjectItemID)),
      // At least one unit is kept so the minimum number of transactions decides alone
      // how many levels of undo there are.
      undoManager (1, std::max (1, o.numUndoLevelsToStore)),
      tempoSequenceHolder (std::make_unique<TempoSequence> (*this)),
      pitchSequenceHolder (std::make_unique<PitchSequence> (*this)),
      tempoSequence (*tempoSequenceHolder),
      pitchSequence (*pitchSequenceHolder),
      editFileRetriever (std::move (o.editFileRetriever)),
      filePathResolver (std::move (o.filePathResolver)),
      role (o.role)
{
    jassert (state.hasType (IDs::EDIT));
    // Names longer than an item keeps (from a file or an import) are cut before any
    // object reads them.
    names::limitNamesIn (state);

    // An id passed in the options wins over the one in the tree, and the tree is then brought into
    // line with it without an undo step.
    projectItemID = o.editProjectItemID.isValid() ? o.editProjectItemID
                                                  : ProjectItemID::fromProperty (state, IDs::projectID);
    if (o.editProjectItemID.isValid() && state[IDs::projectID].toString() != o.editProjectItemID.toString())
        state.setProperty (IDs::projectID, o.editProjectItemID.toString(), nullptr);

    // Has to run before anything asks for a new id, as initialiseMasterVolume() may below;
    // otherwise a fresh id could repeat one in the file.
    scanForHighestID();
    initialiseStructure();

    messageThreadReleases = std::make_shared<MessageThreadReleases>();
    // The cache comes first because the master volume plug-in below is made through it.
    pluginCache = std::make_unique<PluginCache> (*this);
    // Before the tracks: their rack instances look their types up.
    rackTypes = std::make_unique<RackTypeList> (*this);
    masterPluginList = std::make_unique<PluginList> (*this);
    masterPluginList->initialise (state.getChildWithName (IDs::MASTERPLUGINS));
    initialiseMasterVolume();

    markerManager = std::make_unique<MarkerManager> (*this);
    parameterControlMappings = std::make_unique<ParameterControlMappings> (*this);

    trackList = std::make_unique<EditTracks> (*this);
    trackList->initialise();

    // Only the missing tracks are added: with three in the file and four asked for, one is made.
    // The count is taken once, so a refused insertion cannot keep the loop going.
    for (int i = getAudioTracks (*this).size(); i < o.numAudioTracks; ++i)
        insertNewAudioTrack (TrackInsertPoint::getEndOfTracks (*this), nullptr);

    parameterControlMappings->loadFromEdit();

    tempoRemapper = std::make_unique<TempoRemapper> (*this);
    tempoSequence.setEditRemapper (tempoRemapper.get());

    // The context is optional; whoever watches it sees the load as finished from here on.
    if (o.loadContext != nullptr)
    {
        o.loadContext->progress = 1.0f;
        o.loadContext->completed = true;
    }

    // Loading leaves no undo history and no unsaved change.
    undoManager.clearUndoHistory();
    // Listening starts only now, so what construction wrote to the tree is not counted as a
    // change.
    state.addListener (this);
    loading = false;
    changeCount = savedChangeCount = 0;

    transportControl = std::make_unique<TransportControl> (*this);
    clipProxyManager = std::make_unique<ClipProxyManager> (*this);
    // Joined last, so code that walks the active edits does not meet one that is half built.
    engine.getActiveEdits().addIfNotAlreadyThere (this);
}

Edit::~Edit()
{
    // Proxy renders read the edit's plug-ins: finished first.
    clipProxyManager.reset();
    // What graphs freed elsewhere still hold goes before the edit's own objects.
    messageThreadReleases->releaseAll();
    // Taken off the list before its parts go, so nobody finds an edit that is being destroyed.
    engine.getActiveEdits().removeFirstMatchingValue (this);
    transportControl.reset();
    // The inputs hold tracks for the MIDI thread and hear the devices: gone first.
    editInputDevices.reset();
    tempoSequence.setEditRemapper (nullptr);
    state.removeListener (this);
    undoManager.clearUndoHistory();
    // The owners first let go of what they hold while all of them still exist, and only afterwards
    // are they destroyed. An object released in the first round can still reach the cache or the
    // rack types.
    trackList->releaseObjects();
    masterVolumePlugin = nullptr;
    masterPluginList->releaseObjects();
    rackTypes->releaseObjects();
    parameterControlMappings.reset();
    markerManager.reset();
    trackList.reset();
    masterPluginList.reset();
    rackTypes.reset();
    // The cache goes after the lists that use its plug-ins, the reverse of the order in which they
    // were made.
    pluginCache.reset();
    // Weak references to the edit answer null from now on, so an undo inhibitor or a render status
    // that outlives it does nothing when it ends.
    masterReference.clear();
}

void Edit::scanForHighestID()
{
    // With 1041 as the highest id in the tree the next one given out is 1042; a tree without ids
    // starts at 1.
    nextID = edit_detail::highestID (state) + 1;
}

void Edit::initialiseStructure()
{
    // The edit-wide children every edit has; an old or foreign file may lack them.
    for (auto& type : { IDs::TRANSPORT, IDs::MASTERPLUGINS })
        if (! state.getChildWithName (type).isValid())
            state.appendChild (juce::ValueTree (type), nullptr);

    // These values live in the tree itself, so they are saved and undone with it. The last
    // argument is what they read as while the property is absent.
    clickTrackEnabled.referTo (state, IDs::clickTrackEnabled, &undoManager, false);
    clickTrackRecordingOnly.referTo (state, IDs::clickTrackRecordingOnly, &undoManager, false);
    clickTrackGain.referTo (state, IDs::clickTrackGain, &undoManager, 0.6f);
    countInMode.referTo (state, IDs::countInMode, &undoManager, (int) CountIn::none);
    timecodeFormat.referTo (state, IDs::timecodeFormat, &undoManager, (int) TimecodeFormat::barsBeats);
}

void Edit::initialiseMasterVolume()
{
    // A tree lacking the holder or its plug-in gets them here without undo, so undoing cannot take
    // the master volume away.
    auto holder = state.getChildWithName (edit_detail::masterVolumeType);
    if (! holder.isValid())
    {
        holder = juce::ValueTree (edit_detail::masterVolumeType);
        state.appendChild (holder, nullptr);
    }

    auto pluginState = holder.getChildWithName (IDs::PLUGIN);
    if (! pluginState.isValid())
    {
        pluginState = juce::ValueTree (IDs::PLUGIN);
        pluginState.setProperty (IDs::type, VolumeAndPanPlugin::xmlTypeName, nullptr);
        // The id is written before the cache sees the tree, so the plug-in is made from a state
        // that already has one.
        createNewItemID().writeID (pluginState, nullptr);
        holder.appendChild (pluginState, nullptr);
    }

    masterVolumePlugin = pluginCache->getOrCreatePluginFor (pluginState);
}

VolumeAndPanPlugin* Edit::getMasterVolumePlugin() const
{
    return dynamic_cast<VolumeAndPanPlugin*> (masterVolumePlugin.get());
}

//==============================================================================
void Edit::setProjectItemID (ProjectItemID id)
{
    projectItemID = id;
    state.setProperty (IDs::projectID, id.toString(), nullptr);
}

juce::File Edit::getEditFile() const
{
    // The retriever is optional. Without it the edit has no file and getName() gives an empty
    // name.
    return editFileRetriever ? editFileRetriever() : juce::File();
}

juce::String Edit::getName() const
{
    return getEditFile().getFileNameWithoutExtension();
}

void Edit::undo()   { undoManager.undo(); }
void Edit::redo()   { undoManager.redo(); }

Edit::UndoTransactionInhibitor::UndoTransactionInhibitor (Edit& e) : edit (&e)
{
    ++e.undoManager.inhibitors;
}

Edit::UndoTransactionInhibitor::UndoTransactionInhibitor (const UndoTransactionInhibitor& other) : edit (other.edit)
{
    // A copy adds its own count, because its destructor will take one off. Without this, the first
    // of the two to go would end the inhibition for both.
    if (auto* e = edit.get())
        ++e->undoManager.inhibitors;
}

Edit::UndoTransactionInhibitor::~UndoTransactionInhibitor()
{
    if (auto* e = edit.get())
        --e->undoManager.inhibitors;
}

//==============================================================================
void Edit::flushState()
{
    // Every live plug-in object is in the cache; the ones whose trees are in the edit
    // are the ones whose state is saved.
    for (auto* p : pluginCache->getPlugins())
        if (p->state.getParent().isValid())
            p->flushPluginStateToValueTree();
}

bool Edit::flushPluginStateIfNeeded (Plugin& p)
{
    return p.flushPluginStateIfNeeded();
}

EditItemID Edit::createNewItemID()
{
    // The counter only moves forward and is not part of the undo history, so undoing an insertion
    // does not free its id for something else.
    return EditItemID::fromRawID (nextID++);
}

// The track list is missing while the edit is being built or taken down, and lookups then find
// nothing.
Track* Edit::findTrackForID (EditItemID id) const               { return trackList != nullptr ? trackList->findTrackForID (id) : nullptr; }
Track* Edit::findTrackForState (const juce::ValueTree& v) const { return trackList != nullptr ? trackList->findTrackForState (v) : nullptr; }

Clip* Edit::findClipForID (EditItemID id) const
{
    // Goes through all the tracks' own clips first and through the launcher slots only when none
    // matched, so a clip on a track is preferred.
    if (trackList == nullptr || id.isInvalid())
        return nullptr;
    for (auto* t : trackList->getAllTracks())
        if (auto* ct = dynamic_cast<ClipTrack*> (t))
            if (auto* c = ct->findClipForID (id))
                return c;
    // Then the launcher's slots.
    for (auto* t : trackList->getAllTracks())
        if (auto* at = dynamic_cast<AudioTrack*> (t))
            if (auto* c = findClipInSlots (*at, id))
                return c;
    return nullptr;
}

//==============================================================================
juce::ValueTree Edit::findOrMakeParentState (EditItemID parentID) const
{
    // An invalid id stands for the top level of the edit. An id that is unknown or belongs to
    // something other than a folder gives an invalid tree, on which the callers give up.
    if (parentID.isInvalid())
        return state;
    if (auto* parent = findTrackForID (parentID))
        if (parent->isFolderTrack())
            return parent->state;
    return {};
}

Track::Ptr Edit::insertTrack (TrackInsertPoint point, juce::ValueTree trackState, SelectionManager*)
{
    if (! Track::isTrackState (trackState))
        return {};

    auto limits = engine.getEngineBehaviour().getEditLimits();
    // Refused before the tree is touched, so the caller's tree stays as it was.
    if (trackList->size() >= limits.maxNumTracks)
        return {};

    auto parent = findOrMakeParentState (point.parentTrackID);
    if (! parent.isValid())
        return {};

    // A tree copied from a track still in the edit carries that track's id, so it gets a new one;
    // an unused id is kept. It is written without undo, as the insertion below is the step to be
    // undone.
    auto id = EditItemID::fromID (trackState);
    if (id.isInvalid() || findTrackForID (id) != nullptr)
    {
        id = createNewItemID();
        id.writeID (trackState, nullptr);
    }

    parent.addChild (trackState, edit_detail::insertIndex (parent, findTrackForID (point.precedingTrackID)), &undoManager);
    // The track object is made while the tree is being added, so it can be found at once. The
    // answer is null if none was made.
    return findTrackForID (id);
}

Track::Ptr Edit::insertNewTrack (TrackInsertPoint point, const juce::Identifier& xmlType, SelectionManager* sm)
{
    return insertTrack (point, juce::ValueTree (xmlType), sm);
}

juce::ReferenceCountedObjectPtr<AudioTrack> Edit::insertNewAudioTrack (TrackInsertPoint point, SelectionManager* sm, bool addDefaultPlugins)
{
    juce::ValueTree v (IDs::TRACK);
    // Named by count, not by the highest number in use: with three audio tracks present the new
    // one is called Track 4.
    v.setProperty (IDs::name, TRANS("Track") + " " + juce::String (getAudioTracks (*this).size() + 1), nullptr);

    auto track = dynamic_cast<AudioTrack*> (insertTrack (point, v, sm).get());
    // The insertion may have been refused, for instance at the track limit, and then there is
    // nothing to add plug-ins to.
    if (track != nullptr && addDefaultPlugins)
    {
        track->pluginList.insertPlugin (pluginCache->createNewPlugin (VolumeAndPanPlugin::xmlTypeName, {}), -1);
        track->pluginList.insertPlugin (pluginCache->createNewPlugin (LevelMeterPlugin::xmlTypeName, {}), -1);
    }
    return track;
}

juce::ReferenceCountedObjectPtr<FolderTrack> Edit::insertNewFolderTrack (TrackInsertPoint point, SelectionManager* sm, bool asSubmix)
{
    auto folder = dynamic_cast<FolderTrack*> (insertNewTrack (point, IDs::FOLDERTRACK, sm).get());
    if (folder == nullptr)
        return {};

    // A submix gets a volume and pan plug-in of its own, while a plain folder gets a VCA.
    if (asSubmix)
        folder->pluginList.insertPlugin (pluginCache->createNewPlugin (VolumeAndPanPlugin::xmlTypeName, {}), -1);
    else
        folder->pluginList.insertPlugin (pluginCache->createNewPlugin (VCAPlugin::xmlTypeName, {}), -1);
    return folder;
}

void Edit::ensureNumberOfAudioTracks (int minimumNumber)
{
    // The count is read afresh each time. A refused insertion has to end the loop, since the count
    // would no longer grow.
    while (getAudioTracks (*this).size() < minimumNumber)
        if (insertNewAudioTrack (TrackInsertPoint::getEndOfTracks (*this), nullptr) == nullptr)
            break;
}

void Edit::moveTrack (Track::Ptr track, TrackInsertPoint point)
{
    if (track == nullptr)
        return;

    auto newParent = findOrMakeParentState (point.parentTrackID);
    // A folder must not go into itself or into one of its own members: its tree would hang from
    // its own branch and no longer from the edit.
    if (! newParent.isValid() || newParent == track->state || newParent.isAChildOf (track->state))
        return;

    auto* preceding = findTrackForID (point.precedingTrackID);
    if (preceding == track.get())
        return;
    // A sibling outside the new parent gives no position there, so the track goes before the first
    // one.
    if (preceding != nullptr && preceding->state.getParent() != newParent)
        preceding = nullptr;

    auto oldParent = track->state.getParent();

    if (oldParent == newParent)
    {
        auto from = oldParent.indexOf (track->state);
        // The index counts the track at its old place, so moving it towards the end takes one off.
        // Moving the first of three tracks behind the last gives 3, then 2, its index once it has
        // been lifted out.
        auto to = edit_detail::insertIndex (oldParent, preceding);
        if (to > from)
            --to;
        if (to != from)
            oldParent.moveChild (from, to, &undoManager);
        return;
    }

    // This handle keeps the tree alive while it has no parent. Removing and adding are both
    // recorded, so one undo of the transaction brings the track back.
    auto trackState = track->state;
    oldParent.removeChild (trackState, &undoManager);

    // The preceding track is still attached here: it is a child of the new parent, which was shown
    // above not to lie inside the moved track.
    newParent.addChild (trackState, edit_detail::insertIndex (newParent, preceding), &undoManager);
}

void Edit::deleteTrack (Track* t)
{
    if (t == nullptr || ! t->state.getParent().isValid())
        return;

    // Removing the tree makes the track list drop its reference, and the caller's pointer may not
    // hold one.
    Track::Ptr keepAlive (t);

    // Tracks that fed this one (or one of its members) fall back to the default output,
    // inside the same transaction so an undo restores the routing too.
    juce::Array<Track*> leaving { t };
    // The members of a folder at any depth leave with it. Routing between two leaving tracks is
    // kept, so an undo finds it as it was.
    leaving.addArray (t->getAllSubTracks (true));
    for (auto* a : getAudioTracks (*this))
        if (! leaving.contains (a))
            if (auto* dest = a->getOutput().getDestinationTrack(); dest != nullptr && leaving.contains (dest))
                a->getOutput().setOutputToDefaultDevice (false);

    // Inputs stop recording into the leaving tracks, undoably with the deletion.
    getEditInputDevices().removeTargetsOfTracks (leaving, &undoManager);

    // Comes last, because the routing and input changes above need the tracks while they are still
    // in the edit.
    t->state.getParent().removeChild (t->state, &undoManager);
}

//==============================================================================
bool Edit::areAnyTracksSolo() const
{
    for (auto* t : trackList->getAllTracks())
        if (t->isSolo (false))
            return true;
    return false;
}

namespace edit_mute_solo_batch
{
    /** The open batch of this thread: its edit, how deep it nests and whether a change asked
        for the statuses meanwhile. */
    struct State
    {
        Edit* edit = nullptr;
        int depth = 0;
        // Set by updateMuteSoloStatuses() while the batch is open. However often it is set, the
        // work is done once at the end.
        bool owed = false;
    };

    // One per thread, so a batch open on one thread does not hold back updates made on another.
    thread_local State open;
}

MuteSoloBatch::MuteSoloBatch (Edit& e) : edit (e)
{
    auto& open = edit_mute_solo_batch::open;

    // A thread can batch one edit at a time. A batch for a second edit stays uncounted, its
    // updates run at once, and its destructor changes nothing.
    if (open.depth > 0 && open.edit != &e)
        return;

    if (open.depth++ == 0)
    {
        open.edit = &e;
        open.owed = false;
    }

    counted = true;
}

MuteSoloBatch::~MuteSoloBatch()
{
    auto& open = edit_mute_solo_batch::open;

    // Only the outermost batch goes on from here; an inner one merely lowers the depth.
    if (! counted || --open.depth > 0)
        return;

    open.edit = nullptr;

    // By now the depth is zero and the edit is cleared, so the update really runs instead of being
    // put off again.
    if (std::exchange (open.owed, false))
        edit.updateMuteSoloStatuses();
}

// Works out what each track inherits from the folders above it, from the tracks it feeds and, for
// solo, from what feeds it. It looks at the whole track list each time, so its result does not
// depend on what changed.
void Edit::updateMuteSoloStatuses()
{
    if (trackList == nullptr)
        return;

    if (auto& open = edit_mute_solo_batch::open; open.depth > 0 && open.edit == this)
    {
        open.owed = true;
        return;
    }

    auto all = trackList->getAllTracks();
    auto n = all.size();

    // Each track's destination (by index), found once. The index of the tracks is made only
    // once a track turns out to feed another: most edits route nothing to a track.
    std::vector<int> dest ((size_t) n, -1);
    std::unordered_map<const Track*, int> indexOfTrack;
    for (int i = 0; i < n; ++i)
        if (auto* a = dynamic_cast<AudioTrack*> (all.getUnchecked (i)))
            if (auto* d = a->getOutput().getDestinationTrack())
            {
                // Filled backwards, so that a track listed twice ends with its lowest index. For
                // example, index 5 is written first and then replaced by 2.
                if (indexOfTrack.empty())
                {
                    indexOfTrack.reserve ((size_t) n);
                    for (int j = n; --j >= 0;)
                        indexOfTrack[all.getUnchecked (j)] = j;   // the first index where a track repeats
                }

                if (auto found = indexOfTrack.find (d); found != indexOfTrack.end())
                    dest[(size_t) i] = found->second;
            }

    // Asks the folders above a track and then the tracks its output runs through, but does not
    // start with the track itself.
    auto ancestorsOrChainHave = [&] (int i, auto flag)
    {
        auto* t = all.getUnchecked (i);
        for (auto* p = t->getParentTrack(); p != nullptr; p = p->getParentTrack())
            if (flag (p))
                return true;
        // The step limit ends the walk when routing runs in a circle: if two tracks feed each
        // other, it stops after n steps.
        for (int d = dest[(size_t) i], steps = n; d >= 0 && steps-- > 0; d = dest[(size_t) d])
            if (flag (all.getUnchecked (d)))
                return true;
        return false;
    };

    bool anySolo = areAnyTracksSolo();
    for (int i = 0; i < n; ++i)
    {
        auto* t = all.getUnchecked (i);
        bool muted = ancestorsOrChainHave (i, [] (Track* x) { return x->isMuted (false); });
        bool isolated = false;
        // Isolation comes down from folders only; the routing chain plays no part in it.
        for (auto* p = t->getParentTrack(); p != nullptr; p = p->getParentTrack())
            isolated = isolated || p->isSoloIsolate (false);

        bool soloed = false;
        if (anySolo)
        {
            // Soloed from above (a folder or a destination) ...
            soloed = ancestorsOrChainHave (i, [] (Track* x) { return x->isSolo (false); });

            // ... or from below: a member or a track feeding in is soloed, so the path
            // that carries it stays open.
            for (int j = 0; j < n && ! soloed; ++j)
            {
                // If track A feeds B and B feeds C, a solo on A reaches both: the walk along A's
                // destinations meets B and then C. A soloed member opens every folder around it in
                // the same way.
                auto* other = all.getUnchecked (j);
                if (other == t || ! other->isSolo (false))
                    continue;
                if (other->isAChildOf (*t))
                    soloed = true;
                for (int d = dest[(size_t) j], steps = n; d >= 0 && steps-- > 0 && ! soloed; d = dest[(size_t) d])
                    soloed = all.getUnchecked (d) == t;
            }
        }

        t->setIndirectState (muted, soloed, isolated);
    }

    // A second pass, so every track already has its new indirect state when the first one updates
    // its audibility.
    for (auto* t : all)
        t->updateAudibility (anySolo);
}

//==============================================================================
Plugin::Array Edit::getAllPlugins() const
{
    // The null checks let this be asked while the edit is still being put together. The order is
    // master volume, master plug-ins, then the tracks' plug-ins.
    Plugin::Array result;
    if (masterVolumePlugin != nullptr)
        result.add (masterVolumePlugin);
    if (masterPluginList != nullptr)
        for (auto* p : *masterPluginList)
            result.add (p);
    if (trackList != nullptr)
        for (auto* t : trackList->getAllTracks())
            result.addArray (t->getAllPlugins());
    return result;
}

template <typename TrackType>
TrackType* Edit::findFirstTrackOfType() const
{
    for (auto* t : trackList->getAllTracks())
        if (auto* tt = dynamic_cast<TrackType*> (t))
            return tt;
    return nullptr;
}

// Answers the first track of the type and makes one only when there is none. The result is null if
// the insertion is refused.
template <typename TrackType>
TrackType* Edit::ensureTrackOfType (const juce::Identifier& type)
{
    if (auto* t = findFirstTrackOfType<TrackType>())
        return t;
    // The edit-wide lanes sit above the other tracks.
    return dynamic_cast<TrackType*> (insertNewTrack (TrackInsertPoint (nullptr, nullptr), type, nullptr).get());
}

ArrangerTrack* Edit::getArrangerTrack() const   { return findFirstTrackOfType<ArrangerTrack>(); }
ArrangerTrack* Edit::ensureArrangerTrack()      { return ensureTrackOfType<ArrangerTrack> (IDs::ARRANGERTRACK); }
ChordTrack* Edit::getChordTrack() const         { return findFirstTrackOfType<ChordTrack>(); }
ChordTrack* Edit::ensureChordTrack()            { return ensureTrackOfType<ChordTrack> (IDs::CHORDTRACK); }
MarkerTrack* Edit::getMarkerTrack() const       { return findFirstTrackOfType<MarkerTrack>(); }
MarkerTrack* Edit::ensureMarkerTrack()          { return ensureTrackOfType<MarkerTrack> (IDs::MARKERTRACK); }

//==============================================================================
TimeDuration Edit::getLength() const
{
    // Starts at zero, so an edit without clips has no length. Measured from time zero to the
    // latest clip end, not from the first clip.
    TimePosition end;
    for (auto* t : trackList->getAllTracks())
        if (auto* ct = dynamic_cast<ClipTrack*> (t))
            for (auto* c : ct->getClips())
                end = std::max (end, c->getEnd());
    return TimeDuration::fromSeconds (end.inSeconds());
}

TimeRange Edit::getClickTrackRange() const
{
    // Missing properties read as 0, which gives an empty range at the start.
    auto s = (double) state.getProperty (IDs::clickTrackRangeStart, 0.0);
    auto e = (double) state.getProperty (IDs::clickTrackRangeEnd, 0.0);
    return { TimePosition::fromSeconds (s), TimePosition::fromSeconds (e) };
}

void Edit::setClickTrackRange (TimeRange r)
{
    state.setProperty (IDs::clickTrackRangeStart, r.getStart().inSeconds(), &undoManager);
    state.setProperty (IDs::clickTrackRangeEnd, r.getEnd().inSeconds(), &undoManager);
}

void Edit::setClickTrackVolume (float gain)
{
    clickTrackGain = juce::jlimit (0.0f, 1.0f, gain);
}

Edit::CountIn Edit::getCountInMode() const
{
    // The number comes from the tree and may be anything, so it is brought into 0 to 4 before the
    // cast: a stored 9 is read as 4.
    return (CountIn) juce::jlimit (0, 4, countInMode.get());
}

void Edit::setCountInMode (CountIn m)
{
    countInMode = (int) m;
}

int Edit::getNumCountInBeats() const
{
    // The bar length is that of the time signature at the start of the edit, wherever playback
    // begins. In 3/4, two bars give 6 beats.
    auto beatsPerBar = tempoSequence.getTimeSigAt (TimePosition()).getNumerator();
    switch (getCountInMode())
    {
        case CountIn::none:     return 0;
        case CountIn::oneBar:   return beatsPerBar;
        case CountIn::twoBar:   return beatsPerBar * 2;
        case CountIn::oneBeat:  return 1;
        case CountIn::twoBeat:  return 2;
    }
    return 0;
}

bool Edit::isPunchEnabled() const
{
    // An absent property converts to false, so punching is off until it has been set.
    return getTransportState()[IDs::recordPunchInOut];
}

void Edit::setPunchEnabled (bool on)
{
    // A ValueTree is a handle to shared data, so writing through this local changes the edit's own
    // transport tree.
    auto t = getTransportState();
    t.setProperty (IDs::recordPunchInOut, on, &undoManager);
}

void Edit::toggleTimecodeMode()
{
    // Anything other than bars and beats switches to bars and beats, so two calls settle on one of
    // these two formats.
    timecodeFormat = getTimecodeFormat() == TimecodeFormat::barsBeats ? (int) TimecodeFormat::seconds
                                                                       : (int) TimecodeFormat::barsBeats;
}

juce::File Edit::getTempDirectory (bool createIfNeeded) const
{
    // Named after the project item id, so edits with different ids do not share a folder.
    auto dir = engine.getTemporaryFileManager().getTempDirectory()
                     .getChildFile ("edit_" + projectItemID.toStringSuitableForFilename());
    if (createIfNeeded)
        dir.createDirectory();
    return dir;
}

void Edit::restartPlayback()
{
    if (playbacktrace::isRequested())
        playbacktrace::write ("[RESTART-TRACE] restartPlayback()");

    ++playbackRestarts;
    // There is no transport during construction, nor after the destructor has dropped it; the
    // restart is still counted then.
    if (transportControl != nullptr)
        transportControl->restartPlayback();
    if (onRestartPlayback)
        onRestartPlayback();
}

Edit::ScopedRenderStatus::ScopedRenderStatus (Edit& e, bool shouldReallocate)
    : edit (&e), reallocateOnDestruction (shouldReallocate)
{
    // No playback graph while the edit renders: the render's own graph drives the plug-ins.
    // An export thread holding the message-manager lock frees it too, or the device's
    // callback would run the same plug-ins as the render.
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    // The increment stands first in the condition so that it happens whatever the other tests say.
    // Only the first of several overlapping renders frees the playback graph.
    if (++e.renderCount == 1 && e.transportControl != nullptr && mm != nullptr && mm->currentThreadHasLockedMessageManager())
        e.transportControl->freePlaybackContextForRender();
}

Edit::ScopedRenderStatus::~ScopedRenderStatus()
{
    if (auto* e = edit.get())
    {
        --e->renderCount;
        // Playback returns only when the last render ends, and only if that one asked for it; a
        // status ending earlier just lowers the count.
        if (reallocateOnDestruction && e->renderCount.load() == 0)
            e->restartPlayback();
    }
}

//==============================================================================
Edit::TempoRemapper::TempoRemapper (Edit& e) : edit (e) {}
Edit::TempoRemapper::~TempoRemapper() = default;

// First half of a pair: the snapshot is taken before the tempo changes, and remapEdit() applies it
// against the changed sequence.
void Edit::TempoRemapper::savePreChangeState (TempoSequence& ts)
{
    snapshot = std::make_unique<EditTimecodeRemapperSnapshot> (edit, ts);
}

void Edit::TempoRemapper::remapEdit (TempoSequence& ts)
{
    // Moving the snapshot out means it is used once. A call without a saved state before it does
    // nothing.
    if (auto s = std::move (snapshot))
        s->remapEdit (ts);
}

//==============================================================================
void Edit::valueTreePropertyChanged (juce::ValueTree& v, const juce::Identifier& prop)
{
    // The play position is not part of the work: moving it is not a change to save.
    if (prop == IDs::position && v.hasType (IDs::TRANSPORT))
        return;
    // Undo and redo also arrive here as property changes, so they count as changes too.
    ++changeCount;

    // Every way a name enters the edit passes here: an over-long one is cut at once
    // (outside the undo history, so undo and redo bring back what was there before).
    if (prop == IDs::name)
        names::limitNameOf (v);
}

void Edit::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child)
{
    // An added tree may bring a whole branch, such as a track full of named clips, so every name
    // in it is checked and not just its own.
    ++changeCount;
    names::limitNamesIn (child);
}

void Edit::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int)  { ++changeCount; }
void Edit::valueTreeChildOrderChanged (juce::ValueTree&, int, int)          { ++changeCount; }

//==============================================================================
std::unique_ptr<Edit> createEmptyEdit (Engine& engine, const juce::File& file)
{
    // The empty state makes the constructor create a tree, into which it writes this new project
    // id.
    Edit::Options o { engine, {}, ProjectItemID::createNewID (0) };
    o.editFileRetriever = [file] { return file; };
    o.numAudioTracks = 1;
    return Edit::createEdit (std::move (o));
}

namespace edit_file_detail
{
    static juce::ValueTree readTree (const juce::File& file)
    {
        juce::MemoryBlock data;
        // A missing, unreadable or empty file gives an invalid tree, which the callers recognise
        // by its type.
        if (! file.existsAsFile() || ! file.loadFileAsData (data) || data.getSize() == 0)
            return {};

        auto* bytes = static_cast<const char*> (data.getData());
        size_t i = 0;
        // Skip a byte-order mark and leading white space before deciding the form.
        if (data.getSize() >= 3 && (juce::uint8) bytes[0] == 0xef && (juce::uint8) bytes[1] == 0xbb && (juce::uint8) bytes[2] == 0xbf)
            i = 3;
        // The cast to an unsigned byte keeps values above 127 from turning negative. A file of
        // nothing but white space ends the loop at its size and is not taken for XML.
        while (i < data.getSize() && juce::CharacterFunctions::isWhitespace ((juce::juce_wchar) (juce::uint8) bytes[i]))
            ++i;

        if (i < data.getSize() && bytes[i] == '<')
        {
            // Text that starts like XML but does not parse is given up on and not tried as a
            // binary tree.
            if (auto xml = tracktion::engine::safeParseXml (tracktion::engine::textFromOutside (data)))
                return juce::ValueTree::fromXml (*xml);
            return {};
        }

        // A binary tree is read only when it is whole and all of the file: the framework's
        // reader takes a file cut at a child's edge for a smaller edit.
        TreeDataExtent extent;
        if (checkTreeData (data.getData(), data.getSize(), &extent).failed() || ! extent.isAllOf (data.getSize()))
            return {};

        return safeReadTreeData (data.getData(), data.getSize());
    }
}

juce::ValueTree loadEditFromFile (Engine&, const juce::File& file, ProjectItemID id)
{
    auto v = edit_file_detail::readTree (file);
    if (! v.hasType (IDs::EDIT))
        return {};
    // The caller's id only fills a gap: an id already in the file is kept.
    if (id.isValid() && ! ProjectItemID::fromProperty (v, IDs::projectID).isValid())
        v.setProperty (IDs::projectID, id.toString(), nullptr);
    return v;
}

std::unique_ptr<Edit> loadEditFromFile (Engine& engine, const juce::File& file, Edit::EditRole role)
{
    auto v = edit_file_detail::readTree (file);
    if (! v.hasType (IDs::EDIT))
        return {};

    // If the file has no valid project id, this one is invalid too, and the constructor then
    // leaves the tree's property alone.
    Edit::Options o { engine, v, ProjectItemID::fromProperty (v, IDs::projectID) };
    o.role = role;
    // The file is captured by value, since the edit outlives this call's argument.
    o.editFileRetriever = [file] { return file; };
    return Edit::createEdit (std::move (o));
}

//==============================================================================
namespace edit_time_detail
{
    // Visits only parameters that have points. Plug-ins inside a rack are not reached from the
    // track's list, which is why the rack types are collected separately.
    static void forEachTrackCurve (Track& t, const std::function<void (AutomationCurve&)>& fn)
    {
        for (auto* p : t.pluginList)
            for (auto* param : p->getParametersWithAutomationPoints())
                fn (param->getCurve());
    }

    /** The rack types that rack instances on clip and folder tracks use, each once: their
        plug-ins' curves are cut together with those tracks. */
    static juce::Array<RackType*> rackTypesOnTracks (const Edit& edit)
    {
        juce::Array<RackType*> types;

        for (auto* t : getAllTracks (edit))
        {
            if (dynamic_cast<ClipTrack*> (t) == nullptr && dynamic_cast<FolderTrack*> (t) == nullptr)
                continue;

            // Two instances can share one rack type. Listed twice, its curves would be cut twice:
            // closing the gap from 4 to 6 a second time would also remove what had just moved
            // there from 6 to 8.
            for (auto* p : t->pluginList)
                if (auto* instance = dynamic_cast<RackInstance*> (p))
                    if (auto type = instance->getRackType())
                        types.addIfNotAlreadyThere (type.get());
        }

        return types;
    }
}

void insertSpaceIntoEdit (Edit& edit, TimeRange range)
{
    for (auto* t : getAllTracks (edit))
        t->insertSpaceIntoTrack (range.getStart(), range.getLength());
}

void deleteRegionOfTracks (Edit& edit, TimeRange range, bool onlySelected, CloseGap closeGap, SelectionManager* sm)
{
    // Without a selection manager there is no selection: every track is affected.
    juce::ignoreUnused (onlySelected);
    auto* um = &edit.getUndoManager();

    for (auto* t : getAllTracks (edit))
    {
        if (auto* ct = dynamic_cast<ClipTrack*> (t))
        {
            // Clears the range before anything moves. A clip running across its end leaves a piece
            // that starts exactly there, and the test below picks that piece up.
            ct->deleteRegion (range, sm);

            if (closeGap == CloseGap::yes)
            {
                juce::ReferenceCountedArray<Clip> later;
                for (auto* c : ct->getClips())
                    if (c->getStart() >= range.getEnd())
                        later.add (c);
                // With the range 4 to 6, a clip starting at 6 moves to 4 and closes the gap; clips
                // before the range stay where they are.
                for (auto* c : later)
                    c->setStart (c->getStart() - range.getLength(), false, true);
            }
        }

        // The curves get the same treatment as the clips, so automation stays in line with the
        // audio whether or not the gap is closed.
        edit_time_detail::forEachTrackCurve (*t, [&] (AutomationCurve& curve)
        {
            if (closeGap == CloseGap::yes)
                curve.removeRegionAndCloseGap (range, um);
            else
                curve.removePoints (range, um);
        });
    }

    // Done once per rack type after all the tracks, with the same choice between closing the gap
    // and only removing points.
    for (auto* type : edit_time_detail::rackTypesOnTracks (edit))
        for (auto* p : type->getPlugins())
            for (auto* param : p->getParametersWithAutomationPoints())
            {
                if (closeGap == CloseGap::yes)
                    param->getCurve().removeRegionAndCloseGap (range, um);
                else
                    param->getCurve().removePoints (range, um);
            }
}

} // namespace tracktion::engine
