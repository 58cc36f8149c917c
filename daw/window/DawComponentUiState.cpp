/*
 * Moves the window's layout and preferences between its live fields, the stored UI state and the
 * shared live preferences. Layout read from disk is clamped on its way into the fields, while
 * saving loads the stored state first and writes over it, so entries of other projects survive.
 * Preferences go both ways through dawprefs::live(): the views' choices are gathered into it
 * before a save, and changes made in it are pushed out to the session and the views. Panel
 * visibility and folded strips are kept per project, keyed by the folder's full path.
 */
#include "DawComponent.h"

#include "daw/app/Prefs.h"
#include "daw/core/PrefsOps.h"
#include "daw/core/brain/ModelChoice.h"
#include "daw/look/TextScale.h"
#include "daw/prefs/PrefsPanel.h"
#include "daw/timeline/ArrangeView.h"
#include "daw/window/KeyCell.h"


// Negative numbers mean that nothing was stored, and the field then keeps its present value.
// Everything else is brought into range before use, so a hand-edited or old file cannot give an
// unusable panel width.
void DawComponent::applyUiState (const dawui::UiState& s)
{
    // The value -1, for a file without this entry, counts as shown.
    sessionRailShown = s.sessionRail != 0;

    if (s.engineerW >= 0)
    {
        // Files from before the session rail existed stored the panel without it.
        auto width = s.engineerW + (s.sessionRail == -1 ? 150 : 0);
        // The least width depends on the rail, so the rail's state must be settled first. A stored
        // 300 with no rail entry becomes 450; with the rail stored as shown it is raised to 330,
        // and with it hidden it stays 300.
        chatWidth = sessionRailShown ? juce::jlimit (330, 640, width) : juce::jlimit (202, 640, width);
    }

    if (engineerPanel != nullptr && engineerPanel->railOpen != sessionRailShown)
    {
        engineerPanel->setSessionRailOpen (sessionRailShown);
        engineerPanel->resized();
        engineerPanel->repaint();
    }

    if (s.browserW >= 0)
        browserWidth = juce::jlimit (120, 520, s.browserW);

    // A width under 200 is replaced by the default of 420 instead of being raised to the limit,
    // and one above 720 is cut: 150 gives 420, 900 gives 720.
    if (s.launcherW >= 0)
        launcherWidth = s.launcherW < 200 ? 420 : std::min (s.launcherW, 720);

    if (s.mixerH >= 0)
    {
        mixerHeight = s.mixerH;
        // A stored height of 0 is taken over as the mixer's height, but bottomHeight keeps its
        // last real value.
        if (s.mixerH != 0)
            bottomHeight = s.mixerH;
    }

    if (s.mixerWide >= 0)  mixerWidthMode = std::min (s.mixerWide, 2);
    if (s.pianoLaneH >= 40) pianoLaneHeight = s.pianoLaneH;
    if (s.sgPicture >= 0)  spectrogramPicture = s.sgPicture != 0 ? 1 : 0;
    if (s.sgUnder >= 0)    spectrogramUnder = std::min (s.sgUnder, 2);
    if (s.sgFull >= 0)     spectrogramFull = s.sgFull != 0;

    auto hist = s.mixerHistByProject.find (projectFolder.getFullPathName());
    if (hist != s.mixerHistByProject.end())
    {
        ioFoldedStrips = juce::StringArray::fromTokens (hist->second, ",", "");
        ioFoldedStrips.removeEmptyStrings();
    }

    autoWarpImport = s.autoWarpImport;

    // A project opened again shows the panels it showed when it was put away.
    auto panels = s.panelsByProject.find (projectFolder.getFullPathName());
    if (panels != s.panelsByProject.end())
    {
        chatShown = panels->second.engineer;
        browserShown = panels->second.browser;
        mixerShown = panels->second.mixer;
        dockShown = panels->second.dock;
        launcherShown = panels->second.launcher;
        // The toggles are set without notification so that their click handlers do not run and
        // switch the panels again.
        chatToggle.setToggleState (chatShown, juce::dontSendNotification);
        browserToggle.setToggleState (browserShown, juce::dontSendNotification);
        mixerToggle.setToggleState (mixerStripsShown(), juce::dontSendNotification);
        dockToggle.setToggleState (dockShown, juce::dontSendNotification);
        launcherToggle.setToggleState (launcherShown, juce::dontSendNotification);
        updateView();
        return;
    }

    resized();
}

dawui::UiState::PanelsShown DawComponent::panelsShown() const
{
    return { chatShown, browserShown, mixerShown, dockShown, launcherShown };
}

// Only this project's entries in the two maps are replaced, so the caller should pass a state
// already loaded from disk. A piano lane height of 0 leaves the stored one as it was.
void DawComponent::captureLayoutInto (dawui::UiState& s) const
{
    s.engineerW = chatWidth;
    s.browserW = browserWidth;
    s.headW = headWidth;
    s.mixerH = mixerHeight;
    s.launcherW = launcherWidth;
    s.mixerWide = mixerWidthMode;
    s.sessionRail = sessionRailShown ? 1 : 0;
    s.pianoLaneH = pianoLaneHeight > 0 ? pianoLaneHeight : s.pianoLaneH;
    s.sgPicture = spectrogramPicture;
    s.sgUnder = spectrogramUnder;
    s.sgFull = spectrogramFull ? 1 : 0;
    s.autoWarpImport = autoWarpImport;
    s.mixerHistByProject[projectFolder.getFullPathName()] = ioFoldedStrips.joinIntoString (",");
    s.panelsByProject[projectFolder.getFullPathName()] = panelsShown();
}

void DawComponent::useNewProjectLayout()
{
    chatShown = mixerShown = dockShown = false;
    browserShown = true;
    chatToggle.setToggleState (false, juce::dontSendNotification);
    mixerToggle.setToggleState (false, juce::dontSendNotification);
    dockToggle.setToggleState (false, juce::dontSendNotification);
    browserToggle.setToggleState (true, juce::dontSendNotification);

    launcherShown = false;
    launcherToggle.setToggleState (false, juce::dontSendNotification);

    // A narrow launcher is widened even though it starts hidden, so it has room when it is first
    // opened: 300 becomes 411, 400 stays.
    if (launcherWidth <= 360)
        launcherWidth = 411;

    updateView();
}

void DawComponent::applySessionRail (bool on)
{
    sessionRailShown = on;
    // What the limits cut off is carried to the next switch, so turning the rail on and off
    // returns to the old width. From 600, on gives 728, cut to 640 with 88 carried; off gives 640
    // + 88 - 128 = 600. Each call shifts the width, so call it only when the rail really changes.
    const int sum = chatWidth + chatWidthCarry + (on ? 128 : -128);
    chatWidth = on ? juce::jlimit (330, 640, sum) : juce::jlimit (202, 640, sum);
    chatWidthCarry = sum - chatWidth;
    resized();
}

// Builds the state but does not save it. Every open window adds its own project's entries, while
// sizes and other shared values come from the front window alone; without one they stay as loaded.
dawui::UiState DawComponent::uiStateForQuit (const juce::File& stateFile, const std::vector<DawComponent*>& windows,
                                             DawComponent* front)
{
    auto state = dawui::load (stateFile);

    for (auto* w : windows)
        if (w != nullptr)
        {
            state.mixerHistByProject[w->projectFolder.getFullPathName()] = w->ioFoldedStrips.joinIntoString (",");
            state.panelsByProject[w->projectFolder.getFullPathName()] = w->panelsShown();
        }

    if (front != nullptr)
        front->captureLayoutInto (state);

    return state;
}

void DawComponent::persistDeviceAndUiState()
{
    engine.getPropertyStorage().flushSettingsToDisk();

    auto file = dawui::defaultUiStateFile();
    auto state = dawui::load (file);
    captureLayoutInto (state);
    dawui::save (file, state);

    // The views' choices must reach the live preferences before the save, which writes only what
    // is there.
    capturePrefsFromUi();
    dawprefs::save (dawprefs::defaultPrefsFile(), dawprefs::live());
}

void DawComponent::capturePrefsFromUi()
{
    // Each view's choices only while the view exists.
    auto& prefs = dawprefs::live();

    if (arrangeView != nullptr)
    {
        prefs.snapOn = arrangeView->snapOn;
        prefs.gridMode = arrangeView->gridFixed ? 1 : 0;
        prefs.adaptiveLevel = arrangeView->adaptiveGridLevel;
        prefs.fixedIndex = arrangeView->fixedGridIndex;
        prefs.tripletGrid = arrangeView->tripletGrid;
        prefs.followEnabled = arrangeView->followPlayhead;
    }

    // The engineer's model choice, the session's.
    dawcore::modelchoice::intoPrefs (session->modelChoice(), prefs);

    // The browser's cue and RAW switches.
    if (browser != nullptr)
    {
        prefs.browserCue = browser->cueOn;
        prefs.browserRawPreview = browser->rawPreview;
    }
}

// The caller keeps the remembered text between ticks. Comparing the whole JSON catches a change
// from any source, and the file is written only when the text differs. A null window still has the
// live preferences checked.
void DawComponent::prefsBackstopTick (DawComponent* window, juce::String& rememberedText)
{
    if (window != nullptr)
        window->capturePrefsFromUi();

    auto text = dawprefs::toJson (dawprefs::live());

    if (text != rememberedText)
    {
        rememberedText = text;
        dawprefs::save (dawprefs::defaultPrefsFile(), dawprefs::live());
    }
}

// The session comes first because later steps read from it: the composer shows the session's model
// choice and the brain is told the same one.
void DawComponent::applyLivePrefs()
{
    const auto& prefs = dawprefs::live();

    // 1-2. The session's part: the recording settings (waiting while a take runs; the take's
    // look applies them after), the undo depth and the engineer's model choice.
    dawcore::prefsops::applyToSession (*session);

    // 3. The arrangement's grid and follow.
    applyArrangePrefs();

    // 4. The browser's cue (off stops a preview) and RAW switches.
    if (browser != nullptr)
    {
        browser->rawPreview = prefs.browserRawPreview;
        browser->setCueOn (prefs.browserCue);
        browser->previewStrip.repaint();
    }

    // 5. The engineer panel's composer shows the session's choice.
    showModelChoice();

    // 6. The brain, only while it is connected.
    dawcore::modelchoice::tellBrain (*session);

    repaint();
}

void DawComponent::refreshPrefsDialog()
{
    if (auto* panel = openPrefsPanel())
        panel->refreshAll();
}

void DawComponent::refreshTextSize()
{
    resized();

    if (trackHeads != nullptr)
        trackHeads->relayout();

    if (preferencesWindow != nullptr)
        if (auto* holder = dynamic_cast<textscale::Holder*> (preferencesWindow->getContentComponent()))
            if (auto* content = holder->getContent())
            {
                const float f = textscale::get();
                // The size comes from the content, not from the holder's present size: content of
                // 600 by 400 at a factor of 1.25 gives a holder of 750 by 500.
                holder->setSize (juce::roundToInt ((float) content->getWidth() * f),
                                 juce::roundToInt ((float) content->getHeight() * f));
            }

    sendLookAndFeelChange();
    repaint();
}

// Three cases, tested in this order. With only a measured key, that key is used; with both, the
// project's key wins and the measured one is named in the hint, as in project "C" and measured
// "Am". Without a measured key the hint offers to set the key signature, even when the project key
// is empty too.
dawui::KeyCell dawui::keyCellFor (const juce::String& projectKey, const juce::String& measuredKey)
{
    const auto dash = juce::String::fromUTF8 (" \xe2\x80\x94 ");

    if (measuredKey.isNotEmpty() && projectKey.isEmpty())
        return { measuredKey, "Song key" + dash + "click to transpose the whole song to a target key" };

    if (measuredKey.isNotEmpty())
        return { projectKey, "Project key (the song measures " + measuredKey + ")" + dash + "click to transpose the whole song to a target key" };

    return { projectKey, "Project key" + dash + "click to set the key signature" };
}
