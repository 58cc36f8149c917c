/*
 * Decides whether a call may go on, is refused with a text, or is first put to the user. The
 * master checks work out from a command's key and arguments which chain entries it addresses, as
 * "type#occurrence", and compare their positions with that of the last limiter.
 * keepMasterLimiterTail guards a whole routing payload instead, answering with a merged copy
 * rather than a refusal. The path check resolves a text through canonicalPath before it compares
 * folders, and the last functions word the confirmation question. No state is kept between calls:
 * the caller hands in the chain, the folders and the recording flag.
 */
#include "daw/commands/checks/AgentGuards.h"
#include "engine/io/JsonWriter.h"
#include "engine/io/OutsideText.h"

#include <climits>
#include <cstdlib>
#include <string>

namespace agent_guards_detail
{
    // The dash is written as UTF-8 bytes, so this text has to be read through String::fromUTF8, as
    // agentMasterSafetyRefusal does; a juce::String made straight from a char pointer expects
    // ASCII.
    const char* const limiterText = "a limiter on the master is not the engineer's to change \xe2\x80\x94 only you can "
                                    "switch it off, remove it or move it";

    const char* const afterLimiterText = " sits after the master's limiter, and what sits after the limiter is the user's: "
                                         "the engineer does not set, switch, ride, modulate or remove a device there. In "
                                         "front of the limiter it can (the user can drag it there)";

    bool isOneOf (const juce::String& text, std::initializer_list<const char*> list)
    {
        for (auto* item : list)
            if (text == item)
                return true;

        return false;
    }

    // A missing argument comes out as an empty string, so callers test for empty and not for void.
    juce::String trimmedArg (const juce::var& args, const char* name)
    {
        return args.getProperty (name, {}).toString().trim();
    }

    bool isMaster (const juce::var& args, const char* name)
    {
        return trimmedArg (args, name) == "master";
    }

    /** A device address split into its type and occurrence ("comp#1" = comp, 1). */
    struct Address
    {
        juce::String type;
        // Counted from 0 among entries of the same type; an address without "#" means the first
        // one.
        int occurrence = 0;
    };

    Address parseAddress (const juce::String& text)
    {
        const auto trimmed = text.trim();
        Address a;
        a.type = trimmed.upToFirstOccurrenceOf ("#", false, false).trim();

        if (trimmed.containsChar ('#'))
            a.occurrence = trimmed.fromFirstOccurrenceOf ("#", false, false).getIntValue();

        return a;
    }

    /** The device part of a live target ("comp#1.threshold_db" = "comp#1"); empty for
        targets that are not device lanes. */
    juce::String deviceOfTarget (const juce::String& target)
    {
        // These prefixes are ruled out before the cut at the dot; otherwise "instrument.x" would
        // come out as a device called "instrument".
        if (! target.containsChar ('.') || target.startsWith ("plugin#") || target.startsWith ("macro:")
             || target.startsWith ("instrument."))
            return {};

        return target.upToFirstOccurrenceOf (".", false, false).trim();
    }

    /** The lane an automation command works on is the chain's fader ("gain.gain_db") when
        it names no lane or "volume". */
    bool lanesOnFader (const juce::var& args)
    {
        // "target" wins over "param"; the second is read only when the first is empty.
        auto lane = args.getProperty ("target", {}).toString();

        if (lane.isEmpty())
            lane = args.getProperty ("param", {}).toString();

        return lane.isEmpty() || lane == "volume";
    }

    /** The index of the chain entry an address names, or -1. */
    int entryIndexOf (const juce::Array<juce::var>& entries, const Address& address)
    {
        // Counts only entries of the wanted type. In [comp, limiter, comp], "comp#1" passes index
        // 0 while count goes from 0 to 1, then matches at index 2.
        int count = 0;

        for (int i = 0; i < entries.size(); ++i)
            if (entries.getReference (i).getProperty ("type", {}).toString() == address.type)
                if (count++ == address.occurrence)
                    return i;

        return -1;
    }

    /** The address of an entry by its type and occurrence in chain order. */
    juce::String addressOfEntry (const juce::Array<juce::var>& entries, int index)
    {
        // The reverse of entryIndexOf: index 2 of [eq, comp, eq] has one earlier "eq", so its
        // address is "eq#1". The first of a type is written without a number.
        const auto type = entries.getReference (index).getProperty ("type", {}).toString();
        int occurrence = 0;

        for (int i = 0; i < index; ++i)
            if (entries.getReference (i).getProperty ("type", {}).toString() == type)
                ++occurrence;

        return occurrence == 0 ? type : type + "#" + juce::String (occurrence);
    }

    /** The addresses a command changes on the master, in the order they are checked. */
    juce::StringArray addressesFor (const juce::String& key, const juce::var& args,
                                    const juce::Array<juce::var>& entries, int lastLimiter)
    {
        // Stays empty for a command that does not touch the master or is not listed below, and
        // agentPostLimiterRefusal then lets the call pass.
        juce::StringArray out;

        if (key == "device.enable" || key == "device.remove")
        {
            if (isMaster (args, "track"))
                out.add (trimmedArg (args, "device"));
        }
        else if (isOneOf (key, { "device.set", "automation.write", "automation.clear", "automation.set_curve",
                                 "modifier.add", "modifier.clear" }))
        {
            if (! isMaster (args, "track"))
                return out;

            // Both names are read, and both may add an address; a target that is no device lane
            // adds none.
            for (auto* name : { "target", "param" })
                if (auto device = deviceOfTarget (args.getProperty (name, {}).toString()); device.isNotEmpty())
                    out.add (device);

            // device.set can also carry several values at once, keyed by lane:
            // "comp#1.threshold_db" adds "comp#1". A name without a dot is taken whole.
            if (key == "device.set")
                if (auto* params = args.getProperty ("params", {}).getDynamicObject())
                    for (auto& p : params->getProperties())
                        out.add (p.name.toString().upToFirstOccurrenceOf (".", false, false).trim());

            // The fader counts as an entry of type "gain". It leads to a refusal only if such an
            // entry sits behind the limiter; with none in the chain the address matches nothing.
            if (key.startsWith ("automation.") && lanesOnFader (args))
                out.add ("gain");

            // Without a target every modulator of the chain goes, the user's among them.
            if (key == "modifier.clear" && args.getProperty ("target", {}).toString().isEmpty())
                for (int i = lastLimiter + 1; i < entries.size(); ++i)
                    out.add (addressOfEntry (entries, i));
        }
        else if (key == "device.move_to_track")
        {
            const auto from = trimmedArg (args, "from");

            // A copy leaves the master as it is; an empty "from" may be the focused master.
            if ((bool) args.getProperty ("copy", false) || (from.isNotEmpty() && from != "master"))
                return out;

            const auto type = trimmedArg (args, "type");
            const auto occVar = args.getProperty ("occ", {});
            // A missing "occ" becomes -1 and, like 0, leads to the bare type below, which
            // addresses the first occurrence.
            const int occ = occVar.isVoid() ? -1 : (int) occVar;

            // A bank moves whole: every band of it counts.
            if (type == "eq" || type == "dynamic_eq")
            {
                int n = 0;

                for (auto& entry : entries)
                    if (entry.getProperty ("type", {}).toString() == type)
                        out.add (n++ == 0 ? type : type + "#" + juce::String (n - 1));
            }
            else
            {
                out.add (occ > 0 ? type + "#" + juce::String (occ) : type);
            }
        }
        else if (key == "track.set_gain")
        {
            if (isMaster (args, "track"))
                out.add ("gain");
        }

        return out;
    }

    int lastLimiterIn (const juce::Array<juce::var>& entries)
    {
        // Searches from the end, since with several limiters the last one marks where the user's
        // part of the chain begins.
        for (int i = entries.size(); --i >= 0;)
            if (entries.getReference (i).getProperty ("type", {}).toString() == "limiter")
                return i;

        return -1;
    }

    juce::String joinPath (const std::string& folder, const juce::String& element)
    {
        // The root already ends in a slash, so joining it like other folders would give "//name".
        return folder == "/" ? "/" + element : tracktion::engine::textFromOutsideUtf8 (folder) + "/" + element;
    }

    bool insideFolder (const juce::File& path, const juce::File& folder)
    {
        // An unset folder contains nothing. Without this test, an absent second folder would be
        // resolved like a real one.
        if (folder.getFullPathName().isEmpty())
            return false;

        // The path handed in has its links resolved already, so the folder needs the same
        // treatment; a project reached through a link would otherwise not contain its own files.
        // The folder itself counts as inside.
        const auto canonicalFolder = dawcmd::canonicalPath (folder.getFullPathName(), folder);
        return path == canonicalFolder || path.isAChildOf (canonicalFolder);
    }

    juce::String shortened (const juce::String& text)
    {
        if (text.length() <= 120)
            return text;

        // Keeps both ends, so the start of a path and its file name stay readable. 56 + 3 + 56
        // makes 115 characters, while a text of exactly 120 is left whole.
        return text.substring (0, 56) + juce::String::fromUTF8 (" \xe2\x80\xa6 ") + text.substring (text.length() - 56);
    }
}

namespace dawcmd
{
using namespace agent_guards_detail;

juce::String agentMasterSafetyRefusal (const juce::String& key, const juce::var& args)
{
    const juce::String refusal = juce::String::fromUTF8 (limiterText);
    // Only the type is compared, so "limiter#1" is covered just as "limiter" is.
    const bool limiterOnMaster = isMaster (args, "track") && parseAddress (trimmedArg (args, "device")).type == "limiter";

    if (key == "device.enable" && limiterOnMaster)
    {
        const auto on = args.getProperty ("on", {});
        // Switching on passes only when "on" is given and true; a call that leaves it out is
        // refused like one that switches off.
        return ! on.isVoid() && (bool) on ? juce::String() : refusal;
    }

    if (key == "device.remove" && limiterOnMaster)
        return refusal;

    if (key == "device.move_to_track" && trimmedArg (args, "type") == "limiter")
    {
        // A copy leaves the master's limiter in place, so this is tested before the source track.
        if ((bool) args.getProperty ("copy", false))
            return {};

        const auto from = trimmedArg (args, "from");
        return from == "master" || from.isEmpty() ? refusal : juce::String();
    }

    return {};
}

int lastLimiterIndex (const juce::var& chain)
{
    const auto* entries = chain.getProperty ("entries", {}).getArray();
    return entries != nullptr ? lastLimiterIn (*entries) : -1;
}

juce::String agentPostLimiterRefusal (const juce::String& key, const juce::var& args, const juce::var& masterChain)
{
    const auto* entries = masterChain.getProperty ("entries", {}).getArray();
    const int lastLimiter = lastLimiterIndex (masterChain);

    // Without a limiter nothing lies behind it. This return also protects the dereference of
    // entries below.
    if (entries == nullptr || lastLimiter < 0)
        return {};

    for (const auto& text : addressesFor (key, args, *entries, lastLimiter))
    {
        const auto address = parseAddress (text);

        // The limiter itself is left to agentMasterSafetyRefusal, so setting one of its values is
        // not refused here.
        if (address.type.isEmpty() || address.type == "limiter")
            continue;

        // Chain order decides. In [comp, limiter, comp] the limiter is at 1: "comp" is found at 0
        // and passes, "comp#1" at 2 is refused. An address that matches no entry gives -1 and
        // passes too.
        if (entryIndexOf (*entries, address) > lastLimiter)
            return text.trim() + afterLimiterText;
    }

    return {};
}

bool movesPlayhead (int id)
{
    // These ids are the command numbers of the catalogue; a new command that moves the playhead
    // has to be added here, or agentTakeRefusal lets it through during a take.
    for (int playheadId : { 10754, 10755, 10810, 10923, 10924, 10925, 10926, 10963, 10964, 11104 })
        if (id == playheadId)
            return true;

    return false;
}

juce::String agentTakeRefusal (int commandId, bool recording)
{
    return recording && movesPlayhead (commandId) ? juce::String ("stop recording first - moving the playhead ends the take in progress")
                                                  : juce::String();
}

juce::var keepMasterLimiterTail (const juce::var& payload, const juce::var& userMasterChain)
{
    const int lastLimiter = lastLimiterIndex (userMasterChain);
    const auto given = payload.getProperty ("chains", {}).getProperty ("master", {});

    // The master chain may be an object with "entries" or a bare array; anything else counts as
    // not given.
    if (lastLimiter < 0 || ! (given.isObject() || given.isArray()))
        return payload;

    // This dereference relies on the return above: an index of 0 or more means that "entries" was
    // an array.
    const auto& userEntries = *userMasterChain["entries"].getArray();
    juce::StringArray keptUids;
    juce::Array<juce::var> tail;

    // Starts at the limiter itself, so its settings are the user's too. Entries are cloned so that
    // the result shares no objects with the user's chain.
    for (int i = lastLimiter; i < userEntries.size(); ++i)
    {
        tail.add (userEntries.getReference (i).clone());
        keptUids.addIfNotAlreadyThere (userEntries.getReference (i).getProperty ("uid", {}).toString());
    }

    // Entries without a uid put an empty string in the list. Left there, it would match every
    // payload entry that has no uid either, and those would be dropped.
    keptUids.removeEmptyStrings();

    // The payload's own view of the tail (its last limiter and after) gives way to the user's.
    juce::Array<juce::var> entries;
    const auto* asked = given.isArray() ? given.getArray() : given["entries"].getArray();

    if (asked != nullptr)
    {
        const int askedLimiter = lastLimiterIn (*asked);
        // User chain [eq A, limiter B, comp C], payload [eq D, comp C, limiter E, gain F]: end is
        // 2, D is taken, C is skipped because its uid is kept, E and F are cut off. With the tail
        // added the result is D, B, C. A payload without a limiter is read to its end.
        const int end = askedLimiter >= 0 ? askedLimiter : asked->size();

        for (int i = 0; i < end; ++i)
            if (! keptUids.contains (asked->getReference (i).getProperty ("uid", {}).toString()))
                entries.add (asked->getReference (i).clone());
    }

    entries.addArray (tail);

    // Works on a deep copy, so the caller's payload stays as it was. "chains" must be there, since
    // the master chain was found in it.
    auto result = payload.clone();
    auto* chains = result["chains"].getDynamicObject();

    // The chain goes back in the form it came in; for an object, the clone keeps its properties
    // other than "entries".
    if (given.isArray())
    {
        chains->setProperty ("master", entries);
    }
    else
    {
        auto master = given.clone();
        master.getDynamicObject()->setProperty ("entries", entries);
        chains->setProperty ("master", master);
    }

    return result;
}

bool isRemotePathArg (const juce::String& key, const juce::String& name)
{
    // Decided before the general list, so that "source" in other commands is not taken for a path.
    if (name == "source")
        return key == "slot.set_clip";

    return isOneOf (name, { "path", "paths", "dir", "into", "file", "files", "folder" });
}

juce::File canonicalPath (const juce::String& text, const juce::File& base)
{
    auto path = text.trim();
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName();

    // Only "~" alone or before a slash means the home folder; "~/a" becomes home + "/a". A name
    // such as "~old" is an ordinary relative path and is resolved under the base.
    if (path == "~" || path.startsWith ("~/"))
        path = home + path.substring (1);
    else if (! path.startsWith ("/"))
        path = base.getFullPathName() + "/" + path;

    // Element by element, so that a link met on the way is followed before a ".." after it.
    std::string current = "/";

    for (const auto& element : juce::StringArray::fromTokens (path, "/", {}))
    {
        if (element.isEmpty() || element == ".")
            continue;

        if (element == "..")
        {
            const auto slash = current.find_last_of ('/');
            // Drops the last element; at the root, or with one element left, the result is "/", so
            // ".." cannot climb higher. Because links were followed first, "/a/link/../b" with
            // link leading to "/x/y" gives "/x/b", not "/a/b".
            current = slash == 0 || slash == std::string::npos ? std::string ("/") : current.substr (0, slash);
            continue;
        }

        const auto next = joinPath (current, element).toStdString();
        char resolved[PATH_MAX];
        // realpath fails for an element that does not exist, such as a file still to be written;
        // the joined name is then kept and the walk goes on.
        current = ::realpath (next.c_str(), resolved) != nullptr ? std::string (resolved) : next;
    }

    return juce::File (tracktion::engine::textFromOutsideUtf8 (current));
}

juce::String remotePathRefusal (const juce::String& key, const juce::var& args,
                                const juce::File& projectFolder, const juce::File& openedFolder)
{
    auto* object = args.getDynamicObject();

    if (object == nullptr)
        return {};

    // An empty value passes, as it names no place. A relative one starts at the project folder:
    // with the project in /p/song, "../x.wav" becomes /p/x.wav, which passes only if the opened
    // folder contains it.
    const auto passes = [&] (const juce::var& value)
    {
        const auto text = value.toString().trim();

        if (text.isEmpty())
            return true;

        const auto path = canonicalPath (text, projectFolder);
        return insideFolder (path, projectFolder) || insideFolder (path, openedFolder);
    };

    for (auto& property : object->getProperties())
    {
        const auto name = property.name.toString();

        if (! isRemotePathArg (key, name))
            continue;

        bool ok = true;

        if (auto* list = property.value.getArray())
        {
            for (auto& element : *list)
                ok = ok && passes (element);
        }
        else
        {
            ok = passes (property.value);
        }

        // Stops at the first argument that fails, so the refusal names that one only.
        if (! ok)
            return "'" + key + "' was given '" + name + "' outside this project's folder (" + projectFolder.getFullPathName()
                 + "): remote control does not reach the rest of the disk";
    }

    return {};
}

bool agentConfirmFor (const juce::String& key, const juce::var& args)
{
    // Both conditions must hold; another track, or an output without the "ext:" prefix, raises no
    // question here.
    return key == "track.set_output" && args.getProperty ("track", {}).toString() == "master"
        && args.getProperty ("output", {}).toString().startsWith ("ext:");
}

bool exportRunsUnasked (const juce::String& key, const juce::var& args, const juce::File& projectFolder,
                        const juce::File& secondFolder, bool stemsPreference)
{
    if (key != "session.export")
        return false;

    const auto path = args.getProperty ("file", {}).toString();

    // Only a full path written without "." or ".." steps can go unasked; an empty or relative one
    // leads to the question.
    if (path.isEmpty() || ! path.startsWith ("/") || path.contains ("/..") || path.contains ("/./"))
        return false;

    const auto stems = args.getProperty ("stems", {});

    // A "stems" argument that is given overrules the preference, so an explicit false can still
    // run unasked when the preference is on.
    if (! stems.isVoid() ? (bool) stems : stemsPreference)
        return false;

    const juce::File file (path);

    // An export onto something that already exists is asked about, even inside the project.
    if (file.exists())
        return false;

    const auto inside = [&file] (const juce::File& folder)
    {
        // An unset folder must not count, so either one may be passed in empty.
        return folder.getFullPathName().isNotEmpty() && file.isAChildOf (folder);
    };

    return inside (projectFolder) || inside (secondFolder);
}

juce::String confirmValueText (const juce::var& value)
{
    // Tested first, since a bool var written as text would read "1" or "0".
    if (value.isBool())
        return (bool) value ? "yes" : "no";

    if (value.isObject() || value.isArray())
        return shortened (tracktion::engine::json::toString (value, true, 15));

    return shortened (value.toString());
}

juce::String confirmQuestion (const juce::String& title, const juce::String& key, const juce::var& args,
                              const juce::String& subject, const juce::StringArray& replacedNames)
{
    juce::String text = "The agent wants to " + title.toLowerCase()
                      + (subject.isNotEmpty() ? " \"" + subject + "\"" : juce::String()) + ".";

    juce::StringArray lines;

    if (auto* object = args.getDynamicObject())
    {
        for (auto& property : object->getProperties())
        {
            // Skipped before the count below, so this argument neither takes up a line nor brings
            // on the ellipsis.
            if (property.name.toString() == "confirm_only")
                continue;

            // Reached only when a further argument follows eight written lines: eight arguments
            // show in full, while ten show eight lines and then the ellipsis.
            if (lines.size() == 8)
            {
                lines.add (juce::String::fromUTF8 ("\xe2\x80\xa6"));
                break;
            }

            lines.add (property.name.toString() + ": " + confirmValueText (property.value));
        }
    }

    if (! lines.isEmpty())
        text << "\n\n" << lines.joinIntoString ("\n");

    // The chain of notes here is separate from the one about undo below, so a question can carry
    // both. replacedNames is read for the two pack commands alone.
    if (key == "rack.preset_save" || key == "instrument.preset_save")
        text << "\n\nThis replaces the preset already saved under that name.";
    else if (key == "instrument.preset_delete")
        text << "\n\nThe preset's file goes to the Trash.";
    else if (key == "pack.remove")
        text << "\n\nIts files go to the Trash.";
    else if (key == "pack.add" || key == "pack.multisample")
        text << "\n\nThis replaces what the pack already holds: " << replacedNames.joinIntoString (", ") << ".";

    // Closes the question in every case, as the final else catches the commands that have no
    // wording of their own.
    if (key == "project.import_track")
        text << "\n\nUndo takes each track it adds out again (one Ctrl+Z a track); the audio it copies into this "
                "project stays in the project's folder.";
    else if (key == "plugin.scan")
        text << "\n\nThis is not covered by undo: a scan loads every plug-in on this computer to read it, and changes "
                "nothing in the project.";
    else
        text << "\n\nThis is not covered by undo.";

    return text;
}
}
