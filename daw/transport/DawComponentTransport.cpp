// The window's side of the transport bar and the top strip's pickers: the callbacks that a new
// bar gets (the tempo gesture and the change at the playhead's bar are the session's,
// daw/core/TempoGesture.h), the key and signature choices, and the menus of the metronome and
// the automation-arm toggle with the Edit picker, whose choices the session runs
// (daw/core/TransportPicks.h).
#include "daw/window/DawComponent.h"

#include "daw/app/Prefs.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/core/KeyPick.h"
#include "daw/core/TempoGesture.h"
#include "daw/core/TransportPicks.h"
#include "daw/look/PopupMenus.h"
#include "daw/session/DawOpenReports.h"
#include "daw/session/DawTurnState.h"
#include "daw/timeline/ArrangeView.h"
#include "daw/transport/TransportBar.h"
#include "daw/window/KeyCell.h"

#include "engine/model/Edit.h"
#include "engine/playback/TransportControl.h"

// Builds the two callbacks that rebuildTransport hands to a new bar. Both capture a copy of
// weakSelf instead of this, so a copy of the hold may be called after the window has gone.
dawsession::TakeHold DawComponent::takeHoldForViews()
{
    dawsession::TakeHold hold;
    // A take is running while the window's take flag is set or the transport records.
    hold.isRecording = [weak = weakSelf] (tracktion::engine::Edit& e)
    {
        // Without a window the take flag is skipped and the transport's own recording state
        // decides alone.
        auto* w = weak.get();
        return (w != nullptr && w->takeFlag) || e.getTransport().isRecording();
    };
    hold.report = [weak = weakSelf] (const juce::String& text)
    {
        if (auto* w = weak.get())
        {
            w->sayStatus (text);
            w->repaint();
        }
    };
    return hold;
}

// Replaces the bar with one for the current edit: the old bar goes first, then the new one is
// wired, filled, shown and laid out. With no edit it stops after the teardown and transportBar
// stays null, which refreshKeyCell allows for.
void DawComponent::rebuildTransport()
{
    if (transportBar != nullptr)
        removeChildComponent (transportBar.get());

    transportBar.reset();
    // A gesture of the old bar can no longer commit: what it applied stays in its own step.
    dawcore::tempoops::drop (*session);

    if (edit == nullptr)
        return;

    transportBar = std::make_unique<TransportBar> (*edit);
    auto& bar = *transportBar;

    bar.hold = takeHoldForViews();
    // Most of these callbacks capture this plainly: the window owns the bar through transportBar.
    // They read members such as edit, arrangeView and laneLayout when called, so they see the
    // values of that moment, not those of the wiring.
    bar.onRecord = [this] { invokeChecked (dawcmd::idForKey ("transport.record"), {}); };
    bar.onPlayPause = [this] { invokeCommand (dawcmd::idForKey ("transport.play_pause"), {}); };
    bar.onStop = [this] { invokeCommand (dawcmd::idForKey ("transport.stop"), {}); };
    bar.onLeaveLauncher = [this] { exitSessionPlayback(); };
    bar.onReturnedToStart = [this]
    {
        if (arrangeView != nullptr)
        {
            arrangeView->revealPlayheadPending = true;
            arrangeView->followSuspended = false;
        }
    };
    bar.gridOrigin = [this] { return laneLayout.gridOriginS; };
    bar.onTempoLive = [this] (double bpm) { transportTempoLive (bpm); };
    bar.onTempoCommit = [this] (double bpm) { transportTempoCommit (bpm); };
    bar.tempoHereText = [this] { return dawcore::tempoops::hereText (*session); };
    bar.onTempoChangeHere = [this] (double bpm) { dawcore::tempoops::changeHere (*session, bpm); };
    bar.onKeyPick = [this] (int item) { transportKeyPick (item); };
    bar.onMetronome = [this] { invokeCommand (dawcmd::idForKey ("metronome.set"), {}); };
    bar.onMetronomeMenu = [this] (juce::Rectangle<int> screenBounds)
    {
        if (edit == nullptr)
            return;

        // The menu is asynchronous and can still be open when the window goes, hence the weak
        // pointer here. Dismissing it gives 0, which takeMetronomeChoice ignores.
        metronomeMenu().showMenuAsync (menus::under (screenBounds), [weak = weakSelf] (int result)
        {
            if (auto* w = weak.get())
                w->takeMetronomeChoice (result);
        });
    };
    bar.onSignaturePick = [this] (int numerator, int denominator)
    {
        dawcore::transportpicks::chooseSignature (*session, numerator, denominator);
    };
    bar.onReenableAutomation = [this]
    {
        clearAllOverrides();
        sayStatus ("automation re-enabled");
    };

    // Needs transportBar to be set already, as it returns at once on null. The resized call comes
    // last so that the layout runs with the new bar in place.
    refreshKeyCell();
    addAndMakeVisible (bar);
    resized();
}

void DawComponent::refreshKeyCell()
{
    if (transportBar == nullptr)
        return;

    const auto cell = dawui::keyCellFor (projectKeyText(), readoutKeyText);
    auto& key = transportBar->keyCell;
    key.setTooltip (cell.tooltip);

    // The tooltip is set on every call, but the cell is repainted only when its text differs.
    if (key.text != cell.text)
    {
        key.text = cell.text;
        key.repaint();
    }

    // The browser's tempo and key chips follow the song's (a no-op while they already do).
    if (browser != nullptr)
        browser->refreshSessionFilters();
}

//==============================================================================
void DawComponent::transportTempoLive (double bpm)     { dawcore::tempoops::live (*session, bpm); }
void DawComponent::transportTempoCommit (double bpm)   { dawcore::tempoops::commit (*session, bpm); }

// Splits a menu item into an index from 0 to 11 and a flag that is true for items 1 to 12. Item 15
// gives index 2 and false; transposeItemBase + 15 gives the same pair with transposing set.
void DawComponent::transportKeyPick (int item)
{
    const bool transposing = item > KeyCell::transposeItemBase;

    if (transposing)
        item -= KeyCell::transposeItemBase;

    // Tested after the base is taken off, so one range check serves both groups. It also drops 0,
    // the result of a dismissed menu.
    if (item < 1 || item > 24)
        return;

    dawcore::keypick::choose (*session, (item - 1) % 12, item <= 12, transposing, readoutKeyText);

    if (! transposing)
        refreshKeyCell();
}

// Item ids carry the group in the hundreds and the position in the remainder, which
// takeMetronomeChoice decodes, so both must change together and a group must stay below 100
// entries.
juce::PopupMenu DawComponent::metronomeMenu()
{
    namespace picks = dawcore::transportpicks;
    juce::PopupMenu menu;
    const auto metronome = picks::metronomeOf (*session);

    // An empty menu is returned when the session has no metronome to describe.
    if (! metronome.has_value())
        return menu;

    const auto& sounds = picks::metronomeSounds();
    const auto& rhythms = picks::metronomeRhythms();

    menu.addSectionHeader ("Count-In");
    const char* const counts[] { "None", "1 Bar", "2 Bars" };

    for (int i = 0; i < 3; ++i)
        menu.addItem (100 + i, counts[i], true, metronome->countInBars == i);

    menu.addSectionHeader ("Sound");
    const char* const soundLabels[] { "Classic", "Click", "Wood" };

    // Labels are matched to sounds by position, so soundLabels needs an entry, in the same order,
    // for each sound listed.
    for (int i = 0; i < sounds.size(); ++i)
        menu.addItem (200 + i, soundLabels[i], true, metronome->sound == sounds[i]);

    menu.addSectionHeader ("Rhythm");

    // The first two rhythms get fixed labels and later ones show their own text. The tick compares
    // the stored value, not the label.
    for (int i = 0; i < rhythms.size(); ++i)
        menu.addItem (300 + i, i == 0 ? juce::String ("Auto") : i == 1 ? juce::String ("1 Bar") : rhythms[i], true, metronome->rhythm == rhythms[i]);

    menu.addSeparator();
    menu.addItem (400, "Enable Only While Recording", true, metronome->recordOnly);
    return menu;
}

// Turns a metronomeMenu id back into a choice and a position: 201 is a sound, and 201 % 100 gives
// the second one.
void DawComponent::takeMetronomeChoice (int result)
{
    using Choice = dawcore::transportpicks::MetronomeChoice;

    if (result <= 0)
        return;

    if (result == 400)
        dawcore::transportpicks::chooseMetronome (*session, Choice::recordOnly, 0);
    else if (result >= 100 && result < 400)
        dawcore::transportpicks::chooseMetronome (*session, result < 200 ? Choice::countIn : result < 300 ? Choice::sound : Choice::rhythm,
                                                  result % 100);
}

//==============================================================================
void DawComponent::editPickerChanged()
{
    // Listed edits have ids starting at 1, so id 3 opens editPickerIds[2]. With nothing selected
    // the id is 0 and neither branch runs.
    const int id = editPicker.getSelectedId();

    if (id == 9999)
        dawcore::transportpicks::openNewEdit (*session);
    else if (id >= 1 && id <= editPickerIds.size())
        dawcore::transportpicks::openEdit (*session, editPickerIds[id - 1]);

    // Runs whichever branch was taken, even when no edit was opened.
    refreshEditPicker();
}

void DawComponent::automationArmClicked()
{
    dawcore::transportpicks::toggleAutomationRecord (*session);
}

juce::PopupMenu DawComponent::recordModeMenu()
{
    const auto& mode = dawprefs::live().automationRecordMode;
    juce::PopupMenu menu;
    menu.addSectionHeader ("Automation record");
    menu.addItem (1, "Touch  (write while held, glide back)", true, mode == "touch");
    menu.addItem (2, "Latch  (write from the first touch until stop)", true, mode == "latch");
    menu.addItem (3, "Write  (lay the fader from play start)", true, mode == "write");
    return menu;
}

// Decodes the ids of recordModeMenu: 1 is touch, 3 is write and any other positive result is
// latch. A dismissed menu gives 0 and leaves the mode alone.
void DawComponent::takeRecordModeChoice (int result)
{
    if (result > 0)
        dawcore::transportpicks::chooseRecordMode (*session, result == 1 ? "touch" : result == 3 ? "write" : "latch");
}

bool DawComponent::prefsChosen()
{
    // Comes before the apply and save step, so that this step works with what the controls show
    // now.
    capturePrefsFromUi();
    applyAndSavePrefs();
    return true;
}
