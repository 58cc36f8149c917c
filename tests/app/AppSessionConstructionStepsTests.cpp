// The later construction steps of the session window: the dock's chain-tail hook and the
// device order it tells the brain, the typing keys' notes and
// the rack preset query, the window's look-and-feel and the mixer wall's background menu.
#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/devices/DeviceChainTailPlugin.h"
#include "daw/devices/RackPresets.h"
#include "daw/devices/chainview/RackSurface.h"
#include "daw/app/StoredIds.h"
#include "daw/session/DawOpening.h"
#include "daw/window/DawComponent.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/EditFileOperations.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/model/racks/RackTypeList.h"
#include "tests/support/AudioGen.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"
#include "tests/app/SessionWindowTestSupport.h"
#include "daw/look/PelPalette.h"

#include <set>
#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace te = tracktion::engine;

namespace
{
    // Drives the session window's members directly in a temporary home folder. The static helpers
    // build the chain description a chain node takes through setChain, count the tail plug-ins on
    // a track and pick out the co-edits queued after a given moment.
    class AppSessionConstructionSteps : public qtest::TempHomeTest
    {
    protected:
        std::unique_ptr<DawComponent> openWithTracks (const juce::StringArray& names)
        {
            return session_window_test::openWithTracks (folderInHome ("Song"), names);
        }

        // Without an anchor the "after" property is left off altogether, not set to an empty text.
        static juce::var stepsEntry (const char* type, const juce::String& after = {})
        {
            auto* o = new juce::DynamicObject();
            o->setProperty ("type", type);

            if (after.isNotEmpty())
                o->setProperty ("after", after);

            // The var takes a counted reference to the new object, so nobody deletes it by hand.
            return juce::var (o);
        }

        static juce::var stepsChain (juce::Array<juce::var> entries)
        {
            auto* o = new juce::DynamicObject();
            o->setProperty ("entries", entries);
            return juce::var (o);
        }

        // Counts by type over the track's plug-in list, so a second tail added by a repeated sync
        // would show as 2 instead of passing as present.
        static int tailsOn (te::AudioTrack& track)
        {
            int tails = 0;

            for (auto* p : track.pluginList)
                tails += dynamic_cast<te::DeviceChainTailPlugin*> (p) != nullptr ? 1 : 0;

            return tails;
        }

        // Works on a copy of the queue, so cutting off the first entries leaves the window's own
        // list alone. The count must have been taken earlier from the same queue: with 3 entries
        // before and 4 now, the one new entry is left.
        static juce::StringArray coeditsSince (DawComponent& w, int before)
        {
            auto all = w.queuedCoedits();
            all.removeRange (0, before);
            return all;
        }
    };
}

TEST_F (AppSessionConstructionSteps, TheDockHooksTailsOnTheFocusedTrackAndTellsARewrittenOrder)
{
    auto w = openWithTracks ({ "Vox" });
    w->brainStemNames.add ("Vox");   // the brain holds the stem, so its co-edits are sent
    auto& vox = *te::getAudioTracks (*w->getEdit())[0];
    auto* head = w->trackedNodes["Vox"];
    ASSERT_NE (head, nullptr);

    // The rack goes in at the index right behind the chain node. Only the comp names the rack's
    // item id as its anchor, so the sync has one placement that depends on the rack and two that
    // do not.
    auto rackType = w->getEdit()->getRackList().addNewRackType();
    auto rack = vox.pluginList.insertPlugin (te::RackInstance::create (*rackType), vox.pluginList.indexOf (head) + 1);
    ASSERT_NE (rack, nullptr);
    juce::Array<juce::var> entries;
    entries.add (stepsEntry ("gain"));
    entries.add (stepsEntry ("comp", rack->itemID.toString()));
    entries.add (stepsEntry ("eq"));
    head->setChain (stepsChain (entries));

    // Focus on the master: the hook finds no track and changes nothing.
    w->focusedNode = "master";
    // Taken ahead of the master sync and used again after the track sync, so the later check
    // covers both calls.
    int before = w->queuedCoedits().size();
    w->dockHost.syncChainTails();
    EXPECT_EQ (tailsOn (vox), 0);

    // On the track: the tail goes behind the rack, the placements hold, so no order is told.
    w->focusedNode = "Vox";
    // Read before the sync, since the wait below looks for a count above this one and would miss a
    // rebuild that had already been counted.
    const int rebuilds = w->deviceView->rebuilds;
    w->dockHost.syncChainTails();
    EXPECT_EQ (tailsOn (vox), 1);
    EXPECT_TRUE (coeditsSince (*w, before).isEmpty());
    // Waits for the device view to catch up with the new tail before the rack is taken away.
    ASSERT_TRUE (qtest::pumpUntil ([&] { return w->deviceView->rebuilds > rebuilds; }, 10000));

    // The rack goes: the comp's placement is rewritten to the head and the brain hears the
    // new order, once per id the chain is registered under (never a rack chain's).
    w->trackedNodes["rack:1/0"] = head;
    rack->removeFromParent();
    // Counted again after the removal, so that only what the sync itself queues is compared.
    before = w->queuedCoedits().size();
    w->dockHost.syncChainTails();
    EXPECT_EQ (tailsOn (vox), 0);
    // The whole list is compared, so a second command for the extra "rack:1/0" key would fail
    // here. The "after" list runs parallel to the order: comp and eq both have "-", where comp had
    // the rack's id before.
    EXPECT_EQ (coeditsSince (*w, before), juce::StringArray ("/api/device_order?order=comp#0,eq#0&after=-,-&stem=Vox"));
}

// Key presses are fed to the window's keyboard by hand, and what arrives is read back from the
// tracks' live MIDI. The target track is chosen when a note starts with nothing held and is kept
// until the last key lifts.
TEST_F (AppSessionConstructionSteps, TypedNotesPlayOnTheFocusedMidiTrackAndAChordStaysOnItsTrack)
{
    auto w = openWithTracks ({ "Keys", "Vox", "Pad" });
    auto tracks = te::getAudioTracks (*w->getEdit());
    // The kinds are written without an undo manager, so these changes make no undo steps.
    tracks[0]->state.setProperty (storedids::trackKind, "midi", nullptr);
    tracks[1]->state.setProperty (storedids::trackKind, "audio", nullptr);
    tracks[2]->state.setProperty (storedids::trackKind, "midi", nullptr);

    // What each track is given, seen through the keyboard's callbacks' target.
    auto& keys = w->computerKeyboard;
    // Stands in for the physical keys: the keyboard asks isKeyDown, which looks in this set, so a
    // test key is down exactly while its code is in here.
    std::set<int> down;
    keys.isKeyDown = [&down] (int code) { return down.count (code) > 0; };
    keys.shouldIgnoreKeys = [] { return false; };   // no text field in a window that is not on screen
    // Cleared first, so the flag found set below can only come from what follows, which is
    // switching the keyboard on.
    w->freshSnapshotOwed = false;
    keys.setOn (true);
    EXPECT_TRUE (w->freshSnapshotOwed.load()) << "the snapshot shows the keyboard";

    // The code joins the set before the keyboard sees the press, as with a real key that is
    // already down when its event arrives.
    auto press = [&] (int code, juce::juce_wchar c, juce::ModifierKeys mods = {})
    {
        down.insert (code);
        return keys.keyPressed (juce::KeyPress (code, mods, c), w.get());
    };
    // keyStateChanged carries no key code, so the keyboard has to find out through isKeyDown which
    // held key went up. The code must therefore leave the set before the call.
    auto lift = [&] (int code)
    {
        down.erase (code);
        keys.keyStateChanged (false, w.get());
    };
    // Asks the window anew on each call and gives null both when there is no target and when the
    // target is no audio track.
    auto target = [&] { return dynamic_cast<te::AudioTrack*> (w->keysTarget.get()); };
    // Writes a track's live messages as text in their order; whatever is not a note-on is shown as
    // "off".
    auto notesOn = [] (te::AudioTrack* track)
    {
        te::MidiMessageArray taken;
        track->takeLiveMidiMessages (taken);
        juce::StringArray notes;

        for (const auto& m : taken)
            notes.add ((m.message.isNoteOn() ? "on " : "off ") + juce::String (m.message.getNoteNumber()));

        return notes.joinIntoString (",");
    };

    // On an audio track the keys are used but go nowhere.
    w->focusedNode = "Vox";
    // The press counts as used although no track takes the note, so the result and the target are
    // checked apart.
    EXPECT_TRUE (press ('A', 'a'));
    EXPECT_EQ (target(), nullptr);
    lift ('A');

    // A chord started on Keys stays there when the focus moves before its last key lifts.
    w->focusedNode = "Keys";
    EXPECT_TRUE (press ('A', 'a'));
    EXPECT_EQ (target(), tracks[0]);
    w->focusedNode = "Pad";
    EXPECT_TRUE (press ('D', 'd'));
    EXPECT_EQ (target(), tracks[0]);
    // Held keys are kept by key code with the note they started: 'A' is semitone 0 on 60, and 'D'
    // is four semitones up, 64.
    EXPECT_EQ (keys.held, (std::map<int, int> { { 'A', 60 }, { 'D', 64 } }));
    lift ('A');
    lift ('D');
    EXPECT_TRUE (keys.held.empty());
    // Both notes and both their ends are on the first track, in the order of the presses and
    // lifts, although the focus was on Pad when the keys went up.
    EXPECT_EQ (notesOn (tracks[0]), "on 60,on 64,off 60,off 64");
    EXPECT_EQ (notesOn (tracks[1]), "");
    EXPECT_EQ (notesOn (tracks[2]), "");

    // The next single note picks the focused track again; cmd+A is the shortcut's.
    EXPECT_TRUE (press ('S', 's'));
    // Nothing was held any more, so this press follows the focus to Pad.
    EXPECT_EQ (target(), tracks[2]);
    EXPECT_FALSE (press ('A', 'a', juce::ModifierKeys::commandModifier));
    // Shift does not keep a key from playing. 'S' is still down, so this note joins it on the same
    // track.
    EXPECT_TRUE (press ('A', 'A', juce::ModifierKeys::shiftModifier));
    lift ('S');
    lift ('A');
    // Four entries and no more: the press with the command key made no note.
    EXPECT_EQ (notesOn (tracks[2]), "on 62,on 60,off 62,off 60");
}

// Runs the keyboard without a window, with its callbacks writing a log. Comparing the whole log
// checks the order of the calls as well as their values.
TEST (AppComputerKeyboard, KeysOctavesAndVelocitiesFollowTheLayout)
{
    ComputerKeyboard keys;
    std::vector<juce::String> heard;
    keys.onNoteOn = [&heard] (int note, int velocity) { heard.push_back ("on " + juce::String (note) + "/" + juce::String (velocity)); };
    keys.onNoteOff = [&heard] (int note) { heard.push_back ("off " + juce::String (note)); };
    keys.onAllReleased = [&heard] { heard.push_back ("released"); };
    // No key ever reads as lifted, so the note ends heard here come from an octave shift or from
    // switching off.
    keys.isKeyDown = [] (int) { return true; };

    // The key code is the upper-case letter while the typed character keeps its case, as in a real
    // key press.
    auto press = [&keys] (juce::juce_wchar c) { return keys.keyPressed (juce::KeyPress ((int) juce::CharacterFunctions::toUpperCase (c), {}, c), nullptr); };

    EXPECT_FALSE (press ('a')) << "off: the key is not taken";
    keys.setOn (true);

    struct Case { juce::juce_wchar c; int semitone; };
    // 'k' is the octave above 'a', and the row runs on past it to 17. The answer -1 means the
    // character plays no note.
    for (auto c : { Case { 'a', 0 }, Case { 'w', 1 }, Case { 'k', 12 }, Case { ';', 16 }, Case { '\'', 17 }, Case { 'q', -1 }, Case { 'Z', -1 } })
        EXPECT_EQ (ComputerKeyboard::semitoneFor (c.c), c.semitone) << (char) c.c;

    EXPECT_TRUE (press ('a'));
    EXPECT_TRUE (press ('a')) << "a repeat is used";
    // At octave 0 'a' is note 60, with a starting velocity of 100. The second press was taken but
    // added no entry.
    EXPECT_EQ (heard, (std::vector<juce::String> { "on 60/100" }));

    // A shift of the octave first ends what is held.
    EXPECT_TRUE (press ('x'));
    // The held note ends before the release of everything is told.
    EXPECT_EQ (heard, (std::vector<juce::String> { "on 60/100", "off 60", "released" }));
    EXPECT_EQ (keys.octave, 1);

    // From octave 1, three presses reach 0, -1 and -2; the last two leave it at the lower limit.
    for (int i = 0; i < 5; ++i)
        press ('z');
    EXPECT_EQ (keys.octave, -2);

    // The two velocities are set near the ends, so one press of 'c' lands on 1 and one of 'v' on
    // 127. A MIDI note-on with velocity 0 counts as a note-off, so 1 is the lowest that still
    // sounds.
    keys.velocity = 5;
    press ('c');
    EXPECT_EQ (keys.velocity, 1);
    keys.velocity = 125;
    press ('v');
    EXPECT_EQ (keys.velocity, 127);

    heard.clear();
    press ('a');
    // Two octaves down is 60 - 24 = 36, played with the velocity the last 'v' left.
    EXPECT_EQ (heard, (std::vector<juce::String> { "on 36/127" }));
    keys.setOn (false);
    // Switching off ends a held note the same way an octave shift does, so no note is left
    // sounding.
    EXPECT_EQ (heard, (std::vector<juce::String> { "on 36/127", "off 36", "released" }));
}

TEST_F (AppSessionConstructionSteps, TheRackSurfaceAsksForPresetFilesAndTheWindowLendsItsLook)
{
    auto w = openWithTracks ({ "Vox" });
    // The preset query is a hook that can be unset, so it is checked before it is called.
    ASSERT_NE (RackSurface::presetExists, nullptr);
    EXPECT_FALSE (RackSurface::presetExists ("Wide Bus"));

    auto file = dawrack::presetFile ("Wide Bus");
    // The folder must exist before the text can be written; createDirectory also succeeds when it
    // is already there.
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithText ("<RACK/>"));
    EXPECT_TRUE (RackSurface::presetExists ("Wide Bus"));
    EXPECT_EQ (file.getFileName(), "Wide Bus.qrack");

    // The window's look is its own and the process default, until the window goes.
    EXPECT_EQ (&w->getLookAndFeel(), &juce::LookAndFeel::getDefaultLookAndFeel());
    EXPECT_EQ (w->getLookAndFeel().findColour (juce::TooltipWindow::textColourId), PelPalette::lcdText);
    w.reset();
    // JUCE hands back some default look in any case, so the test asks for its type; null from the
    // cast means the window's look is no longer the default.
    EXPECT_EQ (dynamic_cast<PelvaronLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
}

TEST_F (AppSessionConstructionSteps, TheMixerWallsMenuOffersTheStripWidthsAndTheTwoSections)
{
    auto w = openWithTracks ({ "Vox" });
    // The mode counts from 0 and the menu ids from 1, so mode 2 puts the tick on item 3.
    w->mixerWidthMode = 2;

    juce::StringArray items;
    const auto menu = w->stripWidthMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        auto& item = it.getItem();
        items.add (item.isSeparator ? juce::String ("--")
                                    : juce::String (item.itemID) + " " + item.text + (item.isTicked ? " *" : ""));
    }

    // The order shown is not the order of the ids: In/Out is 5 and comes before Track Delay, 4.
    // Code that handles a choice must go by the id.
    EXPECT_EQ (items.joinIntoString ("|"), "1 Narrow strips|2 Default strips|3 Wide strips *|--|5 In/Out|4 Track Delay");

    struct Case { int choice; const char* key; const char* mode; };
    // Choice 0 is what a JUCE menu gives when it is dismissed, and it maps to an empty key. The
    // two section entries carry no mode, which reads back as an empty text.
    for (auto c : { Case { 1, "view.mixer_width", "narrow" }, Case { 2, "view.mixer_width", "default" },
                    Case { 3, "view.mixer_width", "wide" }, Case { 4, "view.track_delay", "" },
                    Case { 5, "view.io_section", "" }, Case { 0, "", "" } })
    {
        const auto [key, args] = DawComponent::stripWidthChoice (c.choice);
        EXPECT_EQ (key, c.key) << c.choice;
        EXPECT_EQ (args.getProperty ("mode", {}).toString(), c.mode) << c.choice;
    }
}

TEST_F (AppSessionConstructionSteps, ASecondCopyOnAProjectWarnsOnceOffersNoRecoveryAndTakesTheLock)
{
    // Copy A: a live process of this program's name.
    struct TwinCopy
    {
        // The fork happens in the member's initializer, before the constructor body, so both
        // processes then run that body.
        pid_t pid = ::fork();

        TwinCopy()
        {
            // Only the child sees 0. It asks to be killed when its parent dies, then sleeps
            // without end, so it never goes on into the test.
            if (pid == 0)
            {
                ::prctl (PR_SET_PDEATHSIG, SIGKILL);
                // pause returns after a handled signal, hence the loop.
                for (;;)
                    ::pause();
            }
        }

        ~TwinCopy()
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, nullptr, 0);
        }
    } copyA;
    ASSERT_GT (copyA.pid, 0);

    const auto f = folderInHome ("Shared Song");
    // The lock names the child's process id, so the window finds the project held by a live
    // process other than its own.
    ASSERT_TRUE (f.getChildFile (".quorvel.lock").replaceWithText (juce::String ((int) copyA.pid)));
    const auto left = f.getChildFile (".quorvel-recovery-20250101-120000.tracktionedit");
    ASSERT_TRUE (left.replaceWithText ("<EDIT changed=\"1\"/>"));

    auto w = std::make_unique<DawComponent> (f);
    EXPECT_FALSE (w->recoveryOffered);
    EXPECT_TRUE (left.existsAsFile()) << "another copy's leftovers are not gathered";
    // The lock text has more after the process id, so it is cut at the first space: "123 456" is
    // compared as "123".
    EXPECT_EQ (f.getChildFile (".quorvel.lock").loadFileAsString().upToFirstOccurrenceOf (" ", false, false), juce::String ((int) ::getpid()));

    // The window returns no handle to its alert, so the alert is looked for among the top-level
    // windows.
    auto alerts = []
    {
        std::vector<juce::AlertWindow*> found;

        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                found.push_back (alert);

        return found;
    };

    // The alert appears through the message loop, so the loop has to run before it can be found.
    ASSERT_TRUE (qtest::pumpUntil ([&] { return ! alerts().empty(); }, 5000));
    qtest::pumpFor (100);   // kept short: a second alert, were one posted, comes in this time
    // Looked up again after the extra wait, so that a late second alert would be in the count.
    const auto shown = alerts();
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown[0]->getName(), "Project open twice");
    // The project is named by its folder, and the process id is the one read from the lock. The
    // dash is given as UTF-8 bytes through fromUTF8, because a plain char literal handed to
    // juce::String should be ASCII.
    EXPECT_EQ (shown[0]->getDescription(), "\"Shared Song\" looks open in another Quorvel (pid " + juce::String ((int) copyA.pid)
                                           + "). Two copies editing one project will overwrite each other's changes"
                                           + juce::String::fromUTF8 (" \xe2\x80\x94 ") + "close one of them.");

    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    qtest::pumpFor (50);   // lets the cancelled alert's posted deletion run; nothing is asserted after it
}

TEST_F (AppSessionConstructionSteps, AFreshProjectIsUnchangedOnceSettled)
{
    auto w = std::make_unique<DawComponent> (folderInHome ("Fresh"));
    // The settle call runs from the message loop after construction, so the edit is looked at only
    // once the window is armed.
    ASSERT_TRUE (qtest::pumpUntil ([&w] { return w->armed; }, 5000));
    EXPECT_FALSE (w->getEdit()->hasChangedSinceSaved());
    EXPECT_FALSE (w->getEdit()->getUndoManager().canUndo());
}
