// The Control Surfaces page of the preferences: the connected surfaces with their port combos,
// the menus that add one, the OSC switch and port, and the remote MCP rows with their addresses,
// the revoke button and the rebuilds that follow the server and the tunnel.
#include "tests/support/PrefsDevicePagesKit.h"

#include "daw/app/Prefs.h"
#include "daw/look/Alerts.h"
#include "daw/prefs/PrefsPanel.h"
#include "daw/window/WindowTexts.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/X11.h"

#include <gtest/gtest.h>

namespace app_prefs_surfaces_tests
{
    using namespace prefs_device_pages_kit;
    using dawprefs::PrefsPanel;


    // Reads the texts by zero-based index. The tests select by item id instead, which starts at 1
    // for "(none)", so index 1 is id 2.
    juce::StringArray comboItems (const juce::ComboBox& combo)
    {
        juce::StringArray items;
        for (int i = 0; i < combo.getNumItems(); ++i)
            items.add (combo.getItemText (i));
        return items;
    }

    /** The labels of the page's rows, in order. */
    juce::StringArray rowLabels (pd::Page& page)
    {
        // A row without a label contributes an empty string, which keeps the indices here in step
        // with those of rowsOf.
        juce::StringArray labels;
        for (auto* row : rowsOf (page))
            labels.add (row->label);
        return labels;
    }

    /** The text button inside the row. */
    juce::TextButton* buttonOf (pd::Row* row)
    {
        // Passing null through lets a caller chain this onto rowNamed and assert once on the
        // result.
        return row != nullptr ? findIn<juce::TextButton> (*row) : nullptr;
    }

    // One surface of each kind: connected with both ports present, not connected, and connected to
    // an input, "Gone In", that is missing from the input names.
    dawprefs::PanelData surfacesData()
    {
        dawprefs::PanelData d;
        d.midiInputNames = { "Keys In", "MCU In" };
        d.midiOutputNames = { "Sync Out", "MCU Out" };
        d.surfaces = { { "Mackie Control Universal", true, "MCU In", "MCU Out" },
                       { "Tranzport", false, "", "" },
                       { "AlphaTrack", true, "Gone In", "" } };
        return d;
    }
}

using namespace app_prefs_surfaces_tests;

// Runs the Control Surfaces page on made-up data, with no session window behind it. A control's
// action lands in the recorder as a command line, and a rebuild collects the recorder's fresh data
// and raises its collects count, so a test sets that data before the action that triggers the
// rebuild. Popup menus and alerts are caught and kept in lists instead of being answered by a
// user.
class AppPrefsPagesSurfaces : public qtest::TempHomeTest
{
protected:
    dawprefs::Prefs prefs;
    Recorder rec;
    MenuCatcher menus;
    std::vector<dawalerts::Shown> alerts;

    void SetUp() override
    {
        qtest::TempHomeTest::SetUp();
        // The alert is stored and its answer callback is left uncalled, so the test sees it as
        // shown but unanswered.
        dawalerts::setResponder ([this] (const dawalerts::Shown& shown, std::function<void (int)>) { alerts.push_back (shown); });
    }

    void TearDown() override
    {
        // The responder captures this fixture and is not owned by it, so it has to be removed
        // before the fixture is destroyed.
        dawalerts::setResponder ({});
        qtest::TempHomeTest::TearDown();
    }

    // Builds a panel on the given data with the recorder's callbacks, hooks up the menu catcher
    // and then turns to category 2. The panel belongs to the calling test, so it is destroyed
    // before the fixture members it was given.
    std::unique_ptr<PrefsPanel> make (dawprefs::PanelData data)
    {
        auto panel = std::make_unique<PrefsPanel> (prefs, std::move (data), rec.callbacks(), nullptr);
        menus.attach (*panel);
        panel->showCategory (2);
        return panel;
    }

    pd::Page& page (PrefsPanel& panel)  { return panel.page (2); }

    /** Runs what the message queue holds now. */
    static void flush()
    {
        // Messages run in the order they were posted, so once this one has run, those queued
        // before it have run too.
        bool done = false;
        juce::MessageManager::callAsync ([&done] { done = true; });
        ASSERT_TRUE (qtest::pumpUntil ([&done] { return done; }, 5000));
    }

    // The click is delivered through the message queue, so the caller supplies a condition that
    // shows its effect has arrived.
    void clickAndWait (juce::Button& button, const std::function<bool()>& done)
    {
        button.triggerClick();
        ASSERT_TRUE (qtest::pumpUntil (done, 5000));
    }
};

TEST_F (AppPrefsPagesSurfaces, ConnectedSurfacesShowTheirPortsAndTheOthersAreOfferedToAdd)
{
    auto panel = make (surfacesData());
    auto& p = page (*panel);

    // The first empty label is the row of column titles and the second is the row that holds the
    // add button.
    EXPECT_EQ (rowLabels (p), juce::StringArray ({ "", "Mackie Control Universal", "AlphaTrack", "", "OSC remote", "Port",
                                                   "Remote MCP", "Connected" }));
    EXPECT_EQ (p.entries[1].height, 18) << "the column titles";
    // The width covers two combos of 150 with a gap of 8: the second starts at 158 and ends at
    // 308.
    EXPECT_EQ (rowsOf (p)[0]->controlWidth, 308);
    EXPECT_FALSE (notesOf (p).contains ("No control surface connected."));

    struct Case { const char* surface; const char* in; const char* out; };
    // AlphaTrack shows "(none)" twice for different reasons: its stored input is not in the list
    // of inputs, and its output name is empty.
    const Case cases[] = { { "Mackie Control Universal", "MCU In", "MCU Out" }, { "AlphaTrack", "(none)", "(none)" } };

    for (auto& c : cases)
    {
        auto* row = rowNamed (p, c.surface);
        ASSERT_NE (row, nullptr);
        auto& ports = *row->control;
        // The input combo is child 0 and the output combo is child 1; the lambdas of the next test
        // rely on the same order.
        ASSERT_EQ (ports.getNumChildComponents(), 2);
        auto* in = dynamic_cast<juce::ComboBox*> (ports.getChildComponent (0));
        auto* out = dynamic_cast<juce::ComboBox*> (ports.getChildComponent (1));
        ASSERT_TRUE (in != nullptr && out != nullptr);
        EXPECT_EQ (comboItems (*in), juce::StringArray ({ "(none)", "Keys In", "MCU In" }));
        EXPECT_EQ (comboItems (*out), juce::StringArray ({ "(none)", "Sync Out", "MCU Out" }));
        EXPECT_EQ (in->getText(), c.in) << c.surface;
        EXPECT_EQ (out->getText(), c.out) << c.surface;
        EXPECT_EQ (in->getBounds(), juce::Rectangle<int> (0, 2, 150, 20));
        EXPECT_EQ (out->getBounds(), juce::Rectangle<int> (158, 2, 150, 20));
    }

    // The "Add controller…" menu: every surface, the unconnected ones enabled.
    auto* add = buttonOf (rowsOf (p)[3]);
    ASSERT_NE (add, nullptr);
    EXPECT_EQ (add->getButtonText(), u8 ("Add controller\xe2\x80\xa6"));
    EXPECT_TRUE (add->getTooltip().startsWith ("Add a control surface\nBind a hardware controller"));
    clickAndWait (*add, [&] { return ! menus.shown.empty(); });
    // In these lines "# " marks a header and "!" an entry that cannot be picked, here the two
    // surfaces already connected.
    EXPECT_EQ (menus.lines(), juce::StringArray ({ "# Controller", "!Mackie Control Universal", "Tranzport", "!AlphaTrack" }));

    // A pick asks for its input port; the port's pick binds it and shows fresh data.
    auto fresh = surfacesData();
    // This must be in place before the port is picked, since that pick makes the panel collect and
    // rebuild from it.
    fresh.surfaces[1] = { "Tranzport", true, "Keys In", "" };
    rec.fresh = fresh;
    ASSERT_TRUE (menus.pick ("Tranzport"));
    ASSERT_EQ (menus.shown.size(), 2u);
    EXPECT_EQ (menus.lines(), juce::StringArray ({ "# MIDI input", "Keys In", "MCU In" }));
    // Choosing the surface alone sends nothing; the command needs the port as well.
    EXPECT_TRUE (rec.commands.isEmpty());
    ASSERT_TRUE (menus.pick ("Keys In"));
    EXPECT_EQ (rec.take(), R"(control_surface.set {"name": "Tranzport", "midi_in": "Keys In"})");
    EXPECT_EQ (rec.collects, 1);
    EXPECT_NE (rowNamed (page (*panel), "Tranzport"), nullptr);

    // Dismissed menus do nothing.
    menus.shown[0].handler (0);
    // A menu returns 0 when it is dismissed. 9 is beyond the three surfaces listed, so a result
    // that matches no entry must be ignored too.
    menus.shown[0].handler (9);
    menus.shown[1].handler (0);
    EXPECT_EQ (menus.shown.size(), 2u);
    EXPECT_TRUE (rec.commands.isEmpty());
    EXPECT_EQ (rec.collects, 1);
}

TEST_F (AppPrefsPagesSurfaces, ThePortCombosSendTheirDeviceAndNoneDisconnects)
{
    auto panel = make (surfacesData());
    // Both helpers look the row up on each call, because a change of input rebuilds the page and a
    // pointer kept from before may be stale.
    auto in = [&] (const char* s) { return dynamic_cast<juce::ComboBox*> (rowNamed (page (*panel), s)->control->getChildComponent (0)); };
    auto out = [&] (const char* s) { return dynamic_cast<juce::ComboBox*> (rowNamed (page (*panel), s)->control->getChildComponent (1)); };

    // MIDI out: sent, the page stays.
    auto* mcuOut = out ("Mackie Control Universal");
    // Id 1 is "(none)", so id 2 is the first real output, "Sync Out".
    mcuOut->setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (rec.take(), R"(control_surface.set {"name": "Mackie Control Universal", "midi_out": "Sync Out"})");
    out ("Mackie Control Universal")->setSelectedId (1, juce::sendNotificationSync);
    // The label "(none)" is never sent as a device name; it becomes an empty string.
    EXPECT_EQ (rec.take(), R"(control_surface.set {"name": "Mackie Control Universal", "midi_out": ""})");
    // The same combo object is still in place, which shows that changing an output did not rebuild
    // the page.
    EXPECT_EQ (out ("Mackie Control Universal"), mcuOut);
    EXPECT_EQ (rec.collects, 0);

    // MIDI in "(none)": an empty name, and the rebuilt page has no row for the surface.
    auto fresh = surfacesData();
    fresh.surfaces[2] = { "AlphaTrack", false, "", "" };
    rec.fresh = fresh;
    in ("AlphaTrack")->setSelectedId (3, juce::sendNotificationSync);
    // Id 3 is "MCU In", yet the fresh data says the surface is not connected. The page must follow
    // the collected data and drop the row instead of trusting the pick.
    EXPECT_EQ (rec.take(), R"(control_surface.set {"name": "AlphaTrack", "midi_in": "MCU In"})");
    EXPECT_EQ (rec.collects, 1);
    EXPECT_EQ (rowNamed (page (*panel), "AlphaTrack"), nullptr) << "the engine's answer holds";

    // AlphaTrack is already disconnected in this copy, so now none of the three surfaces is
    // connected and the page falls back to its note.
    fresh.surfaces[0] = { "Mackie Control Universal", false, "", "MCU Out" };
    rec.fresh = fresh;
    in ("Mackie Control Universal")->setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (rec.take(), R"(control_surface.set {"name": "Mackie Control Universal", "midi_in": ""})");
    auto& p = page (*panel);
    EXPECT_EQ (rowNamed (p, "Mackie Control Universal"), nullptr);
    EXPECT_TRUE (notesOf (p).contains ("No control surface connected."));
    EXPECT_EQ (rowLabels (p), juce::StringArray ({ "", "OSC remote", "Port", "Remote MCP", "Connected" }))
        << "no column titles without a connected surface";

    for (auto* row : rowsOf (p))
        EXPECT_FALSE (row->getBounds().isEmpty()) << "the rebuilt rows are laid out: " << row->label;
}

TEST_F (AppPrefsPagesSurfaces, WithoutMidiInputsAddingSaysSoAndSendsNothing)
{
    dawprefs::PanelData d;
    d.surfaces = { { "Mackie Control Universal", false, "", "" } };
    auto panel = make (d);
    EXPECT_TRUE (notesOf (page (*panel)).contains ("No control surface connected."));

    // Without a connected surface there is no row of column titles, so the add button sits in row
    // 0.
    auto* add = buttonOf (rowsOf (page (*panel))[0]);
    ASSERT_NE (add, nullptr);
    clickAndWait (*add, [&] { return ! menus.shown.empty(); });
    EXPECT_EQ (menus.lines(), juce::StringArray ({ "# Controller", "Mackie Control Universal" }));
    ASSERT_TRUE (menus.pick ("Mackie Control Universal"));

    // The surface can be picked, but with no inputs to offer, an alert takes the place of the port
    // menu.
    ASSERT_EQ (alerts.size(), 1u);
    EXPECT_EQ (alerts[0].title, "Add controller");
    EXPECT_EQ (alerts[0].text, u8 ("No MIDI inputs are available. Connect the controller, enable its input in Audio "
                                   "\xe2\x96\xb8 Device, then try again."));
    EXPECT_EQ (alerts[0].icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (menus.shown.size(), 1u) << "no port menu";
    EXPECT_TRUE (rec.commands.isEmpty());

    // With no surface at all the menu holds only its header.
    auto empty = make ({});
    auto* emptyAdd = buttonOf (rowsOf (page (*empty))[0]);
    // The second panel shares the catcher with the first, whose single menu is still counted, so
    // its own menu is number two.
    clickAndWait (*emptyAdd, [&] { return menus.shown.size() == 2; });
    EXPECT_EQ (menus.lines(), juce::StringArray ({ "# Controller" }));
}

TEST_F (AppPrefsPagesSurfaces, TheOscSwitchAndPort)
{
    dawprefs::PanelData d;
    d.oscPort = 9000;
    auto panel = make (d);
    auto& p = page (*panel);

    auto* toggle = dynamic_cast<juce::ToggleButton*> (rowNamed (p, "OSC remote")->control.get());
    ASSERT_NE (toggle, nullptr);
    EXPECT_EQ (toggle->getButtonText(), "Enabled");
    EXPECT_FALSE (toggle->getToggleState());
    clickAndWait (*toggle, [&] { return ! rec.commands.isEmpty(); });
    EXPECT_EQ (rec.take(), R"(osc.set {"enabled": true})");
    // Besides sending the command, the switch updates the panel's own copy of the data.
    EXPECT_TRUE (panel->data.oscEnabled);

    auto* portRow = rowNamed (p, "Port");
    EXPECT_EQ (portRow->hint, "1024-65535, listening on 127.0.0.1 only");
    EXPECT_EQ (portRow->controlWidth, 90);
    auto* port = dynamic_cast<juce::TextEditor*> (portRow->control.get());
    ASSERT_NE (port, nullptr);
    EXPECT_EQ (port->getText(), "9000");

    struct Case { const char* typed; const char* shown; const char* sent; int stored; };
    // The cases run in order on one field, so a refused entry falls back to the port the previous
    // case left. "80" is below 1024 and shows 9000 again with nothing sent. The pairs 1023 and
    // 1024, and 65535 and 70000, test both sides of each limit. "9x0a1b2" loses its letters and
    // becomes 9012, and "123456" stops at 12345.
    const Case cases[] = {
        { "80", "9000", "", 9000 },
        { "9001", "9001", R"(osc.set {"port": 9001})", 9001 },
        { "1023", "9001", "", 9001 },
        { "65535", "65535", R"(osc.set {"port": 65535})", 65535 },
        { "70000", "65535", "", 65535 },
        { "", "65535", "", 65535 },
        { "1024", "1024", R"(osc.set {"port": 1024})", 1024 },
        { "9x0a1b2", "9012", R"(osc.set {"port": 9012})", 9012 },
        { "123456", "12345", R"(osc.set {"port": 12345})", 12345 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        // With everything selected, the inserted text replaces the old port instead of being added
        // to it.
        port->selectAll();
        port->insertTextAtCaret (c.typed);
        port->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        // The text editor posts its Return notification, so the commit has not happened until the
        // queue is emptied.
        flush();
        EXPECT_EQ (port->getText(), c.shown) << "letters cannot be typed and a sixth digit is refused";
        // take is compared in the refused cases as well, where an empty string proves that no
        // command went out.
        EXPECT_EQ (rec.take(), c.sent);
        EXPECT_EQ (panel->data.oscPort, c.stored);
    }

    // Focus loss commits as well.
    port->selectAll();
    port->insertTextAtCaret ("80");
    // The handler is called directly, so the result can be checked without pumping. 80 is out of
    // range, so the last stored port, 12345, comes back.
    port->onFocusLost();
    EXPECT_EQ (port->getText(), "12345");
    EXPECT_TRUE (rec.commands.isEmpty());
}

TEST_F (AppPrefsPagesSurfaces, TheRemoteMcpRowsFollowTheServer)
{
    struct Case
    {
        const char* what;
        bool running, starting;
        const char* publicUrl;
        const char* localUrl;
        const char* tunnelNote;
        juce::StringArray rows;
        juce::StringArray notes;
    };

    const juce::String paste ("Paste it into the chat app as a new connector with OAuth. When it connects, Quorvel asks you to Allow it.");
    // The label comes from the same function the page's text is compared with elsewhere, so a
    // change of wording needs no edit here.
    const juce::String here = windowtexts::onThisComputer();
    // A public address wins over the local one and brings the copy row with it. With just a local
    // address, the tunnel's note comes first and the address after it. While the tunnel is
    // starting, the local address is held back even though it is known, and the note stands alone.
    const Case cases[] = {
        { "off", false, false, "", "", "", { "Remote MCP", "Connected" }, {} },
        { "online", true, false, "https://q.share.zrok.io/mcp", "http://127.0.0.1:47615/mcp", "",
          { "Remote MCP", "Address", "", "Connected" }, { "https://q.share.zrok.io/mcp", paste } },
        { "on this computer", true, false, "", "http://127.0.0.1:47615/mcp", "zrok is not installed",
          { "Remote MCP", here, "Connected" }, { "zrok is not installed", "http://127.0.0.1:47615/mcp" } },
        { "the tunnel starting", true, true, "", "http://127.0.0.1:47615/mcp", "Putting it online with zrok...",
          { "Remote MCP", "Connected" }, { "Putting it online with zrok..." } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        dawprefs::PanelData d;
        d.mcpRunning = c.running;
        d.tunnelStarting = c.starting;
        d.mcpPublicUrl = c.publicUrl;
        d.mcpLocalUrl = c.localUrl;
        d.tunnelNote = c.tunnelNote;
        auto panel = make (d);
        auto& p = page (*panel);

        // Notes can be entries of their own or the control inside a row, so both places are
        // searched and the texts kept in page order.
        juce::StringArray mcpRows, mcpNotes;
        bool after = false;
        for (auto& e : p.entries)
        {
            if (auto* row = dynamic_cast<pd::Row*> (e.component))
            {
                // Once the Remote MCP row is reached the flag stays set, which leaves the surface
                // and OSC rows above it out of the comparison.
                after = after || row->label == "Remote MCP";
                if (after)
                {
                    mcpRows.add (row->label);
                    if (auto* note = dynamic_cast<pd::Note*> (row->control.get()))
                        mcpNotes.add (note->text);
                }
            }
            else if (auto* note = dynamic_cast<pd::Note*> (e.component); note != nullptr && after)
                mcpNotes.add (note->text);
        }
        EXPECT_EQ (mcpRows, c.rows);
        EXPECT_EQ (mcpNotes, c.notes);
        // The switch follows whether the server runs, so it is on even while the tunnel is still
        // starting.
        EXPECT_EQ (dynamic_cast<juce::ToggleButton*> (rowNamed (p, "Remote MCP")->control.get())->getToggleState(), c.running);

        // This row exists in the online case alone; the other cases skip the block.
        if (auto* address = rowNamed (p, "Address"))
        {
            EXPECT_EQ (address->controlWidth, 484);
            // The copy button's row has no label to search by, so it is found as the row right
            // after "Address".
            auto* copyRow = rowsOf (p)[(size_t) rowLabels (p).indexOf ("Address") + 1];
            auto* copy = buttonOf (copyRow);
            ASSERT_NE (copy, nullptr);
            EXPECT_EQ (copy->getButtonText(), "Copy address");
            EXPECT_EQ (copy->getBounds(), juce::Rectangle<int> (0, 0, 120, 24));
            EXPECT_EQ (copyRow->controlWidth, 124);
            // A known text is put on the clipboard first, so that any change proves the button has
            // written to it.
            juce::SystemClipboard::copyTextToClipboard ("before");
            clickAndWait (*copy, [] { return juce::SystemClipboard::getTextFromClipboard() != "before"; });
            EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), c.publicUrl);
        }
    }
}

TEST_F (AppPrefsPagesSurfaces, RevokingNeedsAnAllowedApp)
{
    struct Case { juce::StringArray apps; bool enabled; const char* hint; };
    // The hint and the button's state both derive from the list of allowed apps: an empty list
    // disables the button, and several names are joined with a comma.
    const Case cases[] = { { {}, false, "no app is allowed" },
                           { { "ChatGPT" }, true, "allowed: ChatGPT" },
                           { { "ChatGPT", "Claude" }, true, "allowed: ChatGPT, Claude" } };

    for (auto& c : cases)
    {
        dawprefs::PanelData d;
        d.mcpAllowedApps = c.apps;
        auto panel = make (d);
        auto* row = rowNamed (page (*panel), "Connected");
        ASSERT_NE (row, nullptr);
        EXPECT_EQ (row->hint, c.hint);
        EXPECT_EQ (row->controlWidth, 124);
        auto* revoke = buttonOf (row);
        ASSERT_NE (revoke, nullptr);
        EXPECT_EQ (revoke->getButtonText(), "Revoke access");
        EXPECT_EQ (revoke->isEnabled(), c.enabled) << c.hint;
        EXPECT_EQ (revoke->getTooltip(), "Revoke access\nEvery chat app you allowed loses access at once and has to be allowed again.");
    }
}

TEST_F (AppPrefsPagesSurfaces, TheSwitchAndRevokePostTheirRebuildAndReturnFirst)
{
    dawprefs::PanelData d;
    d.mcpAllowedApps = { "ChatGPT" };
    juce::StringArray calls;
    auto callbacks = rec.callbacks();
    // Each entry records how many rebuilds had happened when the callback ran, so the list proves
    // the order: "switch on after 0" means the callback came before its rebuild.
    callbacks.setRemoteMcp = [&] (bool on) { calls.add (juce::String ("switch ") + (on ? "on" : "off") + " after " + juce::String (rec.collects)); };
    callbacks.revokeRemoteMcp = [&] { calls.add ("revoke after " + juce::String (rec.collects)); };
    // The panel is built here rather than with make, because two of the recorder's callbacks have
    // been replaced.
    auto panel = std::make_unique<PrefsPanel> (prefs, d, callbacks, nullptr);

    // The server now runs, with nobody allowed any more.
    rec.fresh.mcpRunning = true;
    rec.fresh.mcpLocalUrl = "http://127.0.0.1:47615/mcp";

    auto* toggle = dynamic_cast<juce::ToggleButton*> (rowNamed (panel->page (2), "Remote MCP")->control.get());
    // The state is set silently and the handler then called directly. It runs inside this test's
    // own call stack, so the count checked next shows whether the handler rebuilt at once or
    // posted the work.
    toggle->setToggleState (true, juce::dontSendNotification);
    toggle->onClick();
    EXPECT_EQ (rec.collects, 0) << "the rebuild is posted, not run inside the click";
    ASSERT_TRUE (qtest::pumpUntil ([&] { return rec.collects == 1; }, 5000));
    EXPECT_NE (rowNamed (panel->page (2), windowtexts::onThisComputer()), nullptr);

    auto* revoke = buttonOf (rowNamed (panel->page (2), "Connected"));
    // The fresh data lists no allowed apps, so the rebuilt button is disabled. Calling onClick
    // directly still runs its handler, which a real click on a disabled button would not.
    EXPECT_FALSE (revoke->isEnabled());
    revoke->onClick();
    EXPECT_EQ (rec.collects, 1);
    ASSERT_TRUE (qtest::pumpUntil ([&] { return rec.collects == 2; }, 5000));
    EXPECT_EQ (calls, juce::StringArray ({ "switch on after 0", "revoke after 1" }));

    // A posted rebuild after the panel went does nothing.
    buttonOf (rowNamed (panel->page (2), "Connected"))->onClick();
    // The panel is destroyed while the rebuild is still waiting in the queue, so that message must
    // cope with its panel being gone.
    panel.reset();
    bool flushed = false;
    // This message is queued behind the rebuild, so when it has run, the rebuild has had its turn
    // and the count must still be 2.
    juce::MessageManager::callAsync ([&] { flushed = true; });
    ASSERT_TRUE (qtest::pumpUntil ([&] { return flushed; }, 5000));
    EXPECT_EQ (rec.collects, 2);
}

TEST_F (AppPrefsPagesSurfaces, WhileTheTunnelStartsThePageFollowsItUntilThePanelGoes)
{
    dawprefs::PanelData d;
    d.mcpRunning = true;
    d.tunnelStarting = true;
    d.tunnelNote = "Putting it online with zrok...";
    // The fresh data also says the tunnel is starting, so each rebuild finds a reason to schedule
    // another.
    rec.fresh = d;
    auto panel = make (d);

    // Each rebuild while starting schedules the next; a refresh of every page adds no second chain.
    const auto started = juce::Time::getMillisecondCounter();
    ASSERT_TRUE (qtest::pumpUntil ([&] { return rec.collects >= 1; }, 5000));
    // The bound of 700 leaves 100 ms of slack below the expected delay, while a rebuild that ran
    // at once would still fail.
    const auto first = juce::Time::getMillisecondCounter() - started;
    EXPECT_GE (first, 700u) << "the first rebuild comes after about 800 ms";
    panel->refreshAll();
    // The count is read after the refresh, so the two rebuilds awaited next must come from the
    // timer and not from the refresh itself.
    const int afterRefresh = rec.collects;
    ASSERT_TRUE (qtest::pumpUntil ([&] { return rec.collects >= afterRefresh + 2; }, 10000));

    // Once the tunnel is up the page shows the address and stops following.
    rec.fresh.tunnelStarting = false;
    rec.fresh.tunnelNote = {};
    rec.fresh.mcpPublicUrl = "https://q.share.zrok.io/mcp";
    const int beforeOnline = rec.collects;
    // The rebuild already scheduled picks up the new data; no further action is needed to bring
    // the address onto the page.
    ASSERT_TRUE (qtest::pumpUntil ([&] { return rec.collects > beforeOnline; }, 5000));
    EXPECT_NE (rowNamed (page (*panel), "Address"), nullptr);
    const int online = rec.collects;
    bool later = false;
    // 1800 ms is longer than two intervals of about 800 ms, so a chain that was still alive would
    // have raised the count by then.
    juce::Timer::callAfterDelay (1800, [&] { later = true; });
    ASSERT_TRUE (qtest::pumpUntil ([&] { return later; }, 5000));
    EXPECT_EQ (rec.collects, online);

    // Starting again, then the panel closes: no rebuild after.
    rec.fresh = d;
    // Refreshing with data that says the tunnel is starting sets the chain going again, so a
    // rebuild is pending when the panel is destroyed.
    panel->refreshAll();
    const int closing = rec.collects;
    panel.reset();
    later = false;
    juce::Timer::callAfterDelay (1800, [&] { later = true; });
    ASSERT_TRUE (qtest::pumpUntil ([&] { return later; }, 5000));
    EXPECT_EQ (rec.collects, closing);
}

TEST_F (AppPrefsPagesSurfaces, ScreenshotsOfTheMidiAndSurfacesPages)
{
    auto d = surfacesData();
    auto keys = dawprefs::MidiInInfo();
    keys.name = "Keys In";
    keys.enabled = true;
    // Two bits are set, 4 + 16 = 20. With the note range and the offset this gives the MIDI page a
    // restricted input to draw beside a plain one.
    keys.channelMask = (1 << 2) | (1 << 4);
    keys.noteLow = 36;
    keys.noteHigh = 96;
    keys.offsetMs = 2.5;
    d.midiInputs = { keys, dawprefs::MidiInInfo { "MCU In", true } };
    d.syncOutputs = { { "Sync Out", true, false, true }, { "MCU Out", false, false, false } };
    d.mcpRunning = true;
    d.mcpPublicUrl = "https://q.share.zrok.io/mcp";
    d.mcpAllowedApps = { "ChatGPT" };
    auto panel = make (d);

    // One panel serves both pictures, since its data fills the MIDI page, category 1, as well as
    // the surfaces page, category 2.
    for (int category : { 1, 2 })
    {
        panel->showCategory (category);
        juce::Image image (juce::Image::ARGB, panel->getWidth(), panel->getHeight(), true);
        {
            // The graphics context lives in its own scope, so drawing is finished before the image
            // is saved and its pixels are read.
            juce::Graphics g (image);
            panel->paintEntireComponent (g, false);
        }
        const auto name = juce::String ("prefs-page-") + (category == 1 ? "midi" : "surfaces") + ".png";
        EXPECT_TRUE (qtest::x11::saveScreenshotImage (image, name));
        // The area starts at x 148 and y 38 and ends at 760 by 560, so a blank page fails even
        // when the panel around it has been painted.
        EXPECT_TRUE (qtest::x11::holdsMoreThanOneColour (image, { 148, 38, 612, 522 })) << name;
    }
}
