// The track menu of a mixer node in its three shapes: what it offers by node kind and
// selection, what a choice runs, the mix role, and the group colour as one undo step.
#include "daw/instruments/SimplerPlugin.h"
#include "daw/mixer/PaletteMenuItem.h"
#include "daw/session/DawTrackVerbs.h"
#include "daw/snapshot/SnapshotOrganisation.h"
#include "daw/window/KeyMappings.h"
#include "tests/support/FakeAudioDevice.h"
#include "tests/support/X11.h"
#include "tests/app/AppMixerAnswersFixture.h"

#include "engine/devices/DeviceManager.h"
#include "engine/devices/WaveInputDevice.h"
#include "engine/model/FolderTrack.h"
#include "engine/model/clips/MidiClip.h"

using namespace app_mixer_answers;

// Checks the track menu without showing it, except in the screenshot test. buildTrackMenu returns
// the menu and hands back a callback through its last argument; items() flattens the menu to text
// and records the item ids, and pick() passes one of those ids to the callback as a click would.
// The results are read from the commands recorded in seen, the window's state and the undo
// history. The later tests cover creating a VCA, which closes some panels at once and opens the
// strip's name later, from the message loop.
class AppTrackMenu : public MixerAnswersWindow
{
protected:
    /** Every item of the menu, submenus flattened as "Sub > Item", with "[x]" for a tick
        and "(off)" for a greyed item; separators left out. */
    static void flatten (const juce::PopupMenu& menu, const juce::String& prefix, juce::StringArray& out, std::map<juce::String, int>& ids)
    {
        // The iterator does not enter submenus by itself, hence the recursion below. A submenu's
        // parent gets no entry of its own, and an empty submenu leaves no trace.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();

            if (item.isSeparator)
                continue;

            if (item.subMenu != nullptr)
            {
                flatten (*item.subMenu, prefix + item.text + " > ", out, ids);
                continue;
            }

            // The colour palette is a drawn component, so a fixed placeholder stands for it in the
            // list.
            const auto text = prefix + (item.customComponent != nullptr ? juce::String ("<colour>") : item.text);
            out.add (text + (item.isTicked ? " [x]" : "") + (item.isEnabled ? "" : " (off)"));
            // The key leaves out the "[x]" and "(off)" marks, so pick() finds "Set role > keys"
            // whether or not it is ticked.
            ids[prefix + item.text] = item.itemID;
        }
    }

    // Fills ids and choose afresh for the node's menu; ids from an earlier call are dropped, as
    // they belong to another menu.
    juce::StringArray items (const juce::String& id, bool fromStrip = true)
    {
        juce::StringArray out;
        ids.clear();
        flatten (w->buildTrackMenu (id, fromStrip, choose), {}, out, ids);
        return out;
    }

    /** Builds the menu of the node and chooses the item of that text. */
    void pick (const juce::String& id, const juce::String& text, bool fromStrip = true)
    {
        // Rebuilding here keeps the ids and the callback from the same menu, and lets the menu
        // reflect the selection as it is now.
        items (id, fromStrip);
        // A failed assertion leaves pick() but not the test that called it, which carries on with
        // its own checks.
        ASSERT_TRUE (ids.count (text) != 0) << text;
        choose (ids[text]);
    }

    std::function<void (int)> choose;
    std::map<juce::String, int> ids;
};

TEST_F (AppTrackMenu, TheShapesFollowTheNodeKind)
{
    const auto master = items ("master");
    EXPECT_EQ (master.joinIntoString ("|"),
               juce::String::fromUTF8 ("Add track > Empty audio track|Add track > Import audio file\xe2\x80\xa6|Add track > Synth track (4OSC)|"
                                       "Add track > Drum Kit track|Add FX return|<colour>|Meter view > Levels [x]|Meter view > History"));

    const auto bus = items ("bus:Drums").joinIntoString ("|");
    // The bars on both sides pin the whole item text, so a longer label that merely contains these
    // words would not match.
    EXPECT_TRUE (bus.contains ("|Remove bus|"));

    for (const auto* absent : { "Rename", "Duplicate", "Split", "Audio input", "Set role", "VCA", "Delete" })
        EXPECT_FALSE (bus.contains (absent)) << absent;

    EXPECT_EQ (items ("vca:Lead").joinIntoString ("|"), "Remove VCA group");
    EXPECT_EQ (items ("return:A").joinIntoString ("|"),
               juce::String::fromUTF8 ("Rename FX return\xe2\x80\xa6|Remove FX return|Meter view > Levels [x]|Meter view > History"));
    EXPECT_FALSE (items ("Kick", false).joinIntoString ("|").contains ("Meter view")) << "not from the header column";
}

TEST_F (AppTrackMenu, TheCountsFollowTheSelection)
{
    const auto keys = dawui::keyPressText (juce::KeyPress ('g', juce::ModifierKeys::commandModifier, 0));
    EXPECT_EQ (keys, "Ctrl+G");

    struct Case { juce::StringArray selected; const char* id; const char* deleteText; int groupCount; };

    // Deleting and grouping count differently. In the second case Kick is outside the selection,
    // so delete means Kick alone, while grouping counts Snare and Bass and passes over the bus. In
    // the third, delete counts all three nodes, but Kick is the one track that can be grouped.
    const Case cases[] = {
        { { "Kick", "Snare", "Bass" }, "Kick", "Delete 3 tracks", 3 },
        { { "Snare", "bus:Drums", "Bass" }, "Kick", "Delete track", 2 },
        { { "Kick", "bus:Drums", "return:A" }, "Kick", "Delete 3 tracks", 1 },
    };

    for (const auto& c : cases)
    {
        w->selectedTrackNames = c.selected;
        const auto menu = items (c.id).joinIntoString ("|");
        EXPECT_TRUE (menu.contains (c.deleteText)) << c.id << ": " << menu;
        const auto bus = "Create bus from " + juce::String (c.groupCount) + " tracks  " + keys;
        const auto vca = "Group " + juce::String (c.groupCount) + juce::String::fromUTF8 (" tracks into VCA\xe2\x80\xa6");
        // Both directions are checked: with a group count of 1 the items must be missing, not
        // merely show another number.
        EXPECT_EQ (menu.contains (bus), c.groupCount > 1) << c.id << ": " << menu;
        EXPECT_EQ (menu.contains (vca), c.groupCount > 1) << c.id << ": " << menu;
    }
}

TEST_F (AppTrackMenu, ChoicesRunTheirCommands)
{
    struct Case { const char* id; const char* item; const char* command; };

    const Case cases[] = {
        { "vca:Lead", "Remove VCA group", R"(vca.remove {"name": "Lead"})" },
        { "return:A", "Remove FX return", R"(return.remove {"id": "A"})" },
        { "Kick", "Rename track\xe2\x80\xa6", R"(track.rename {"track": "Kick"})" },
        { "Kick", "Meter view > History", R"(view.meter_history {"track": "Kick", "history": true})" },
        { "Snare", "Add FX return", R"(return.add {"track": "Snare", "kind": "blank"})" },
        { "Bass", "Arm for MIDI input", R"(midi_input.arm {"track": "Bass", "on": true})" },
    };

    for (const auto& c : cases)
    {
        w->selectedTrackNames = { c.id };
        // Emptied for each case so that front() is the first command of this choice and not one
        // left from the case before.
        seen.clear();
        pick (c.id, juce::String::fromUTF8 (c.item));
        ASSERT_FALSE (seen.empty()) << c.item;
        EXPECT_EQ (seen.front().key + " " + seen.front().args, c.command) << c.item;
    }

    // A choice after the window is gone does nothing.
    items ("Kick");
    // The callback outlives the window it was made for, so it has to notice that the window is
    // gone before it runs anything.
    auto late = choose;
    seen.clear();
    w.reset();
    late (ids["Add FX return"]);
    EXPECT_TRUE (seen.empty()) << "no command ran for a window that is gone";
}

TEST_F (AppTrackMenu, ARoleIsQueuedStoredAndSaid)
{
    ASSERT_NE (dawsession::addBlankAudioTrack (*w->getEdit(), "Lead Vox", nullptr), nullptr);
    // The test compares the difference, because the counter may already stand above zero from the
    // setup and the added track.
    const int before = dawsession::userEditCount().load();

    pick ("Lead Vox", "Set role > keys");
    EXPECT_EQ (dawsession::userEditCount().load() - before, 1);
    EXPECT_EQ (w->stemRoles["Lead Vox"], "keys");
    EXPECT_EQ (w->statusText, juce::String::fromUTF8 ("Lead Vox \xe2\x80\x94 role: keys (what the engineer mixes it as)"));
    // The menu is built again here, so the tick shows that the stored role is read back.
    EXPECT_TRUE (items ("Lead Vox").contains ("Set role > keys [x]"));
}

TEST_F (AppTrackMenu, TheGroupColourIsOneUndoStepOfItsOwn)
{
    auto& um = w->getEdit()->getUndoManager();
    auto colourOf = [this] (const char* n) { return w->trackByExactName (n)->getColour(); };
    const auto bassBefore = colourOf ("Bass");

    // The user's previous action: Bass recoloured as its own step.
    dawsession::recolourTrack (*w, "Bass", juce::Colours::orange, true);
    // Taken after Bass was recoloured, so these are the colours that the single undo below has to
    // restore.
    const auto kickBefore = colourOf ("Kick"), snareBefore = colourOf ("Snare");

    w->trackByExactName ("bus:Drums")->setColour (juce::Colours::purple);
    const auto menu = items ("bus:Drums").joinIntoString ("|");
    ASSERT_TRUE (menu.contains ("Assign track colour to group (3 tracks)")) << menu;
    pick ("bus:Drums", "Assign track colour to group (3 tracks)");

    EXPECT_EQ (colourOf ("Kick"), colourOf ("bus:Drums"));
    EXPECT_EQ (colourOf ("Snare"), colourOf ("bus:Drums"));

    // One undo must bring back both members together. Had the group colour joined the step before
    // it, Bass would lose its orange here as well.
    um.undo();
    EXPECT_EQ (colourOf ("Kick"), kickBefore);
    EXPECT_EQ (colourOf ("Snare"), snareBefore);
    EXPECT_EQ (colourOf ("Bass"), juce::Colours::orange) << "the step before stays";
    juce::ignoreUnused (bassBefore);
}

TEST_F (AppTrackMenu, APalettePickIsOneRecolourStep)
{
    // The menu must stay alive for the whole test: its item holds the palette component, and the
    // pointer found below does not own it.
    juce::PopupMenu menu = w->buildTrackMenu ("Kick", true, choose);
    DawComponent::PaletteMenuItem* palette = nullptr;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (auto* custom = dynamic_cast<DawComponent::PaletteMenuItem*> (it.getItem().customComponent.get()))
            palette = custom;

    ASSERT_NE (palette, nullptr);
    int width = 0, height = 0;
    palette->getIdealSize (width, height);
    // The menu asks a custom item for its size, so these numbers set the room the palette gets.
    EXPECT_EQ (width, 396);
    EXPECT_EQ (height, 182);

    auto& um = w->getEdit()->getUndoManager();
    const auto before = w->trackByExactName ("Kick")->getColour();
    // Calls the palette's own callback in place of a mouse click on a swatch. The single undo
    // below then has to restore the old colour in full.
    palette->palette.onPick (juce::Colours::teal, false);
    EXPECT_EQ (w->trackByExactName ("Kick")->getColour(), juce::Colours::teal);
    EXPECT_EQ (um.getUndoDescription(), "recolour track");
    um.undo();
    EXPECT_EQ (w->trackByExactName ("Kick")->getColour(), before);
}

TEST_F (AppTrackMenu, ScreenshotOfTheMenuOverTheStrips)
{
    // A test window until the program's mixer holds these strips: the strips side by side.
    juce::Component holder;
    holder.setSize (1200, 640);

    int x = 0;
    for (auto* s : w->strips)
    {
        // This moves the strip out of its previous parent but not out of its owner's hands, which
        // is why the strips are detached again at the end.
        holder.addAndMakeVisible (*s);
        s->setBounds (x, 0, s->getWidth(), 620);
        x += s->getWidth() + 2;
    }

    // The holder needs a place on the screen, since the menu is positioned in screen coordinates
    // and later mapped back into the picture.
    holder.addToDesktop (0);
    holder.setVisible (true);
    w->selectedTrackNames = { "Kick", "Snare", "Bass" };
    for (auto* s : w->strips)
        s->selected = w->selectedTrackNames.contains (s->key);

    std::function<void (int)> unused;
    auto menu = w->buildTrackMenu ("Kick", true, unused);
    const auto at = holder.getScreenBounds().getTopLeft() + juce::Point<int> (60, 120);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({ at.x, at.y, 1, 1 }));
    // The menu is captured as soon as it has painted (without a window manager the process
    // is never in front, and an open menu closes on its next check).
    juce::Component* popup = nullptr;
    // Looks for the menu among the desktop's top-level components: visible, neither the holder nor
    // the window, and wider than 300 pixels. The palette item alone asks for 396, so the menu
    // passes that limit.
    qtest::pumpUntil ([&holder, &popup, this]
    {
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* c = juce::Desktop::getInstance().getComponent (i);
                c != &holder && c != w.get() && c->isVisible() && c->getWidth() > 300)
                popup = c;
        return popup != nullptr;
    }, 5000);

    ASSERT_NE (popup, nullptr) << "the menu is on screen";

    // The strips and the open menu over them, painted as the program paints them.
    juce::Image picture (juce::Image::ARGB, holder.getWidth(), holder.getHeight(), true);
    {
        // The inner block ends the Graphics, and with it the drawing, before the picture is saved
        // and its pixels are read.
        juce::Graphics g (picture);
        g.drawImageAt (holder.createComponentSnapshot (holder.getLocalBounds()), 0, 0);
        const auto menuAt = popup->getScreenPosition() - holder.getScreenPosition();
        g.drawImageAt (popup->createComponentSnapshot (popup->getLocalBounds()), menuAt.x, menuAt.y);
    }

    EXPECT_TRUE (qtest::x11::saveScreenshotImage (picture, "mixer-track-menu.png"));

    // The menu may reach past the holder's edge, so its area is cut to the picture; reading
    // outside would give blank pixels that look like variation.
    const auto area = (popup->getScreenBounds() - holder.getScreenPosition()).getIntersection (picture.getBounds());
    ASSERT_FALSE (area.isEmpty());
    const auto first = picture.getPixelAt (area.getX() + 2, area.getY() + 2);
    bool varied = false;

    // Samples every third pixel in both directions and stops at the first that differs from the
    // one near the corner.
    for (int y = area.getY(); y < area.getBottom() && ! varied; y += 3)
        for (int px = area.getX(); px < area.getRight() && ! varied; px += 3)
            varied = picture.getPixelAt (px, y) != first;

    EXPECT_TRUE (varied) << "the menu's area is not one colour";

    juce::PopupMenu::dismissAllActiveMenus();
    // Dismissal finishes on the message loop, so the test waits until no modal component is left
    // before the holder goes away.
    qtest::pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }, 5000);

    // The strips belong to the window and outlive the holder, which is local to this test.
    for (auto* s : w->strips)
        holder.removeChildComponent (s);
}

TEST_F (AppTrackMenu, ARefusedVcaSaysWhyAndChangesNoPanel)
{
    // Set to false beforehand, so that a refusal which still opened the mixer would be seen.
    w->mixerShown = false;
    w->promptCreateVca ({ "no such track" });

    EXPECT_FALSE (w->mixerShown) << "no panel changes for a refusal";
    EXPECT_TRUE (w->statusText.isNotEmpty());
    EXPECT_NE (w->statusText, "idle");
    EXPECT_EQ (seen.empty() ? juce::String() : seen.front().key, "vca.create");
}

TEST_F (AppTrackMenu, TheAudioInputSubmenuListsTheWaveInputs)
{
    // Builds the menu anew on each call and strips the "Audio input > " prefix, leaving the tick
    // and greyed marks on the names.
    auto submenu = [this]
    {
        juce::StringArray input;
        for (const auto& item : items ("Kick"))
            if (item.startsWith ("Audio input > "))
                input.add (item.fromFirstOccurrenceOf ("Audio input > ", false, false));
        return input;
    };

    qtest::FakeAudioDeviceOptions none;
    none.numInputChannels = 0;
    ASSERT_NE (qtest::openFakeAudioDevice (w->getEngine().getDeviceManager().deviceManager, none), nullptr);
    EXPECT_TRUE (submenu().isEmpty()) << "no submenu without wave inputs";

    qtest::FakeAudioDeviceOptions four;
    four.numInputChannels = 4;
    ASSERT_NE (qtest::openFakeAudioDevice (w->getEngine().getDeviceManager().deviceManager, four), nullptr);
    auto& dm = w->getEngine().getDeviceManager();
    ASSERT_TRUE (w->ensureInputs());
    // The number of wave inputs is asked for, not taken from the four channels, because a device's
    // channels may be joined into fewer inputs. Two are needed: one to choose and one to disable.
    ASSERT_GE (dm.getNumWaveInDevices(), 2);
    const auto first = dm.getWaveInDevice (0)->getName(), second = dm.getWaveInDevice (1)->getName();
    dm.getWaveInDevice (1)->setEnabled (false);

    auto listed = submenu();
    // One row for each wave input, the disabled one included, and "No input" as the last.
    ASSERT_EQ (listed.size(), dm.getNumWaveInDevices() + 1) << listed.joinIntoString (" | ");
    EXPECT_EQ (listed[0], first);
    EXPECT_EQ (listed[1], second + " (off)") << "a disabled input is greyed";
    EXPECT_EQ (listed[listed.size() - 1], "No input [x]");

    pick ("Kick", "Audio input > " + first);
    EXPECT_EQ (lastCommand(), R"(track.set_input {"track": "Kick", "input": ")" + first + R"("})");
    listed = submenu();
    EXPECT_EQ (listed[0], first + " [x]") << "the current one is ticked";
    // The tick has moved: choosing an input takes it off "No input".
    EXPECT_EQ (listed[listed.size() - 1], "No input");

    EXPECT_FALSE (items ("Bass").joinIntoString ("|").contains ("Audio input")) << "a MIDI track has none";
    EXPECT_FALSE (items ("bus:Drums").joinIntoString ("|").contains ("Audio input"));
}

TEST_F (AppTrackMenu, ANewVcaClosesTheBandsPanelsAndOpensItsNameOnceTheStripsAreBuilt)
{
    // The piano roll on a clip of Bass fills the mixer band.
    auto clip = w->trackByExactName ("Bass")->insertMIDIClip ("riff", { te::TimePosition(), te::TimePosition::fromSeconds (4.0) }, nullptr);
    ASSERT_NE (clip, nullptr);
    w->openPianoRoll (*clip);
    ASSERT_NE (w->pianoRoll, nullptr);
    // The open piano roll has the band, and the flag is cleared so that the prompt itself must set
    // it again.
    w->mixerShown = false;

    w->promptCreateVca ({ "Kick", "Snare" });
    const auto folders = dawsession::vcaFolders (*w->getEdit());
    ASSERT_EQ (folders.size(), 1);
    const auto name = folders.getFirst()->getName();
    EXPECT_EQ (w->pianoRoll, nullptr) << "the piano roll made way";
    EXPECT_TRUE (w->mixerShown);
    EXPECT_TRUE (w->mixerToggle.getToggleState()) << "no band panel is left open";

    // The rebuild puts the strip up before the posted call looks for it.
    auto& vca = addStrip ("vca:" + name);
    w->mixerViewport.setBounds (0, 0, 400, 600);
    w->mixerWall.setSize (1600, 600);
    // At x 100 the strip starts well inside the 400-pixel view, so revealing it should need no
    // scrolling.
    vca.setTopLeftPosition (100, 0);
    w->mixerViewport.setViewPosition (0, 0);
    EXPECT_FALSE (vca.isRenaming());
    EXPECT_TRUE (qtest::pumpUntil ([&vca] { return vca.isRenaming(); }, 5000));
    EXPECT_TRUE (vca.isRenaming()) << "the new strip's name opens for editing";
    EXPECT_EQ (w->mixerViewport.getViewPositionX(), 0) << "a strip in view is not scrolled to";

    // The VCA strip's gain is the folder's VCA volume.
    w->invokeCommand (dawcmd::idForKey ("vca.set"), juce::JSON::parse (R"({"name": ")" + name + R"(", "gain_db": -6})"));
    EXPECT_NEAR (w->vcaGainOf (name), -6.0f, 0.01f);
    // An unknown group reads as 0 dB, which is unity gain, and not as an error.
    EXPECT_EQ (w->vcaGainOf ("nobody"), 0.0f);
}

TEST_F (AppTrackMenu, ANewVcaBeyondTheRightEdgeIsScrolledEightPixelsInside)
{
    w->promptCreateVca ({ "Kick" });
    const auto folders = dawsession::vcaFolders (*w->getEdit());
    ASSERT_EQ (folders.size(), 1);
    auto& vca = addStrip ("vca:" + folders.getFirst()->getName());
    w->mixerViewport.setBounds (0, 0, 400, 600);
    w->mixerWall.setSize (1600, 600);
    // At x 900 the strip lies wholly beyond the 400-pixel view, which starts at 0.
    vca.setTopLeftPosition (900, 0);
    w->mixerViewport.setViewPosition (0, 0);

    // The view has to end 8 pixels past the strip's right edge. For a strip 100 wide that edge is
    // 1000, and the view would start at 1000 - 400 + 8 = 608. The wall is 1600 wide, so the view
    // can go as far as 1200 and the target is not cut short.
    qtest::pumpUntil ([&] { return vca.isRenaming() && w->mixerViewport.getViewPositionX() == vca.getRight() - 400 + 8; }, 5000);
    EXPECT_EQ (w->mixerViewport.getViewPositionX(), vca.getRight() - 400 + 8);
    EXPECT_TRUE (vca.isRenaming());
}

TEST_F (AppTrackMenu, ANewVcaClosesTheSamplerEditorToo)
{
    auto* bass = w->trackByExactName ("Bass");
    ASSERT_TRUE ((bool) w->invokeCommand (dawcmd::idForKey ("track.set_instrument"),
                                          juce::JSON::parse (R"({"track": "Bass", "instrument": "sampler"})"))["ok"]);
    auto* sampler = bass->pluginList.findFirstPluginOfType<te::SimplerPlugin>();
    ASSERT_NE (sampler, nullptr);
    w->openSimplerEditor (bass, sampler, -1);
    ASSERT_NE (w->samplerEditor, nullptr);

    w->promptCreateVca ({ "Kick", "Snare" });
    EXPECT_EQ (w->samplerEditor, nullptr) << "the sampler editor made way";
    // The track id goes together with the editor, so nothing still points to Bass as the track
    // being edited.
    EXPECT_TRUE (w->samplerEditorTrackId.isEmpty());
    EXPECT_TRUE (w->mixerShown);
}

TEST_F (AppTrackMenu, ANewVcaLeavesTheDrumKitPanelOpenAndMarksTheMixerShownWithItsToggleOff)
{
    auto* bass = w->trackByExactName ("Bass");
    ASSERT_TRUE ((bool) w->invokeCommand (dawcmd::idForKey ("track.set_instrument"),
                                          juce::JSON::parse (R"({"track": "Bass", "instrument": "drums"})"))["ok"]);
    w->mixerShown = false;
    w->openDrumRack (*bass);
    ASSERT_NE (w->drumRackEditor, nullptr);

    w->promptCreateVca ({ "Kick", "Snare" });
    EXPECT_NE (w->drumRackEditor, nullptr) << "the kit panel stays";
    EXPECT_TRUE (w->mixerShown);
    // Unlike the piano roll and the sampler editor, the kit panel is not closed. The mixer flag
    // and its toggle therefore differ here: the flag is set, while the toggle stays off because
    // the kit panel still has the band.
    EXPECT_FALSE (w->mixerToggle.getToggleState()) << "the band still shows the kit panel";
}
