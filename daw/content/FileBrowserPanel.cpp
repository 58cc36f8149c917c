// The browser panel: construction, the tabs, the filter chips and search scope, the panel
// timer and the audio-row helpers that every list of files uses.
#include "daw/content/FileBrowserPanel.h"

#include "daw/app/SettingsPaths.h"
#include "daw/look/PelPalette.h"
#include "engine/io/AudioFormats.h"

#include <cmath>

namespace
{
    // The position in this array is the tab number that showTab and the tab checks use (0 to 4),
    // so a new or moved title also needs the constructor's loop count, the clamp in showTab and
    // those checks changed.
    const char* const browserTabTitles[] = { "Samples", "Devices", "Plug-Ins", "Library", "Grooves" };
}

FileBrowserPanel::FileBrowserPanel (const juce::File& folder)
    : scanRow (juce::String::fromUTF8 ("\xe2\x9f\xb3"), juce::String::fromUTF8 ("Scan for plug-ins\xe2\x80\xa6"), false),
      browseRow (juce::String::fromUTF8 ("\xe2\xa7\x89"), juce::String::fromUTF8 ("Browse Project\xe2\x80\xa6"), false)
{
    // 1. The folder to browse.
    projectFolder = folder.isDirectory() ? folder : juce::File::getSpecialLocation (juce::File::userMusicDirectory);

    // 2. The preview's formats and transport.
    tracktion::engine::registerAudioFormats (formatManager);
    previewTransport.addChangeListener (this);

    // 3-5. The list files.
    loadFavorites();
    loadRecents();
    // The existence of the file decides, not its contents. A user who closed every folder has a
    // fold file without open entries, and the project folder must then stay closed; it is unfolded
    // by default only where no fold file existed before loading.
    const bool hadFolds = dataDir().getChildFile ("browser_folds.txt").existsAsFile();
    loadFolds();
    if (! hadFolds)
        openFolders.addIfNotAlreadyThere (projectFolder.getFullPathName());
    loadPluginPins();

    // 6. The waveform of the previewed file.
    thumbnailCache = std::make_unique<juce::AudioThumbnailCache> (8);
    // The thumbnail keeps references to the format manager and the cache, so both must outlive it;
    // the destructor therefore resets it by hand before the members go.
    thumbnail = std::make_unique<juce::AudioThumbnail> (512, formatManager, *thumbnailCache);
    thumbnail->addChangeListener (this);
    addChildComponent (previewStrip);

    // 7. The search box.
    searchBox.setTextToShowWhenEmpty (juce::String::fromUTF8 ("Search\xe2\x80\xa6"), PelPalette::textFaint);
    searchBox.setJustification (juce::Justification::centredLeft);
    searchBox.onTextChange = [this] { refresh(); };
    searchBox.onEscapeKey = [this]
    {
        // Clearing a TextEditor sends no text change, so onTextChange does not run and the rows
        // have to be refreshed explicitly.
        searchBox.clear();
        refresh();
    };
    addAndMakeVisible (searchBox);

    // 8. The cue toggle.
    cueButton.setClickingTogglesState (true);
    cueButton.setTooltip ("Preview: click a sample to hear it");
    cueButton.setToggleState (cueOn, juce::dontSendNotification);
    cueButton.onClick = [this] { setCueOn (cueButton.getToggleState()); };
    addAndMakeVisible (cueButton);

    // 9. The tabs.
    for (int i = 0; i < 5; ++i)
    {
        auto* b = tabButtons.add (new TabButton (browserTabTitles[i]));
        b->fontScale = 1.0f;
        b->onClick = [this, i] { showTab (i); };
        addAndMakeVisible (b);
    }
    // The member tab already starts at 0, so marking the button is enough here; the rows come from
    // the refresh at the end of the constructor.
    tabButtons[0]->setToggleState (true, juce::dontSendNotification);

    // 10. The places.
    loadPlaces();

    // 11. The search scope.
    allPlacesToggle.setTooltip ("Search every place");
    thisProjectToggle.setTooltip ("Search this project only");
    addChildComponent (allPlacesToggle);
    addChildComponent (thisProjectToggle);
    allPlacesToggle.setToggleState (true, juce::dontSendNotification);
    allPlacesToggle.onClick = [this] { searchScopeProject (false); };
    thisProjectToggle.onClick = [this] { searchScopeProject (true); };

    // 12. The filter chips.
    tempoChip.setButtonText (juce::String::fromUTF8 ("\xe2\x89\x88"));
    const std::pair<WordToggle*, const char*> chips[] = {
        { &drumsChip, "Drums, by file and folder name" },
        { &bassChip, "Bass, by file and folder name" },
        { &voxChip, "Vocals, by file and folder name" },
        { &fxChip, "Effects, risers and atmospheres, by file and folder name" },
        { &loopsChip, "Loops only \xe2\x80\x94 a file with a usable tempo, not a one-shot" },
        { &tempoChip, "Only samples at the song's tempo (half and double time count)" },
        { &keyChip, "Only samples tagged in the song's key (its relative key counts)" } };

    for (auto [chip, tip] : chips)
    {
        chip->setTooltip (juce::String::fromUTF8 (tip));
        chip->setClickingTogglesState (true);
        // The init-capture copies the pointer out of the structured binding. It points at a member
        // chip, so it stays valid after the local array is gone. The button flips its state before
        // onClick runs, which is why chipClicked can read the new state.
        chip->onClick = [this, c = chip] { chipClicked (*c); };
        addChildComponent (*chip);
    }

    clearButton.setTooltip ("Clear the filters");
    clearButton.onClick = [this]
    {
        // Just the flags are reset here. The chips' lit state is derived from them in
        // syncFilterChips, so the flags remain the one source of truth.
        kindMask = 0;
        loopsOnly = tempoMatch = keyMatch = false;
        reQuery();
    };
    addChildComponent (clearButton);

    // 13. The scan row.
    scanRow.setTooltip ("Scan the system for VST3 / LV2 plug-ins");
    scanRow.onClick = [this]
    {
        // The callback is tested at click time because the window can assign it only after the
        // panel has been constructed.
        if (onScanPlugins != nullptr)
            onScanPlugins();
    };
    addChildComponent (scanRow);

    // 14. The row lists and their gestures.
    installRowActions();

    addAndMakeVisible (treeList);
    addAndMakeVisible (searchList);
    for (auto* list : { &devicesList, &pluginsList, &groovesList, &libraryList })
        addChildComponent (list);

    // 15. The browse row.
    browseRow.setTooltip (juce::String::fromUTF8 ("Open another project read-only \xe2\x80\x94 drag its tracks into this one"));
    browseRow.onClick = [this]
    {
        if (onPeekProject != nullptr)
            onPeekProject();
    };
    addChildComponent (browseRow);

    // 16. The status line.
    statusLabel.setJustificationType (juce::Justification::centredLeft);
    statusLabel.setFont (juce::Font (11.0f));
    addAndMakeVisible (statusLabel);

    // 17.
    applyColours();
    // Set after the widgets, list files and row actions are in place, and before the first
    // refresh.
    ready = true;
    refresh();
}

// Tears down from the outside in: timers first, then the preview, then the audio callback, and
// last the sources and listeners, so that nothing calls into a half-destroyed panel.
FileBrowserPanel::~FileBrowserPanel()
{
    stopTimer();
    previewStrip.stopTimer();
    stopPreview();

    // The device manager is not owned and must still exist here if the player is attached to it.
    // The callback is removed before the player loses its source, so the device stops pulling
    // audio first.
    if (playerAttached && previewDevices != nullptr)
    {
        previewDevices->removeAudioCallback (&previewPlayer);
        previewPlayer.setSource (nullptr);
    }

    playerAttached = false;
    // rawSource and memorySource are declared after the transport and so are destroyed before it;
    // without this the transport would be left pointing at a deleted source.
    previewTransport.setSource (nullptr);
    previewTransport.removeChangeListener (this);
    thumbnail->removeChangeListener (this);
    thumbnail.reset();
}

void FileBrowserPanel::chipClicked (WordToggle& chip)
{
    const bool on = chip.getToggleState();
    // These bits must match those fileKind returns. With DRUMS and VOX on the mask is 1 | 4 = 5;
    // switching VOX off gives 5 & ~4 = 1. A chip outside this table leaves the mask alone.
    const std::pair<WordToggle*, int> kinds[] = { { &drumsChip, 1 }, { &bassChip, 2 }, { &voxChip, 4 }, { &fxChip, 8 } };

    for (auto [c, bit] : kinds)
        if (c == &chip)
            kindMask = on ? (kindMask | bit) : (kindMask & ~bit);

    if (&chip == &loopsChip)
        loopsOnly = on;
    else if (&chip == &tempoChip)
        tempoMatch = on;
    else if (&chip == &keyChip)
        keyMatch = on;

    reQuery();
}

void FileBrowserPanel::showTab (int i)
{
    // Out-of-range numbers land on the nearest tab: -1 shows Samples and 9 shows Grooves.
    const int k = juce::jlimit (0, 4, i);

    for (int b = 0; b < tabButtons.size(); ++b)
        tabButtons[b]->setToggleState (b == k, juce::dontSendNotification);

    tab = k;
    // The text goes even when the same tab is chosen again, but the filter flags stay, so
    // returning to Samples can still show a filtered search.
    searchBox.clear();
    refresh();
}

void FileBrowserPanel::searchScopeProject (bool project)
{
    projectScope = project;
    thisProjectToggle.setToggleState (project, juce::dontSendNotification);
    allPlacesToggle.setToggleState (! project, juce::dontSendNotification);
    reQuery();
}

bool FileBrowserPanel::isSearching() const
{
    // A lit filter counts as a search even with an empty box, while text made of spaces alone does
    // not.
    return tab == 0
        && (searchBox.getText().trim().isNotEmpty() || kindMask != 0 || loopsOnly || tempoMatch || keyMatch);
}

void FileBrowserPanel::syncFilterChips (bool show)
{
    const double t = songTempo != nullptr ? songTempo() : 0.0;
    const KeyInfo k = songKey != nullptr ? songKey() : KeyInfo {};

    // A chip without a song value is hidden further down, so its filter is dropped as well;
    // otherwise it would go on filtering with no chip to show it or switch it off.
    if (t <= 0.0 && tempoMatch)
        tempoMatch = false;
    if (k.label.isEmpty() && keyMatch)
        keyMatch = false;

    // Halves go to the even number, under the default rounding mode.
    chipTempo = (int) std::nearbyint (t);
    chipKey = k.label;

    // A tempo of 122.5 reads 122 and one of 123.5 reads 124.
    tempoChip.setButtonText (juce::String::fromUTF8 ("\xe2\x89\x88 ") + juce::String (chipTempo));
    keyChip.setButtonText ("KEY " + chipKey);

    for (auto* chip : { &drumsChip, &bassChip, &voxChip, &fxChip, &loopsChip, &tempoChip, &keyChip })
        chip->setVisible (show);

    // Must follow the loop above, which shows these two chips regardless of whether the song has a
    // tempo or key.
    tempoChip.setVisible (show && t > 0.0);
    keyChip.setVisible (show && k.label.isNotEmpty());
    clearButton.setVisible (show && (kindMask != 0 || loopsOnly || tempoMatch || keyMatch));

    // Set without notification, because a click message would run chipClicked and start another
    // query from inside this update.
    drumsChip.setToggleState ((kindMask & 1) != 0, juce::dontSendNotification);
    bassChip.setToggleState ((kindMask & 2) != 0, juce::dontSendNotification);
    voxChip.setToggleState ((kindMask & 4) != 0, juce::dontSendNotification);
    fxChip.setToggleState ((kindMask & 8) != 0, juce::dontSendNotification);
    loopsChip.setToggleState (loopsOnly, juce::dontSendNotification);
    tempoChip.setToggleState (tempoMatch, juce::dontSendNotification);
    keyChip.setToggleState (keyMatch, juce::dontSendNotification);
}

void FileBrowserPanel::timerCallback()
{
    // Comes before the tab check, so a stuck folder listing is also looked at on the tick that
    // stops the timer.
    abandonHungDirJob();

    if (tab != 0)
    {
        stopTimer();
        return;
    }

    if (isSearching())
    {
        applySearch (searchBox.getText().trim());
        return;
    }

    // Whatever interval led to this tick, the tree is polled every 2.5 seconds from here on.
    startTimer (2500);
    pollTreeAsync();
}

// Serves both the transport and the thumbnail; either one repaints the strip, since the play state
// or the loaded part of the waveform may have changed.
void FileBrowserPanel::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // The transport stopped by itself at the end of the file.
    if (source == &previewTransport && ! previewTransport.isPlaying())
        setPlayingRows ({});

    previewStrip.repaint();
}

void FileBrowserPanel::setAvailablePlugins (std::vector<PluginInfo> list, const juce::StringArray& names)
{
    plugins = std::move (list);
    quarantined = names;

    // On another tab the lists are just stored; showTab refreshes when the user comes back.
    if (tab == 2)
        refresh();
}

void FileBrowserPanel::setLibraryEdits (std::vector<LibraryEdit> edits, const juce::String& current)
{
    libraryEdits = std::move (edits);
    liveEditId = current;

    if (tab == 3)
        refresh();
}

void FileBrowserPanel::setPeekProject (const juce::String& name, const juce::File& dir, std::vector<PeekTrack> tracks)
{
    peekName = name;
    peekDir = dir;
    peekTracks = std::move (tracks);

    if (tab == 3)
        refresh();
}

juce::File FileBrowserPanel::dataDir()
{
    return dawpaths::settingsFolder();
}

bool FileBrowserPanel::isHousekeepingName (const juce::String& name)
{
    // Whole names are compared, ignoring case: "exported" matches, "Exported 2" does not. Where
    // the folder lies is for the caller to check.
    for (auto* word : { "Archived", "Exported", "Imported", "Recorded", "Rendered", "chats", "runs" })
        if (name.equalsIgnoreCase (word))
            return true;

    return false;
}

juce::String FileBrowserPanel::lengthKey (const juce::File& file, juce::int64 modified)
{
    // With the time in the key, a file that was rewritten misses its old entry and its length is
    // read afresh.
    return file.getFullPathName() + "|" + juce::String (modified);
}

double FileBrowserPanel::audioSecondsCached (const juce::File& file, juce::int64 modified) const
{
    // Both negative answers fail a "seconds > 0" test, as in audioSub, yet callers can tell an
    // unknown time (-2) from a length not cached yet (-1).
    if (modified < 0)
        return -2.0;

    const auto found = durationCache.find (lengthKey (file, modified));
    return found != durationCache.end() ? found->second : -1.0;
}

juce::String FileBrowserPanel::audioSub (const juce::File& file, double seconds) const
{
    const double bpm = bpmForFile != nullptr ? bpmForFile (file, seconds) : 0.0;
    const auto key = keyForFile != nullptr ? keyForFile (file).label : juce::String();
    juce::StringArray parts;

    if (bpm > 0.0)
    {
        // Without a bpmIsTagged callback the tempo counts as tagged and gets no "about" sign.
        const bool tagged = bpmIsTagged == nullptr || bpmIsTagged (file);
        parts.add ((tagged ? juce::String() : juce::String::fromUTF8 ("\xe2\x89\x88"))
                   + juce::String ((int) std::nearbyint (bpm)));
    }

    if (key.isNotEmpty())
        parts.add (key);

    // The length appears only while there is room, so the text has two parts at most: an untagged
    // 92.5 BPM file of 75 seconds reads "≈92 · 1:15", and with the key Am it reads "≈92 · Am".
    if (seconds > 0.0 && parts.size() <= 1)
    {
        // Rounding before the split keeps the seconds below 60: 59.6 becomes 60 and reads 1:00,
        // not 0:60.
        const auto whole = (int) std::lround (seconds);
        parts.add (juce::String::formatted ("%d:%02d", whole / 60, whole % 60));
    }

    return parts.joinIntoString (juce::String::fromUTF8 (" \xc2\xb7 "));
}
