// Dropping audio into the edit: a file goes onto a new lane named after it, onto an empty
// (or overlapped) lane that takes it over as its stem, or behind a lane's audio as a further
// clip played from a copy in the project's "Imported" folder. The brain hears of a stem that
// leaves (a co-edit) and of the new one (a registration, or engine facts when asked).
#include "daw/window/DawComponent.h"

#include "daw/session/DawAudioRefusal.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawClipOrder.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/session/DawTrackNames.h"
#include "daw/session/DawTrackVerbs.h"
#include "daw/session/DawTurnState.h"
#include "daw/session/DawWarp.h"
#include "daw/timeline/ArrangeView.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/clips/AudioFile.h"
#include "engine/model/clips/WaveAudioClip.h"

namespace te = tracktion::engine;

namespace track_drops_detail
{
    /** The old clip and a new one from `time` for `length` seconds overlap (0.1 ms slack). */
    bool overlaps (te::Clip& clip, double time, double length)
    {
        const auto position = clip.getPosition();
        // With a clip from 0 to 4 s, audio dropped at 4 s does not overlap (4 > 4.0001 fails),
        // while audio dropped at 3.9 s does.
        return position.getStart().inSeconds() < time + length - 0.0001 && position.getEnd().inSeconds() > time + 0.0001;
    }

    /** Why a named lane could not take the audio, as the status line's closing words. */
    juce::String refusedTargetNote (const juce::String& target)
    {
        const auto what = target.startsWith ("bus:") ? "is a group bus" : target.startsWith ("return:") ? "is a return" : "is a MIDI track";
        return " (\"" + target + "\" " + what + juce::String::fromUTF8 (" \xe2\x80\x94 audio went to its own lane)");
    }
}

// Picks one of three ways from the target: stack behind a lane's clips, take a lane over, or make
// a new lane. The clip, selection and status steps that follow are shared. Each early return
// leaves `reply` unwritten, so a caller that passes one must expect it unset.
void DawComponent::dropAudioClip (const juce::File& file, const juce::String& target, double timeS, bool skipRegistration,
                                  bool factsOnly, juce::var* reply)
{
    if (edit == nullptr || ! file.existsAsFile())
        return;

    const te::AudioFile audio (file);

    // A file that lies in its header, or holds nothing the engine plays, is refused by name
    // and with the reason.
    if (const auto problem = dawsession::audioFileProblem (audio); problem.isNotEmpty())
    {
        const auto note = dawsession::audioProblemNote (problem);
        sayStatus ("can't read " + file.getFileName() + note);
        feedLine (juce::String::fromUTF8 ("\xc2\xb7 ") + "couldn't read " + file.getFileName() + note);
        repaint();
        return;
    }

    // Comes after the refusals, so a file that can't be read does not turn a scratch session into
    // a project.
    if (isScratch())
        becomeProject ("a dropped file");

    if (browser != nullptr)
        browser->noteRecent (file);

    const double length = audio.getLength();
    const double time = std::max (timeS, 0.0);
    dawsession::openUserEditStep (edit->getUndoManager(), "add audio");

    juce::String name, bus, source, refusedTarget;
    bool stack = false, optional = false;
    te::AudioTrack* lane = nullptr;
    auto playFile = file;
    auto clipName = file.getFileNameWithoutExtension();

    if (target.isNotEmpty())
        if (auto* named = channelById (target))
        {
            // A refused target falls through to a lane of its own with a note in the status; an id
            // that no channel answers to does the same without a note.
            if (target.startsWith ("bus:") || target.startsWith ("return:") || dawsession::isMidiTrack (*named))
                refusedTarget = target;
            else
                lane = named;
        }

    if (lane != nullptr)
    {
        // An empty lane starts as not clear and so is taken over. For a lane with one clip from 0
        // to 4 s, a 2 s file at 5 s is stacked, and at 3 s it takes the lane over.
        bool clear = lane->getClips().size() > 0;

        for (auto* clip : lane->getClips())
            clear = clear && ! track_drops_detail::overlaps (*clip, time, length);

        if (clear)
        {
            // Behind the lane's audio: a further clip played from the project's own copy.
            name = lane->getName();
            stack = true;
            playFile = copyIntoProject (file);
        }
        else
        {
            // The lane takes the file over as its stem, and its name.
            const auto oldName = lane->getName();
            // A file named like the lane keeps that name, and the whole rename with its co-edit is
            // left out.
            name = clipName == oldName ? oldName : uniqueStemName (clipName);
            bus = busOfTrack (oldName);

            if (name != oldName)
            {
                source = oldName;
                // Asked while the new clip is not in yet; afterwards the lane would no longer be
                // empty.
                optional = lane->getClips().isEmpty();

                dawsession::moveNamedEntry (trackedNodes, oldName, name);

                trackNames.removeString (oldName);
                // Runs while the lane still bears its old name; the calls after setName then bring
                // what goes by the name into line with the new one.
                dawsession::noteStemTakenOut (*this, *lane);
                lane->setName (name);
                dawsession::carryLaneStateOutsideEdit (*this, oldName, name);
                dawsession::midiMappingRowsFollowNames (*edit, &edit->getUndoManager());
                queueCoedit ("/api/set_stem?stem=" + juce::URL::addEscapeChars (oldName, true) + "&excluded=true", true);
            }
        }
    }
    else
    {
        name = uniqueStemName (clipName);
        te::DeviceChainPlugin* chain = nullptr;
        lane = dawsession::addBlankAudioTrack (*edit, name, &chain);

        if (lane == nullptr)
            return;

        if (chain != nullptr)
            trackedNodes[name] = chain;
    }

    if (! stack)
    {
        trackNames.addIfNotAlreadyThere (name);
        clipName = name;
    }

    chainNodeCount = (int) trackedNodes.size();

    const auto start = te::TimePosition::fromSeconds (time);
    // Old clips survive the insert itself; clearClipOverlaps deals with them further down, once
    // the new clip's warp is set.
    auto clip = lane->insertWaveClip (clipName, playFile, { { start, start + te::TimeDuration::fromSeconds (length) }, {} },
                                      te::DeleteExistingClips::no);

    if (clip != nullptr)
    {
        // The source tempo is looked up only when warping on import is on; a result of 0 or less
        // leaves the clip unwarped, and setClipWarp is called either way.
        const bool warp = autoWarpImport && dawsession::warpSourceBpm (*edit, *clip) > 0.0;
        dawsession::setClipWarp (*edit, *clip, warp, 0.0);
        dawsession::clearClipOverlaps (*lane, clip.get());
    }

    buildTrackUI();
    updateView();
    selectedTrackNames = juce::StringArray (name);
    selectionAnchor = name;
    selectNode (name);

    if (arrangeView != nullptr)
        arrangeView->revealTrack (name);

    editChangedMark = true;

    auto status = (stack ? "added clip to " : "added ") + name;

    if (refusedTarget.isNotEmpty())
        status << track_drops_detail::refusedTargetNote (refusedTarget);

    sayStatus (status);
    feedLine (juce::String::fromUTF8 ("\xc2\xb7 ") + status + (stack ? juce::String() : juce::String::fromUTF8 (" \xe2\x80\x94 the agent can mix it")));
    repaint();

    // Facts alone do for a lane that replaces no other name; a renamed lane goes the registration
    // way even with factsOnly, since that request carries the old name in `source`.
    const bool factsLane = factsOnly && ! stack && source.isEmpty();

    if (! skipRegistration && ! stack && ! factsLane)
        enqueueRegister (file.getFullPathName(), name, bus, source, optional, false, juce::jmax (0.0, time));

    if (reply != nullptr)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("ok", true);
        object->setProperty ("track", name);
        object->setProperty ("stack", stack);
        object->setProperty ("registered", ! factsLane);
        *reply = juce::var (object);
    }

    // Not held back by skipRegistration, which bars just the request above.
    if (factsLane)
        followStemFacts (name);
}

juce::File DawComponent::copyIntoProject (const juce::File& file)
{
    const auto dir = projectFolder.getChildFile ("Imported");

    if (! dir.isDirectory())
        dir.createDirectory();

    auto copy = dir.getChildFile (file.getFileName());

    // Ends on a free name or on a file with the same content, which is then used again: with a
    // different kick.wav present the copy becomes "kick 2.wav", and a second drop of the same file
    // finds it and adds nothing.
    for (int n = 2; copy.existsAsFile() && ! copy.hasIdenticalContentTo (file); ++n)
        copy = dir.getChildFile (file.getFileNameWithoutExtension() + " " + juce::String (n) + file.getFileExtension());

    // A copy that could not be made leaves the clip playing the dropped file itself.
    if (! copy.existsAsFile() && ! file.copyFileTo (copy))
        return file;

    return copy;
}

void DawComponent::chooseAddTrack()
{
    if (noDialogs)
    {
        ++dialogsSkipped;
        return;
    }

    // Kept in a member because the dialog is asynchronous and the chooser must outlive this call.
    chooserSlot = std::make_unique<juce::FileChooser> ("Add an audio track", projectFolder, "*.wav;*.aiff;*.aif;*.flac;*.mp3;*.ogg", true);
    juce::Component::SafePointer<DawComponent> self (this);

    chooserSlot->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [self] (const juce::FileChooser& chooser)
                              {
                                  if (self == nullptr)
                                      return;

                                  // A cancelled dialog yields a file that does not exist, so
                                  // nothing is dropped.
                                  if (const auto chosen = chooser.getResult(); chosen.existsAsFile())
                                      self->dropAudioClip (chosen, {}, 0.0, false, false, nullptr);
                              });
}

bool dawsession::renameDeckLaneAfterFile (DawComponent& window, const juce::String& lane, const juce::File& file)
{
    const auto name = dawsession::fitTrackName (file.getFileNameWithoutExtension(), {});

    // A lane that no longer has a default name keeps the one it has, and a file whose fitted name
    // is empty or already the lane's changes nothing.
    if (! DawComponent::isDefaultLaneName (lane) || name.isEmpty() || name == lane)
        return false;

    juce::Component::SafePointer<DawComponent> self (&window);

    // Posted to a later turn, so window and lane can both be gone by then: the window is checked
    // through the safe pointer, the lane through trackById under the name renameTrack returns.
    juce::MessageManager::callAsync ([self, lane, name, file]
    {
        if (self == nullptr)
            return;

        const auto settled = dawsession::renameTrack (*self, lane, name, nullptr);

        if (auto* renamed = self->trackById (settled))
            self->registerDeckSource (*renamed, file, 0.0);
    });

    // True means the rename is queued, not that it has happened.
    return true;
}
