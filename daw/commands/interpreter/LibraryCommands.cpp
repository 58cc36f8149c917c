// The library, edit and project commands of the session window: importing a library item
// as a track or onto a pad, opening and duplicating the project's edits, and reaching into
// other project folders (look into one, bring a track or a chain over, switch to one).
// Library and edit changes are saved at once; work that leaves the open edit or needs the
// brain waits for the agent turn's end or runs as an errand. Adding, finding and removing
// items and making, renaming and deleting edits are the session's
// (daw/commands/core/LibrarySessionCommands.cpp), and so are the switch an edit's open makes
// and a DAWproject file's import (daw/commands/core/ProjectSessionCommands.cpp).
#include "daw/commands/interpreter/CommandCall.h"
#include "daw/commands/core/LibraryArgs.h"
#include "daw/session/DawAudioRefusal.h"
#include "daw/session/DawLibrary.h"
#include "daw/session/DawSaving.h"

#include "engine/model/AudioTrack.h"
#include "engine/io/SafeParse.h"
#include "engine/io/XmlWriter.h"

namespace te = tracktion::engine;

namespace library_commands_detail
{
    using Call = DawComponent::CommandCall;
    using namespace libraryargs;

    constexpr int editOpenId = 10843, slotSetClipId = 10814;

    /** The rule of the commands that leave the open edit or need the errand thread
        (SessionHost::errandWait); void when the command goes on now. */
    juce::var deferred (Call& call)
    {
        return call.host.errandWait (call);
    }

    /** A file name made from a name as given: no path separators, no "..", nothing a file
        name cannot hold. */
    juce::String fileNameFromName (const juce::String& name)
    {
        auto legal = juce::File::createLegalFileName (name.replaceCharacter ('/', '-').replaceCharacter ('\\', '-'))
                         .replace ("..", "-");
        legal = legal.trim();
        return legal.isEmpty() || legal == "." ? juce::String ("Edit") : legal;
    }

    juce::var libraryImport (Call& call)
    {
        auto* library = libraryOf (call);
        if (library == nullptr)
            return noLibrary();

        auto item = itemById (call, *library);
        if (item == nullptr)
            return Call::fail ("no library item " + call.strArg ("id"));

        const auto file = item->getSourceFile();
        if (! file.existsAsFile())
            return Call::fail ("library item's file is missing");

        const bool track = call.hasArg ("track"), scene = call.hasArg ("scene");
        const juce::String either ("library.import takes a track AND a scene (the pad to fill), or neither (the item becomes a new track) - ");

        if (track != scene)
            return Call::fail (either + (track ? "there is no scene" : "there is no track"));

        if (track)
        {
            auto* args = new juce::DynamicObject();
            args->setProperty ("track", call.args["track"]);
            args->setProperty ("scene", call.args.getProperty ("scene", -1));
            args->setProperty ("source", file.getFullPathName());
            if (call.hasArg ("length_beats"))
                args->setProperty ("length_beats", call.args["length_beats"]);
            return call.window.invokeCommand (slotSetClipId, juce::var (args));
        }

        // A new track of its own: the lane drop names it after the file and opens the "add
        // audio" step; register false makes it a stem the brain learns of by its engine facts.
        const bool registerIt = ! call.hasArg ("register") || (bool) call.args["register"];
        juce::var result;
        call.window.dropAudioClip (file, juce::String(), 0.0, false, ! registerIt, &result);

        if (! result.isObject())
        {
            const auto problem = dawsession::audioFileProblem (tracktion::engine::AudioFile (file));

            if (problem.isNotEmpty() && problem != dawsession::notReadableAudio)
                return Call::fail ("couldn't import \"" + item->getName() + "\" as a track (" + file.getFileName() + ": " + problem + ")");

            return Call::fail ("couldn't import \"" + item->getName() + "\" as a track (" + file.getFileName()
                               + " is not a readable audio file)");
        }

        auto* reply = result.getDynamicObject();
        reply->setProperty ("imported", item->getName());
        reply->setProperty ("file", file.getFullPathName());
        return result;
    }

    juce::var editOpen (Call& call)
    {
        auto [library, item, refusal] = editTarget (call);
        if (item == nullptr)
            return refusal;

        auto& window = call.window;
        const bool errandRuns = window.runThread.isThreadRunning();

        if (call.agentTurn && errandRuns)
            return call.queueAfterTurn();

        // A later open replaces one still waiting.
        auto& jobs = window.afterTurnJobs;
        jobs.erase (std::remove_if (jobs.begin(), jobs.end(), [] (const auto& job) { return job.commandId == editOpenId; }),
                    jobs.end());

        if (errandRuns && ! window.agentTurnBusy() && ! isOpenEdit (call, *item))
        {
            jobs.push_back ({ editOpenId, call.args.clone(), true });
            return Call::queuedReply (juce::String::fromUTF8 ("opens \xe2\x80\x9c") + item->getName()
                                      + juce::String::fromUTF8 ("\xe2\x80\x9d in a moment: ")
                                      + DawComponent::errandWords (window.currentErrand)
                                      + juce::String::fromUTF8 (" \xe2\x80\x94 the edit on screen stays the current one until then"));
        }

        return call.session.openEditItem (item);
    }

    juce::var editDuplicate (Call& call)
    {
        auto [library, item, refusal] = editTarget (call);
        if (item == nullptr)
            return refusal;

        const auto source = item->getSourceFile();
        if (! source.existsAsFile())
            return Call::fail ("edit's file is missing");

        auto& window = call.window;
        auto name = call.strArg ("name");
        if (name.isEmpty())
            name = item->getName() + " copy";

        auto* edit = call.edit();
        const bool live = edit != nullptr && isOpenEdit (call, *item);

        if (live && (window.exportRunning.load() || window.exportThread.isThreadRunning() || edit->isRendering()))
            return Call::fail (juce::String::fromUTF8 ("an export is rendering this edit \xe2\x80\x94 duplicate it when the export has finished"));

        // The file is named after the name, made safe; the item keeps the name as given.
        const auto target = library->getDefaultDirectory().getNonexistentChildFile (fileNameFromName (name), ".tracktionedit", false);

        if (live)
        {
            edit->flushState();
            auto xml = edit->state.createXml();
            if (xml == nullptr || ! tracktion::engine::xml::writeTo (*xml, target))
                return Call::fail ("could not write the copy");
        }
        else if (! source.copyFileTo (target))
        {
            return Call::fail ("could not copy the edit");
        }

        auto copy = library->createNewItem (target, te::ProjectItem::editItemType, name, {}, te::ProjectItem::Category::edit, true);
        if (copy == nullptr)
        {
            target.deleteFile();
            return Call::fail ("could not register the duplicate");
        }

        // The copy is an edit of its own: its file carries its own id.
        if (auto state = tracktion::engine::safeParseXml (target))
        {
            state->setAttribute ("projectID", copy->getID().toString());
            tracktion::engine::xml::writeTo (*state, target);
        }

        copy->setLength (live ? edit->getLength().inSeconds() : item->getLength());

        if (live)
            dawsession::keepFreezeFiles (*edit, window.getProjectFolder());
        dawsession::copyKeptFreezeFiles (window.getProjectFolder(), item->getID(), copy->getID());
        library->save();

        // The copy's brain folder starts from the source's, with the co-edits it has not
        // heard yet flushed first (not while an agent turn holds the errand thread).
        juce::Array<juce::var> rows;
        juce::StringArray renames;

        if (live)
        {
            if (! (call.agentTurn && window.runThread.isThreadRunning()))
                window.flushCoeditsNow (1500);

            call.copyWaitingCoedits (rows, renames);
        }

        juce::String seedError;
        const bool seeded = dawsession::seedDuplicateBrain (window.editBrainDir (item), window.editBrainDir (copy), rows,
                                                            seedError, renames);
        call.host.libraryChanged (true);
        auto reply = okWith ({ { "id", copy->getID().toString() }, { "name", copy->getName() } });

        if (! seeded)
        {
            const auto note = "the copy's mix state could not be carried over (" + seedError
                            + juce::String::fromUTF8 (") \xe2\x80\x94 its tracks register again as they are used");
            reply.getDynamicObject()->setProperty ("note", note);
            call.host.statusNow (note);
        }

        return reply;
    }

    //==============================================================================
    bool isFolderArg (Call& call, const char* name)
    {
        const auto dir = call.strArg (name);
        return juce::File::isAbsolutePath (dir) && juce::File (dir).isDirectory();
    }

    juce::var projectPeek (Call& call)
    {
        if (! isFolderArg (call, "dir"))
            return Call::fail ("project.peek needs a project folder");

        if (auto wait = deferred (call); ! wait.isVoid())
            return wait;

        call.window.peekDir = call.strArg ("dir");
        call.window.startAction ("project_peek");
        return okWith ({ { "started", true } });
    }

    juce::var projectImportTrack (Call& call)
    {
        const auto dir = call.strArg ("dir"), track = call.strArg ("track");
        if (dir.isEmpty() || track.isEmpty())
            return Call::fail ("project.import_track needs { dir, track }");

        if (auto wait = deferred (call); ! wait.isVoid())
            return wait;

        auto& window = call.window;
        window.importDir = dir;
        window.importTracks = juce::StringArray (track);
        window.importColours.clear();

        // A track of the project last looked into comes in with the colour the peek showed.
        if (dir == window.peekedDir)
            if (const auto colour = window.peekedColours.find (track); colour != window.peekedColours.end() && colour->second.isNotEmpty())
                window.importColours[track] = colour->second;

        window.startAction ("project_import");
        return okWith ({ { "started", true } });
    }

    juce::var projectSwitch (Call& call)
    {
        if (! isFolderArg (call, "dir"))
            return Call::fail ("project.switch needs a project folder");

        auto& window = call.window;
        if (window.onOpenProject == nullptr)
            return Call::fail ("switching unavailable");

        if (auto wait = deferred (call); ! wait.isVoid())
            return wait;

        const auto dir = call.strArg ("dir");
        const auto handOver = window.pendingHandOver;
        window.pendingHandOver.clear();
        juce::Component::SafePointer<DawComponent> safe (&window);

        juce::MessageManager::callAsync ([safe, dir, handOver]
        {
            if (auto* w = safe.getComponent())
            {
                if (handOver.isNotEmpty() && w->onPickProject != nullptr)
                    w->onPickProject (dir, handOver);
                else if (w->onOpenProject != nullptr)
                    w->onOpenProject (dir);
            }
        });

        return Call::ok();
    }

    juce::var projectImportChain (Call& call)
    {
        const auto dir = call.strArg ("dir"), track = call.strArg ("track"), onto = call.strArg ("onto");
        if (dir.isEmpty() || track.isEmpty() || onto.isEmpty())
            return Call::fail ("project.import_chain needs { dir, track, onto }");

        if (auto wait = deferred (call); ! wait.isVoid())
            return wait;

        auto& window = call.window;
        window.importDir = dir;
        window.importChainTrack = track;
        window.importChainOnto = onto;
        window.startAction ("project_import_chain");
        return okWith ({ { "started", true } });
    }
}

namespace dawcmd
{
void registerLibraryCases (CaseTable& table)
{
    using namespace library_commands_detail;
    table[10840] = libraryImport;
    table[10843] = editOpen;
    table[10846] = editDuplicate;
    table[10847] = projectPeek;
    table[10848] = projectImportTrack;
    table[10849] = projectSwitch;
    table[10850] = projectImportChain;
}
}
