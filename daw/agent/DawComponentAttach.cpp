// What the composer carries besides typed words, on the window's side: the "+ attach" menu
// and its tokens, pictures of window areas, picture files chosen or dropped, pictures pasted
// from the clipboard, and the panel's callbacks for pictures, sounds and dictation.

#include "daw/window/DawComponent.h"

#include "daw/agent/ReferenceDoors.h"
#include "daw/core/ComposerContext.h"
#include "daw/look/Alerts.h"
#include "daw/look/Menus.h"
#include "daw/platform/SystemOpen.h"
#include "daw/timeline/ArrangeView.h"

namespace attach_detail
{
    // All entries share one id space, and attachMenuResult sorts an answer by range: 100 to 199 is
    // a track, 200 to 299 a device, 300 and up a window area. The offset within a range is the
    // index into the list behind that submenu, so 102 is the third track.
    constexpr int selectionId = 1, referenceId = 2, imageId = 3, trackBase = 100, deviceBase = 200, areaBase = 300;

    // The labels spell their non-ASCII characters as raw UTF-8 bytes, which juce::String's plain
    // char constructor does not decode.
    juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }
}

// The area keys handed to snapshotRect and snapshotArea. Their order matters twice: the index is
// the menu id's offset, and it picks the wording in snapshotAreaWords.
const juce::StringArray& DawComponent::snapshotAreas()
{
    static const juce::StringArray areas { "window", "arrangement", "mixer", "dock", "piano_roll", "engineer" };
    return areas;
}

juce::String DawComponent::snapshotAreaWords (const juce::String& area)
{
    // Runs parallel to snapshotAreas(): an area added or moved there needs the same change here. A
    // key that is not listed comes back unchanged.
    static const juce::StringArray words { "the window", "the arrangement", "the mixer", "the device dock",
                                           "the piano roll", "the engineer panel" };
    const int i = snapshotAreas().indexOf (area);
    return i >= 0 ? words[i] : area;
}

// Minutes and two-digit seconds, with fractions cut off rather than rounded: 125.7 gives "2:05".
// There is no hours field, so 3725 gives "62:05".
juce::String DawComponent::timeLabel (double seconds)
{
    const auto minutes = (juce::int64) (seconds / 60.0);
    const auto rest = (int) std::fmod (seconds, 60.0);
    return juce::String (minutes) + ":" + juce::String (rest).paddedLeft ('0', 2);
}

//==============================================================================
juce::PopupMenu DawComponent::attachMenu (AttachMenuState& state) const
{
    using namespace attach_detail;
    juce::PopupMenu menu;

    // 1. The known tracks.
    juce::PopupMenu tracks;

    for (int i = 0; i < knownTracks.size(); ++i)
        tracks.addItem (trackBase + i, knownTracks.getReference (i).name);

    // With no known tracks the submenu stays visible but greyed out.
    menu.addSubMenu ("Track", tracks, ! knownTracks.isEmpty());

    // 2. The devices the brain last applied on the selected track (or the master).
    const auto selected = focusedNode.isNotEmpty() ? engineerContextName (focusedNode) : juce::String();
    // Kept in the state because attachMenuResult needs the track the menu was built for, even if
    // the focus has moved by the time the user chooses.
    state.deviceTrack = selected.isNotEmpty() ? selected : juce::String ("master");
    state.deviceTypes = dawcore::composer::appliedDeviceTypes (*session, state.deviceTrack);

    juce::PopupMenu devices;

    for (int i = 0; i < state.deviceTypes.size(); ++i)
        devices.addItem (deviceBase + i, state.deviceTypes[i]);

    menu.addSubMenu ("Device on " + state.deviceTrack, devices, ! state.deviceTypes.isEmpty());

    // 3. The arrangement's time selection.
    state.selectionText.clear();

    // A range of a millisecond or less counts as no selection, and the entry is then shown
    // disabled.
    if (arrangeView != nullptr && arrangeView->timeSelection.active
         && arrangeView->timeSelection.end - arrangeView->timeSelection.start > 0.001)
    {
        // Two time labels joined by an en dash: 65.2 to 130.9 seconds reads "1:05–2:10".
        state.selectionText = timeLabel (arrangeView->timeSelection.start) + utf8 ("\xe2\x80\x93")
                              + timeLabel (arrangeView->timeSelection.end);
        menu.addItem (selectionId, "Selection  " + state.selectionText);
    }
    else
    {
        menu.addItem (selectionId, "Selection", false);
    }

    menu.addItem (referenceId, utf8 ("Reference\xe2\x80\xa6"));
    menu.addSeparator();
    menu.addItem (imageId, utf8 ("Image\xe2\x80\xa6"));

    // 4. Pictures of the window's areas.
    juce::PopupMenu areas;

    for (int i = 0; i < snapshotAreas().size(); ++i)
    {
        // Turns the sentence wording into a menu label: "the device dock" becomes "Device dock".
        auto label = snapshotAreaWords (snapshotAreas()[i]).fromFirstOccurrenceOf ("the ", false, false);
        label = label.substring (0, 1).toUpperCase() + label.substring (1);
        juce::String error;
        // Asked only to see whether the area has a visible size now; an empty rectangle disables
        // the entry, and the error text is not used.
        const auto r = snapshotRect (snapshotAreas()[i], error);
        areas.addItem (areaBase + i, label, r.getWidth() > 0 && r.getHeight() > 0);
    }

    menu.addSubMenu ("Snapshot of the window", areas, true);
    return menu;
}

void DawComponent::showAttachMenu()
{
    // The menu answers after this function has returned, so the state is shared with the callback
    // to keep it alive. The weak reference covers a window closed while the menu is open.
    auto state = std::make_shared<AttachMenuState>();
    auto menu = attachMenu (*state);
    juce::WeakReference<DawComponent> safe (this);
    menu.showMenuAsync (menus::atMouse(), [safe, state] (int result)
    {
        if (auto* w = safe.get())
            w->attachMenuResult (result, *state);
    });
}

void DawComponent::attachMenuResult (int result, const AttachMenuState& state)
{
    using namespace attach_detail;

    // JUCE reports 0 when the menu is dismissed without a choice.
    if (result == 0 || engineerPanel == nullptr)
        return;

    auto& panel = *engineerPanel;

    if (result == imageId)
    {
        chooseAttachPictures();
        return;
    }

    if (result == referenceId)
    {
        dawagent::openReferenceWindow (*this);
        return;
    }

    if (result == selectionId)
    {
        if (arrangeView == nullptr)
            return;

        // A focused track narrows the selection token to that track. The master is treated like no
        // focus, so the hint then restricts the time range alone.
        auto track = focusedNode.isNotEmpty() ? engineerContextName (focusedNode) : juce::String();

        if (track == "master")
            track.clear();

        const auto& sel = arrangeView->timeSelection;
        auto label = utf8 ("\xe2\xa7\x89 ") + state.selectionText;
        auto hint = "restrict the edit to the time range " + juce::String (sel.start, 1) + "-" + juce::String (sel.end, 1) + " s";

        if (track.isNotEmpty())
        {
            label << utf8 (" \xc2\xb7 ") << track;
            hint << " on the track \"" << track << "\"";
        }

        panel.addToken ("selection", "sel", label, juce::Colours::transparentBlack, hint);
        return;
    }

    if (result >= trackBase && result < deviceBase)
    {
        const int i = result - trackBase;

        // The track list is read afresh here, not from the state, so the index is checked against
        // its present length.
        if (i < knownTracks.size())
        {
            const auto& t = knownTracks.getReference (i);
            panel.addToken ("track", t.name, t.name, t.colour, "also work on the track \"" + t.name + "\"");
        }

        return;
    }

    if (result >= deviceBase && result < areaBase)
    {
        const int i = result - deviceBase;

        // Unlike the tracks, the device types come from the state, so the index refers to the very
        // list the menu showed.
        if (i < state.deviceTypes.size())
        {
            const auto& type = state.deviceTypes[i];
            const auto& track = state.deviceTrack;
            panel.addToken ("device", track + ":" + type, type + utf8 (" \xc2\xb7 ") + track, juce::Colours::transparentBlack,
                            "focus on the " + type + " device on \"" + track + "\"");
        }

        return;
    }

    // The offset leads back to the area key: 303 is index 3, "dock".
    if (result >= areaBase && result < areaBase + snapshotAreas().size())
        takePreparedPicture (snapshotArea (snapshotAreas()[result - areaBase]));
}

//==============================================================================
void DawComponent::chooseAttachPictures()
{
    juce::WeakReference<DawComponent> safe (this);
    dawalerts::chooseMany (pictureChooser, "Attach pictures for the engineer",
                           juce::File::getSpecialLocation (juce::File::userPicturesDirectory), agentpictures::chooserPatterns(),
                           juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                               | juce::FileBrowserComponent::canSelectMultipleItems,
                           [safe] (const juce::Array<juce::File>& files)
                           {
                               auto* w = safe.get();

                               // A cancelled chooser hands back no files.
                               if (w == nullptr || files.isEmpty())
                                   return;

                               juce::StringArray paths;

                               for (const auto& f : files)
                                   paths.add (f.getFullPathName());

                               w->attachPictureFiles (paths);
                           });
}

// Prepares the pictures on a background thread and hands them over on the message thread. The weak
// reference is looked at only there, since a component must not be touched from the worker.
void DawComponent::attachPictureFiles (const juce::StringArray& paths)
{
    ++pictureWorkersStarted;
    juce::WeakReference<DawComponent> safe (this);

    juce::Thread::launch ([safe, paths]
    {
        for (const auto& path : paths)
        {
            auto picture = agentpictures::prepareFile (juce::File (path));
            // Posted one by one, so each picture arrives as soon as it is ready, in the order of
            // the paths.
            juce::MessageManager::callAsync ([safe, picture]
            {
                if (auto* w = safe.get())
                    w->takePreparedPicture (picture);
            });
        }
    });
}

// Prepares the clipboard's pictures before returning, unlike attachPictureFiles, because the
// answer tells the caller whether at least one picture was taken.
bool DawComponent::attachPastedPictures()
{
    if (! agentpictures::pasteboardHasPicture())
        return false;

    const auto pictures = agentpictures::preparePasteboardNow();

    for (const auto& p : pictures)
        takePreparedPicture (p);

    return ! pictures.empty();
}

bool DawComponent::openPicture (const juce::File& file)
{
    // Only a picture the chat stored is opened, and never through a shell.
    if (! dawcore::composer::isStoredPicture (*session, file))
        return false;

    return systemopen::open (file, systemopen::Kind::document, agentpictures::pictureExtensions());
}

//==============================================================================
void DawComponent::installComposerCallbacks()
{
    // The panel must exist before this is called. The callbacks hold a bare this, so they must not
    // run once the window is gone.
    auto& p = *engineerPanel;

    p.onAttach = [this] { showAttachMenu(); };
    p.acceptsPictureFile = [] (const juce::File& file) { return agentpictures::looksLikePicture (file); };
    p.onPictureFiles = [this] (const juce::StringArray& paths) { attachPictureFiles (paths); };
    p.onPastePictures = [this] { return attachPastedPictures(); };
    p.onOpenPicture = [this] (const juce::File& file) { openPicture (file); };
    // Evaluated at each call, so the panel follows a change of projectDir.
    p.chatsFolder = [this] { return projectDir.getChildFile ("chats"); };
    // Idle needs both: no assistant turn under way and runThread not running.
    p.isIdle = [this] { return ! agentTurnBusy() && ! runThread.isThreadRunning(); };
    p.onPlaySound = [this] (const juce::String& path)
    {
        // An empty answer means there is nothing to report; other text goes to the status bar, and
        // only the top 38 pixels are repainted.
        if (const auto text = playRenderedSound (path); text.isNotEmpty())
        {
            statusBarText = text;
            statusBarSetAt = nowMs();
            repaint (0, 0, getWidth(), 38);
        }
    };
    p.isSoundPlaying = [this] (const juce::String& path)
    {
        // The path is tested first because juce::File expects an absolute path and asserts on a
        // relative one in debug builds.
        return browser != nullptr && juce::File::isAbsolutePath (path) && browser->auditioningFile() == juce::File (path);
    };
    p.onVoice = [this] { toggleDictation(); };
    p.onStopDictation = [this] { stopDictation(); };
}
