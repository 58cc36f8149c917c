// The Recording page: the open project's metronome, count-in and punch (changed through
// their commands), and the recording preferences (monitoring, the retrospective buffer,
// automation recording, the recorded file format and the latency offset).
#include "daw/prefs/PrefsPanel.h"

#include "daw/window/KeyMappings.h"
#include "daw/window/WindowTexts.h"

namespace dawprefs
{
    namespace
    {
        /** The position of the id in the list, or 0 when it is not there. */
        int indexOrFirst (const juce::StringArray& ids, const juce::String& id)
        {
            // StringArray::indexOf returns -1 for an id that isn't in the list, and max turns that
            // into 0. A stored format of "ogg", for instance, selects "WAV".
            return std::max (0, ids.indexOf (id));
        }
    }

    // Two kinds of setting leave this page by different routes. The project's own values are
    // mirrored in data and sent as commands, while the preferences are written straight into prefs
    // and then announced through prefsChanged. Building reads both and sends nothing.
    void PrefsPanel::buildRecording()
    {
        using namespace detail;
        auto& p = *pages[3];
        // The literals below hold raw UTF-8 bytes for the dot, the dash and the plus-minus sign,
        // so they have to be decoded explicitly.
        auto u8 = [] (const char* text) { return juce::String::fromUTF8 (text); };

        // The handlers below capture this by value, because they stay in the controls long after
        // buildRecording has returned. With no callback set, a toggle still changes its value in
        // data but no command goes out.
        auto run = [this] (const juce::String& key, const juce::var& args)
        {
            if (callbacks.runCommand)
                callbacks.runCommand (key, args);
        };
        auto changed = [this]
        {
            if (callbacks.prefsChanged)
                callbacks.prefsChanged();
        };

        p.add (std::make_unique<SectionHeader> ("Metronome"), 26);
        p.add (std::make_unique<Row> ("Metronome", makeToggle ("On", data.metronomeOn, [this, run] (bool on)
        {
            // The mirror is updated together with the command, so a page built again before fresh
            // data arrives shows the state just chosen.
            data.metronomeOn = on;
            run ("metronome.set", arg1 ("on", on));
        }), 140), 28);
        p.add (std::make_unique<Row> ("Only while recording", makeToggle ("On", data.metronomeRecordOnly, [this, run] (bool on)
        {
            data.metronomeRecordOnly = on;
            run ("metronome.set_record_only", arg1 ("on", on));
        }), 140), 28);

        // Sound and rhythm: the labels when they match the ids one for one, else the ids.
        auto choice = [&] (const char* label, const juce::StringArray& ids, const juce::StringArray& labels,
                           const juce::String& current, const char* key, const char* argName)
        {
            // Without ids there is nothing a pick could send, so the row is left out altogether.
            if (ids.isEmpty())
                return;

            // Whichever list is shown, the handler sends ids[i]. Four ids with three labels
            // therefore show the four ids, since a label at position i could otherwise name a
            // different id.
            const auto items = labels.size() == ids.size() ? labels : ids;
            p.add (std::make_unique<Row> (label, makeCombo (items, indexOrFirst (ids, current), [run, ids, key, argName] (int i)
            {
                if (juce::isPositiveAndBelow (i, ids.size()))
                    run (key, arg1 (argName, ids[i]));
            }), 224), 28);
        };
        choice ("Sound", data.metronomeSounds, data.metronomeSoundLabels, data.metronomeSound, "metronome.set_sound", "sound");
        choice ("Rhythm", data.metronomeRhythms, data.metronomeRhythmLabels, data.metronomeRhythm, "metronome.set_rhythm", "rhythm");

        p.addGap (10);
        p.add (std::make_unique<SectionHeader> ("Recording"), 26);
        // The item's position is the number of bars, so the index is sent as it is. The clamp
        // affects only the display: 4 bars in the data select "2 bars", and the data keeps 4 until
        // the user picks an item.
        p.add (std::make_unique<Row> ("Count-in", makeCombo ({ "None", "1 bar", "2 bars" }, juce::jlimit (0, 2, data.countInBars),
                                                             [this, run] (int i)
        {
            data.countInBars = i;
            run ("record.count_in", arg1 ("bars", i));
        }), 224), 28);
        p.add (std::make_unique<Row> ("Punch in/out", makeToggle ("On", data.punchOn, [this, run] (bool on)
        {
            data.punchOn = on;
            run ("record.punch", arg1 ("on", on));
        }), 140), 28);
        p.add (std::make_unique<Row> ("Input monitoring", makeCombo ({ "Off", "Automatic", "Always on" }, prefs.inputMonitorMode,
                                                                     [this, changed] (int i)
        {
            prefs.inputMonitorMode = i;
            changed();
        }), 224, "the default each track starts from"), 28);

        static constexpr int buffers[] = { 0, 10, 30, 60, 120 };
        const int buffer = prefs.retrospectiveSeconds;
        // Each position must match the same position in buffers and in the item list. A stored
        // length that has no item shows as "30 s": 45 gives index 2, and prefs keeps 45 until a
        // pick writes one of the five lengths.
        const int bufferIndex = buffer == 0 ? 0 : buffer == 10 ? 1 : buffer == 60 ? 3 : buffer == 120 ? 4 : 2;
        p.add (std::make_unique<Row> ("Retrospective buffer", makeCombo ({ "Off", "10 s", "30 s", "1 min", "2 min" }, bufferIndex,
                                                                         [this, changed] (int i)
        {
            prefs.retrospectiveSeconds = buffers[juce::jlimit (0, 4, i)];
            changed();
        }), 224, windowtexts::retrospectiveHint (dawui::commandKeyText ("record.retrospective"))), 28);

        // These ids run parallel to the item labels, so a new mode needs its place in both lists
        // and a wider clamp in the handler.
        const juce::StringArray modes { "touch", "latch", "write" };
        p.add (std::make_unique<Row> ("Automation record", makeCombo ({ "Touch", "Latch", "Write" },
                                                                      indexOrFirst (modes, prefs.automationRecordMode),
                                                                      [this, changed, modes] (int i)
        {
            prefs.automationRecordMode = modes[juce::jlimit (0, 2, i)];
            changed();
        }), 224, u8 ("held \xc2\xb7 until stop \xc2\xb7 from play")), 28);

        p.addGap (10);
        p.add (std::make_unique<SectionHeader> ("Recorded files"), 26);

        const juce::StringArray formats { "wav", "aiff", "flac" };
        p.add (std::make_unique<Row> ("Format", makeCombo ({ "WAV", "AIFF", "FLAC" }, indexOrFirst (formats, prefs.recordFormat),
                                                           [this, changed, formats] (int i)
        {
            prefs.recordFormat = formats[juce::jlimit (0, 2, i)];
            changed();
        }), 224), 28);
        // A depth other than 16 or 32 appears as "24-bit". A stored 20 gives index 1, and picking
        // that item stores 24.
        p.add (std::make_unique<Row> ("Bit depth", makeCombo ({ "16-bit", "24-bit", "32-bit float" }, bitDepthIndex (prefs.recordBitDepth),
                                                              [this, changed] (int i)
        {
            prefs.recordBitDepth = bitDepthOf (i);
            changed();
        }), 224), 28);

        // The literal is split before 200 because a hex escape takes every hex digit that follows
        // it, so the digits would otherwise become part of the escape.
        auto hint = u8 ("ms, \xc2\xb1" "200 \xe2\x80\x94 only what is left over");
        if (data.roundTripSummary.isNotEmpty())
            hint << " (already compensated: " << data.roundTripSummary << ")";

        p.add (std::make_unique<Row> ("Latency offset", makeField (juce::String (prefs.recordAdjustmentMs, 1), 7, "0123456789.-",
                                                                   [this, changed] (const juce::String& text)
        {
            // Text without a leading number reads as 0, so clearing the field sets the offset to
            // 0.
            prefs.recordAdjustmentMs = text.getDoubleValue();
            changed();
        }), 90, hint,
        u8 ("Latency offset\nThe driver's own reported round trip is taken off every take automatically. Enter only what is "
            "left over \xe2\x80\x94 usually 0: a positive value moves takes earlier, a negative one later.")), 28);
    }

    // For the three offered depths this and bitDepthOf undo each other: 16, 24 and 32 become 0, 1
    // and 2 and back again.
    int PrefsPanel::bitDepthIndex (int bits)
    {
        return bits == 16 ? 0 : bits == 32 ? 2 : 1;
    }

    int PrefsPanel::bitDepthOf (int index)
    {
        return index == 0 ? 16 : index == 2 ? 32 : 24;
    }
}
