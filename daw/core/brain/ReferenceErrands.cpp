// A reference track profiled against the mix, and the song transposed, by the brain.
#include "daw/core/brain/ReferenceErrands.h"

#include "daw/agent/BrainParams.h"
#include "daw/app/StoredIds.h"
#include "daw/core/Reference.h"
#include "daw/core/Session.h"
#include "daw/core/brain/MixApply.h"
#include "daw/core/export/ExportRun.h"
#include "daw/export/HeardMix.h"

#include "engine/io/OutsideText.h"
#include "engine/model/Edit.h"

#include <juce_events/juce_events.h>

namespace dawcore::referenceerrands
{
namespace
{
    // Decoded from UTF-8 explicitly, because a plain char string given to juce::String is expected
    // to be ASCII.
    const juce::String ellipsis = juce::String::fromUTF8 ("\xe2\x80\xa6");
}

// Answers true only when the errand was started. While something stands in the way the debt stays
// owed, so a later call can try again.
bool loadOwed (Session& session, bool& owed, bool settled)
{
    // Any non-empty value of the variable switches the automatic load off.
    const bool autobrainOff = tracktion::engine::environmentText ("PELVARON_DAW_NO_AUTOBRAIN", {}).isNotEmpty();

    if (! owed || ! settled || session.edit() == nullptr || session.errands().isRunning() || session.exportRun().running.load()
         || session.rendering() || autobrainOff)
        return false;

    // Cleared before the file is looked for, so a missing file is reported once and not on every
    // later call.
    owed = false;
    const juce::File file (session.turnInputs().referencePath);

    if (file.existsAsFile())
    {
        reference::setLoading (session.loadedReference());
        session.host().referenceLoading();
        return session.startErrand ("reference");
    }

    session.host().statusNow (goneWords (file));
    return false;
}

juce::String goneWords (const juce::File& file)
{
    auto shown = file.getFullPathName();
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName();

    // The added slash stops a mere shared beginning from matching: with home "/home/user",
    // "/home/user/ref.wav" becomes "~/ref.wav" while "/home/user2/ref.wav" stays whole.
    if (home.isNotEmpty() && (shown == home || shown.startsWith (home + "/")))
        shown = "~" + shown.substring (home.length());

    return "the project's reference " + file.getFileName() + " is not where it was (" + shown
           + ") - load it again with the reference window";
}

void runReference (Session& session)
{
    auto& brain = session.brain().client();
    auto* edit = session.edit();
    auto& exportRun = session.exportRun();
    const auto path = session.turnInputs().referencePath;

    session.host().status ("profiling reference" + ellipsis);

    // Compared with the mix as it plays, rendered through every device.
    const auto heard = dawexport::heardMixFile (&session);
    // False without an edit or while the session is already rendering; the request is sent all the
    // same, with that flag.
    const bool rendered = edit != nullptr && ! session.rendering()
                          && dawexport::renderHeardMix (session.engine(), *edit, exportRun.running, exportRun.cancel, heard);
    const auto reply = brain.request ("reference", dawexport::withHeardMix (dawagent::brainParams ({ { "path", path } }), heard, rendered),
                                      60000);
    // The rendered file serves this one request, so it goes whether or not the brain answered.
    heard.deleteFile();

    // The result is handed to the message thread. The session is held weakly since it may be gone
    // by then, and the error and path are copied now because later requests can change them.
    juce::MessageManager::callAsync ([weak = juce::WeakReference<Session> (&session), reply, error = brain.lastError, path]
    {
        if (auto* s = weak.get(); s != nullptr && s->edit() != nullptr)
            takeMatch (*s, reply, error, path);
    });
}

void takeMatch (Session& session, const juce::var& reply, const juce::String& error, const juce::String& path)
{
    // The match plays and names the file that was analysed, also when the brain left it out.
    auto match = reply;

    // Copies of a juce var share one object, so the path added here shows in the reply too. A
    // reply that is no object has nothing to add to and passes through.
    if (auto* o = match.getDynamicObject(); o != nullptr && ! o->hasProperty ("path") && path.isNotEmpty())
        o->setProperty ("path", path);

    const bool loaded = reply.isObject() && (bool) reply.getProperty ("ok", false);

    // A failed load also drops the stored path, but only when it names this same file.
    if (loaded)
        rememberReference (session, path);
    else
        forgetReference (session, path);

    // An answer without "ok" explains itself through its "error"; with no answer object the link's
    // error is used.
    const auto why = reply.isObject() ? reply.getProperty ("error", "the brain could not read it").toString() : error;
    reference::showMatch (session, match, loaded ? juce::String ("reference loaded") : "reference failed: " + why);
}

void rememberReference (Session& session, const juce::String& path)
{
    auto* edit = session.edit();

    if (edit == nullptr || path.isEmpty())
        return;

    const juce::File file (path);
    const auto folder = session.folder();
    // A file inside the session's folder is stored relative to it, so the reference still resolves
    // after the folder is moved: "refs/a.wav" instead of the full path.
    const auto stored = file.isAChildOf (folder) ? file.getRelativePathFrom (folder) : file.getFullPathName();

    // Loading the same reference again must not mark the edit as changed.
    if (edit->state[storedids::referencePath].toString() == stored)
        return;

    // Written without the undo manager, so undo does not touch it; the edit is therefore marked as
    // changed by hand.
    edit->state.setProperty (storedids::referencePath, stored, nullptr);
    edit->markAsChanged();
}

void forgetReference (Session& session, const juce::String& path)
{
    auto* edit = session.edit();

    if (edit == nullptr || path.isEmpty() || ! edit->state.hasProperty (storedids::referencePath))
        return;

    const auto stored = edit->state[storedids::referencePath].toString();
    const auto folder = session.folder();
    // Resolves the stored text back to a full path, the reverse of rememberReference, so that both
    // forms compare as files.
    const juce::File kept (juce::File::isAbsolutePath (stored) ? juce::File (stored) : folder.getChildFile (stored));

    // Another file failed than the one the project remembers, so the remembered one stays.
    if (kept != juce::File (path))
        return;

    edit->state.removeProperty (storedids::referencePath, nullptr);
    edit->markAsChanged();
}

void runTranspose (Session& session)
{
    auto& brain = session.brain().client();
    auto& host = session.host();

    host.status ("transposing" + ellipsis);
    const auto reply = brain.request ("transpose", dawagent::brainParams ({ { "tonic", session.turnInputs().transposeTonic } }), 60000);

    // Any object counts as success and is taken as a mix result, with "transposed" as the words
    // when the brain sends none; otherwise the session keeps its state and only the status
    // changes.
    if (reply.isObject())
        mixapply::take (session, reply, reply.getProperty ("message", "transposed").toString(), false, false, 0, {});
    else
        host.status ("transpose failed: " + brain.lastError);
}
}
