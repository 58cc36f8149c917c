// The OSC remote of a headless session as a local sender drives it: oscsend's messages on
// 127.0.0.1 for the track, transport and "/cmd/" addresses, the OSC guard's refusals and status
// lines, and bundles (sent with JUCE's sender, since oscsend sends none) nested past the depth
// limit; and the bridge's socket.
#include "tests/support/CoreSessionFixture.h"

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/remote/OscBridge.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawTrackKinds.h"
#include "engine/devices/DeviceManager.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/playback/TransportControl.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "tests/support/FakeAudioDevice.h"
#include "tests/support/OscRemote.h"

#include <juce_osc/juce_osc.h>

#include <dirent.h>
#include <unistd.h>

namespace core_osc_bridge_tests
{
    namespace te = tracktion::engine;

    // A juce::String made straight from a char pointer takes the bytes as ASCII, so the long dash
    // in the expected messages has to be decoded as UTF-8.
    inline juce::String u8 (const char* text)  { return juce::String::fromUTF8 (text); }

    /** "Vox", "Kick" and "Bass" with their device chains, and the session's OSC remote on at a
        free port. */
    class CoreOscBridge : public qtest::SessionTest
    {
    protected:
        // The tracks are added in the order that gives Vox, Kick and Bass the OSC indexes 0, 1 and
        // 2. The bridge is checked last, so a test body starts with the remote on at the chosen
        // port.
        void SetUp() override
        {
            qtest::SessionTest::SetUp();

            // A fatal assertion in the base SetUp returns from that function alone. Without this
            // check the code below would go on with a session that may not exist.
            if (HasFatalFailure())
                return;

            if (! juce::File ("/usr/bin/oscsend").existsAsFile())
            {
                // In CI a missing tool is a failure, so the suite cannot pass there by skipping
                // its tests.
                if (juce::SystemStats::getEnvironmentVariable ("CI", {}) == "true")
                    FAIL() << "oscsend is missing (tools/setup.sh installs liblo-tools)";
                GTEST_SKIP() << "oscsend is missing (tools/setup.sh installs liblo-tools)";
            }

            setTrackCount (0);

            for (auto* name : { "Vox", "Kick", "Bass" })
                dawsession::addBlankAudioTrack (edit(), name, nullptr);

            port = qtest::freeUdpPort();
            ok ("osc.set", R"({"enabled":true,"port":)" + juce::String (port) + "}");
            ASSERT_TRUE (session->oscBridge() != nullptr && session->oscBridge()->getPort() == port);
        }

        // Counts the edit's audio tracks with the buses, whereas the index in an OSC address skips
        // buses. The two agree as long as no bus stands in front.
        te::AudioTrack& track (int index) { return *te::getAudioTracks (edit())[index]; }

        /** oscsend 127.0.0.1 port address [types values...]. */
        void send (const juce::StringArray& message)
        {
            juce::StringArray command { "/usr/bin/oscsend", "127.0.0.1", juce::String (port) };
            command.addArray (message);
            juce::ChildProcess child;
            ASSERT_TRUE (child.start (command));
            // The exit code means something once the process has ended. Zero says that oscsend
            // sent the message, not that the session handled it, which is why callers wait for the
            // marker.
            child.waitForProcessToFinish (5000);
            EXPECT_EQ (child.getExitCode(), 0u) << command.joinIntoString (" ");
        }

        int lineCount() const
        {
            const juce::ScopedLock sl (host.lock);
            return host.lines.size();
        }

        juce::StringArray linesSince (int from) const
        {
            const juce::ScopedLock sl (host.lock);
            juce::StringArray out;

            for (int i = from; i < host.lines.size(); ++i)
                out.add (host.lines[i]);

            return out;
        }

        /** The marker's line came after the first `from` lines: what was sent before it has
            been handled too. */
        bool settledSince (int from)
        {
            // The message loop runs during the wait, and linesSince takes the host's lock afresh
            // for each look, so lines can be added in between. After 10 seconds the wait gives up
            // and answers false.
            return qtest::pumpUntil ([&] { return linesSince (from).contains ("OSC: unknown command zz.settle"); }, 10000);
        }

        /** Sends the message, then a harmless marker, and waits until the marker ran; answers
            the status lines shown meanwhile. */
        juce::StringArray sendAndSettle (const juce::StringArray& message)
        {
            // Taken before sending, so the marker line of an earlier call cannot end the wait at
            // once.
            const int from = lineCount();
            send (message);
            send ({ "/cmd/zz.settle" });
            EXPECT_TRUE (settledSince (from)) << host.statusText();
            return linesSince (from);
        }

        // Reads the gain of the track's device chain, not its volume plugin. The chain has to
        // exist, as it does on the three tracks SetUp adds.
        float gainOf (int index)
        {
            return track (index).pluginList.findFirstPluginOfType<te::DeviceChainPlugin>()->getStemGainDb();
        }

        int port = -1;
    };
}

using namespace core_osc_bridge_tests;

TEST_F (CoreOscBridge, TrackAddressesSetLevelPanAndMuteOfTheCountedTracks)
{
    // The value is held to 0..1 and mapped as value * 66 - 60 dB: 0.5 gives -27, 2 is held to 1
    // and gives 6, -1 is held to 0 and gives -60. The rows build on each other: the last one
    // starts from -60, so reaching 6 shows that "x" was read as track 0.
    struct Case { juce::StringArray message; float gainDb; };
    const Case levels[] { { { "/track/0/volume", "f", "0.5" }, -27.0f }, { { "/track/0/volume", "i", "2" }, 6.0f },
                          { { "/track/0/volume", "f", "-1" }, -60.0f }, { { "/track/x/volume", "f", "1" }, 6.0f } };

    for (auto& c : levels)
    {
        sendAndSettle (c.message);
        EXPECT_NEAR (gainOf (0), c.gainDb, 0.01) << c.message.joinIntoString (" ");
    }

    // There is no track 7. A value of 0 would pull a wrongly chosen track down to -60 dB, so the
    // unchanged 6, 0 and 0 show that no other track was taken instead.
    sendAndSettle ({ "/track/7/volume", "f", "0" });
    EXPECT_NEAR (gainOf (0), 6.0f, 0.01);
    EXPECT_NEAR (gainOf (1), 0.0f, 0.01);
    EXPECT_NEAR (gainOf (2), 0.0f, 0.01);

    sendAndSettle ({ "/track/0/pan", "f", "1.7" });
    EXPECT_NEAR (track (0).getVolumePlugin()->getPan(), 1.0f, 0.001);

    // The switch lies between 0.49 and 0.5, and 0.5 itself mutes.
    sendAndSettle ({ "/track/0/mute", "f", "0.5" });
    EXPECT_TRUE (track (0).isMuted (false));
    sendAndSettle ({ "/track/0/mute", "f", "0.49" });
    EXPECT_FALSE (track (0).isMuted (false));

    // The old solo address is gone.
    sendAndSettle ({ "/track/1/solo", "f", "1" });
    EXPECT_FALSE (track (1).isSolo (false));
}

TEST_F (CoreOscBridge, TheResolverSkipsBusesAndReturns)
{
    auto& e = edit();
    e.ensureNumberOfAudioTracks (4);
    auto* bus = te::getAudioTracks (e)[3];
    bus->setName ("bus:Drums");
    // With the bus in front the two ways of counting differ: Vox is now 1 in the edit but still 0
    // for the remote.
    e.moveTrack (bus, te::TrackInsertPoint (*te::getAudioTracks (e)[0], true));
    ASSERT_EQ (te::getAudioTracks (e)[0]->getName(), "bus:Drums");

    // Three tracks count once the bus is left out, so index 3 is past the end. There, and below
    // zero, the answer is an empty name.
    const juce::String expected[] { "Vox", "Kick", "Bass", "" };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (dawsession::nonAgentTrackIdAtIndex (e, i), expected[i]);
    EXPECT_EQ (dawsession::nonAgentTrackIdAtIndex (e, -1), "");

    sendAndSettle ({ "/track/0/volume", "f", "0" });
    EXPECT_NEAR (te::getAudioTracks (e)[1]->pluginList.findFirstPluginOfType<te::DeviceChainPlugin>()->getStemGainDb(), -60.0f, 0.01);
}

TEST_F (CoreOscBridge, TransportAddressesPlayStopAndSeek)
{
    // Play needs an audio output to play to.
    auto& devices = engine->getDeviceManager().deviceManager;
    ASSERT_NE (qtest::openFakeAudioDevice (devices), nullptr);
    auto& transport = edit().getTransport();
    // The argument decides, not the address: 0 starts nothing, 1 plays, and a message without an
    // argument stops what is playing.
    sendAndSettle ({ "/transport/play", "i", "0" });
    EXPECT_FALSE (transport.isPlaying());
    sendAndSettle ({ "/transport/play", "i", "1" });
    EXPECT_TRUE (transport.isPlaying());
    sendAndSettle ({ "/transport/play" });
    EXPECT_FALSE (transport.isPlaying());

    // Without an argument the playhead is still at the start; with one, the number is a time in
    // seconds.
    sendAndSettle ({ "/transport/seek" });
    EXPECT_NEAR (transport.getPosition().inSeconds(), 0.0, 0.01);
    sendAndSettle ({ "/transport/seek", "f", "12.5" });
    EXPECT_NEAR (transport.getPosition().inSeconds(), 12.5, 0.01);
    transport.stop (false, true);
    devices.closeAudioDevice();
}

TEST_F (CoreOscBridge, CmdAddressesRunThroughTheOscGuard)
{
    const auto folderPath = folder.getFullPathName();
    const auto tracksBefore = te::getAudioTracks (edit()).size();

    // line is the full status text expected. The first command runs; the others are turned away
    // because they start the engineer, are unknown, need confirmation or name a path outside the
    // project folder.
    struct Case { juce::StringArray message; juce::String line; };
    const Case cases[] {
        { { "/cmd/transport.stop" }, "OSC: transport.stop" },
        { { "/cmd/agent.run" }, core_osc_bridge_tests::u8 ("OSC: 'agent.run' starts the engineer \xe2\x80\x94 start it in the app") },
        { { "/cmd/foo.bar" }, "OSC: unknown command foo.bar" },
        { { "/cmd/return.remove", "s", R"({"id":"1"})" }, core_osc_bridge_tests::u8 ("OSC: 'return.remove' needs confirmation \xe2\x80\x94 do it in the app") },
        { { "/cmd/track.add", "s", R"({"path":"/etc/hostname"})" },
          "OSC: 'track.add' was given 'path' outside this project's folder (" + folderPath + "): remote control does not reach the rest of the disk" },
    };

    for (auto& c : cases)
    {
        const auto shown = sendAndSettle (c.message);
        EXPECT_TRUE (shown.contains (c.line)) << c.message.joinIntoString (" ") << ": " << shown.joinIntoString (" | ").toStdString();
    }

    EXPECT_EQ (te::getAudioTracks (edit()).size(), tracksBefore) << "no track was added from outside the folder";

    // A JSON object is the argument; a JSON array gives none.
    auto shown = sendAndSettle ({ "/cmd/track.set_gain", "s", R"({"track":"Kick","gain_db":-6})" });
    EXPECT_NEAR (gainOf (1), -6.0f, 0.01);
    EXPECT_TRUE (shown.contains ("OSC: track.set_gain"));
    // The command still runs, but without arguments, so it answers that it needs a track. The gain
    // stays at the -6 of the message before instead of going to -12.
    shown = sendAndSettle ({ "/cmd/track.set_gain", "s", R"(["Kick",-12])" });
    EXPECT_NEAR (gainOf (1), -6.0f, 0.01);
    EXPECT_TRUE (shown.contains ("OSC: track.set_gain - needs a track")) << shown.joinIntoString (" | ");

    // The guard lets a local sender record (the interpreter's own answer follows).
    EXPECT_EQ (session->oscRefusal ("transport.record", {}), "");
    // An empty string means no refusal. Asking the guard directly keeps the test from starting a
    // recording.
    EXPECT_EQ (session->oscRefusal ("record.arm", juce::JSON::parse (R"({"track":"Vox"})")), "");

    // An error that starts with its key names it once.
    shown = sendAndSettle ({ "/cmd/track.set_pan", "s", R"({"track":"Kick","pan":"left"})" });
    // The status line already puts the command's name in front of the error. The test looks for a
    // line that begins "OSC: track.set_pan - " and does not go on to repeat the name as
    // "track.set_pan: ".
    bool once = false;
    for (auto& line : shown)
        once = once || (line.startsWith ("OSC: track.set_pan - ") && ! line.contains ("track.set_pan: "));
    EXPECT_TRUE (once) << shown.joinIntoString (" | ");

    // The bare "/cmd/" is ignored.
    shown = sendAndSettle ({ "/cmd/" });
    for (auto& line : shown)
        EXPECT_EQ (line, "OSC: unknown command zz.settle");
}

TEST_F (CoreOscBridge, BundlesRunInOrderToADepthOfEight)
{
    // Level d carries "/track/0/volume" with the level (d + 1) / 10; the deepest level that
    // runs sets the last level.
    juce::OSCBundle levels[10];

    // Built from the deepest level outwards, because addElement takes a copy: a level has to be
    // complete before it goes into the one around it.
    for (int depth = 9; depth >= 0; --depth)
    {
        // The message goes in before the nested bundle, so the levels run from the outside in.
        // They all set Kick, track 1, with values rising from 0.1 at depth 0 to 1.0 at depth 9.
        levels[depth].addElement (juce::OSCMessage ("/track/1/volume", (float) (depth + 1) / 10.0f));

        if (depth < 9)
            levels[depth].addElement (levels[depth + 1]);
    }

    juce::OSCSender sender;
    ASSERT_TRUE (sender.connect ("127.0.0.1", port));
    const int from = lineCount();
    ASSERT_TRUE (sender.send (levels[0]));
    send ({ "/cmd/zz.settle" });
    ASSERT_TRUE (settledSince (from));

    int gainLines = 0;
    for (auto& line : linesSince (from))
        gainLines += line == "OSC: track.set_gain" ? 1 : 0;

    // Depths 0 to 8 make nine messages. The last of them, 0.9, gives 0.9 * 66 - 60 = -0.6 dB; had
    // the tenth level run, its 1.0 would have left 6 dB.
    EXPECT_EQ (gainLines, 9) << host.statusText();
    EXPECT_NEAR (gainOf (1), 0.9f * 66.0f - 60.0f, 0.01) << "the ninth level (depth 8) ran last, the tenth not at all";
}

TEST_F (CoreOscBridge, TheSocketIsBoundToTheLoopbackAndClosedOnExec)
{
    // The UDP socket bound to the port, found by its inode, and its descriptor's flags.
    const auto hexPort = ":" + juce::String::toHexString (port).toUpperCase().paddedLeft ('0', 4);
    juce::StringArray lines;
    lines.addLines (juce::File ("/proc/net/udp").loadFileAsString());
    juce::String inode, address;

    for (auto& line : lines)
    {
        // The table is padded with runs of spaces, and the empty tokens have to go for the columns
        // to keep their places: field 1 is the local address and port in hex, field 9 the inode.
        // Port 9000, for example, ends field 1 with ":2328".
        auto fields = juce::StringArray::fromTokens (line.trim(), " ", "");
        fields.removeEmptyStrings();

        if (fields.size() > 9 && fields[1].endsWith (hexPort))
        {
            address = fields[1].upToFirstOccurrenceOf (":", false, false);
            inode = fields[9];
        }
    }

    ASSERT_TRUE (inode.isNotEmpty());
    EXPECT_EQ (address, "0100007F") << "127.0.0.1 only";
    bool found = false;

    for (int fd = 0; fd < 4096; ++fd)
    {
        char target[256] = {};
        // readlink does not end the text with a zero, so the string is built from the returned
        // length. For a descriptor that is not open it gives -1, and the loop moves on.
        const auto length = ::readlink (("/proc/self/fd/" + juce::String (fd)).toRawUTF8(), target, sizeof (target) - 1);

        if (length <= 0 || juce::String (target, (size_t) length) != "socket:[" + inode + "]")
            continue;

        juce::StringArray info;
        info.addLines (juce::File ("/proc/self/fdinfo/" + juce::String (fd)).loadFileAsString());

        for (auto& field : info)
            if (field.startsWith ("flags:"))
            {
                // fdinfo writes the flags in octal, hence base 8, and 02000000 is O_CLOEXEC on
                // Linux. Without that flag a program started by the session would inherit the
                // socket and could keep the port taken after the session closed it.
                const auto flags = std::stol (field.fromFirstOccurrenceOf (":", false, false).trim().toStdString(), nullptr, 8);
                EXPECT_NE (flags & 02000000, 0) << "close-on-exec";
                found = true;
            }
    }

    EXPECT_TRUE (found) << "no descriptor holds the socket " << inode;
}

TEST (CoreOscBridgeCmd, ArgumentsNestedPastTheLimitRunTheCommandWithoutThem)
{
    // 100 000 nested arrays: read, the argument would overflow the receiving thread's stack.
    const auto deep = juce::String::repeatedString ("{\"a\":", 100000) + "1" + juce::String::repeatedString ("}", 100000);
    // The text is 100000 objects inside one another around a 1, well formed in itself, so its
    // depth is what keeps it from being read. The command's name comes from the address and is not
    // affected.
    const auto parsed = oscbridge::parseCmdAddress (juce::OSCMessage ("/cmd/track.add", deep));
    ASSERT_TRUE (parsed.has_value());
    EXPECT_EQ (parsed->command, "track.add");
    EXPECT_TRUE (parsed->args.isVoid()) << "arguments that cannot be read are left out, as any unreadable text is";

    const auto plain = oscbridge::parseCmdAddress (juce::OSCMessage ("/cmd/track.add", juce::String (R"({"name":"Keys"})")));
    ASSERT_TRUE (plain.has_value());
    EXPECT_EQ (plain->args["name"].toString(), "Keys");
}

//==============================================================================
namespace core_osc_bridge_tests
{
    /** A host that can hold the session's remote off, as a window behind another does. */
    struct HoldingHost : qtest::KeepingHost
    {
        // The answer counts when applyOsc runs, so a test sets heldOff first and then calls
        // applyOsc.
        bool remoteHeldOff() const override { return heldOff; }
        bool heldOff = false;
    };

    class CoreOscRemote : public qtest::SessionTestWith<HoldingHost>
    {
    protected:
        void setOsc (bool enabled, int port)   { qtest::setOsc (*engine, enabled, port); }

        /** The local addresses this process's sockets bind on the port, from /proc/net/udp, as
            "0100007F" etc. Another process's socket on the same number (the tests run side by
            side, each taking a free port) is not this one's. */
        static juce::StringArray udpAddressesOn (int port)
        {
            // The inodes of this process's sockets, from the links of its descriptors.
            juce::StringArray own;

            if (auto* dir = ::opendir ("/proc/self/fd"))
            {
                while (auto* entry = ::readdir (dir))
                {
                    char link[64] = {};
                    const auto path = juce::String ("/proc/self/fd/") + entry->d_name;
                    const auto length = ::readlink (path.toRawUTF8(), link, sizeof (link) - 1);
                    // readlink gives -1 for entries that are not links, such as "." and "..". jmax
                    // turns that into a length of zero, and the empty string fails the check
                    // below.
                    const auto target = juce::String (link, (size_t) juce::jmax ((ssize_t) 0, length));

                    if (target.startsWith ("socket:["))
                        own.add (target.fromFirstOccurrenceOf ("[", false, false).upToFirstOccurrenceOf ("]", false, false));
                }

                ::closedir (dir);
            }

            juce::StringArray found;
            const auto hexPort = juce::String::toHexString (port).toUpperCase().paddedLeft ('0', 4);
            juce::StringArray lines;
            lines.addLines (juce::File ("/proc/net/udp").loadFileAsString());

            for (auto& line : lines)
            {
                auto fields = juce::StringArray::fromTokens (line.trim(), " ", "");
                fields.removeEmptyStrings();

                if (fields.size() > 9 && fields[1].endsWith (":" + hexPort) && own.contains (fields[9]))
                    found.add (fields[1].upToFirstOccurrenceOf (":", false, false));
            }

            return found;
        }
    };
}

TEST_F (CoreOscRemote, OscListensOnLoopbackOnlyAndRestartsOnTheSameBridge)
{
    setTrackCount (1);
    const int port = qtest::freeUdpPort();
    ASSERT_GT (port, 0);

    setOsc (false, port);
    EXPECT_TRUE (session->applyOsc());
    EXPECT_TRUE (udpAddressesOn (port).isEmpty()) << "OSC off binds nothing";

    setOsc (true, port);
    ASSERT_TRUE (session->applyOsc());
    // Comparing the whole list also rules out a second socket of this process on another address.
    EXPECT_EQ (udpAddressesOn (port), juce::StringArray ("0100007F"));
    auto* bridge = session->oscBridge().get();

    // A second start stops the first listener, else the port would be taken.
    ASSERT_TRUE (session->applyOsc());
    EXPECT_EQ (session->oscBridge().get(), bridge);
    EXPECT_EQ (udpAddressesOn (port), juce::StringArray ("0100007F"));

    // A command sent by OSC runs on the session.
    juce::OSCSender sender;
    ASSERT_TRUE (sender.connect ("127.0.0.1", port));
    ASSERT_TRUE (sender.send ("/cmd/tempo.set", juce::String ("{\"bpm\": 100}")));
    EXPECT_TRUE (qtest::pumpUntil ([this] { return std::abs (edit().tempoSequence.getTempo (0)->getBpm() - 100.0) < 1e-6; }, 5000));
    EXPECT_TRUE (qtest::pumpUntil ([this] { return host.saw ("OSC: tempo.set"); }, 5000)) << host.statusText();

    // A session whose host holds its remote off stops listening.
    host.heldOff = true;
    // The setting still says enabled, but the host's answer overrides it. The call succeeds, and
    // the bridge object stays without a socket.
    EXPECT_TRUE (session->applyOsc());
    EXPECT_FALSE (session->oscBridge()->isListening());
    EXPECT_TRUE (udpAddressesOn (port).isEmpty());
}

TEST_F (CoreOscRemote, TheSnapshotSaysWhetherTheSessionsBridgeListens)
{
    const int port = qtest::freeUdpPort();
    ASSERT_GT (port, 0);

    auto listening = [this]
    {
        const auto osc = session->snapshot()["osc"];
        // A missing key would read as false and pass for "not listening", so the object and the
        // key are checked before the value.
        EXPECT_TRUE (osc.isObject());
        EXPECT_TRUE (osc.hasProperty ("listening"));
        return (bool) osc["listening"];
    };

    // No bridge yet, then bound, then held off by the host.
    EXPECT_FALSE (listening());

    // The rows run in order on one session, each starting from the state the row before left. The
    // last one shows that the listener comes back once the host stops holding it off.
    const struct { bool enabled; bool heldOff; bool listens; } cases[] = {
        { false, false, false },
        { true, false, true },
        { true, true, false },
        { true, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.enabled ? "on" : "off") + (c.heldOff ? ", held off" : ""));
        host.heldOff = c.heldOff;
        setOsc (c.enabled, port);
        ASSERT_TRUE (session->applyOsc());
        EXPECT_EQ (listening(), c.listens);
        // The snapshot gives the configured port even while nothing listens, so the port alone
        // does not say that the remote is on.
        EXPECT_EQ ((int) session->snapshot()["osc"]["port"], port);
    }
}
