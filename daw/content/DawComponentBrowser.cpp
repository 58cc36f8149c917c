// The session window's answers to the file browser: the song facts it asks for and what its
// rows and menus ask to be done, through the window's own functions and catalogue commands.
#include "daw/window/DawComponent.h"

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/content/PreviewRender.h"
#include "daw/core/BrowserOps.h"
#include "daw/core/DockCommands.h"
#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/session/DawBrowserQueries.h"
#include "daw/session/DawGrooveAudio.h"
#include "daw/session/DawGrooveMidi.h"
#include "daw/session/DawInstrumentTracks.h"
#include "daw/session/DawNameTempoKey.h"
#include "daw/session/DawTurnState.h"
#include "daw/timeline/ArrangeView.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/Engine.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/groove/GrooveTemplateManager.h"
#include "engine/model/tempo/TempoSequence.h"

#include <cmath>

namespace dawcomponent_browser_detail
{
    namespace te = tracktion::engine;

    // Builds the argument object for a catalogue command, one property per pair; a repeated name
    // keeps its last value. The returned var takes shared ownership of the new object, so nothing
    // has to delete it.
    juce::var browserArgs (std::initializer_list<std::pair<const char*, juce::var>> entries)
    {
        auto* o = new juce::DynamicObject();

        for (const auto& [k, v] : entries)
            o->setProperty (k, v);

        return juce::var (o);
    }

    /** The reply's "error" when its "ok" is not true, else empty; the fallback when it names none. */
    juce::String refusalOf (const juce::var& reply, const juce::String& fallback)
    {
        return dawcore::dockcommands::failureLine (reply, fallback);
    }

    // Runs the work later on the message thread, after the browser's callback has returned. The
    // window is looked up through the weak reference at that moment, and the work is dropped if it
    // has gone. The work is copied, so it must capture its values and not references to the
    // callback's arguments.
    template <typename Work>
    void postToBrowserWindow (juce::WeakReference<DawComponent> weak, Work work)
    {
        juce::MessageManager::callAsync ([weak, work]
        {
            if (auto* window = weak.get())
                work (*window);
        });
    }
}

FileBrowserPanel::KeyInfo DawComponent::browserKeyInfo (const dawsession::MusicalKey& key)
{
    FileBrowserPanel::KeyInfo info;

    // Without a key, the panel gets a default KeyInfo with no label set here.
    if (! key.isKey())
        return info;

    info.label = key.label();
    // A minor key shares the index of its relative major, three semitones up: tonic 9 in minor
    // gives (9 + 3) % 12 = 0, the same as tonic 0 in major. The label still tells the two apart.
    info.index = (key.tonic + (key.minor ? 3 : 0)) % 12;
    return info;
}

double DawComponent::browserBpmForFile (const juce::File& file, double seconds) const
{
    return dawcore::browserops::bpmForFile (edit.get(), file, seconds);
}

// The song's key goes through the same conversion as a file's key, so the two indexes can be
// compared directly.
FileBrowserPanel::KeyInfo DawComponent::browserSongKey() const
{
    return browserKeyInfo (dawsession::keyFromText (dawcore::browserops::songKeyText (*session)));
}

juce::StringArray DawComponent::browserRackPresetNames()
{
    return dawcore::browserops::rackPresetNames (*session);
}

//==============================================================================
void DawComponent::wireBrowser (FileBrowserPanel& b)
{
    using namespace dawcomponent_browser_detail;

    // The callbacks that capture this need the window to be alive whenever the panel calls them.
    // Work posted for later goes through weakSelf instead.
    b.onSourceAdopted = [this] (const juce::File& folder)
    {
        sayStatus (folder.getFileName() + " folder found: added to the browser's Places.");
    };
    // No reply object is passed, so no result comes back to this callback.
    b.onAddFileAsTrack = [this] (const juce::File& file) { dropAudioClip (file, {}, 0.0, false, false, nullptr); };
    b.onSetReference = [this] (const juce::File& file) { setReferenceFromBrowser (file); };
    b.onAddDevice = [this] (const juce::String& type)
    {
        if (deviceView != nullptr)
            deviceView->addDevice (type);
    };
    b.onAddInstrument = [this] (const juce::String& key)
    {
        // The key is captured by value because the work outlives this call.
        postToBrowserWindow (weakSelf, [key] (DawComponent& w) { w.addInstrumentTrackAndClip (key); });
    };
    b.onAddPlugin = [this] (const juce::String& name)
    {
        // The command needs a track to put the plug-in on, so with no focused node the user is
        // asked for one and nothing is run.
        if (focusedNode.isEmpty())
            setStatus ("Select a track to host the plug-in on");
        else
            invokeChecked (dawcmd::idForKey ("plugin.add"), browserArgs ({ { "track", focusedNode }, { "name", name } }));
    };
    b.onScanPlugins = [this] { openPluginScanDialog(); };
    b.rackPresetNames = [this] { return browserRackPresetNames(); };

    // The plug-in list can be filled now that its callbacks are there.
    refreshPluginBrowser();

    b.onAddToLibrary = [this] (const juce::File& file)
    {
        // A folder, or a file that has vanished since it was listed, is passed over without a
        // message.
        if (file.existsAsFile())
            invokeCommand (dawcmd::idForKey ("library.add"), browserArgs ({ { "path", file.getFullPathName() } }));
    };
    b.onAddSampler = [this] (const juce::File& file)
    {
        if (file.existsAsFile())
            postToBrowserWindow (weakSelf, [file] (DawComponent& w) { w.addSamplerFromBrowser (file); });
    };
    b.onApplyGroove = [this] (const juce::String& name) { applyGrooveFromBrowser (name); };
    b.onExportGroove = [this] (const juce::String& name)
    {
        const auto reply = invokeCommand (dawcmd::idForKey ("groove.export"), browserArgs ({ { "name", name } }));

        // Only an object whose "ok" is true counts as success; a reply of another type falls to
        // the failure line. The status shows just the last part of the path in "file".
        if (reply.isObject() && (bool) reply.getProperty ("ok", false))
            setStatus ("exported to " + juce::File (reply.getProperty ("file", {}).toString()).getFileName());
        else
            setStatus (refusalOf (reply, "groove export failed"));
    };
    b.onDeleteGroove = [this] (const juce::String& name) { deleteGrooveFromBrowser (name); };
    b.grooveNames = [this] { return engine.getGrooveTemplateManager().getTemplateNames(); };
    // Asked afresh at each call, so the answer follows whichever edit is open, and is an empty
    // list when there is none.
    b.groovesInSong = [this] { return edit != nullptr ? dawsession::groovesInUse (*edit) : juce::StringArray(); };
    b.grooveDetail = [this] (const juce::String& name) { return dawsession::grooveShape (engine, name); };
    b.onImportMedia = [this] (const juce::String& id)
    {
        invokeChecked (dawcmd::idForKey ("library.import"), browserArgs ({ { "id", id } }));
    };
    b.onRemoveMedia = [this] (const juce::String& id)
    {
        const auto reply = invokeCommand (dawcmd::idForKey ("library.remove"), browserArgs ({ { "id", id } }));

        // The refusal is empty when the command succeeded, so the status line changes only on
        // failure.
        if (const auto refusal = refusalOf (reply, "could not remove"); refusal.isNotEmpty())
            setStatus (refusal);
    };
    b.bpmForFile = [this] (const juce::File& file, double seconds) { return browserBpmForFile (file, seconds); };
    // A tempo above zero means one was found in the file's name; the audio itself is not looked
    // at.
    b.bpmIsTagged = [] (const juce::File& file) { return dawsession::bpmFromFilename (file.getFileName()) > 0.0; };
    b.keyForFile = [] (const juce::File& file) { return browserKeyInfo (dawsession::keyFromFilename (file.getFileName())); };
    b.songKey = [this] { return browserSongKey(); };
    // Captures nothing, so it has no tie to the window. The rate is handed back through the
    // reference, and the stale check is passed on to the renderer.
    b.renderPreview = [] (const juce::File& file, double source, double song, double semitones, double& rate,
                          const std::function<bool()>& stale)
    {
        return dawsession::renderBrowserPreview (file, source, song, semitones, rate, stale);
    };
    b.songTempo = [this]
    {
        // The tempo at time zero stands for the whole song, so later tempo changes do not count.
        // Without an edit the answer is 0.
        return edit != nullptr ? edit->tempoSequence.getBpmAt (tracktion::engine::TimePosition()) : 0.0;
    };
    b.onOpenEdit = [this] (const juce::String& id)
    {
        invokeCommand (dawcmd::idForKey ("edit.open"), browserArgs ({ { "id", id } }));
    };
    b.onRenameEdit = [this] (const juce::String& id, const juce::String& name)
    {
        invokeChecked (dawcmd::idForKey ("edit.rename"), browserArgs ({ { "id", id }, { "name", name } }));
    };
    b.onDuplicateEdit = [this] (const juce::String& id)
    {
        invokeChecked (dawcmd::idForKey ("edit.duplicate"), browserArgs ({ { "id", id } }));
    };
    // No question first: the edit menu's "Delete" deletes at once.
    b.onDeleteEdit = [this] (const juce::String& id)
    {
        const auto reply = invokeCommand (dawcmd::idForKey ("edit.delete"), browserArgs ({ { "id", id } }));

        if (const auto refusal = refusalOf (reply, "could not delete"); refusal.isNotEmpty())
            setStatus (refusal);
    };
    // The helper gets a function that runs a command by its key and returns the reply, so it needs
    // no access to the window. It answers with a refusal text, empty on success.
    b.onNewEdit = [this]
    {
        // A new edit that could not be made is said, and nothing is opened in its place.
        const auto refusal = dawcore::browserops::newEdit ([this] (const juce::String& key, const juce::var& args)
        {
            return invokeCommand (dawcmd::idForKey (key), args);
        });

        if (refusal.isNotEmpty())
            setStatus (refusal);

        // Runs after success and refusal alike.
        refreshEditPicker();
    };
    b.onTrustPlugin = [this] (const juce::String& name)
    {
        invokeCommand (dawcmd::idForKey ("plugin.trust"), browserArgs ({ { "name", name } }));
        refreshPluginBrowser();
    };
    b.onPeekProject = [this] { chooseProjectToPeek(); };
    b.onImportPeekTrack = [this] (const juce::File& dir, const juce::String& stem)
    {
        invokeCommand (dawcmd::idForKey ("project.import_track"),
                       browserArgs ({ { "dir", dir.getFullPathName() }, { "track", stem } }));
    };
}

//==============================================================================
void DawComponent::setReferenceFromBrowser (const juce::File& file)
{
    dawcore::browserops::setReference (*session, file);
}

void DawComponent::addSamplerFromBrowser (const juce::File& file)
{
    dawcore::browserops::addSampler (*session, file);
    repaint();
}

// Picks at most one target from the arrangement's selection, applies the groove to it and shows
// the resulting line. Both pointers stay null without an arrangement or an edit.
void DawComponent::applyGrooveFromBrowser (const juce::String& name)
{
    namespace te = tracktion::engine;

    te::MidiClip* midi = nullptr;
    te::AudioClipBase* audio = nullptr;

    if (arrangeView != nullptr && edit != nullptr)
    {
        // The selected note clip goes before the selected box, but only while it still sits on a
        // track. One that has been taken off its track is passed over, and the box's audio clip is
        // used if there is one.
        if (auto* m = dynamic_cast<te::MidiClip*> (arrangeView->selectedNoteClip.get());
            m != nullptr && m->getClipTrack() != nullptr)
            midi = m;
        else if (arrangeView->selectedBox != nullptr)
            audio = arrangeView->selectedBox->clip.get();
    }

    // Called even without a target, so that the status line has an answer for that case too.
    const auto applied = dawcore::browserops::applyGroove (edit.get(), midi, audio, name);
    setStatus (applied.line);

    // This also guards the code below: a target can only have come from arrangeView, so past this
    // point the view is not null.
    if (midi == nullptr && audio == nullptr)
        return;

    if (applied.audioRendering)
        arrangeView->watchProxyRenders();

    arrangeView->repaint();
    markSnapshotOwed (true);
}

void DawComponent::deleteGrooveFromBrowser (const juce::String& name)
{
    bool removed = false;
    // deleteGroove supplies the status line in either case and reports through removed whether the
    // groove really went.
    setStatus (dawcore::browserops::deleteGroove (engine, edit.get(), name, removed));

    // The list is rebuilt only if something was removed and tab 4 is the one showing.
    if (removed && browser != nullptr && browser->tab == 4)
        browser->refresh();
}

void DawComponent::chooseProjectToPeek()
{
    using namespace dawcomponent_browser_detail;

    if (browser == nullptr)
        return;

    // The chooser opens in the folder that holds the current project's folder, or in the user's
    // music folder when that one does not exist.
    const auto parent = projectFolder.getParentDirectory();
    const auto start = parent.isDirectory() ? parent : juce::File::getSpecialLocation (juce::File::userMusicDirectory);

    // The answer comes through a callback, and the window may have closed by then, so the callback
    // holds a weak reference and not this.
    browser->askForFolder ("Browse another project folder", start, [weak = weakSelf] (const juce::File& chosen)
    {
        auto* w = weak.get();

        // A choice that is not an existing folder, such as an empty one, ends here without a
        // message.
        if (w == nullptr || ! chosen.isDirectory())
            return;

        const auto reply = w->invokeCommand (dawcmd::idForKey ("project.peek"), browserArgs ({ { "dir", chosen.getFullPathName() } }));

        if (const auto refusal = refusalOf (reply, "could not browse that folder"); refusal.isNotEmpty())
            w->setStatus (refusal);
    }, peekChooser);
}
