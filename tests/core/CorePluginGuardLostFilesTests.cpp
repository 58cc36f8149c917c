// Lost files of hosted plug-ins, on an edit with no window: draining the lost-map ring,
// finding who of an edit lost the file (by the running plug-in, its bundle, its saved state or
// a gone drive), and the notice.
#include "tests/support/PluginGuardRing.h"

#include "daw/app/LostFileMapGuard.h"
#include "daw/plugins/PluginFilesLost.h"
#include "daw/plugins/PluginLostFiles.h"
#include "daw/session/LostMapReads.h"

#include <dlfcn.h>

using namespace plugin_guard_tests;

namespace lost_files_tests
{
    /** An address inside a test plug-in's shared library. */
    inline unsigned long long addressInside (const juce::String& plugin)
    {
        // The library is not closed again, so it stays mapped and the address can still be traced
        // to its file when the ring is drained. A missing library or symbol gives 0, which callers
        // must check before using the address as a frame.
        const auto so = hosted_test::testPluginFile (plugin).getChildFile ("Contents/x86_64-linux/" + plugin + ".so");
        auto* handle = ::dlopen (so.getFullPathName().toRawUTF8(), RTLD_LAZY);
        auto* entry = handle != nullptr ? ::dlsym (handle, "GetPluginFactory") : nullptr;
        return (unsigned long long) reinterpret_cast<std::uintptr_t> (entry);
    }

    /** The stored state of a plug-in without an instance, as the bytes given. */
    inline void storeState (te::ExternalPlugin& p, const juce::MemoryBlock& bytes)
    {
        // The null undo manager keeps this write out of the edit's undo history.
        p.state.setProperty (te::IDs::pluginState, juce::Base64::toBase64 (bytes.getData(), bytes.getSize()), nullptr);
    }

    // The text's bytes without a terminating zero, so a path placed last in a state ends exactly
    // where the state ends.
    inline juce::MemoryBlock bytesOf (const juce::String& text)
    {
        return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    // Writes each unit byte by byte through shifts, so the result does not depend on the machine's
    // byte order: "a" (0x0061) becomes 61 00, or 00 61 when bigEndian. No byte order mark is
    // written. sizeInBytes counts the terminator, so the loop stops one unit early: "ab" has 3
    // units and 2 are copied.
    inline juce::MemoryBlock utf16 (const juce::String& text, bool bigEndian)
    {
        juce::MemoryBlock out;
        auto wide = text.toUTF16();
        auto* units = reinterpret_cast<const uint16_t*> (wide.getAddress());
        for (size_t i = 0; i + 1 < wide.sizeInBytes() / 2; ++i)
        {
            const uint8_t b[2] = { (uint8_t) (bigEndian ? units[i] >> 8 : units[i]), (uint8_t) (bigEndian ? units[i] : units[i] >> 8) };
            out.append (b, 2);
        }
        return out;
    }

    // The records seen, the notes of lost files and the ring are globals that outlive a test. They
    // are emptied both before and after each one, so that counts and indexes such as
    // g_lostMapReadsSeen[0] refer to this test's records alone.
    class CorePluginGuardLostFiles : public hosted_test::HostedTest
    {
    protected:
        void SetUp() override
        {
            HostedTest::SetUp();
            dawsession::g_lostMapReadsSeen.clear();
            dawguard::g_pluginFilesLost.clear();
            emptyLostMapRing();
        }

        // Runs after a failed ASSERT as well, so a test that stops halfway leaves no records for
        // the next. The globals are emptied first, while the base fixture is still set up.
        void TearDown() override
        {
            dawsession::g_lostMapReadsSeen.clear();
            dawguard::g_pluginFilesLost.clear();
            emptyLostMapRing();
            HostedTest::TearDown();
        }

        // The track name given here is the one the notices print after "on", as in "A on Keys".
        // The file is the plug-in's stored identifier: a bundle path for a VST3, or a URN for an
        // LV2.
        te::ExternalPlugin* gone (const juce::String& name, int trackIndex, const juce::String& trackName,
                                  const juce::String& format = "VST3", const juce::String& file = {})
        {
            return hostGonePlugin (*edit, trackOf (*edit, trackIndex, trackName), name, format, file);
        }
    };
}

using namespace lost_files_tests;

TEST_F (CorePluginGuardLostFiles, DrainingTakesCompleteRecordsOnceAndKeepsTheNewest64)
{
    const auto crashCode = addressInside ("QTestCrash");
    const auto gainCode = addressInside ("QTestGain");
    ASSERT_NE (crashCode, 0u);
    ASSERT_NE (gainCode, 0u);
    // An address in the test program itself, which lies in no plug-in bundle. As the first frame
    // it has to be passed over before the search reaches QTestCrash.
    const auto ownCode = (unsigned long long) reinterpret_cast<std::uintptr_t> (&addressInside);

    putRingRecord ("/media/u/S/kick.wav", 0, { ownCode, crashCode, gainCode });
    // A record claimed but not completed. It is left out of the drained count and the seen list,
    // yet the consumed counter moves past it, so it cannot hold up later records.
    putRingRecord ("/media/u/S/half.wav", 0, {}, false);
    // No path and no frame in a bundle, but a plug-in id: the record is still taken, with its
    // bundle left empty.
    putRingRecord ("", 42, { ownCode });

    EXPECT_EQ (dawsession::drainLostMapReads(), 2);
    EXPECT_EQ (crashreport::g_lostMapConsumed.load(), crashreport::g_lostMapClaimed.load());
    ASSERT_EQ (dawsession::g_lostMapReadsSeen.size(), 2u);

    const auto& first = dawsession::g_lostMapReadsSeen[0];
    EXPECT_EQ (first.fileName, "kick.wav");
    EXPECT_EQ (first.bundle, hosted_test::testPluginFile ("QTestCrash").getFullPathName()) << "the first frame in a bundle wins";
    EXPECT_FALSE (first.bundle.endsWith ("/"));
    EXPECT_EQ (dawsession::g_lostMapReadsSeen[1].pluginId, 42u);
    EXPECT_TRUE (dawsession::g_lostMapReadsSeen[1].bundle.isEmpty());
    // The unfinished record lay between these two in the ring, yet their numbers are consecutive:
    // seq counts the records taken, not the ring's slots.
    EXPECT_EQ (dawsession::g_lostMapReadsSeen[1].seq, first.seq + 1);

    // Nothing complete: the claimed count is consumed all the same.
    putRingRecord ("/a", 0, {}, false);
    EXPECT_EQ (dawsession::drainLostMapReads(), 0);
    EXPECT_EQ (crashreport::g_lostMapConsumed.load(), crashreport::g_lostMapClaimed.load());

    dawsession::g_lostMapReadsSeen.clear();
    // Five batches of 13 make 65 records, numbered 0 to 64. Draining after each batch keeps few of
    // them waiting in the ring at once, so the limit met here is that of the seen list: it holds
    // 64, and 0.wav, the oldest, drops out.
    for (int batch = 0; batch < 5; ++batch)
    {
        for (int i = 0; i < 13; ++i)
            putRingRecord ("/a/" + juce::String (batch * 13 + i) + ".wav", 0);
        dawsession::drainLostMapReads();
    }

    ASSERT_EQ (dawsession::g_lostMapReadsSeen.size(), 64u);
    EXPECT_EQ (dawsession::g_lostMapReadsSeen.front().fileName, "1.wav");
    EXPECT_EQ (dawsession::g_lostMapReadsSeen.back().fileName, "64.wav");
}

TEST_F (CorePluginGuardLostFiles, ABundlePathIsTakenUpToItsMarkerAndOnlyWhenItFits)
{
    // Builds a bundle path of exactly the given number of bytes. For 1023 that is one slash, 1017
    // letters and the 5 bytes of ".vst3".
    const auto longBundle = [] (int bytes)
    {
        const juce::String tail (".vst3");
        return "/" + juce::String::repeatedString ("d", bytes - 1 - tail.length()) + tail;
    };

    // The path is cut right after the bundle's extension. With both kinds in one path the .vst3
    // wins, although the .lv2 folder comes first, and a library outside any bundle gives an empty
    // text. A bundle of 1023 bytes plus its terminator just fills the 1024-byte buffer; one byte
    // more gives an empty result instead of a shortened path that would name some other folder.
    const struct { juce::String image; juce::String bundle; } cases[] = {
        { "/p/X.vst3/Contents/x86_64-linux/X.so", "/p/X.vst3" },
        { "/usr/lib/lv2/x.lv2/x.so", "/usr/lib/lv2/x.lv2" },
        { "/p/X.lv2/in/Y.vst3/Y.so", "/p/X.lv2/in/Y.vst3" },
        { "/usr/lib/x86_64-linux-gnu/libc.so.6", "" },
        { longBundle (1023) + "/Contents/x86_64-linux/X.so", longBundle (1023) },
        { longBundle (1024) + "/Contents/x86_64-linux/X.so", "" },
    };

    for (auto& c : cases)
    {
        char out[1024];
        EXPECT_EQ (juce::String::fromUTF8 (crashreport::bundleOfImage (c.image.toRawUTF8(), out)), c.bundle) << c.image.length();
    }
}

TEST_F (CorePluginGuardLostFiles, WhoLostItByTheRunningPluginOrItsBundle)
{
    auto* crash = hostTestPlugin (*edit, trackOf (*edit, 0, "Keys"), "QTestCrash");
    auto* gain = hostTestPlugin (*edit, trackOf (*edit, 1, "Bass"), "QTestGain");
    ASSERT_NE (crash, nullptr);
    ASSERT_NE (gain, nullptr);

    // The record is filled in by hand, without going through the ring. It has no bundle yet, and
    // neither plug-in was given kick.wav, so the id has to settle who lost the file.
    dawsession::LostMapReadSeen seen;
    seen.path = "/x/kick.wav";
    seen.fileName = "kick.wav";
    seen.pluginId = identityOf (crash);
    auto who = dawsession::whoLostFiles (*edit, seen);
    ASSERT_EQ (who.plugins.size(), 1u);
    EXPECT_EQ (who.plugins[0].plugin, crash);
    EXPECT_EQ (who.plugins[0].where, "Keys");
    EXPECT_TRUE (who.identified);
    EXPECT_FALSE (who.elsewhere);

    // A running plug-in of another edit: this edit has nothing to do.
    te::Engine otherEngine ("QuorvelGuardOther");
    // The engine is declared before the edit made from it, so the edit is destroyed first.
    auto otherEdit = render_graph_test::makeEdit (otherEngine, 1);
    // This edit hosts a QTestGain too, but an id that belongs to a plug-in running elsewhere ends
    // the search: the local one is not blamed for it.
    auto* foreign = hostTestPlugin (*otherEdit, trackOf (*otherEdit, 0, "Far"), "QTestGain");
    seen.pluginId = identityOf (foreign);
    who = dawsession::whoLostFiles (*edit, seen);
    EXPECT_TRUE (who.elsewhere);
    EXPECT_TRUE (who.plugins.empty());

    // Id 0 stands for no known plug-in, so the search moves on to the bundle. That match
    // identifies the plug-in without its saved state, hence byState stays false.
    seen.pluginId = 0;
    seen.bundle = hosted_test::testPluginFile ("QTestGain").getFullPathName();
    who = dawsession::whoLostFiles (*edit, seen);
    ASSERT_EQ (who.plugins.size(), 1u);
    EXPECT_EQ (who.plugins[0].plugin, gain);
    EXPECT_TRUE (who.identified);
    EXPECT_FALSE (who.byState);
}

TEST_F (CorePluginGuardLostFiles, ABundleMatchesAVst3ByPathAndAnLv2ByName)
{
    auto* crash = hostTestPlugin (*edit, trackOf (*edit, 0, "Keys"), "QTestCrash");
    // The LV2 is known by a URN and not by a path, so nothing but its name can be compared with
    // the bundle's folder.
    auto* hall = gone ("Dragonfly Hall", 1, "Bass", "LV2", "urn:dragonfly:hall");
    const auto bundle = hosted_test::testPluginFile ("QTestCrash").getFullPathName();

    // For the VST3, case is ignored, and both a folder inside the bundle and the folder that holds
    // it match. Comparison goes by whole folder names, so a bundle with "x" added does not match.
    // For the LV2, "Dragonfly Hall" matches dragonfly-hall and Dragonfly_Hall_Reverb: case and
    // separators do not count, and further words may follow. An empty bundle must match nobody, or
    // a record without one would blame every plug-in.
    const struct { te::ExternalPlugin* plugin; juce::String bundle; bool expected; } cases[] = {
        { crash, bundle, true },
        { crash, bundle.toUpperCase(), true },
        { crash, bundle + "/Contents/x86_64-linux", true },
        { crash, bundle.upToLastOccurrenceOf ("/", false, false), true },
        { crash, bundle + "x", false },
        { crash, "/x/QTestGain.vst3", false },
        { crash, "", false },
        { hall, "/usr/lib/lv2/dragonfly-hall.lv2", true },
        { hall, "/usr/lib/lv2/Dragonfly_Hall_Reverb.lv2", true },
        { hall, "/usr/lib/lv2/other.lv2", false },
        { hall, "", false },
    };

    for (auto& c : cases)
        EXPECT_EQ (dawsession::pluginIsOfBundle (*c.plugin, c.bundle, "/x/kick.wav"), c.expected) << c.bundle;
}

TEST_F (CorePluginGuardLostFiles, TheSavedStateNamesThePathInAnyOfItsEncodings)
{
    const juce::String spaced ("/media/u/My Samples/kick.wav");
    // Each row holds one file's path in another spelling. On macOS /var is a link to /private/var,
    // so a state may hold the shorter form of the path reported. The snare.wav row shares the
    // folder but not the file, so a common folder is not enough when the path is known.
    const struct { const char* what; juce::MemoryBlock state; juce::String path; bool expected; } cases[] = {
        { "UTF-8", bytesOf ("<s file=\"" + spaced + "\"/>"), spaced, true },
        { "percent-encoded", bytesOf ("file:///media/u/My%20Samples/kick.wav"), spaced, true },
        { "without /private", bytesOf ("/var/folders/x/kick.wav"), "/private/var/folders/x/kick.wav", true },
        { "UTF-16 little-endian", utf16 ("x" + spaced, false), spaced, true },
        { "UTF-16 big-endian", utf16 (spaced, true), spaced, true },
        { "another file", bytesOf ("/media/u/My Samples/snare.wav"), spaced, false },
        { "nothing stored", {}, spaced, false },
    };

    auto* sampler = gone ("Sampler", 0, "Keys");

    for (auto& c : cases)
    {
        storeState (*sampler, c.state);
        EXPECT_EQ (dawsession::pluginStateNames (*sampler, c.path), c.expected) << c.what;
    }

    // The path at the very end of states of every length modulo three: the padding is read.
    for (int prefix = 0; prefix < 6; ++prefix)
    {
        // Base64 packs 3 bytes into 4 characters. The path has 28 bytes, so prefixes 0, 1 and 2
        // give 28, 29 and 30 bytes, which end in two, one and no padding characters; 3 to 5 repeat
        // the cycle. The prefix also shifts the path within the groups of three, so its encoded
        // characters differ each time and the state has to be decoded before it is searched.
        auto state = bytesOf (juce::String::repeatedString ("\x01", prefix));
        state.append (spaced.toRawUTF8(), spaced.getNumBytesAsUTF8());
        storeState (*sampler, state);
        EXPECT_TRUE (dawsession::pluginStateNames (*sampler, spaced)) << prefix;
    }

    // Missing data gives false even with a size of 4, and an empty path is found nowhere;
    // otherwise a record without a path would match every saved state.
    EXPECT_FALSE (dawsession::bytesHoldPath (nullptr, 4, spaced));
    EXPECT_FALSE (dawsession::bytesHoldPath ("abc", 3, {}));

    // A VST3's state: the plug-in's own chunk in Base64 inside the host's XML.
    auto* crash = hostTestPlugin (*edit, trackOf (*edit, 1, "Bass"), "QTestCrash");
    const auto kick = home().getChildFile ("My Samples/kick.wav");
    setMapFile (*crash, kick);
    // Writes the running instance's state into the edit's tree, so that the stored state names the
    // file just set.
    crash->flushPluginStateToValueTree();
    EXPECT_TRUE (dawsession::pluginStateNames (*crash, kick.getFullPathName()));
    EXPECT_FALSE (dawsession::pluginStateNames (*crash, home().getChildFile ("snare.wav").getFullPathName()));

    // Through whoLostFiles: no running plug-in, no bundle, the path in one state.
    dawsession::LostMapReadSeen seen;
    seen.path = kick.getFullPathName();
    seen.fileName = "kick.wav";
    const auto who = dawsession::whoLostFiles (*edit, seen);
    ASSERT_EQ (who.plugins.size(), 1u);
    EXPECT_EQ (who.plugins[0].plugin, crash);
    EXPECT_TRUE (who.identified);
    EXPECT_TRUE (who.byState);
}

TEST_F (CorePluginGuardLostFiles, GoneDrivesArePinnedOnThePluginsWhoseStateNamesThem)
{
    auto* a = gone ("A", 0, "Keys");
    auto* b = gone ("B", 1, "Bass");
    // Both states name the Samples drive, and B's names /mnt/Other as well. The cases below turn
    // on that difference.
    storeState (*a, bytesOf ("/media/u/Samples/kick.wav"));
    storeState (*b, bytesOf ("/media/u/Samples/bass.wav /mnt/Other/x.wav"));

    // One drive gone, the record without a path.
    dawsession::LostMapReadSeen one;
    // With no path to look for, the drive's folder is searched for in the states instead. No file
    // name is known either, so the notice speaks of "the files they were reading".
    one.drive = "/media/u/Samples";
    one.driveGone = true;
    auto who = dawsession::whoLostFiles (*edit, one);
    EXPECT_EQ (who.plugins.size(), 2u);
    EXPECT_TRUE (who.byDrive);
    EXPECT_TRUE (who.identified);
    EXPECT_EQ (dawsession::lostFilesNotice (one, who, "(none)"), juce::String::fromUTF8 (
        "\xe2\x9a\xa0 A on Keys and B on Bass lost the files they were reading on the drive \"Samples\" \xe2\x80\x94 "
        "it is no longer connected. They play silence in their place; reload them once the drive is back"));

    // Several drives may be gone at once, and the states decide which ones matter. In the first
    // row no state names /media/u/Gone, so one drive remains: it goes into drive, and byDrive is
    // set. In the second both are named, so both stay in drives and byDrive is false, though A and
    // B are still listed. In the third no state names either, so no plug-in is listed and both
    // drives are kept as possible ones.
    struct Case { juce::StringArray gone; juce::StringArray plugins; juce::String drive; juce::StringArray drives; bool byDrive; };
    const Case cases[] = {
        { { "/media/u/Samples", "/media/u/Gone" }, { "A", "B" }, "/media/u/Samples", {}, true },
        { { "/mnt/Other", "/media/u/Samples" }, { "A", "B" }, {}, { "/mnt/Other", "/media/u/Samples" }, false },
        { { "/mnt/X", "/mnt/Y" }, {}, {}, { "/mnt/X", "/mnt/Y" }, false },
    };

    for (auto& c : cases)
    {
        dawsession::LostMapReadSeen seen;
        seen.drivesGone = c.gone;
        who = dawsession::whoLostFiles (*edit, seen);
        juce::StringArray names;
        for (auto& p : who.plugins)
            names.add (p.plugin->getName());
        EXPECT_EQ (names, c.plugins) << c.gone.joinIntoString (",");
        EXPECT_EQ (who.drive, c.drive);
        EXPECT_EQ (who.drives, c.drives);
        EXPECT_EQ (who.byDrive, c.byDrive);
    }

    // Keeps the order of the drives asked about, not that of the plug-ins or their states, and
    // drops /mnt/X, which no state names.
    EXPECT_EQ (dawsession::drivesTheirSettingsName (dawsession::hostedExternals (*edit), { "/mnt/X", "/mnt/Other", "/media/u/Samples" }),
               juce::StringArray ("/mnt/Other", "/media/u/Samples"));
}

TEST_F (CorePluginGuardLostFiles, DrivesAreListedByTheirLastNames)
{
    // Just the last part of each path is shown, in quotes, with "or" before the last name. An
    // empty list gives an empty text.
    EXPECT_EQ (dawsession::drivesListed ({ "/media/u/A", "/media/u/B", "/mnt/C" }), "\"A\", \"B\" or \"C\"");
    EXPECT_EQ (dawsession::drivesListed ({ "/media/u/A", "/mnt/C" }), "\"A\" or \"C\"");
    EXPECT_EQ (dawsession::drivesListed ({ "/media/u/A" }), "\"A\"");
    EXPECT_EQ (dawsession::drivesListed ({}), "");
}

TEST_F (CorePluginGuardLostFiles, NotingFilesLostAppendsNewTextsAndAndsTheSharedFlag)
{
    // The addresses of three local integers serve as identities. No plug-in lies behind the cast
    // pointers, so noteFilesLost may store and compare them but must not follow them.
    int owner = 0, plugin = 0, instance = 0;
    auto* p = reinterpret_cast<const te::Plugin*> (&plugin);
    auto* i = reinterpret_cast<const juce::AudioPluginInstance*> (&instance);

    // The plug-in and instance together pick the record, so the first four calls share one. The
    // owner from the first call survives the null ones, the repeated kick.wav and the empty text
    // add nothing, and the single false turns sharedCode off for good, although a true follows.
    // The last call has a null instance and so opens a second record, which is kept even with no
    // file named.
    dawguard::noteFilesLost (&owner, p, i, "kick.wav", true);
    dawguard::noteFilesLost (nullptr, p, i, "kick.wav", true);
    dawguard::noteFilesLost (nullptr, p, i, "snare.wav", false);
    dawguard::noteFilesLost (nullptr, p, i, "", true);
    dawguard::noteFilesLost (&owner, p, nullptr, "", true);

    ASSERT_EQ (dawguard::g_pluginFilesLost.size(), 2u);
    EXPECT_EQ (dawguard::g_pluginFilesLost[0].owner, &owner);
    EXPECT_EQ (dawguard::g_pluginFilesLost[0].lost, juce::StringArray ("kick.wav", "snare.wav"));
    EXPECT_FALSE (dawguard::g_pluginFilesLost[0].sharedCode);
    EXPECT_TRUE (dawguard::g_pluginFilesLost[1].lost.isEmpty());
    EXPECT_TRUE (dawguard::g_pluginFilesLost[1].sharedCode);
}

TEST_F (CorePluginGuardLostFiles, TheNoticeIsWordedForWhatIsKnown)
{
    auto* crash = hostTestPlugin (*edit, trackOf (*edit, 0, "Keys"), "QTestCrash");
    ASSERT_NE (crash, nullptr);
    const auto warn = juce::String::fromUTF8 ("\xe2\x9a\xa0 ");
    const auto dash = juce::String::fromUTF8 (" \xe2\x80\x94 ");

    // The file is known but no drive is, so the notice offers both possible reasons and asks for a
    // reload once "the file" is back.
    dawsession::LostMapReadSeen kick;
    kick.path = "/home/u/kick.wav";
    kick.fileName = "kick.wav";
    dawsession::LostFilesWho one;
    one.plugins = { { crash, "Keys" } };
    one.identified = true;
    EXPECT_EQ (dawsession::lostFilesNotice (kick, one, "QTestCrash"),
               warn + "QTestCrash on Keys lost a file it was reading (kick.wav)" + dash
                 + "a drive unplugged, or its samples moved. It plays silence in its place; reload the plug-in once the file is back");

    // With driveGone set the reason is certain: the notice names the drive by its last folder and
    // waits for the drive, not the file. The short text from lostFilesText still gives the file
    // name, as that is known.
    auto onDrive = kick;
    onDrive.path = "/media/u/Samples/kick.wav";
    onDrive.drive = "/media/u/Samples";
    onDrive.driveGone = true;
    EXPECT_EQ (dawsession::lostFilesNotice (onDrive, one, "QTestCrash"),
               warn + "QTestCrash on Keys lost a file it was reading (kick.wav)" + dash
                 + "the drive \"Samples\" is no longer connected. It plays silence in its place; reload the plug-in once the drive is back");
    EXPECT_EQ (dawsession::lostFilesText (onDrive, one), "kick.wav");

    // With an empty record and nobody found, the notice cannot name a plug-in, so it ends with the
    // list of those hosted now, given as the third argument. The notices above leave that list out
    // because the plug-in is identified.
    EXPECT_EQ (dawsession::lostFilesNotice ({}, {}, "QTestGain, QTestCrash"),
               warn + "a hosted plug-in lost files it was reading" + dash + "a drive unplugged, or its samples moved" + dash
                 + "it plays silence in its place. Reload it once the file is back " + juce::String::fromUTF8 ("\xc2\xb7")
                 + " hosted now: QTestGain, QTestCrash");

    // The bundle is known but matched to nobody, so its last name is added at the very end, after
    // the hosted plug-ins.
    dawsession::LostMapReadSeen fromBundle;
    fromBundle.bundle = "/p/Shared.vst3";
    EXPECT_TRUE (dawsession::lostFilesNotice (fromBundle, {}, "QTestGain").endsWith (
        juce::String::fromUTF8 (" \xc2\xb7 the code that read it: Shared.vst3")));

    // The drives come from the search result, not from the record, which is empty here. The
    // "(none)" passed for the hosted plug-ins is left out of the notice.
    dawsession::LostMapReadSeen drives;
    dawsession::LostFilesWho several;
    several.drives = { "/media/u/A", "/mnt/B" };
    EXPECT_EQ (dawsession::lostFilesNotice (drives, several, "(none)"),
               warn + "a hosted plug-in lost a file it was reading on one of the drives \"A\" or \"B\"" + dash
                 + "they are no longer connected" + dash + "it plays silence in its place. Reload it once its drive is back");
    EXPECT_EQ (dawsession::lostFilesText (drives, several), "a file on one of the drives \"A\" or \"B\"");
}

TEST_F (CorePluginGuardLostFiles, SevenPluginsSharingABundleListSixThenAnEllipsis)
{
    // All seven are given the same bundle file, so the bundle fits each equally well. They are all
    // returned, but identified stays false because nothing tells which of them read the file.
    for (int i = 0; i < 7; ++i)
        gone ("S" + juce::String (i + 1), i, "T" + juce::String (i + 1), "VST3", "/p/Shared.vst3");

    dawsession::LostMapReadSeen seen;
    seen.bundle = "/p/Shared.vst3";
    const auto who = dawsession::whoLostFiles (*edit, seen);
    EXPECT_EQ (who.plugins.size(), 7u);
    EXPECT_FALSE (who.identified);

    // The limit of six applies to the wording alone: who still holds all seven, and the ellipsis
    // stands in for S7. The sentence says "one of", in keeping with identified being false.
    const auto notice = dawsession::lostFilesNotice (seen, who, "(none)");
    EXPECT_TRUE (notice.contains (juce::String::fromUTF8 (
        ". It is one of S1 on T1, S2 on T2, S3 on T3, S4 on T4, S5 on T5, S6 on T6, \xe2\x80\xa6, which share the code that read it."))) << notice;
    EXPECT_FALSE (notice.contains ("S7"));
}
