/*
 * Works out which hosted plug-in of an edit was reading a mapped file that went away, and words
 * the messages about it. whoLostFiles lists the plug-ins with hostedExternals and then tries its
 * clues in turn: the plug-in's address, the bundle of the code that read, the lost path in the
 * saved states, and the drives that are gone. Searches of a state go through pluginStateNames,
 * which decodes it and hands the bytes to bytesHoldPath. The answer then goes, with the same
 * LostMapReadSeen, to lostFilesNotice and lostFilesText; the notice still asks the found plug-ins
 * for their names, so they must be alive then.
 */
#include "daw/plugins/PluginLostFiles.h"

#include "daw/platform/PluginBundles.h"
#include "engine/io/XmlReader.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/PluginIdentifiers.h"
#include "engine/model/PluginList.h"
#include "engine/model/Track.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/model/racks/RackType.h"
#include "engine/plugins/ExternalPlugin.h"

#include <algorithm>
#include <array>
#include <set>

namespace te = tracktion::engine;

namespace dawsession
{
namespace lost_files_detail
{
    const juce::String dash = juce::String::fromUTF8 (" \xe2\x80\x94 ");
    const juce::String ellipsis = juce::String::fromUTF8 ("\xe2\x80\xa6");
    constexpr int namesListed = 6;

    // "/Volumes/Samples" gives "Samples", and a text without a slash comes back whole. A trailing
    // slash would give an empty name.
    juce::String lastComponent (const juce::String& path)
    {
        return path.fromLastOccurrenceOf ("/", false, false);
    }

    juce::String quoted (const juce::String& s)   { return "\"" + s + "\""; }

    bool holds (const void* data, size_t size, const void* needle, size_t needleSize)
    {
        // An empty needle has to be refused: std::search finds it at the start of any data, so
        // every state would seem to name the path.
        if (needleSize == 0 || size < needleSize)
            return false;

        const auto* d = static_cast<const uint8_t*> (data);
        const auto* n = static_cast<const uint8_t*> (needle);
        return std::search (d, d + size, n, n + needleSize) != d + size;
    }

    juce::MemoryBlock utf16Bytes (const juce::String& path, bool bigEndian)
    {
        const auto wide = path.toUTF16();
        const auto* units = reinterpret_cast<const uint16_t*> (wide.getAddress());
        // sizeInBytes counts the terminating zero, which is left out here because a path inside a
        // state need not be followed by one.
        const auto count = wide.sizeInBytes() / 2 - 1;
        juce::MemoryBlock out (count * 2);
        auto* bytes = static_cast<uint8_t*> (out.getData());

        for (size_t i = 0; i < count; ++i)
        {
            // Splitting each unit by shifts keeps the result independent of the machine's own byte
            // order: "A" (0x0041) becomes 41 00, or 00 41 when bigEndian is set.
            bytes[2 * i]     = (uint8_t) (bigEndian ? units[i] >> 8 : units[i] & 0xff);
            bytes[2 * i + 1] = (uint8_t) (bigEndian ? units[i] & 0xff : units[i] >> 8);
        }

        return out;
    }

    juce::String percentEncoded (const juce::String& path)
    {
        juce::String out;

        // Goes over UTF-8 bytes, not characters, as file URLs do: a space becomes %20 and "é"
        // becomes %C3%A9. Slashes stay as they are.
        for (auto* p = path.toRawUTF8(); *p != 0; ++p)
        {
            const auto c = (unsigned char) *p;

            const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                                || c == '-' || c == '.' || c == '/' || c == '_' || c == '~';
            if (plain)
                out << (char) c;
            else
                out << "%" << juce::String::toHexString ((int) c).paddedLeft ('0', 2).toUpperCase();
        }

        return out;
    }

    /** Base64 as JUCE's VST3 host writes the state's children, else the standard alphabet. */
    juce::MemoryBlock decodeChild (const juce::String& text)
    {
        juce::MemoryBlock block;

        // JUCE's own form begins with a byte count and a dot. Standard Base64 has no dot, so it is
        // refused here and read below; text that neither reading accepts gives an empty block.
        if (block.fromBase64Encoding (text) && block.getSize() > 0)
            return block;

        juce::MemoryOutputStream out;
        return juce::Base64::convertFromBase64 (out, text) ? out.getMemoryBlock() : juce::MemoryBlock();
    }

    /** The stored state's bytes: standard Base64 read through a table, which is many times
        faster than the stream decoder on states of many kilobytes; any text that is not
        plain padded Base64 goes to the engine's own reading, so both agree. */
    juce::MemoryBlock decodeStoredState (const juce::String& text)
    {
        static const auto table = []
        {
            std::array<int8_t, 256> t {};
            t.fill (-1);
            const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
            for (int i = 0; i < 64; ++i)
                t[(uint8_t) alphabet[i]] = (int8_t) i;
            return t;
        }();

        const auto* chars = text.toRawUTF8();
        const auto count = text.getNumBytesAsUTF8();
        // Three bytes for every four characters plus three for a remainder, so the loop can write
        // without checking for room. Seven characters get 6 bytes, and their 42 bits fill only 5.
        juce::MemoryBlock out (count / 4 * 3 + 3);
        auto* bytes = static_cast<uint8_t*> (out.getData());
        uint32_t bits = 0;
        int held = 0;
        size_t written = 0, i = 0;

        for (; i < count && chars[i] != '='; ++i)
        {
            const auto value = table[(uint8_t) chars[i]];

            // A space, a line break or a non-ASCII byte ends up here. The whole text is then
            // decoded afresh, and the bytes written so far are dropped.
            if (value < 0)
                return te::ExternalPlugin::decodeState (text);

            bits = (bits << 6) | (uint32_t) value;
            held += 6;

            // Each character adds six bits, and a byte leaves once eight are held. In "TWFu" the
            // values 19 and 22 make 1238 with 12 bits held; shifted right by 4 that is 77, "M",
            // and the 4 bits left begin the next byte.
            if (held >= 8)
            {
                held -= 8;
                bytes[written++] = (uint8_t) (bits >> held);
            }
        }

        // Once padding has begun only padding may follow, and the length test below wants whole
        // groups of four.
        for (; i < count; ++i)
            if (chars[i] != '=')
                return te::ExternalPlugin::decodeState (text);

        if (count % 4 != 0)
            return te::ExternalPlugin::decodeState (text);

        // Cuts off the spare room, so that later searches see decoded bytes only: "TQ==" was given
        // 6 bytes and fills 1.
        out.setSize (written);
        return out;
    }

    juce::String squeezedLower (const juce::String& s)
    {
        return s.removeCharacters (" -_").toLowerCase();
    }

    // A loose match that ignores case, spaces, hyphens and underscores and lets either name
    // contain the other: "Big-Synth.component" fits a plug-in called "Big Synth 2", as "bigsynth"
    // is part of "bigsynth2". Empty names are ruled out first because any text contains the empty
    // one.
    bool nameMatch (te::ExternalPlugin& plugin, const juce::String& bundle)
    {
        const auto a = squeezedLower (juce::File (bundle).getFileNameWithoutExtension());
        const auto b = squeezedLower (plugin.getName());
        return a.isNotEmpty() && b.isNotEmpty() && (a == b || a.contains (b) || b.contains (a));
    }

    std::vector<HostedExternal> whoseStateNames (const std::vector<HostedExternal>& candidates, const juce::String& path)
    {
        std::vector<HostedExternal> hits;
        for (auto& c : candidates)
            if (pluginStateNames (*c.plugin, path))
                hits.push_back (c);
        return hits;
    }

    /** Narrows the gone drives to those the one found plug-in's state names. */
    void narrowDrives (LostFilesWho& who, const LostMapReadSeen& seen)
    {
        if (who.plugins.size() != 1 || seen.drivesGone.size() < 2)
            return;

        const auto named = drivesTheirSettingsName (who.plugins, seen.drivesGone);

        // When the state names none of the drives nothing is ruled out, so all stay in question.
        // One named out of three becomes the drive; two named leave a shorter list.
        if (named.isEmpty())
            who.drives = seen.drivesGone;
        else if (named.size() == 1)
            who.drive = named[0];
        else
            who.drives = named;
    }

    /** Each found plug-in as its name, " on " and its place; six at most, then "…". */
    juce::StringArray nameEntries (const std::vector<HostedExternal>& plugins)
    {
        juce::StringArray entries;

        for (auto& p : plugins)
        {
            // With eight plug-ins the list has seven entries, the ellipsis last, so namesList ends
            // it with " and …".
            if (entries.size() == namesListed)
            {
                entries.add (ellipsis);
                break;
            }
            entries.add (p.plugin->getName() + " on " + p.where);
        }

        return entries;
    }

    /** "A on x", "A on x and B on y", "A on x, B on y and C on z". */
    juce::String namesList (const std::vector<HostedExternal>& plugins)
    {
        const auto entries = nameEntries (plugins);

        if (entries.size() < 2)
            return entries.joinIntoString ({});

        return entries.joinIntoString (", ", 0, entries.size() - 1) + " and " + entries[entries.size() - 1];
    }

    juce::String driveNameOf (const LostMapReadSeen& seen, const LostFilesWho& who)
    {
        // A drive known from the read itself goes before one worked out from the settings; with
        // neither the name is empty.
        const auto drive = seen.driveGone && seen.drive.isNotEmpty() ? seen.drive : who.drive;
        return lastComponent (drive);
    }

    void walkPlugins (const juce::Array<te::Plugin*>& plugins, const juce::String& where,
                      std::set<const te::RackType*>& racksSeen, std::vector<HostedExternal>& out)
    {
        for (auto* plugin : plugins)
        {
            if (auto* external = dynamic_cast<te::ExternalPlugin*> (plugin))
            {
                out.push_back ({ external, where });
            }
            else if (auto* rack = dynamic_cast<te::RackInstance*> (plugin))
            {
                // A rack type used in several places lists its plug-ins once, at the first.
                auto type = rack->getRackType();

                // The type is noted before its plug-ins are walked, so a rack that is reached
                // again from inside itself is not entered twice and the recursion ends.
                if (type != nullptr && racksSeen.insert (type.get()).second)
                    walkPlugins (type->getPlugins(), where + " (rack " + type->getName() + ")", racksSeen, out);
            }
        }
    }
}

std::vector<HostedExternal> hostedExternals (te::Edit& edit)
{
    using namespace lost_files_detail;
    std::vector<HostedExternal> out;
    // One set serves the whole edit. A rack used on a track and on the master is listed under the
    // track, because the tracks are walked first.
    std::set<const te::RackType*> racksSeen;

    for (auto* track : te::getAudioTracks (edit))
        walkPlugins (track->pluginList.getPlugins(), track->getName(), racksSeen, out);

    walkPlugins (edit.getMasterPluginList().getPlugins(), "the master", racksSeen, out);
    return out;
}

// Tries the spellings a state may use for a path: UTF-8 as it stands, percent-encoded, then UTF-16
// in both byte orders. The comparison is exact, case included, but a match may be part of a longer
// path: "/a/kick" is also found in "/a/kick2".
bool bytesHoldPath (const void* data, size_t size, const juce::String& path)
{
    using namespace lost_files_detail;

    if (data == nullptr || size == 0 || path.isEmpty())
        return false;

    const auto* utf8 = path.toRawUTF8();
    const auto utf8Size = std::strlen (utf8);

    if (holds (data, size, utf8, utf8Size))
        return true;

    const auto percent = percentEncoded (path);

    // A path of plain characters encodes to itself and has been searched for already.
    if (percent != path && holds (data, size, percent.toRawUTF8(), std::strlen (percent.toRawUTF8())))
        return true;

    for (bool bigEndian : { false, true })
    {
        const auto wide = utf16Bytes (path, bigEndian);

        if (holds (data, size, wide.getData(), wide.getSize()))
            return true;
    }

    return false;
}

bool pluginStateNames (te::ExternalPlugin& plugin, const juce::String& path)
{
    using namespace lost_files_detail;
    const auto state = decodeStoredState (plugin.state[te::IDs::pluginState].toString());

    if (state.getSize() == 0 || path.isEmpty())
        return false;

    // On macOS /var, /tmp and /etc are links into /private, so a state may hold the short form of
    // the path seen: "/private/tmp/a.wav" is also looked for as "/tmp/a.wav".
    juce::StringArray forms { path };

    for (auto* root : { "/private/var/", "/private/tmp/", "/private/etc/" })
        if (path.startsWith (root))
            forms.add (path.substring ((int) std::strlen ("/private")));

    for (auto& form : forms)
    {
        if (bytesHoldPath (state.getData(), state.getSize(), form))
            return true;

        // A state may also be XML whose children carry Base64 of their own. A path in there does
        // not show in the outer bytes, so each child is decoded and searched by itself.
        if (auto xml = te::readXmlFromBinary (state.getData(), state.getSize()))
            for (auto* child : xml->getChildIterator())
            {
                const auto bytes = decodeChild (child->getAllSubText().trim());

                if (bytesHoldPath (bytes.getData(), bytes.getSize(), form))
                    return true;
            }
    }

    return false;
}

bool pluginIsOfBundle (te::ExternalPlugin& plugin, const juce::String& bundle, const juce::String& file)
{
    using namespace lost_files_detail;

    if (bundle.isEmpty())
        return false;

    const auto format = plugin.getPluginFormatName();

    // An LV2's identifier is its URI, not a path: like an Audio Unit it is known by its
    // components, and without any (always, here) by its name.
    if (format.equalsIgnoreCase ("AudioUnit") || format.equalsIgnoreCase ("LV2"))
    {
        // With bundle and lost file on the same volume, the bundle may have gone with the drive,
        // so the name decides and its components are not asked for.
        // "/Volumes/Samples/Synth.component" and "/Volumes/Samples/kick.wav" both give "Samples".
        if (bundle.startsWith ("/Volumes/") && file.startsWith ("/Volumes/")
             && bundle.fromFirstOccurrenceOf ("/Volumes/", false, false).upToFirstOccurrenceOf ("/", false, false)
                  == file.fromFirstOccurrenceOf ("/Volumes/", false, false).upToFirstOccurrenceOf ("/", false, false))
            return nameMatch (plugin, bundle);

        const auto components = audioComponentsOfBundle (bundle);

        if (components.isEmpty())
            return nameMatch (plugin, bundle);

        // Keeps what follows the last slash, the part that is compared with the bundle's
        // components. Spaces are ignored in a second comparison, since component codes can be
        // padded with them.
        const auto id = plugin.getPluginDescription().fileOrIdentifier.fromLastOccurrenceOf ("/", false, false);

        for (auto& c : components)
            if (id == c || id.removeCharacters (" ") == c.removeCharacters (" "))
                return true;

        // Once the bundle's components are known they decide alone: a similar name does not make
        // up for a missing match.
        return false;
    }

    const auto id = plugin.getPluginDescription().fileOrIdentifier;

    // An empty identifier would turn into the prefix "/" below and match any absolute path.
    if (id.isEmpty())
        return false;

    // Either path may lie inside the other. The added slash keeps the match to whole folder names,
    // so "/x/Synth.vst3" does not take in "/x/Synth.vst30".
    return bundle.equalsIgnoreCase (id)
        || bundle.startsWithIgnoreCase (id + "/")
        || id.startsWithIgnoreCase (bundle + "/");
}

juce::StringArray drivesTheirSettingsName (const std::vector<HostedExternal>& externals, const juce::StringArray& drives)
{
    juce::StringArray named;

    // The slash after the drive keeps "/Volumes/Samples" from being found in "/Volumes/Samples
    // 2/kick.wav". The first plug-in that names a drive is enough, so a drive is added once and
    // the order of drives is kept.
    for (auto& drive : drives)
        for (auto& e : externals)
            if (pluginStateNames (*e.plugin, drive + "/"))
            {
                named.add (drive);
                break;
            }

    return named;
}

juce::String drivesListed (const juce::StringArray& drives)
{
    using namespace lost_files_detail;
    juce::StringArray names;

    for (auto& d : drives)
        names.add (quoted (lastComponent (d)));

    if (names.size() < 2)
        return names.joinIntoString ({});

    // "/Volumes/A", "/Volumes/B" and "/Volumes/C" read as "A", "B" or "C", each in its quotes.
    return names.joinIntoString (", ", 0, names.size() - 1) + " or " + names[names.size() - 1];
}

LostFilesWho whoLostFiles (te::Edit& edit, const LostMapReadSeen& seen)
{
    using namespace lost_files_detail;
    LostFilesWho who;
    const auto hosted = hostedExternals (edit);

    if (seen.pluginId != 0)
    {
        // The id is an address used as a number and never followed. The cast to te::Plugin*
        // matters, because a base class may sit at another address than the object that holds it.
        for (auto& h : hosted)
            if ((unsigned long long) reinterpret_cast<std::uintptr_t> (static_cast<te::Plugin*> (h.plugin)) == seen.pluginId)
                who.plugins.push_back (h);

        who.identified = ! who.plugins.empty();
        // A known id that matches nothing here belongs to a plug-in outside this edit, so no
        // weaker clue is tried.
        who.elsewhere = who.plugins.empty();
        narrowDrives (who, seen);
        return who;
    }

    for (auto& h : hosted)
        if (pluginIsOfBundle (*h.plugin, seen.bundle, seen.path))
            who.plugins.push_back (h);

    if (who.plugins.size() == 1)
    {
        who.identified = true;
        narrowDrives (who, seen);
        return who;
    }

    // Several plug-ins of the bundle limit the search to themselves; with none, all hosted ones
    // are searched. It is a copy, so who.plugins can be replaced below.
    const auto candidates = who.plugins.empty() ? hosted : who.plugins;

    if (seen.path.isNotEmpty())
        if (auto hits = whoseStateNames (candidates, seen.path); ! hits.empty())
        {
            who.plugins = std::move (hits);
            who.identified = who.byState = true;
            return who;
        }

    // Reached when no state names the file itself: naming anything on the lost drive then counts,
    // and byDrive makes the messages speak of the drive's files instead of one file.
    if (seen.driveGone && seen.drive.isNotEmpty())
        if (auto hits = whoseStateNames (candidates, seen.drive + "/"); ! hits.empty())
        {
            who.plugins = std::move (hits);
            who.identified = who.byDrive = true;
            return who;
        }

    if (seen.path.isEmpty() && seen.drivesGone.size() >= 2)
    {
        const auto named = drivesTheirSettingsName (candidates, seen.drivesGone);

        // No candidate names a drive, so all the gone drives are kept and who.plugins stays as the
        // bundle left it.
        if (named.isEmpty())
        {
            who.drives = seen.drivesGone;
            return who;
        }

        std::vector<HostedExternal> hits;
        // The inner break adds a plug-in once, even if its state names two of the drives.
        for (auto& c : candidates)
            for (auto& d : named)
                if (pluginStateNames (*c.plugin, d + "/"))
                {
                    hits.push_back (c);
                    break;
                }

        who.plugins = std::move (hits);

        // Only a single named drive settles the matter. With two or more, the plug-ins and drives
        // are passed on without setting identified.
        if (named.size() == 1)
        {
            who.drive = named[0];
            who.identified = who.byDrive = true;
        }
        else
        {
            who.drives = named;
        }
    }

    // Without a deciding clue who.plugins still holds the bundle's several matches, or nothing,
    // and lostFilesNotice words each case differently.
    return who;
}

juce::String lostFilesNotice (const LostMapReadSeen& seen, const LostFilesWho& who, const juce::String& activeText)
{
    using namespace lost_files_detail;
    const auto driveName = driveNameOf (seen, who);
    const auto file = seen.fileName;
    juce::String whatLost, why, comesBack;

    // Sets three pieces of the sentence from what is known, most exact first. "kick.wav" on the
    // drive "Samples" gives "a file it was reading (kick.wav)", "the drive "Samples" is no longer
    // connected" and "the drive".
    if (file.isNotEmpty())
    {
        whatLost = "a file it was reading (" + file + ")";
        why = driveName.isNotEmpty() ? "the drive " + quoted (driveName) + " is no longer connected"
                                     : juce::String ("a drive unplugged, or its samples moved");
        comesBack = driveName.isNotEmpty() ? "the drive" : "the file";
    }
    else if (driveName.isNotEmpty())
    {
        whatLost = "a file it was reading on the drive " + quoted (driveName);
        why = "it is no longer connected";
        comesBack = "the drive";
    }
    else if (who.drives.size() >= 2)
    {
        whatLost = "a file it was reading on one of the drives " + drivesListed (who.drives);
        why = "they are no longer connected";
        comesBack = "its drive";
    }
    else
    {
        whatLost = "files it was reading";
        why = "a drive unplugged, or its samples moved";
        comesBack = "the file";
    }

    const auto n = who.plugins.size();
    juce::String text = juce::String::fromUTF8 ("\xe2\x9a\xa0 ");

    // Comes before the tests on the count because a match by drive says nothing about one certain
    // file: the text speaks of the files on the drive, for one plug-in or several.
    if (who.byDrive && n >= 1 && driveName.isNotEmpty())
    {
        text << namesList (who.plugins) << " lost the files " << (n > 1 ? "they were" : "it was")
             << " reading on the drive " << quoted (driveName) << dash << "it is no longer connected. "
             << (n > 1 ? "They play" : "It plays") << " silence in their place; reload "
             << (n > 1 ? "them" : "the plug-in") << " once the drive is back";
    }
    else if (n == 1)
    {
        text << who.plugins[0].plugin->getName() << " on " << who.plugins[0].where << " lost " << whatLost << dash << why
             << ". It plays silence in its place; reload the plug-in once " << comesBack << " is back";
    }
    else if (n > 1 && who.byState)
    {
        // Here each listed plug-in has a state that names the file, so all are said to have lost
        // it; the next branch can only say that it was one of them.
        text << namesList (who.plugins) << " lost " << whatLost << dash << why
             << ". They play silence in its place; reload them once " << comesBack << " is back";
    }
    else if (n > 1)
    {
        text << "a hosted plug-in lost " << whatLost << dash << why << ". It is one of " << nameEntries (who.plugins).joinIntoString (", ")
             << ", which share the code that read it. It plays silence in its place; reload it once " << comesBack << " is back";
    }
    else
    {
        text << "a hosted plug-in lost " << whatLost << dash << why << dash
             << "it plays silence in its place. Reload it once " << comesBack << " is back";

        // With no plug-in to name, the bundle is the closer hint; the list of active plug-ins is
        // used only without it, and "(none)" would name nobody.
        if (seen.bundle.isNotEmpty())
            text << juce::String::fromUTF8 (" \xc2\xb7 the code that read it: ") << lastComponent (seen.bundle);
        else if (activeText.isNotEmpty() && activeText != "(none)")
            text << juce::String::fromUTF8 (" \xc2\xb7 hosted now: ") << activeText;
    }

    return text;
}

juce::String lostFilesText (const LostMapReadSeen& seen, const LostFilesWho& who)
{
    using namespace lost_files_detail;
    const auto driveName = driveNameOf (seen, who);

    // Keeps the notice's order: a match by drive goes before the file name, so both texts speak of
    // the same loss. The result is empty when neither a file nor a drive is known.
    if (who.byDrive && driveName.isNotEmpty())
        return "its files on the drive " + quoted (driveName);
    if (seen.fileName.isNotEmpty())
        return seen.fileName;
    if (driveName.isNotEmpty())
        return "a file on the drive " + quoted (driveName);
    if (who.drives.size() >= 2)
        return "a file on one of the drives " + drivesListed (who.drives);
    return {};
}

} // namespace dawsession
