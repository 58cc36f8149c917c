// The window's side of the instrument editors: what the sampler editor's and the drum kit
// panel's callbacks run
// (each lasting edit one catalogue command through the checked path, so it is undone and
// refused like the same command sent from a menu or by the assistant), the sample chooser and
// the file chooser seam the tests answer through.
#include "daw/window/DawComponent.h"

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/core/InstrumentOps.h"
#include "daw/devices/chainview/DeviceBox.h"
#include "daw/noteeditors/PianoRollView.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/instruments/SimplerPlugin.h"
#include "daw/instruments/drumedit/DrumRackView.h"
#include "daw/instruments/sampleredit/SimplerEditorView.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/PluginList.h"
#include "engine/model/racks/RackInstance.h"

namespace te = tracktion::engine;

namespace samplereditwiring
{
    /** The track behind a weak reference while it is still part of its edit. */
    te::AudioTrack* liveTrack (const te::Selectable::WeakRef& ref)
    {
        // The cast gives null when the referenced object is gone or is no audio track. A track
        // taken out of the edit can stay alive while something still holds it, so its state must
        // also sit under the edit's own tree.
        auto* track = dynamic_cast<te::AudioTrack*> (ref.get());
        return track != nullptr && track->state.isAChildOf (track->edit.state) ? track : nullptr;
    }

    /** The command target every sampler command starts with (instrumentops::samplerTarget)
        while the track is still part of its edit. */
    juce::var target (const te::Selectable::WeakRef& trackRef, int padNote)
    {
        // Looked up afresh on each call: a callback that fires after its track was removed passes
        // null here, not a stale track.
        return dawcore::instrumentops::samplerTarget (liveTrack (trackRef), padNote);
    }

    juce::var targetWith (const te::Selectable::WeakRef& trackRef, int padNote, const juce::var& options)
    {
        return dawcore::instrumentops::samplerTargetWith (liveTrack (trackRef), padNote, options);
    }

    /** A target with one more property. */
    juce::var with (juce::var args, const char* name, const juce::var& value)
    {
        // args must already hold a dynamic object. Copies of a var share that object, so the
        // caller's target gains the property too, and the returned var is a handle to the same
        // object, ready for the next call in a chain.
        args.getDynamicObject()->setProperty (name, value);
        return args;
    }
}

// Fills in the view's callbacks. They capture weak references and the pad note, never the track or
// sampler references passed in, because the view can outlive both. A negative padNote stands for
// the track's own instrument instead of a drum pad, as chooseSampleFor shows.
void DawComponent::wireSimplerEditor (SimplerEditorView& view, te::AudioTrack& track, te::SimplerPlugin& sampler, int padNote)
{
    using namespace samplereditwiring;

    const te::Selectable::WeakRef trackRef (&track), samplerRef (&sampler);
    // The callbacks below copy this helper and its plain window pointer, so they must not run once
    // the window is gone.
    auto send = [this] (const juce::String& key, const juce::var& args) { invokeChecked (dawcmd::idForKey (key), args); };

    juce::Component::SafePointer<DawComponent> safe (this);
    view.onClose = [safe]
    {
        // Posted as a message so that the view's own call has returned before its editor is
        // closed. The window may go before the message runs, hence the safe pointer.
        juce::MessageManager::callAsync ([safe]
        {
            if (safe == nullptr)
                return;

            // Both values are copied before the close, so the return to the kit uses what was
            // recorded for this editor even if closing changes the fields.
            const auto id = safe->samplerEditorTrackId;
            const auto name = safe->samplerEditorPadName;
            safe->closeSamplerEditor();

            // A pad's editor returns to its track's drum kit; found by the item id the window
            // recorded, and only while that track still has its name.
            if (name.isNotEmpty())
                if (auto* back = safe->padEditorReturnTrack (id, name); back != nullptr && safe->onPadEditorClosed)
                    safe->onPadEditorClosed (*back);
        });
    };

    // The sampler can be removed while its track stays, so each has its own check before the power
    // command is worked out from them.
    view.onPower = [this, trackRef, samplerRef, padNote] (bool on)
    {
        auto* t = liveTrack (trackRef);
        auto* s = dynamic_cast<te::SimplerPlugin*> (samplerRef.get());
        if (edit == nullptr || t == nullptr || s == nullptr)
            return;

        if (const auto command = dawcore::instrumentops::samplerPowerCommand (*t, *s, padNote, on))
            invokeChecked (dawcmd::idForKey (command->key), command->args);

        // Scheduled even when no command came back, unlike the kit's switch in wireDrumRack, which
        // schedules a rebuild after sending one.
        if (deviceView != nullptr)
            deviceView->scheduleRebuild();
    };

    // One commit makes one sampler.set: the target is built first, then gains the parameter's key
    // as "param" and its new setting as "value".
    view.onCommit = [send, trackRef, padNote] (const juce::String& key, const juce::var& value)
    {
        send ("sampler.set", with (with (target (trackRef, padNote), "param", key), "value", value));
    };

    // sampleLoadCommand picks both the command key and its arguments. The track UI is rebuilt
    // afterwards whether or not the command was accepted, as the result of send is not looked at.
    view.onLoadSample = [this, send, trackRef, padNote] (const juce::String& path)
    {
        const auto command = dawcore::instrumentops::sampleLoadCommand (liveTrack (trackRef), padNote, path);
        send (command.key, command.args);
        buildTrackUI();
    };

    // The plain and the optioned slice share one command and differ in the options added to the
    // target.
    view.onSlice = [send, trackRef, padNote] { send ("sampler.slice", target (trackRef, padNote)); };
    view.onSliceWith = [send, trackRef, padNote] (const juce::var& options) { send ("sampler.slice", targetWith (trackRef, padNote, options)); };
    view.onSlicesToMidi = [send, trackRef, padNote] { send ("sampler.slice_to_midi", target (trackRef, padNote)); };
    view.onCrop = [send, trackRef, padNote] { send ("sampler.crop", target (trackRef, padNote)); };

    view.onChooseSample = [this, trackRef, padNote]
    {
        if (auto* t = liveTrack (trackRef))
            chooseSampleFor (t, padNote);
    };

    // A new layer covers a single key and plays at its root there: key 60 sets lo_note, hi_note
    // and root_note all to 60.
    view.onAddLayer = [send, trackRef, padNote] (const juce::String& path, int key)
    {
        auto args = with (target (trackRef, padNote), "path", path);

        for (auto* name : { "lo_note", "hi_note", "root_note" })
            args = with (args, name, key);

        send ("sampler.add_layer", args);
    };

    view.onLayerEdit = [send, trackRef, padNote] (const juce::String& verb, const juce::var& object)
    {
        // Any verb other than "remove" is sent as a change to the layer, so a new verb in the view
        // needs its own case here.
        send (verb == "remove" ? "sampler.remove_layer" : "sampler.set_layer", targetWith (trackRef, padNote, object));
    };
}

// Fills in the kit panel's callbacks around one weak track reference. Those that run at once use
// the window directly; those posted for later go through the safe pointer and check the window,
// and then the edit or track they need, again when they run.
void DawComponent::wireDrumRack (DrumRackView& view, te::AudioTrack& track)
{
    using namespace samplereditwiring;

    const te::Selectable::WeakRef trackRef (&track);
    juce::Component::SafePointer<DawComponent> safe (this);

    view.onClose = [safe]
    {
        juce::MessageManager::callAsync ([safe]
        {
            if (safe != nullptr)
                safe->closeDrumRack();
        });
    };

    view.onKitPower = [this, trackRef] (bool on)
    {
        auto* t = liveTrack (trackRef);
        if (edit == nullptr || t == nullptr)
            return;

        // An empty result means there is nothing to send, and the device view is then left as it
        // is.
        if (const auto command = dawcore::instrumentops::kitPowerCommand (*t, on))
        {
            invokeChecked (dawcmd::idForKey (command->key), command->args);
            if (deviceView != nullptr)
                deviceView->scheduleRebuild();
        }
    };

    // Auditioning plays the note directly and sends no command, so it leaves nothing to undo.
    view.onAudition = [this, trackRef] (int note)
    {
        auto* t = liveTrack (trackRef);
        if (t == nullptr)
            return;

        // Channel 1 at velocity 110. The last flag has the engine release the note by itself, so
        // no note-off is sent from here.
        t->playGuideNote (note, 1, 110, true, false, true);
        if (deviceView != nullptr)
            for (auto* box : deviceView->pluginBoxes)
                if (box != nullptr)
                    box->flashPad (note);
        // The piano roll flashes its row when it shows this same track, whereas the loop above
        // offers the note to every box in the device view.
        if (pianoRoll != nullptr && pianoRollOnTrack (t))
            pianoRoll->flashRow (note);
    };

    // Loading and clearing run after the click: the kit is read when the call runs.
    view.onLoadFile = [safe, trackRef] (int note, const juce::String& path)
    {
        juce::MessageManager::callAsync ([safe, trackRef, note, path]
        {
            // The track is resolved inside the message, since it may have been removed after the
            // click.
            auto* t = liveTrack (trackRef);
            if (safe == nullptr || safe->getEdit() == nullptr || t == nullptr)
                return;

            auto* args = new juce::DynamicObject();
            args->setProperty ("track", t->getName());
            args->setProperty ("note", note);
            args->setProperty ("path", path);
            // padLoadCommand chooses the key from the pad's state at this moment. The var takes
            // shared ownership of the raw args object, so nothing here deletes it.
            safe->invokeChecked (dawcmd::idForKey (dawcore::instrumentops::padLoadCommand (*t, note)), juce::var (args));
        });
    };

    view.onClearPad = [safe, trackRef] (int note)
    {
        juce::MessageManager::callAsync ([safe, trackRef, note]
        {
            auto* t = liveTrack (trackRef);
            if (safe == nullptr || safe->getEdit() == nullptr || t == nullptr)
                return;

            auto* args = new juce::DynamicObject();
            args->setProperty ("track", t->getName());
            args->setProperty ("note", note);
            // Clearing has one fixed command, so unlike loading it needs no look at the kit first.
            safe->invokeChecked (dawcmd::idForKey ("sampler.remove_sound"), juce::var (args));
        });
    };

    // The pad's editor opens after the click, on the track with the same item id, and only
    // while it still has the name it had at the click.
    view.onEditPad = [safe, trackRef] (int note)
    {
        auto* t = liveTrack (trackRef);
        if (t == nullptr)
            return;

        // The id and name are copied as strings while the track is known to be live, so the
        // message holds no track pointer and has to find the track again.
        juce::MessageManager::callAsync ([safe, id = t->itemID.toString(), name = t->getName(), note]
        {
            if (safe == nullptr || safe->getEdit() == nullptr)
                return;
            if (auto* back = safe->padEditorReturnTrack (id, name))
                safe->openPadEditor (*back, note);
        });
    };

    // Runs within the view's call, not as a posted message, and padSettingsCommand turns the
    // settings into one command for the pad.
    view.onSetPad = [this, trackRef] (int note, const juce::var& settings)
    {
        auto* t = liveTrack (trackRef);
        if (t == nullptr)
            return;

        const auto command = dawcore::instrumentops::padSettingsCommand (*t, note, settings);
        invokeChecked (dawcmd::idForKey (command.key), command.args);
    };

    // Routes the panel's file requests through launchFileChooser, so the window's own seam answers
    // these as well. If the window is gone, done is never called.
    view.chooserSeam = [safe] (const juce::String& title, const juce::String& patterns, std::function<void (const juce::File&)> done)
    {
        if (safe == nullptr)
            return;

        FileChooserRequest request;
        request.title = title;
        request.patterns = patterns;
        request.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
        safe->launchFileChooser (request, std::move (done));
    };
}

// Returns the reason for refusing, empty when there is none, and hands the sampler back through
// out. The session is dereferenced, so it must exist.
juce::String DawComponent::padSamplerFor (te::AudioTrack& track, int note, te::SimplerPlugin*& out)
{
    return dawcore::instrumentops::padSamplerFor (*session, track, note, out);
}

// Opens the editor when there is no refusal and a sampler was found. An empty refusal with a null
// sampler still ends in a status message, "can't edit that pad: it has no sampler".
void DawComponent::openPadEditor (te::AudioTrack& track, int note)
{
    te::SimplerPlugin* pad = nullptr;
    const auto refusal = padSamplerFor (track, note, pad);

    if (refusal.isEmpty() && pad != nullptr)
        openSimplerEditor (&track, pad, note);
    else
        setStatus ("can't edit that pad: " + (refusal.isNotEmpty() ? refusal : juce::String ("it has no sampler")), false, true);
}

// The counted pointer is captured by the chooser's callback, which keeps the track object alive
// while the dialog is open. The pad note then picks the command: 36 sends sampler.replace_sound
// with note 36, and -1 sends instrument.load_sample without a note. Note 0 counts as a pad.
void DawComponent::chooseSampleFor (juce::ReferenceCountedObjectPtr<te::AudioTrack> track, int padNote)
{
    if (track == nullptr)
        return;

    FileChooserRequest request;
    request.title = "Choose a sample";
    request.start = projectFolder;
    request.patterns = "*.wav;*.aiff;*.aif;*.flac;*.mp3;*.ogg";
    request.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

    juce::Component::SafePointer<DawComponent> safe (this);
    launchFileChooser (request, [safe, track, padNote] (const juce::File& file)
    {
        // A cancelled chooser yields an empty file, which does not exist, so cancelling ends here
        // without a command.
        if (safe == nullptr || safe->getEdit() == nullptr || ! file.existsAsFile())
            return;

        auto* args = new juce::DynamicObject();
        // The name is read when the file has been chosen, so a rename made while the dialog was
        // open is picked up.
        args->setProperty ("track", track->getName());
        args->setProperty ("path", file.getFullPathName());
        if (padNote >= 0)
            args->setProperty ("note", padNote);

        safe->invokeChecked (dawcmd::idForKey (padNote >= 0 ? "sampler.replace_sound" : "instrument.load_sample"), juce::var (args));
        safe->buildTrackUI();
    });
}

void DawComponent::launchFileChooser (const FileChooserRequest& request, std::function<void (const juce::File&)> done)
{
    // A set seam takes over the request and the callback completely: no dialog is made, and the
    // seam decides when done is called.
    if (chooserSeam)
    {
        chooserSeam (request, std::move (done));
        return;
    }

    // One chooser at a time: a new one replaces the last, which the window keeps until then so
    // that an editor closed while its chooser is open does not stop the load.
    chooserSlot = std::make_unique<juce::FileChooser> (request.title, request.start, request.patterns, true, false, nullptr);
    // done also runs when the user cancels, with an empty file, so each caller has to test the
    // file it gets. The chooser must stay in its slot until then, because destroying it would end
    // the dialog.
    chooserSlot->launchAsync (request.flags, [done = std::move (done)] (const juce::FileChooser& chooser)
    {
        done (chooser.getResult());
    });
}

// Serves both directions between kit and pad editor: opening a pad's editor after the click, and
// going back to the kit when that editor closes.
te::AudioTrack* DawComponent::padEditorReturnTrack (const juce::String& itemId, const juce::String& name) const
{
    return dawcore::instrumentops::trackWithIdAndName (edit.get(), itemId, name);
}
