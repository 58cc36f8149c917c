/*
 * Opens, tracks, pictures and closes the desktop windows that hold device editors.
 * openExternalPluginWindow builds the editor component and hands it to showEditorWindow, which
 * puts it in a window, files a record in editorWindows under a fresh id and schedules a picture.
 * Delayed work carries that id and looks the record up again, so a window that went in the
 * meantime is simply not found. An ordinary close tries for one last picture while the window
 * still stands, then takes the record off the list and destroys it.
 */
#include "daw/window/DawComponent.h"

#include "daw/look/Alerts.h"
#include "daw/look/PelPalette.h"
#include "daw/platform/NativeViewSnapshot.h"
#include "daw/plugins/FxWindow.h"
#include "daw/plugins/PluginPreviews.h"
#include "daw/devices/chainview/DeviceChainView.h"

#include "engine/model/AudioTrack.h"
#include "engine/plugins/ExternalPlugin.h"

namespace te = tracktion::engine;

namespace
{
    /** Holds a plug-in's editor that is smaller than a window's least size, at its top left
        on the palette's background; grows with the editor when it grows. */
    class SmallEditorHolder : public juce::Component
    {
    public:
        // fit runs here as well as on later changes, so the holder already has its size when a
        // window takes it as content.
        SmallEditorHolder (std::unique_ptr<juce::Component> held, int minWidth, int minHeight)
            : editor (std::move (held)), least (minWidth, minHeight)
        {
            addAndMakeVisible (*editor);
            fit();
        }

        ~SmallEditorHolder() override
        {
            // The editor is detached and destroyed while the holder is still whole, so it never
            // goes as the child of a half-destroyed parent.
            removeChildComponent (editor.get());
            editor.reset();
        }

        void paint (juce::Graphics& g) override   { g.fillAll (PelPalette::bg); }
        // An editor that resizes or moves itself comes back through here. When fit moves it to the
        // corner this is called once more, but that second pass changes no bounds and so ends the
        // loop.
        void childBoundsChanged (juce::Component*) override   { fit(); }

    private:
        std::unique_ptr<juce::Component> editor;
        juce::Point<int> least;

        // Each axis takes the larger of the two sizes: with a least size of 200 by 120, an editor
        // of 150 by 300 gives a holder of 200 by 300.
        void fit()
        {
            editor->setTopLeftPosition (0, 0);
            setSize (juce::jmax (least.x, editor->getWidth()), juce::jmax (least.y, editor->getHeight()));
        }
    };
}

// Takes ownership of content, and returns the callback that an editor's own close control can use.
// An empty previewKey gives a window of which no picture is stored.
std::function<void()> DawComponent::showEditorWindow (const juce::String& title, juce::Component* content, te::Plugin* plugin,
                                                      const juce::String& previewKey, bool nativeView, bool followsPlugin,
                                                      int width, int height, juce::AudioProcessor* instance)
{
    auto record = std::make_unique<EditorWindow>();
    // The count goes up for each window opened here, so a late callback that carries an old id
    // can't hit a newer window.
    record->id = ++nextEditorId;
    record->plugin = plugin;
    record->processor = instance;
    if (auto* external = dynamic_cast<te::ExternalPlugin*> (plugin); external != nullptr && instance != nullptr)
        record->processorSerial = external->getInstanceSerial();
    record->hosted = followsPlugin;
    record->name = previewKey;
    record->ownEditor = nativeView;

    // The record owns the mark, so the mark lasts as long as the record does.
    if (nativeView && dynamic_cast<te::ExternalPlugin*> (plugin) != nullptr)
        record->openMark = std::make_unique<dawguard::OpenEditorMark> (dawguard::defaultPaths(), plugin->getName());

    const auto id = record->id;
    juce::WeakReference<DawComponent> self (this);
    auto close = [self, id]
    {
        // The close is put off to a later message because the call comes from the window, or from
        // the editor inside it. Closing at once would destroy that object while its own method is
        // still running.
        juce::MessageManager::callAsync ([self, id]
        {
            if (auto* window = self.get())
                window->closeEditorWindow (id);
        });
    };

    auto window = std::make_unique<FxWindow> (title);
    window->onClose = close;
    window->onKey = [self] (const juce::KeyPress& key)
    {
        auto* owner = self.get();

        if (owner == nullptr)
            return false;

        // The computer keyboard has the first say: a key it takes never reaches the command
        // shortcuts.
        if (owner->computerKeyboard.keyPressed (key, owner))
            return true;

        // The window's commands answer wherever the focus rests: it stays their first target.
        owner->commandManager.setFirstCommandTarget (owner);
        auto* mappings = owner->commandManager.getKeyMappings();
        return mappings != nullptr && mappings->keyPressed (key, owner);
    };
    window->onKeyState = [self]
    {
        if (auto* owner = self.get())
            owner->computerKeyboard.releaseLifted();
    };
    window->setUsingNativeTitleBar (true);
    // From here the window deletes the content, and it follows the content when that changes size.
    window->setContentOwned (content, true);
    window->centreWithSize (width, height);

    // The new window isn't in the list yet, so this counts the earlier ones: with two open, the
    // third sits 56 pixels right of and below the centre.
    const auto open = (int) editorWindows.size();
    if (open > 0)
        window->setTopLeftPosition (window->getPosition() + juce::Point<int> (28 * open, 28 * open));

    // A plug-in's own view is shot from the display: the window's own pixels, whatever other
    // window covers it then.
    if (nativeView)
        nativeview::keepOwnPixels (*window);

    window->setVisible (true);
    window->toFront (true);

    // An editor must never outlive its instance: its window goes, without a shot, first.
    if (auto* external = dynamic_cast<te::ExternalPlugin*> (plugin); external != nullptr && followsPlugin && instance != nullptr)
        record->instanceWatch = std::make_unique<dawwindow::InstanceWatch> (*external, [this, id]
        {
            auto& windows = editorWindows;
            auto found = std::find_if (windows.begin(), windows.end(), [id] (const std::unique_ptr<EditorWindow>& r) { return r->id == id; });
            if (found == windows.end())
                return;
            // The record leaves the list before it is destroyed, in the same order as in
            // closeEditorWindow.
            auto gone = std::move (*found);
            windows.erase (found);
            gone.reset();
        });

    // The record must be complete and in the list before the shot is scheduled, since the timer
    // finds it there by id.
    record->window = std::move (window);
    editorWindows.push_back (std::move (record));
    scheduleEditorShot (id);
    return close;
}

// An id that is no longer listed is ignored, so two queued closes of one window do no harm.
void DawComponent::closeEditorWindow (int id)
{
    auto found = std::find_if (editorWindows.begin(), editorWindows.end(),
                               [id] (const std::unique_ptr<EditorWindow>& r) { return r->id == id; });

    if (found == editorWindows.end())
        return;

    // If the last picture fails, the newest good one from this window is stored again under its
    // name.
    if (! captureEditorShot (**found) && (*found)->lastShot.isValid() && (*found)->name.isNotEmpty())
        dawpreview::store ((*found)->name, (*found)->lastShot);

    // Taken out of the list before it goes: what its editor does while it is destroyed
    // finds no record of it.
    auto record = std::move (*found);
    editorWindows.erase (found);
    record.reset();
}

// The order of the checks matters: an open window comes to the front first, then a missing
// instance ends the call, then the crash question is asked, and only after that is an editor
// created.
void DawComponent::openExternalPluginWindow (te::Plugin* plugin)
{
    auto* external = dynamic_cast<te::ExternalPlugin*> (plugin);

    if (external == nullptr)
        return;

    if (auto* open = findEditorWindow (plugin))
    {
        open->window->toFront (true);
        return;
    }

    auto* instance = external->getAudioPluginInstance();

    if (instance == nullptr)
        return;

    std::unique_ptr<juce::Component> editor;
    const bool own = external->hasEditor();

    // Its editor was open when an earlier run ended without closing it: the user decides.
    if (own && dawguard::editorCrashedBefore (dawguard::defaultPaths(), external->getName()))
    {
        // Nothing has been created at this point. A yes calls this method again from the top.
        askBeforeReopeningEditor (*external);
        return;
    }

    if (own)
    {
        editor = external->createEditor();

        if (editor == nullptr)
            return;
    }
    else
    {
        // The mark covers just the construction of the generic editor and ends with this block.
        te::PluginMarks::ScopedOnThisThread mark (*external);
        editor = std::make_unique<juce::GenericAudioProcessorEditor> (*instance);
    }

    const int width = juce::jmax (200, editor->getWidth());
    const int height = juce::jmax (120, editor->getHeight());
    const auto name = external->getName();

    // A plug-in's own editor keeps its size: a smaller one sits in a holder of the least size.
    juce::Component* content = editor.get();
    // Either branch leaves content as the one pointer to the component, which showEditorWindow
    // takes over. An editor of 150 by 300 gets a holder because its width is under 200, though its
    // height is enough.
    if (own && (editor->getWidth() < width || editor->getHeight() < height))
        content = new SmallEditorHolder (std::move (editor), width, height);
    else
        editor.release();

    showEditorWindow (name, content, plugin, name, own, true, width, height, instance);
}

// Returns before the user has answered. The callback therefore holds the window weakly, as it may
// be gone by then, and the plug-in by a counted pointer, which keeps it alive.
void DawComponent::askBeforeReopeningEditor (te::ExternalPlugin& plugin)
{
    const auto name = plugin.getName();
    juce::WeakReference<DawComponent> self (this);
    te::Plugin::Ptr held (&plugin);

    dawalerts::show ("Open " + name + "'s window?",
                     name + "'s window was open when Quorvel last ended without closing it: the window may have "
                            "crashed Quorvel. Open it again?",
                     juce::MessageBoxIconType::WarningIcon,
                     { { "Open", 1, dawalerts::Key::returnKey }, { "Cancel", 0, dawalerts::Key::escapeKey } }, this,
                     [self, held, name] (int result)
                     {
                         auto* window = self.get();

                         if (window == nullptr || result != 1)
                             return;

                         // This has to come before the reopening, which runs the same crash check
                         // again.
                         dawguard::forgiveEditor (dawguard::defaultPaths(), name);
                         window->openExternalPluginWindow (held.get());
                     });
}

// Tries for a picture after 900 ms and again at that interval while it fails. A failed attempt 3
// schedules attempt 4, and attempt 4 schedules nothing.
void DawComponent::scheduleEditorShot (int id, int attempt)
{
    juce::WeakReference<DawComponent> self (this);
    juce::Timer::callAfterDelay (900, [self, id, attempt]
    {
        auto* window = self.get();

        if (window == nullptr)
            return;

        for (auto& record : window->editorWindows)
            if (record->id == id)
            {
                if (! window->captureEditorShot (*record) && ! record->name.isEmpty() && attempt < 4)
                    window->scheduleEditorShot (id, attempt + 1);

                return;
            }
    });
}

// Returns true only once a picture has been stored. The callers rely on false: the timer tries
// again, and the close falls back on lastShot.
bool DawComponent::captureEditorShot (EditorWindow& record)
{
    if (record.window == nullptr || record.name.isEmpty())
        return false;

    auto* content = record.window->getContentComponent();

    if (content == nullptr || content->getWidth() < 8)
        return false;

    // A plug-in's own view is drawn outside JUCE's painting, so a component snapshot would miss
    // it. Other content is rendered by JUCE at half scale: 800 by 600 gives 400 by 300.
    auto picture = record.ownEditor ? dawpreview::snapshotNativeView (*content)
                                    : content->createComponentSnapshot (content->getLocalBounds(), false, 0.5f);

    if (! picture.isValid() || (record.ownEditor && dawpreview::looksBlank (picture)))
        return false;

    dawpreview::store (record.name, picture);
    record.lastShot = picture;

    // The rebuild is asked for after the store, so whatever it reads from there is the new
    // picture.
    if (deviceView != nullptr)
        deviceView->scheduleRebuild();

    return true;
}
