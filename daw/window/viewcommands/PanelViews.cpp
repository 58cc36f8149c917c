// The window's own view operations: the side panels, the session rail, the dock and the
// launcher, lane heights and the browser's search, the keyboard-shortcuts editor, the
// computer MIDI keyboard, tooltips, the mixer's strip width and the sections the
// preferences switch, the bottom time ruler and the tempo lane.
#include "daw/window/viewcommands/ViewCall.h"

#include "daw/agent/panel/EngineerPanel.h"
#include "daw/app/Prefs.h"
#include "daw/content/FileBrowserPanel.h"
#include "daw/launcher/LauncherPanel.h"
#include "daw/timeline/ArrangeView.h"
#include "engine/io/CheckedNumbers.h"

namespace view_commands_detail
{
    using Call = dawwindow::ViewCall;

    // Shows the editor and has no off state. "open" is read from the window pointer after the
    // call, so it tells what really happened.
    juce::var showShortcuts (Call& call)
    {
        call.window.showShortcutsEditor();
        auto reply = Call::ok();
        reply.getDynamicObject()->setProperty ("open", call.window.shortcutsWindow != nullptr);
        return reply;
    }

    /** The on argument when given, else the opposite of the current state. */
    bool wantedState (const Call& call, bool current)
    {
        return call.hasArg ("on") ? call.boolArg ("on", true) : ! current;
    }

    /** view.command_palette: opens or closes the palette (no argument: the opposite). */
    juce::var commandPalette (Call& call)
    {
        auto& window = call.window;
        const bool on = wantedState (call, window.commandPalette != nullptr);

        // Asking for on while the palette is open leaves the open one untouched. Off drops the
        // palette object itself, so the next opening builds a new one.
        if (on && window.commandPalette == nullptr)
            window.showCommandPalette();
        else if (! on)
            window.commandPalette.reset();

        window.freshSnapshotOwed = true;
        auto reply = Call::ok();
        // Read from the pointer and not from the wanted state, so a palette that did not open is
        // reported as closed.
        reply.getDynamicObject()->setProperty ("open", window.commandPalette != nullptr);
        return reply;
    }

    // Sets the octave and velocity when given, then switches the keyboard. Without "on" the
    // keyboard flips, also when the call brings an octave or a velocity, so a caller that wants
    // just to adjust it passes "on" as well.
    juce::var computerKeyboard (Call& call)
    {
        auto& keys = call.window.computerKeyboard;
        const bool on = wantedState (call, keys.on);

        if (call.hasArg ("octave"))
            keys.setOctave (tracktion::engine::checked::toInt (call.args.getProperty ("octave", 0)));

        if (call.hasArg ("velocity"))
        {
            const auto given = call.args.getProperty ("velocity", 100);
            // A value that is not a number counts as 100, and numbers are cut to the range 1 to
            // 127: 0 becomes 1, 200 becomes 127 and 99.7 becomes 99.
            const int velocity = juce::jlimit (1, 127, given.isInt() || given.isInt64() || given.isDouble() ? (int) given : 100);

            // The callback runs for a real change alone, and may be unset. Sending the current
            // velocity again notifies nobody.
            if (velocity != keys.velocity)
            {
                keys.velocity = velocity;

                if (keys.onChanged != nullptr)
                    keys.onChanged();
            }
        }

        // Comes after octave and velocity, so the keyboard is switched on with the new values in
        // place.
        keys.setOn (on);
        call.window.freshSnapshotOwed = true;

        auto reply = DawComponent::onReply (keys.on);
        auto* o = reply.getDynamicObject();
        // Octave and velocity are read back from the keyboard, so the caller sees the values in
        // force and not the ones it sent.
        o->setProperty ("octave", keys.octave);
        // The note that octave shift 0 puts at middle C, MIDI note 60, moved by 12 semitones per
        // octave: -1 gives 48 and 2 gives 84.
        o->setProperty ("base_note", 60 + 12 * keys.octave);
        o->setProperty ("velocity", keys.velocity);
        return reply;
    }

    /** view.track_delay and view.io_section: a preference switch shown in the mixer. */
    juce::var mixerSection (Call& call, bool dawprefs::Prefs::* flag, const char* shown, const char* hidden)
    {
        // The member pointer picks the preference, so trackDelay and ioSection share these steps
        // and differ in flag and status text.
        auto& prefs = dawprefs::live();
        // The old value is read for the toggle before the new one is stored. The lines below work
        // from the stored flag.
        prefs.*flag = wantedState (call, prefs.*flag);
        call.window.layOutStrips();
        call.window.updateView();
        call.window.repaint();
        call.host.statusNow (prefs.*flag ? shown : hidden);
        call.window.freshSnapshotOwed = true;
        return DawComponent::onReply (prefs.*flag);
    }

    /** view.mixer_width: "narrow", "default" or "wide"; anything else steps to the next width. */
    juce::var mixerWidth (Call& call)
    {
        const auto mode = call.args.getProperty ("mode", {}).toString();
        auto& window = call.window;
        // The modes are 0 narrow, 1 default and 2 wide. A missing or unknown mode adds one modulo
        // 3, so wide (2) wraps round to narrow (0).
        window.mixerWidthMode = mode == "narrow" ? 0 : mode == "default" ? 1 : mode == "wide" ? 2 : (window.mixerWidthMode + 1) % 3;
        window.layOutStrips();
        window.updateView();
        window.freshSnapshotOwed = true;
        return Call::ok();
    }

    juce::var trackDelay (Call& call)
    {
        return mixerSection (call, &dawprefs::Prefs::showTrackDelay, "Track Delay shown in the mixer", "Track Delay hidden");
    }

    juce::var ioSection (Call& call)
    {
        return mixerSection (call, &dawprefs::Prefs::showIoSection, "In/Out shown in the mixer", "In/Out hidden");
    }

    /** The arrangement's bottom time ruler and its preference, switched together. */
    juce::var timeRuler (Call& call)
    {
        auto* view = call.window.arrangeView.get();

        if (view == nullptr)
            return Call::fail ("no arrangement view");

        // The view's own state decides the toggle, not the preference. Both are then set to the
        // same value, which brings them together even if they differed before.
        const bool on = wantedState (call, view->bottomRulerShown);
        view->setBottomRulerShown (on);
        dawprefs::live().showTimeRuler = on;
        call.window.freshSnapshotOwed = true;
        call.host.statusNow (on ? juce::String ("time ruler shown")
                                : juce::String::fromUTF8 ("time ruler hidden \xe2\x80\x94 the lanes take those 22 px"));
        return DawComponent::onReply (on);
    }

    juce::var tempoLane (Call& call)
    {
        auto* view = call.window.arrangeView.get();

        if (view == nullptr)
            return Call::fail ("no arrangement view");

        // Unlike the time ruler, this changes the view alone and stores no preference.
        view->setTempoLaneShown (wantedState (call, view->tempoLaneShown));
        call.window.freshSnapshotOwed = true;
        return Call::ok();
    }

    /** A squeezable panel's wanted state: the on argument, else hidden when it is on screen
        and shown when it is hidden or squeezed out. */
    bool wantedPanelState (const Call& call, bool shown, bool squeezed)
    {
        return call.hasArg ("on") ? call.boolArg ("on", true) : ! (shown && ! squeezed);
    }

    /** view.toggle_browser and view.toggle_engineer: one rule over each panel's own flags. */
    juce::var sidePanel (Call& call, bool browser)
    {
        auto& w = call.window;
        // A reference, so the assignment further down writes straight into the window's
        // browserShown or chatShown. The squeezed flag is a copy, taken before the new layout can
        // change it.
        bool& shown = browser ? w.browserShown : w.chatShown;
        const bool squeezed = browser ? w.browserHiddenForSpace : w.chatHiddenForSpace;
        const bool on = wantedPanelState (call, shown, squeezed);

        // A panel brought back (from hidden or from being squeezed out) is the one the fit keeps.
        if (on && (! shown || squeezed))
            w.fitKeep = browser ? dawui::FitKeep::browser : dawui::FitKeep::chat;

        // The flag and the panel to keep are both set before updateView, so the new layout works
        // from the finished state.
        shown = on;
        w.updateView();
        w.freshSnapshotOwed = true;
        return w.sidePanelReply (browser, on);
    }

    juce::var toggleBrowser (Call& call)   { return sidePanel (call, true); }
    juce::var toggleEngineer (Call& call)  { return sidePanel (call, false); }

    juce::var sessionRail (Call& call)
    {
        auto& w = call.window;
        const bool on = wantedState (call, w.sessionRailShown);

        // With a real change and a panel present, the panel is switched first and the window then
        // applies the rail. Without a panel there is nothing to switch, so just the flag is kept;
        // when the state is unchanged, storing it has no effect.
        if (on != w.sessionRailShown && w.engineerPanel != nullptr)
        {
            w.engineerPanel->setSessionRailOpen (on);
            w.applySessionRail (on);
        }
        else
        {
            w.sessionRailShown = on;
        }

        w.freshSnapshotOwed = true;
        return Call::ok();
    }

    juce::var toggleDock (Call& call)
    {
        auto& w = call.window;
        const bool on = wantedState (call, w.dockShown);

        // Asking for the present state skips the layout work, but a fresh snapshot is still owed.
        if (on != w.dockShown)
        {
            w.dockShown = on;
            w.updateView();
        }

        w.freshSnapshotOwed = true;
        return Call::ok();
    }

    juce::var toggleLauncher (Call& call)
    {
        auto& w = call.window;
        const bool on = wantedPanelState (call, w.launcherShown, w.launcherHiddenForSpace);

        // Handles a launcher that is switched on but squeezed out. Its flag is already true, so
        // the comparison below sees no change; naming it as the panel to keep and updating the
        // view is what brings it back. With shown and squeezed both true and no "on", the wanted
        // state is true and this branch runs.
        if (on && w.launcherShown && w.launcherHiddenForSpace)
        {
            w.fitKeep = dawui::FitKeep::launcher;
            w.updateView();
        }

        if (on != w.launcherShown)
        {
            w.launcherShown = on;

            // A hidden launcher must not hold on to a key selection, so it is cleared before the
            // view is updated. The panel may not exist.
            if (! on && w.launcherPanel != nullptr)
                w.launcherPanel->clearKeySelection();

            w.updateView();
        }

        w.freshSnapshotOwed = true;
        return Call::ok();
    }

    /** view.toggle_mixer: the strips take the band, closing the editor docked there (named in
        "closed"), or step back behind it. */
    juce::var toggleMixer (Call& call)
    {
        auto& w = call.window;
        juce::String closed;
        // An empty optional leaves the choice of state to setMixerShown, which also fills in the
        // name of an editor it closed.
        w.setMixerShown (call.hasArg ("on") ? std::optional<bool> (call.boolArg ("on", true)) : std::nullopt, &closed);

        // Asks the window for the resulting state, since without "on" this function does not know
        // which way the switch went.
        auto reply = DawComponent::onReply (w.mixerStripsShown());
        if (closed.isNotEmpty())
            reply.getDynamicObject()->setProperty ("closed", closed);
        return reply;
    }

    juce::var trackTaller (Call& call)   { return call.window.stepLaneHeight (true, call.args); }
    juce::var trackShorter (Call& call)  { return call.window.stepLaneHeight (false, call.args); }

    juce::var browserSearchFocus (Call& call)
    {
        auto& w = call.window;

        if (w.browser == nullptr)
            return Call::fail ("no browser");

        // The browser is brought on screen first, because a search box inside a hidden panel is
        // not showing and would not get the keyboard focus below.
        if (! w.browserShown)
        {
            w.browserShown = true;
            w.updateView();
        }

        auto& box = w.browser->searchBox;

        if (call.hasArg ("query"))
        {
            // Setting the text without a notification means the box's listeners do not start a
            // search, so the query is run explicitly, once, right after.
            box.setText (call.strArg ("query"), juce::dontSendNotification);
            w.browser->reQuery();
        }
        else if (box.isShowing())
        {
            // JUCE expects a component to be showing before it takes the focus, hence the check.
            // With a query given the focus stays where it is.
            box.grabKeyboardFocus();
        }

        w.freshSnapshotOwed = true;
        auto reply = Call::ok();
        reply.getDynamicObject()->setProperty ("query", box.getText());
        return reply;
    }

    juce::var tooltips (Call& call)
    {
        auto& prefs = dawprefs::live();
        prefs.tooltips = wantedState (call, prefs.tooltips);
        // The toggle button follows the preference without a notification, so its click handling
        // does not run and change the state again.
        call.window.tooltipsToggle.setToggleState (prefs.tooltips, juce::dontSendNotification);
        call.window.freshSnapshotOwed = true;
        return DawComponent::onReply (prefs.tooltips);
    }
}

namespace dawwindow
{
// The ids share one table with the other registration functions, so each must be unused elsewhere.
// Every operation has the signature of ViewOperation, which lets the table hold plain function
// pointers.
void registerPanelViews (ViewOperationTable& table)
{
    using namespace view_commands_detail;
    table[11054] = showShortcuts;
    table[10988] = commandPalette;
    table[11055] = computerKeyboard;
    table[10954] = mixerWidth;
    table[11049] = trackDelay;
    table[11071] = ioSection;
    table[11069] = timeRuler;
    table[11005] = tempoLane;
    table[10911] = toggleBrowser;
    table[10912] = toggleEngineer;
    table[10913] = sessionRail;
    table[10914] = toggleDock;
    table[10942] = toggleLauncher;
    table[11106] = toggleMixer;
    table[10975] = trackTaller;
    table[10976] = trackShorter;
    table[10977] = browserSearchFocus;
    table[11046] = tooltips;
}
}
