// The view state the session window adds to its edit snapshot: panels, editors, the
// arrangement's span, the window's folds (the key and the lists the assistant may pick from
// are the session's: daw/core/SnapshotParts.h).

#include "daw/window/DawComponent.h"
#include "daw/core/SnapshotParts.h"

#include "daw/app/Prefs.h"
#include "daw/content/FileBrowserPanel.h"
#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/mixer/ChannelStrip.h"
#include "daw/timeline/ArrangeView.h"

#include "engine/model/Track.h"
#include "engine/plugins/FourOscPlugin.h"

namespace dawcomponent_view_state_detail
{
    // Copies the first entries into a JUCE array, at most `limit` of them. With 5 items a limit of
    // 3 gives the first 3 and a limit of 9 gives all 5, because jmin stops at the list's own end;
    // a limit of zero gives an empty list.
    juce::var stringList (const juce::StringArray& items, int limit)
    {
        juce::Array<juce::var> list;

        for (int i = 0; i < juce::jmin (limit, items.size()); ++i)
            list.add (items[i]);

        return list;
    }
}

juce::String DawComponent::projectKeyText() const
{
    // Without an edit there is nothing to read the key from, so the answer is an empty text.
    return edit != nullptr ? dawcore::snapshotparts::projectKeyText (*edit) : juce::String();
}

// Builds two forms from the same three flags. The plain form is a list of ids such as
// "engineer,browser"; the spoken form is the start of a sentence, such as "The chat and the
// browser are", which the caller must finish. Both are empty when no panel is hidden for space.
juce::String DawComponent::panelsHiddenForSpace (bool spoken) const
{
    juce::StringArray names;

    if (chatHiddenForSpace)
        names.add (spoken ? "the chat" : "engineer");
    if (browserHiddenForSpace)
        names.add (spoken ? "the browser" : "browser");
    if (launcherHiddenForSpace)
        names.add (spoken ? "the Rizu Vuva" : "launcher");

    // Joining an empty list already gives an empty text, so the plain form needs no check of its
    // own.
    if (! spoken)
        return names.joinIntoString (",");

    // Without this return an empty list would come out as the bare word " are".
    if (names.isEmpty())
        return {};

    // Counted before the last name is taken off the list below, because the verb at the end
    // depends on the full number.
    const int count = names.size();
    auto text = names[count - 1];

    if (names.size() > 1)
    {
        // The last name is already held in `text`; taking it off the list keeps it from appearing
        // twice, once among the commas and once after "and".
        names.remove (names.size() - 1);
        text = names.joinIntoString (", ") + " and " + text;
    }

    // Only the first letter is raised, so later names keep their small "the". One name gives "The
    // chat is", two give "The chat and the browser are".
    return text.substring (0, 1).toUpperCase() + text.substring (1) + (count == 1 ? " is" : " are");
}

void DawComponent::appendViewState (juce::var& snapshot)
{
    // The session's lists (the key, the presets, the packs) and then the view choices.
    dawcore::snapshotparts::appendChoices (*session, snapshot);
}

// Reads the window's state and changes none of it. Many keys are written only when there is
// something to tell, so a reader must take a missing key as off, closed or none.
juce::var DawComponent::viewChoices() const
{
    using namespace dawcomponent_view_state_detail;
    auto* obj = new juce::DynamicObject();
    // The var takes its reference at once and so owns the object; what is set through `obj`
    // further down still shows in `choices`, since both mean the same object.
    const juce::var choices (obj);

    // A panel hidden for space counts as closed here although its own shown flag is still set;
    // panels_hidden_for_space below tells the two cases apart.
    obj->setProperty ("engineer_open", chatShown && ! chatHiddenForSpace);
    obj->setProperty ("launcher_open", launcherShown && ! launcherHiddenForSpace);
    obj->setProperty ("session_rail_open", sessionRailShown);
    obj->setProperty ("browser_open", browserShown && ! browserHiddenForSpace);

    const auto hidden = panelsHiddenForSpace (false);

    if (hidden.isNotEmpty())
        obj->setProperty ("panels_hidden_for_space", hidden);

    // An empty object is what the window answers while no editor is open.
    const auto editor = editorOpenVar();
    const bool editorOpen = editor.getDynamicObject() != nullptr && ! editor.getDynamicObject()->getProperties().isEmpty();

    obj->setProperty ("dock_open", dockShown);
    // The mixer's own flag is not enough: an open editor or an expanded device makes this false
    // while mixerShown stays true.
    obj->setProperty ("mixer_open", mixerShown && ! editorOpen && expandedDeviceType.isEmpty());
    // Mode 0 is narrow and 2 is wide; every other value reads as default.
    obj->setProperty ("mixer_width", mixerWidthMode == 0 ? "narrow" : mixerWidthMode == 2 ? "wide" : "default");

    if (arrangeView != nullptr)
        obj->setProperty ("arrange_view", arrangeViewVar());

    // The tracks whose four-oscillator synth has its editor window open, in window order.
    juce::Array<juce::var> synthEditors;

    // A record without a window, with another kind of plugin or with a synth that has no owner
    // track is passed over. A track appears once for each open synth editor, so its name can
    // repeat.
    for (auto& record : editorWindows)
        if (record->window != nullptr)
            if (auto* synth = dynamic_cast<tracktion::engine::FourOscPlugin*> (record->plugin.get()))
                if (auto* owner = synth->getOwnerTrack())
                    synthEditors.add (owner->getName());

    if (! synthEditors.isEmpty())
        obj->setProperty ("synth_editors_open", synthEditors);

    if (dawprefs::live().showTrackDelay)
        obj->setProperty ("track_delay_shown", true);

    obj->setProperty ("tooltips", dawprefs::live().tooltips);

    // The strips that show their meter history, in strip order; only when there are any.
    juce::Array<juce::var> historyStrips;

    for (auto* strip : strips)
        if (strip != nullptr && strip->levelHistoryShown)
            historyStrips.add (strip->key);

    if (! historyStrips.isEmpty())
        obj->setProperty ("meter_history", historyStrips);

    // Only while the browser previews a file.
    if (browser != nullptr)
        if (const auto auditioned = browser->auditioningFile(); auditioned != juce::File())
            obj->setProperty ("auditioning", auditioned.getFileName());

    if (! foldedGroups.isEmpty())
    {
        juce::StringArray folded;

        // The prefix makes the entry a bus address: a fold id of 3 is listed as "bus:3".
        for (auto& id : foldedGroups)
            folded.add ("bus:" + id);

        obj->setProperty ("folded_groups", stringList (folded, folded.size()));
    }

    if (auto scan = pluginScanVar(); scan.isObject())
        obj->setProperty ("plugin_scan", scan);
    // This looks at launcherShown alone, not at launcherHiddenForSpace, so a selection is still
    // told while the launcher is only hidden for space.
    if (launcherShown && launcherPanel != nullptr && launcherPanel->keySelChannel.isNotEmpty())
        obj->setProperty ("deck_selection", deckSelectionVar());

    if (editorOpen)
        obj->setProperty ("editor_open", editor);
    if (commandPalette != nullptr)
        obj->setProperty ("command_palette_open", true);
    if (shortcutsOpen)
        obj->setProperty ("shortcuts_open", true);
    if (browser != nullptr && browser->searchBox.getText().isNotEmpty())
        obj->setProperty ("browser_search", browser->searchBox.getText());

    // The occurrence is added only when it is zero or more: type "comp" with occurrence 1 gives
    // "comp#1", with -1 just "comp".
    if (expandedDeviceType.isNotEmpty())
        obj->setProperty ("device_zoom", expandedDeviceOccurrence >= 0
                                             ? expandedDeviceType + "#" + juce::String (expandedDeviceOccurrence)
                                             : expandedDeviceType);

    // The dock's folded devices.
    if (deviceView != nullptr)
        obj->setProperty ("folded_devices", deviceView->foldedDevicesVar());

    return choices;
}

// Answers an object in every case, an empty one while there is no arrangement view, so a caller
// can add to it or read from it without a check.
juce::var DawComponent::arrangeViewVar() const
{
    auto* view = new juce::DynamicObject();

    if (arrangeView == nullptr)
        return juce::var (view);

    view->setProperty ("start_s", arrangeView->viewStart);
    // The end is derived, not stored: a start of 8 s with 20 s visible gives 28 s.
    view->setProperty ("end_s", arrangeView->viewStart + arrangeView->visibleSeconds());
    view->setProperty ("follow", arrangeView->followPlayhead);

    // Draw mode, like automation_edit below, is written only while it is on; follow is written
    // either way.
    if (arrangeView->drawMode)
        view->setProperty ("draw_mode", true);

    gridStateInto (*view);

    if (arrangeView->automationEdit)
        view->setProperty ("automation_edit", true);

    return juce::var (view);
}
