// Drops on the Rizu Vuva: audio files from the desktop, files from the file browser and file
// trees, and pads dragged out of the deck. A drop on a channel loads into its first empty
// slot; a drop anywhere else makes a new channel. The choosers' completions load the same way.
#include "daw/launcher/LauncherPanel.h"
#include "daw/look/DragImage.h"

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/session/DawArrangementParts.h"
#include "daw/session/DawAudioRefusal.h"
#include "daw/session/DawTrackKinds.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/AudioFile.h"
#include "engine/model/clips/Clip.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/model/launcher/LaunchHandle.h"
#include "engine/playback/TransportControl.h"

namespace te = tracktion::engine;

namespace launcher_panel_drops
{
    // Lower case and without the dot, which the two extension tests rely on: they strip the
    // leading dot and compare ignoring case, so "Kick.WAV" gives "WAV" and matches "wav".
    const juce::StringArray& loopExtensions()
    {
        static const juce::StringArray extensions { "wav", "aif", "aiff", "flac", "mp3", "ogg" };
        return extensions;
    }

    constexpr const char* browserFilePrefix = "pelbrowser:file:";
    constexpr const char* clipPrefix = "pelclip:";

    // Builds the arguments of a slot.move from one pad to another. The "copy" property is present
    // only for a copy, so a plain move carries four properties. The returned var holds the
    // reference that keeps the new object alive.
    juce::var destArgs (const juce::String& srcChannel, int srcSlot, const juce::String& destChannel, int destSlot, bool copy)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("track", srcChannel);
        o->setProperty ("scene", srcSlot);
        o->setProperty ("dest_track", destChannel);
        o->setProperty ("dest_scene", destSlot);

        if (copy)
            o->setProperty ("copy", true);

        return juce::var (o);
    }

    juce::var newChannelArgs (const juce::String& name)
    {
        auto* o = new juce::DynamicObject();

        // With an empty name the property is left out altogether, so the command gets no name
        // rather than a blank one.
        if (name.isNotEmpty())
            o->setProperty ("name", name);

        o->setProperty ("deck_channel", true);
        return juce::var (o);
    }

    bool replyOk (const juce::var& reply)
    {
        // A void reply, a reply that is not an object and one without "ok" all count as failure,
        // so nothing gets launched after them.
        return reply.isObject() && (bool) reply.getProperty ("ok", false);
    }
}

//==============================================================================
LauncherPanel::DropCell LauncherPanel::dropCellAt (juce::Point<int> p) const
{
    // Held until the return, so that the track list and the filled slots are read once although
    // the loop and altDropSlot both ask for them.
    const ScopedFrameCache cached (*this);
    const int top = channelsTop();
    const auto tracks = gridTracks();

    // A point above the channel area, below the last loop row or over a panel without channels
    // skips the search and ends as the new-channel cell. The test against top also keeps rows
    // scrolled up under the title band from being hit.
    if (p.y < loopsBottom() && ! tracks.isEmpty() && p.y >= top)
    {
        int y = top - vScroll;

        for (auto* track : tracks)
        {
            // A channel with two or more filled slots has a taller row. With top 34, vScroll 50
            // and a first channel holding two clips, that row spans -16 to 114 and the next one
            // starts at 114, so y 120 lands on the second channel. A row includes its top edge and
            // excludes its bottom one, so neighbours never both match.
            const int h = filledSlots (track).size() >= 2 ? 130 : 100;

            if (p.y >= y && p.y < y + h)
                return { track->getName(), altDropSlot (track->getName()), false };

            y += h;
        }
    }

    // Slot 0 is the slot that applyDropFile fills in the channel it adds; dropSlotClip ignores it
    // and keeps the source's slot number.
    return { {}, 0, true };
}

// Checks the target only, not the files. The slot has no upper limit here, because altDropSlot
// answers one past the last slot when all are filled.
bool LauncherPanel::fileDropValid (const DropCell& cell) const
{
    if (cell.newChannel)
        return true;

    if (cell.slot < 0 || cell.channel.isEmpty())
        return false;

    auto* track = trackByName (cell.channel);
    return track != nullptr && ! dawsession::isMidiTrack (*track);
}

bool LauncherPanel::slotDropValid (const juce::String& srcChannel, int srcSlot, const DropCell& cell) const
{
    auto* source = trackByName (srcChannel);

    // The slot number comes from the text of a drag description, so its range is checked before a
    // clip is looked up with it.
    if (source == nullptr || srcSlot < 0 || srcSlot >= source->getClipSlotList().getNumSlots())
        return false;

    auto* clip = slotClipAt (source, srcSlot);

    if (clip == nullptr)
        return false;

    const bool isMidiClip = dynamic_cast<te::MidiClip*> (clip) != nullptr;

    // Only an audio clip may open a new channel; a MIDI clip needs an existing channel that takes
    // MIDI.
    if (cell.newChannel)
        return ! isMidiClip && dynamic_cast<te::AudioClipBase*> (clip) != nullptr;

    // A pad dropped on its own channel is refused, so a drag within one row changes nothing.
    if (cell.slot < 0 || cell.channel.isEmpty() || cell.channel == srcChannel)
        return false;

    auto* dest = trackByName (cell.channel);

    if (dest == nullptr)
        return false;

    return isMidiClip ? dawsession::trackTakesMidiClips (*dest) : ! dawsession::isMidiTrack (*dest);
}

// Splitting at the last colon lets a channel name contain colons: "pelclip:Bass: Sub:3" gives
// channel "Bass: Sub" and slot 3. When the prefix does not match, both outputs keep the values the
// caller gave them.
bool LauncherPanel::parsePelClip (const juce::String& description, juce::String& channel, int& slot)
{
    if (! description.startsWith (launcher_panel_drops::clipPrefix))
        return false;

    const auto rest = description.fromFirstOccurrenceOf (launcher_panel_drops::clipPrefix, false, false);
    const int colon = rest.lastIndexOfChar (':');
    channel = colon >= 0 ? rest.substring (0, colon) : rest;
    slot = (colon >= 0 ? rest.substring (colon + 1) : rest).getIntValue();
    return channel.isNotEmpty();
}

namespace launcher_panel_drops
{
    /** An existing file named as one of the loop kinds (whether it holds audio is asked later). */
    bool namedAsLoop (const juce::File& file)
    {
        return file.existsAsFile() && loopExtensions().contains (file.getFileExtension().trimCharactersAtStart ("."), true);
    }
}

bool LauncherPanel::isUsableLoopFile (const juce::File& file)
{
    // The length comes last because it means looking into the audio; files that are missing or
    // have another extension are turned away before that.
    return file.existsAsFile() && launcher_panel_drops::loopExtensions().contains (file.getFileExtension().trimCharactersAtStart ("."), true)
           && te::AudioFile (file).getLength() > 0.0;
}

bool LauncherPanel::trackHasPlayingSlot (te::AudioTrack* track)
{
    if (track == nullptr)
        return false;

    // Empty slots and clips without an active launch handle are passed over; one clip whose handle
    // reports playing is enough.
    for (auto* slot : track->getClipSlotList().getClipSlots())
        if (auto* clip = slot != nullptr ? slot->getClip() : nullptr; clip != nullptr && clip->hasActiveLaunchHandle())
            if (auto handle = clip->getLaunchHandle(); handle != nullptr && handle->getPlayingStatus() == te::LaunchHandle::PlayState::playing)
                return true;

    return false;
}

bool LauncherPanel::deckIsLive() const
{
    // With the transport stopped the deck is not live, whatever the launch handles report.
    if (! edit.getTransport().isPlaying())
        return false;

    for (auto* track : te::getAudioTracks (edit))
        if (trackHasPlayingSlot (track))
            return true;

    return false;
}

void LauncherPanel::setDropHover (const juce::String& channel, int slot, bool newChannel)
{
    // Compared before the fields are overwritten. Drag moves arrive in quick succession, and most
    // stay in one cell, so only a real change costs a repaint.
    const bool changed = dropHoverChannel != channel || dropHoverSlot != slot || dropNewChannel != newChannel;
    dropHoverChannel = channel;
    dropHoverSlot = slot;
    dropNewChannel = newChannel;

    if (changed)
        repaintPanel();
}

//==============================================================================
void LauncherPanel::deferDispatch (std::function<void (std::function<juce::var (int, const juce::var&)>)> work)
{
    if (! dispatch || work == nullptr)
        return;

    // The lambda takes `dispatch` by copy and not `this`, so it can still run if the panel is
    // deleted before the message arrives. Work passed in must likewise capture values only.
    juce::MessageManager::callAsync ([work = std::move (work), send = dispatch] { work (send); });
}

// For an existing channel the commands run before this returns, which loadDroppedFiles needs to
// find the next empty slot. For a new channel they are posted and run after the drop has been
// handled.
void LauncherPanel::applyDropFile (DropCell cell, const juce::String& path, bool launch)
{
    if (! cell.newChannel)
    {
        const auto reply = invoke (dawcmd::idForKey ("slot.set_clip"), slotArgs (cell.channel, cell.slot, path));

        // Launched only once the load has succeeded, so a failed load does not set off whatever
        // the slot holds.
        if (launch && launcher_panel_drops::replyOk (reply))
            invoke (dawcmd::idForKey ("slot.launch"), slotArgs (cell.channel, cell.slot, {}));

        return;
    }

    const int slot = juce::jmax (0, cell.slot);
    const auto name = juce::File (path).getFileNameWithoutExtension();

    // Everything is captured by value, and slotArgs is static, so the work needs no panel.
    deferDispatch ([slot, path, name, launch] (std::function<juce::var (int, const juce::var&)> send)
    {
        const auto added = send (dawcmd::idForKey ("track.add_blank"), launcher_panel_drops::newChannelArgs (name));
        // The steps below address the channel by the name in the reply, not by the file name that
        // was asked for. A failed add yields an empty name and ends the work there.
        const auto track = added.getProperty ("track", {}).toString();

        if (track.isEmpty())
            return;

        const auto loaded = send (dawcmd::idForKey ("slot.set_clip"), slotArgs (track, slot, path));

        if (launch && launcher_panel_drops::replyOk (loaded))
            send (dawcmd::idForKey ("slot.launch"), slotArgs (track, slot, {}));
    });
}

void LauncherPanel::dropSlotClip (const juce::String& srcChannel, int srcSlot, DropCell cell, bool copy)
{
    // Checked again here because itemDropped passes on every pad drop, including those over a cell
    // that showed no highlight.
    if (! slotDropValid (srcChannel, srcSlot, cell))
        return;

    if (! cell.newChannel)
    {
        invoke (dawcmd::idForKey ("slot.move"), launcher_panel_drops::destArgs (srcChannel, srcSlot, cell.channel, cell.slot, copy));
        return;
    }

    // The clip's name is read now, since the posted work has no panel to look it up with. It
    // becomes the new channel's name.
    auto* clip = slotClipAt (trackByName (srcChannel), srcSlot);
    const auto name = clip != nullptr ? clip->getName() : juce::String();

    deferDispatch ([srcChannel, srcSlot, name, copy] (std::function<juce::var (int, const juce::var&)> send)
    {
        const auto added = send (dawcmd::idForKey ("track.add_blank"), launcher_panel_drops::newChannelArgs (name));
        const auto track = added.getProperty ("track", {}).toString();

        // The clip keeps its slot number in the new channel: a pad from slot 3 lands in slot 3,
        // not in the cell's slot 0.
        if (track.isNotEmpty())
            send (dawcmd::idForKey ("slot.move"), launcher_panel_drops::destArgs (srcChannel, srcSlot, track, srcSlot, copy));
    });
}

//==============================================================================
bool LauncherPanel::isInterestedInFileDrag (const juce::StringArray& files)
{
    // A file named as a loop is taken in, so that one which holds no playable audio is
    // refused by name when it lands.
    for (const auto& path : files)
        if (juce::File::isAbsolutePath (path) && launcher_panel_drops::namedAsLoop (juce::File (path)))
            return true;

    return false;
}

void LauncherPanel::fileDragEnter (const juce::StringArray& files, int x, int y)
{
    fileDragMove (files, x, y);
}

void LauncherPanel::fileDragMove (const juce::StringArray&, int x, int y)
{
    const auto cell = dropCellAt ({ x, y });

    // Over a channel that cannot take audio the highlight is cleared, so an earlier cell does not
    // stay lit.
    if (fileDropValid (cell))
        setDropHover (cell.channel, cell.slot, cell.newChannel);
    else
        setDropHover ({}, -1, false);
}

void LauncherPanel::fileDragExit (const juce::StringArray&)
{
    setDropHover ({}, -1, false);
}

void LauncherPanel::filesDropped (const juce::StringArray& files, int x, int y)
{
    auto cell = dropCellAt ({ x, y });
    setDropHover ({}, -1, false);

    if (! cell.newChannel && (cell.channel.isEmpty() || cell.slot < 0))
        return;

    if (! fileDropValid (cell))
    {
        if (say)
            say (juce::String::fromUTF8 ("that channel is a MIDI track \xe2\x80\x94 drop audio on an audio channel (or on the ADD TRACK rail for a new one)"));

        return;
    }

    juce::StringArray usable, refused;
    bool more = false;

    for (const auto& path : files)
    {
        // Files of other kinds are skipped silently; only those named as loops can end up in the
        // refusal message.
        if (! juce::File::isAbsolutePath (path) || ! launcher_panel_drops::namedAsLoop (juce::File (path)))
            continue;

        if (! isUsableLoopFile (juce::File (path)))
        {
            refused.add (dawsession::audioFileRefusal (juce::File (path)));
            continue;
        }

        // Tested only after the file proved usable, so `more` means that a 33rd usable loop
        // exists. Exactly 32 loops give no message, and refused files do not use up the limit.
        if (usable.size() == maxFilesPerDrop)
        {
            more = true;
            break;
        }

        usable.add (juce::File (path).getFullPathName());
    }

    loadDroppedFiles (cell, usable);

    if (! refused.isEmpty() && say)
        say (refused.joinIntoString ("; "));

    if (more && say)
        say ("loaded the first " + juce::String (maxFilesPerDrop) + juce::String::fromUTF8 (" loops \xe2\x80\x94 drop the rest in another batch"));
}

void LauncherPanel::loadDroppedFiles (DropCell cell, const juce::StringArray& paths)
{
    if (stopPreview)
        stopPreview();

    // Read once before the first load, so launching the first file cannot change how the rest of
    // the batch is treated.
    const bool live = deckIsLive();

    for (int i = 0; i < paths.size(); ++i)
    {
        // The first file goes into the hovered slot and later ones ask again after each load. If
        // slots 0 and 2 of four are filled, two files land in 1 and 3. If a load fails its slot
        // stays empty, and the next file gets it.
        if (i > 0 && ! cell.newChannel)
            cell.slot = altDropSlot (cell.channel);

        applyDropFile (cell, paths[i], live && (cell.newChannel || i == 0));
    }
}

bool LauncherPanel::isInterestedInDragSource (const SourceDetails& details)
{
    const auto description = details.description.toString();
    // A file tree is recognised by its component, whatever its description says; the other two
    // sources are recognised by their prefix.
    return description.startsWith (launcher_panel_drops::browserFilePrefix) || description.startsWith (launcher_panel_drops::clipPrefix)
           || dynamic_cast<juce::FileTreeComponent*> (details.sourceComponent.get()) != nullptr;
}

void LauncherPanel::itemDragMove (const SourceDetails& details)
{
    const auto cell = dropCellAt (details.localPosition);
    juce::String srcChannel;
    int srcSlot = 0;

    if (parsePelClip (details.description.toString(), srcChannel, srcSlot) && ! slotDropValid (srcChannel, srcSlot, cell))
        setDropHover ({}, -1, false);
    else
        setDropHover (cell.channel, cell.slot, cell.newChannel);
}

void LauncherPanel::itemDragExit (const SourceDetails&)
{
    setDropHover ({}, -1, false);
}

void LauncherPanel::itemDropped (const SourceDetails& details)
{
    dragimage::endDroppedPictures();
    auto cell = dropCellAt (details.localPosition);
    const auto description = details.description.toString();
    juce::String srcChannel;
    int srcSlot = 0;

    if (parsePelClip (description, srcChannel, srcSlot))
    {
        // Alt is read at the moment of the drop, so pressing or releasing it during the drag still
        // decides between copy and move.
        dropSlotClip (srcChannel, srcSlot, cell, juce::ModifierKeys::currentModifiers.isAltDown());
        setDropHover ({}, -1, false);
        return;
    }

    juce::StringArray paths;
    auto take = [&paths] (const juce::File& file)
    {
        if (file.existsAsFile())
            paths.add (file.getFullPathName());
    };

    // The tree's whole selection is loaded, not just the dragged row. Selected folders fall out in
    // `take`, which accepts existing files only.
    if (auto* tree = dynamic_cast<juce::FileTreeComponent*> (details.sourceComponent.get()))
    {
        for (int i = 0; i < tree->getNumSelectedFiles(); ++i)
            take (tree->getSelectedFile (i));
    }
    else if (description.startsWith (launcher_panel_drops::browserFilePrefix))
    {
        const auto path = description.fromFirstOccurrenceOf (launcher_panel_drops::browserFilePrefix, false, false);

        if (juce::File::isAbsolutePath (path))
            take (juce::File (path));
    }

    if (cell.newChannel || (cell.channel.isNotEmpty() && cell.slot >= 0))
        loadDroppedFiles (cell, paths);

    setDropHover ({}, -1, false);
}

//==============================================================================
void LauncherPanel::loopChosenFor (const juce::String& channel, const juce::File& file)
{
    // The empty slot is looked up when the choice arrives, because the deck may have changed while
    // the chooser was open. A cancelled chooser gives no existing file and does nothing.
    if (file.existsAsFile())
        invoke (dawcmd::idForKey ("slot.set_clip"), slotArgs (channel, altDropSlot (channel), file.getFullPathName()));
}

void LauncherPanel::stackLoopChosen (const juce::File& file)
{
    // Goes in as a new-channel cell with launch off, so the loop stays silent even on a live deck,
    // unlike a dropped file.
    if (file.existsAsFile())
        applyDropFile ({ {}, 0, true }, file.getFullPathName(), false);
}
