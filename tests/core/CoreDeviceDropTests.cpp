// What a drop on a track runs, read from the drag's description alone: a device box's
// description split into its type, occurrence and source, and each kind of drop's command.
#include "daw/core/DeviceDrop.h"

#include <gtest/gtest.h>

// Both tests are tables run through plain string functions, with no session or window behind them.
// The first checks how parse splits a box's description into its outputs; the second checks how
// read turns a description, a target track and the alt flag into a kind, a command with its
// arguments and an instrument. The last two checks cover the text shown when a move's reply says
// it failed.
TEST (CoreDeviceDrop, TheDescriptionSplitsIntoTypeOccurrenceAndSource)
{
    struct Case { const char* text; bool ok; const char* type; int occurrence; const char* from; };

    const Case cases[] = {
        { "peldevice:comp:1|Drums", true, "comp", 1, "Drums" },
        { "peldevice:comp:3", true, "comp", 3, "" },
        { "peldevice:comp", true, "comp", 0, "" },
        { "peldevice:eq:2|bus:Drums", true, "eq", 2, "bus:Drums" },
        { "peldevice::2", false, "", 2, "" },
        { "pelbrowser:device:comp", false, "untouched", -5, "untouched" },
    };

    for (const auto& c : cases)
    {
        // The start values are sentinels. With a foreign prefix parse must leave all three outputs
        // alone, so the last row expects "untouched" and -5 back; "peldevice::2" also fails, yet
        // has its empty type, 2 and empty source written.
        juce::String type ("untouched"), from ("untouched");
        int occurrence = -5;
        EXPECT_EQ (dawcore::devicedrop::parse (c.text, type, occurrence, from), c.ok) << c.text;
        EXPECT_EQ (type, c.type) << c.text;
        EXPECT_EQ (occurrence, c.occurrence) << c.text;
        EXPECT_EQ (from, c.from) << c.text;
    }
}

TEST (CoreDeviceDrop, EachDropRunsItsCommandOnTheTargetTrack)
{
    using Kind = dawcore::devicedrop::Drop::Kind;
    struct Case { const char* description; const char* target; bool alt; Kind kind; const char* command; const char* instrument; };

    const Case cases[] = {
        { "peldevice:comp:1|Drums", "Bass", true, Kind::move,
          R"(device.move_to_track {"type": "comp", "occ": 1, "from": "Drums", "to": "Bass", "copy": true})", "" },
        { "peldevice:comp:1", "Bass", false, Kind::move, R"(device.move_to_track {"type": "comp", "occ": 1, "to": "Bass"})", "" },
        { "pelbrowser:plugin:QTestGain", "Kick", false, Kind::plugin, R"(plugin.add {"track": "Kick", "name": "QTestGain"})", "" },
        { "pelbrowser:device:comp", "Bass", false, Kind::device, R"(device.add {"track": "Bass", "type": "comp"})", "" },
        { "pelbrowser:instrument:drums", "Bass", false, Kind::instrument,
          R"(track.set_instrument {"track": "Bass", "instrument": "drums", "kit": "gm"})", "drums" },
        { "pelbrowser:instrument:synth", "Bass", false, Kind::instrument,
          R"(track.set_instrument {"track": "Bass", "instrument": "synth"})", "synth" },
        { "pelbrowser:plugin:QTestGain", "", false, Kind::noTarget, "", "" },
        { "peldevice:comp:1", "", true, Kind::noTarget, "", "" },
        { "peldevice::2", "Bass", false, Kind::none, "", "" },
        { "somethingelse:comp", "Bass", false, Kind::none, "", "" },
    };

    for (const auto& c : cases)
    {
        const auto drop = dawcore::devicedrop::read (c.description, c.target, c.alt);
        EXPECT_EQ (drop.kind, c.kind) << c.description;
        // The command is compared as its key, a space and one-line JSON, so property order counts,
        // and so does leaving "from" or "copy" out when there is no source or alt is up. An empty
        // key compares as "", whatever the arguments hold.
        EXPECT_EQ (drop.key.isEmpty() ? juce::String() : drop.key + " " + juce::JSON::toString (drop.args, true), c.command)
            << c.description;
        EXPECT_EQ (drop.instrument, c.instrument) << c.description;
    }

    EXPECT_EQ (dawcore::devicedrop::moveRefusal (juce::JSON::parse (R"({"ok": false, "error": "no device 'comp' on 'Drums'"})")),
               "no device 'comp' on 'Drums'");
    // A failed reply with no error text falls back to a fixed sentence, so the user is not shown
    // an empty line.
    EXPECT_EQ (dawcore::devicedrop::moveRefusal (juce::JSON::parse (R"({"ok": false})")), "could not move the device");
}
