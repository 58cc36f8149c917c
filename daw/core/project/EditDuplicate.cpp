// Copies of the project's edits: an edit item duplicated into a new one of the library, with
// its kept freeze renders and the brain state it had.
#include "daw/core/project/EditDuplicate.h"

#include "daw/commands/interpreter/Call.h"
#include "daw/core/Session.h"
#include "daw/core/export/ExportRun.h"
#include "daw/session/DawSaving.h"

#include "engine/io/SafeParse.h"
#include "engine/io/XmlWriter.h"
#include "engine/model/Edit.h"
#include "engine/model/projects/Project.h"

namespace te = tracktion::engine;

namespace dawcore::editcopies
{
// Main edit and null item both map to the project folder itself, so a caller with no item at hand
// still gets a folder. The path is only computed here; nothing is created on disk.
juce::File editBrainFolder (const juce::File& projectFolder, const te::ProjectItem::Ptr& editItem)
{
    if (editItem == nullptr || editItem->getSourceFile() == projectFolder.getChildFile ("session.tracktionedit"))
        return projectFolder;

    // Keyed by the item's id, not its name or file name, so two edits with the same name keep
    // separate folders.
    return projectFolder.getChildFile (".edits").getChildFile (editItem->getID().toStringSuitableForFilename());
}

juce::File brainFolderOfEditFile (const juce::File& projectFolder, const te::Project* library, const juce::File& editFile)
{
    // Tested before the library is looked at, so the main edit resolves even when `library` is
    // null.
    if (editFile == projectFolder.getChildFile ("session.tracktionedit"))
        return projectFolder;

    if (library != nullptr)
        for (auto* item : library->getAllProjectItems())
            if (item->isEdit() && item->getSourceFile() == editFile)
                return editBrainFolder (projectFolder, item);

    // An empty file means no edit item of the library matched, which a caller can tell apart from
    // the project folder returned for the main edit.
    return {};
}

juce::String fileNameFromName (const juce::String& name)
{
    // Separators become dashes first because createLegalFileName would drop them: "Mix 1/2" gives
    // "Mix 1-2", not "Mix 12". Then "a..b" gives "a-b".
    auto legal = juce::File::createLegalFileName (name.replaceCharacter ('/', '-').replaceCharacter ('\\', '-'))
                     .replace ("..", "-");
    legal = legal.trim();
    // A name of spaces only is empty after the trim and becomes "Edit", as does a lone ".".
    return legal.isEmpty() || legal == "." ? juce::String ("Edit") : legal;
}

void copyWaitingCoedits (Session& session, juce::Array<juce::var>& rows, juce::StringArray& renames)
{
    auto& link = session.brain();
    {
        // Queue and sent list are read under one lock, so an entry moving between them under that
        // lock is neither missed nor doubled. The scope ends before the renames are read.
        const juce::ScopedLock sl (link.coeditLock);
        rows = dawsession::coeditEntries (link.coeditQueue, link.coeditSent);
    }

    renames = session.errandQueues().owedRenames();
}

juce::var duplicateEdit (Session& session, te::Project& library, const te::ProjectItem::Ptr& item, const juce::String& asked,
                         bool agentTurn)
{
    using Call = dawcmd::Call;
    auto& host = session.host();
    const auto source = item->getSourceFile();

    if (! source.existsAsFile())
        return Call::fail ("edit's file is missing");

    const auto name = asked.isNotEmpty() ? asked : item->getName() + " copy";
    auto* edit = session.edit();
    // Later uses of `edit` rely on `live`, which is false when no edit is open.
    const bool live = edit != nullptr && edit->getProjectItemID() == item->getID();

    // Only the open edit is refused; any other is copied from its file, which a render of the open
    // edit does not involve.
    if (live && (host.exportRendering() || session.exportRun().inProgress() || edit->isRendering()))
        return Call::fail (juce::String::fromUTF8 ("an export is rendering this edit \xe2\x80\x94 duplicate it when the export has finished"));

    // The file is named after the name, made safe; the item keeps the name as given.
    const auto target = library.getDefaultDirectory().getNonexistentChildFile (fileNameFromName (name), ".tracktionedit", false);

    if (live)
    {
        // Plug-ins hold state outside the edit's tree until it is flushed, so the XML made next
        // would lack their latest settings.
        edit->flushState();
        auto xml = edit->state.createXml();
        if (xml == nullptr || ! te::xml::writeTo (*xml, target))
            return Call::fail ("could not write the copy");
    }
    else if (! source.copyFileTo (target))
    {
        return Call::fail ("could not copy the edit");
    }

    auto copy = library.createNewItem (target, te::ProjectItem::editItemType, name, {}, te::ProjectItem::Category::edit, true);
    if (copy == nullptr)
    {
        // Without its library item the file would be left behind as an orphan.
        target.deleteFile();
        return Call::fail ("could not register the duplicate");
    }

    // The copy is an edit of its own: its file carries its own id.
    if (auto state = te::safeParseXml (target))
    {
        // The id exists only once the item is registered, so the file, still naming the source, is
        // written a second time.
        state->setAttribute ("projectID", copy->getID().toString());
        te::xml::writeTo (*state, target);
    }

    copy->setLength (live ? edit->getLength().inSeconds() : item->getLength());

    const auto folder = session.folder();

    // Runs before the copy by id below, so the open edit's current renders are among those carried
    // over.
    if (live)
        dawsession::keepFreezeFiles (*edit, folder);
    dawsession::copyKeptFreezeFiles (folder, item->getID(), copy->getID());
    library.save();

    // The copy's brain folder starts from the source's, with the co-edits it has not heard
    // yet flushed first (not while an agent turn holds the errand thread).
    juce::Array<juce::var> rows;
    juce::StringArray renames;

    if (live)
    {
        if (! (agentTurn && session.errands().isRunning()))
            host.flushCoeditsNow (1500);

        // Read after the flush, so only what is still waiting goes along; for an edit that is not
        // open both lists stay empty.
        copyWaitingCoedits (session, rows, renames);
    }

    juce::String seedError;
    const bool seeded = dawsession::seedDuplicateBrain (editBrainFolder (folder, item), editBrainFolder (folder, copy), rows,
                                                        seedError, renames);
    host.libraryChanged (true);

    auto* reply = new juce::DynamicObject();
    reply->setProperty ("ok", true);
    reply->setProperty ("id", copy->getID().toString());
    reply->setProperty ("name", copy->getName());

    // The duplicate is already registered and saved by now, so a failed seeding adds a note while
    // "ok" stays true.
    if (! seeded)
    {
        const auto note = "the copy's mix state could not be carried over (" + seedError
                        + juce::String::fromUTF8 (") \xe2\x80\x94 its tracks register again as they are used");
        reply->setProperty ("note", note);
        host.statusNow (note);
    }

    return juce::var (reply);
}
}
