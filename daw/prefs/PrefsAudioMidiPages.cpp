// The Audio page (the device selector and the engine's threads and resampling) and the MIDI
// page (each input with its one-line summary and settings menu, each output with its sync
// switches). Input and sync settings are sent as commands; the page then shows fresh data.
#include "daw/prefs/PrefsPanel.h"

#include "daw/look/Menus.h"
#include "daw/window/WindowTexts.h"

namespace dawprefs
{
    namespace midipage
    {
        // The literals passed here contain multi-byte characters such as arrows and dots, which
        // juce::String's plain char constructor does not decode as UTF-8.
        juce::String midiText (const char* text)  { return juce::String::fromUTF8 (text); }

        /** The timing trims of an input's menu, in milliseconds. */
        constexpr int kTrims[] = { -20, -10, -5, 0, 5, 10, 20 };

        /** The note-range choices: item id 300 + index. */
        struct NoteRange { const char* text; int low, high; };
        // Both bounds are inclusive. The names in the labels count middle C as C3, as midiNoteName
        // does: note 60 is C3, so 36 is C1 and 96 is C6.
        constexpr NoteRange noteRanges[] = { { "All notes", 0, 127 },
                                             { "Lower half  (C-2 to B2)", 0, 59 },
                                             { "Upper half  (C3 to G8)", 60, 127 },
                                             { "Keyboard range  (C1 to C6)", 36, 96 } };

        /** The record modes: item id 500 + index. */
        struct RecordMode { const char* id; const char* text; };
        // The id is what the command carries and what MidiInInfo::recordMode is compared with; the
        // text is only shown. Menu and handler both index this table, so its order can change
        // without touching either.
        constexpr RecordMode recordModes[] = { { "merge", "Merge into the existing clip (overdub)" },
                                               { "replace", "Replace what was there" },
                                               { "new", "New clip each pass (takes)" } };

        // One bit for each of the 16 channels, with channel n at bit n - 1.
        constexpr int allChannels = 0xffff;

        // Turns a channel mask into the list of channel numbers the command takes: mask 0x0005 has
        // bits 0 and 2 set and gives 1 and 3.
        juce::var channelList (int mask)
        {
            juce::Array<juce::var> channels;
            for (int n = 1; n <= 16; ++n)
                if ((mask & (1 << (n - 1))) != 0)
                    channels.add (n);
            return channels;
        }

        juce::String trimText (int ms)
        {
            // Only the plus sign is added by hand, as a negative number brings its own: 5 gives
            // "+5 ms", 0 gives "0 ms" and -10 gives "-10 ms".
            return (ms > 0 ? "+" : "") + juce::String (ms) + " ms";
        }

        // Builds the settings menu of one input, with the current values ticked. The item ids are
        // a contract with addMenuSetting, which turns them back into settings, so a changed id or
        // block has to change in both. Id 0 stays unused because PopupMenu reports it when the
        // menu is dismissed.
        juce::PopupMenu midiInputMenu (const MidiInInfo& in, const juce::StringArray& quantizeChoices)
        {
            juce::PopupMenu menu;
            menu.addSectionHeader (in.name);
            menu.addItem (1, "Enabled", true, in.enabled);

            juce::PopupMenu listen;
            // When the mask holds all channels, this item and the sixteen below it are ticked
            // together.
            listen.addItem (100, "All channels", true, in.channelMask == allChannels);
            for (int n = 1; n <= 16; ++n)
                listen.addItem (100 + n, "Channel " + juce::String (n), true, (in.channelMask & (1 << (n - 1))) != 0);
            menu.addSubMenu ("Listen on channels", listen, true);

            juce::PopupMenu force;
            // A toChannel of 0 means the channel is left alone, so the item id less 200 is exactly
            // the value to send.
            force.addItem (200, "Keep incoming channel", true, in.toChannel == 0);
            for (int n = 1; n <= 16; ++n)
                force.addItem (200 + n, "Force to channel " + juce::String (n), true, in.toChannel == n);
            menu.addSubMenu ("Channel", force, true);

            juce::PopupMenu range;
            // An item is ticked only when both bounds match, so a custom range such as 40 to 50
            // leaves the whole submenu without a tick.
            for (int i = 0; i < (int) std::size (noteRanges); ++i)
                range.addItem (300 + i, noteRanges[i].text, true,
                               in.noteLow == noteRanges[i].low && in.noteHigh == noteRanges[i].high);
            menu.addSubMenu ("Note range", range, true);

            menu.addItem (400, "Fixed velocity (every note at full)", true, in.fixedVelocity);

            juce::PopupMenu lands;
            for (int i = 0; i < (int) std::size (recordModes); ++i)
                lands.addItem (500 + i, recordModes[i].text, true, in.recordMode == recordModes[i].id);
            menu.addSubMenu ("Recording lands as", lands, true);

            juce::PopupMenu quantize;
            // The cap at 100 choices keeps the ids within 600 to 699; one more would collide with
            // the first timing trim at 700.
            for (int k = 0; k < quantizeChoices.size() && k < 100; ++k)
                quantize.addItem (600 + k, quantizeChoices[k] == "off" ? juce::String ("Off") : quantizeChoices[k], true,
                                  quantizeChoices[k].equalsIgnoreCase (in.quantize));
            menu.addSubMenu ("Input quantize", quantize, true);

            juce::PopupMenu trim;
            // The offset is fractional, so it is matched within 0.01 ms. An offset between the
            // listed trims, such as 7.5, ticks nothing.
            for (int i = 0; i < (int) std::size (kTrims); ++i)
                trim.addItem (700 + i, trimText (kTrims[i]), true, std::abs (in.offsetMs - kTrims[i]) < 0.01);
            menu.addSubMenu ("Timing trim", trim, true);

            menu.addSeparator();
            // Disabled because it only informs; addMenuSetting has no case for 900.
            menu.addItem (900, in.mpe ? "MPE device" : "Not an MPE device", false, in.mpe);
            return menu;
        }

        /** The one setting a menu pick sends, added to args; false when it sends nothing. */
        bool addMenuSetting (juce::DynamicObject& args, const MidiInInfo& in, const juce::StringArray& quantizeChoices, int r)
        {
            // On and off items send the opposite of the state held in the given input, so that
            // input must be the one the menu was built from. Blocks with a table subtract their
            // base id to get the index: 502 becomes index 2 and sends "new".
            if (r == 1)
                args.setProperty ("enabled", ! in.enabled);
            else if (r == 100)
                args.setProperty ("channels", "all");
            else if (r >= 101 && r <= 116)
            {
                const int bit = 1 << (r - 101);
                // Picking a channel flips its bit, except when it is the only one set, so that an
                // input listening to one channel cannot be left with none. With channels 1 and 3
                // on (0x0005), picking 3 flips bit 2 and leaves 0x0001; picking 1 after that
                // changes nothing. Picking 3 while all channels are on removes just that one.
                const int mask = in.channelMask == bit ? bit : (in.channelMask ^ bit);
                args.setProperty ("channels", channelList (mask));
            }
            else if (r >= 200 && r <= 216)
                args.setProperty ("force_channel", r - 200);
            else if (r >= 300 && r < 300 + (int) std::size (noteRanges))
            {
                // Both ends go in the same command, so the range changes in one step.
                args.setProperty ("note_low", noteRanges[r - 300].low);
                args.setProperty ("note_high", noteRanges[r - 300].high);
            }
            else if (r == 400)
                args.setProperty ("velocity_override", ! in.fixedVelocity);
            else if (r >= 500 && r < 500 + (int) std::size (recordModes))
                args.setProperty ("record_mode", recordModes[r - 500].id);
            else if (r >= 600 && r <= 699 && r - 600 < quantizeChoices.size())
                args.setProperty ("input_quantize", quantizeChoices[r - 600]);
            else if (r >= 700 && r < 700 + (int) std::size (kTrims))
                args.setProperty ("adjust_ms", kTrims[r - 700]);
            else
                return false;

            return true;
        }

        /** Three sync switches of one output, 76 px each from the left. */
        class Triple : public juce::Component
        {
        public:
            Triple()
            {
                for (auto* t : { &clock, &mtc, &mmc })
                    addAndMakeVisible (*t);
            }

            void resized() override
            {
                auto area = getLocalBounds();
                // Each switch takes its share from what is left, so a narrow row shortens the last
                // ones: 200 px is split into 76, 76 and 48.
                for (auto* t : { &clock, &mtc, &mmc })
                    t->setBounds (area.removeFromLeft (std::min (76, area.getWidth())));
            }

            // Public because buildMidi sets the states and the click handlers directly.
            juce::ToggleButton clock { "Clock" }, mtc { "MTC" }, mmc { "MMC" };
        };
    }

    using namespace midipage;

    //==============================================================================
    void PrefsPanel::runPageCommand (const juce::String& key, const juce::var& args)
    {
        if (callbacks.runCommand)
            callbacks.runCommand (key, args);
    }

    // Hands the menu and its handler to menuShownForTest when that is set, so that a test can pick
    // an item without a window opening. Otherwise a copy is shown, since showing a menu is not a
    // const operation. The call returns before the user has picked, so the handler must own what
    // it needs.
    void PrefsPanel::showPageMenu (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                                   std::function<void (int)> handler)
    {
        if (menuShownForTest)
            menuShownForTest (menu, std::move (handler));
        else
            juce::PopupMenu (menu).showMenuAsync (options, std::move (handler));
    }

    //==============================================================================
    int PrefsPanel::selectorEntryHeight (const juce::Component& selector)
    {
        // Measures down to the lowest visible child, because the selector's own height is what
        // this result goes on to decide.
        int bottom = 0;

        for (auto* child : selector.getChildren())
            if (child->isVisible())
                bottom = std::max (bottom, child->getBottom());

        // With no visible child the entry gets 300 px. Otherwise the limits apply before the 10 px
        // margin is added, so the result lies between 200 and 520: a bottom of 350 gives 360, and
        // 100 gives 200.
        return bottom <= 0 ? 300 : juce::jlimit (190, 510, bottom) + 10;
    }

    void PrefsPanel::buildAudio()
    {
        auto& p = *pages[0];
        p.add (std::make_unique<detail::SectionHeader> ("Device"), 26);

        if (deviceSelector != nullptr)
        {
            // The selector is entered by plain pointer, not through add, because the panel owns it
            // and uses it again when the pages are rebuilt. selectorChanged finds this entry by
            // the same pointer when the height has to follow.
            p.entries.push_back ({ deviceSelector.get(), selectorEntryHeight (*deviceSelector) });
            p.addAndMakeVisible (*deviceSelector);
        }
        else
        {
            p.add (std::make_unique<detail::Note> ("No audio device (headless)."), 28);
        }

        p.addGap (10);
        p.add (std::make_unique<detail::SectionHeader> ("Engine"), 26);

        // "Automatic" takes index 0, so the index is also the number of threads: picking "4 cores"
        // stores 4, and 0 leaves the choice to the engine.
        juce::StringArray threads { "Automatic" };
        const int cpus = juce::SystemStats::getNumCpus();
        for (int n = 1; n <= cpus; ++n)
            threads.add (juce::String (n) + (n == 1 ? " core" : " cores"));

        // The combo callbacks hold a copy of this, as they run long after the local variable is
        // gone; it captures nothing but the panel.
        auto changed = [this]
        {
            if (callbacks.prefsChanged)
                callbacks.prefsChanged();
        };

        p.add (std::make_unique<detail::Row> ("Audio threads",
                                              detail::makeCombo (threads, prefs.audioThreads, [this, changed] (int index)
                                              {
                                                  prefs.audioThreads = index;
                                                  changed();
                                              }),
                                              224, "applies on the next playback graph"),
               28);
        p.add (std::make_unique<detail::Row> ("Resampling quality",
                                              detail::makeCombo ({ "Lagrange (fastest)", "Sinc fast", "Sinc medium", "Sinc best" },
                                                                 prefs.resamplingQuality, [this, changed] (int index)
                                                                 {
                                                                     prefs.resamplingQuality = index;
                                                                     changed();
                                                                 }),
                                              224, "new clips"),
               28);
    }

    //==============================================================================
    juce::String PrefsPanel::midiNoteName (int note)
    {
        // The flags ask for sharps and an octave number, with middle C in octave 3: note 61 reads
        // "C#3".
        return juce::MidiMessage::getMidiNoteName (note, true, true, 3);
    }

    // Joins the settings that differ from the defaults, but always names the channels and the
    // record mode. Channels 1 and 2 forced to 5, with the range 36 to 96 and mode merge, read "ch
    // 1,2 → ch 5 · notes C1–C6 · record: merge".
    juce::String PrefsPanel::midiInputSummary (const MidiInInfo& in)
    {
        juce::String s;

        if (in.channelMask == allChannels)
            s << "all channels";
        else
        {
            juce::StringArray numbers;
            for (int n = 1; n <= 16; ++n)
                if ((in.channelMask & (1 << (n - 1))) != 0)
                    numbers.add (juce::String (n));
            s << "ch " << numbers.joinIntoString (",");
        }

        const auto dot = midiText (" \xc2\xb7 ");

        if (in.toChannel > 0)
            s << midiText (" \xe2\x86\x92 ch ") << in.toChannel;

        // The range is left out when it spans all 128 notes; narrowing either end is enough to
        // show it.
        if (in.noteLow > 0 || in.noteHigh < 127)
            s << dot << "notes " << midiNoteName (in.noteLow) << midiText ("\xe2\x80\x93") << midiNoteName (in.noteHigh);

        if (in.fixedVelocity)
            s << dot << "fixed velocity";

        // Uses the same 0.01 ms tolerance as the trim menu, so an offset ticked there as 0 is not
        // listed here.
        if (std::abs (in.offsetMs) > 0.01)
            s << dot << (in.offsetMs > 0 ? "+" : "") << juce::String (in.offsetMs, 1) << " ms";

        s << dot << "record: " << in.recordMode;

        if (in.quantize != "off")
            s << dot << "quantize " << in.quantize;

        if (in.mpe)
            s << dot << "MPE";

        return s;
    }

    void PrefsPanel::buildMidi()
    {
        auto& p = *pages[1];
        // This builder clears its own page because rebuildMidi calls it on a page that is already
        // filled.
        p.clear();
        p.add (std::make_unique<detail::SectionHeader> ("MIDI inputs"), 26);

        if (data.midiInputs.empty())
            p.add (std::make_unique<detail::Note> ("No MIDI inputs found. Connect a keyboard or controller; it is picked up "
                                                   "while the app runs."),
                   28);

        for (const auto& in : data.midiInputs)
        {
            // The button remembers the input by name, not by reference, because collectData can
            // replace the whole list while the page exists. The name is looked up again on each
            // click.
            auto button = detail::makeMenuButton (midiText ("Settings\xe2\x80\xa6"), [this, name = in.name] (juce::Component& anchor)
            {
                showMidiInputMenu (name, anchor);
            });
            p.add (std::make_unique<detail::Row> (in.name, std::move (button), 110, midiInputSummary (in)), 28);
        }

        p.addGap (10);
        p.add (std::make_unique<detail::SectionHeader> ("Sync out"), 26);
        p.add (std::make_unique<detail::Note> ("Send MIDI Clock, MTC or MMC to hardware and other software."), 28);
        p.addGap (6);

        if (data.syncOutputs.empty())
            p.add (std::make_unique<detail::Note> (windowtexts::noMidiOutputs()), 56);

        for (const auto& out : data.syncOutputs)
        {
            // The addresses of the three buttons stay valid after the unique_ptr moves into the
            // row, since only the pointer moves and not the Triple it owns.
            auto triple = std::make_unique<Triple>();
            const std::pair<juce::ToggleButton*, const char*> switches[] = {
                { &triple->clock, "clock" }, { &triple->mtc, "timecode" }, { &triple->mmc, "mmc" } };
            // States are set without notification, so that building the page does not send sync
            // commands back for what it has just read.
            triple->clock.setToggleState (out.clock, juce::dontSendNotification);
            triple->mtc.setToggleState (out.mtc, juce::dontSendNotification);
            triple->mmc.setToggleState (out.mmc, juce::dontSendNotification);

            // Every handler copies its key and device name, as both the array and the list entry
            // may be gone by the time of a click. The keys are the command's own names: the MTC
            // switch sends "timecode".
            for (auto& [toggle, key] : switches)
                toggle->onClick = [this, toggle = toggle, key = juce::String (key), name = out.name]
                {
                    sendSync (name, key, toggle->getToggleState());
                };

            p.add (std::make_unique<detail::Row> (out.name, std::move (triple), 240), 28);
        }

        // The rows have just been replaced while the page may keep its size, in which case a
        // resize alone would not lay them out.
        p.resized();
    }

    void PrefsPanel::showMidiInputMenu (const juce::String& name, juce::Component& anchor)
    {
        const MidiInInfo* found = nullptr;
        for (const auto& in : data.midiInputs)
            if (in.name == name)
                found = &in;

        // The name may no longer be in the data, and then no menu opens.
        if (found == nullptr)
            return;

        // The menu outlives this call, so the handler holds a SafePointer to the panel and copies
        // of the input and the quantize choices. The copies also make sure that a picked id is
        // decoded against the same list the menu was built from.
        showPageMenu (midiInputMenu (*found, data.quantizeChoices), menus::base().withTargetComponent (&anchor),
                      [safe = juce::Component::SafePointer<PrefsPanel> (this), in = *found,
                       choices = data.quantizeChoices] (int r)
                      {
                          if (safe == nullptr || r <= 0)
                              return;

                          auto args = arg1 ("device", in.name);

                          if (addMenuSetting (*args.getDynamicObject(), in, choices, r))
                              safe->runPageCommand ("midi_input.set", args);

                          // Checked a second time because the command runs outside code that might
                          // delete the panel. The page is rebuilt even when nothing was sent, so
                          // it shows what collectData reports and not what was asked for.
                          if (safe != nullptr)
                              safe->rebuildMidi();
                      });
    }

    // Replaces all of the page data but rebuilds only the MIDI page; without collectData it is
    // rebuilt from the data already held. The sizing applies to whichever page is showing.
    void PrefsPanel::rebuildMidi()
    {
        if (callbacks.collectData)
            data = callbacks.collectData();

        buildMidi();
        sizeCurrentPage();
    }

    // Sends only the switch that was clicked, for example the device with "clock" set to true, so
    // the other two are not part of the command. The button already shows its new state, and the
    // page is not rebuilt from here.
    void PrefsPanel::sendSync (const juce::String& device, const juce::String& key, bool on)
    {
        auto args = arg1 ("device", device);
        args.getDynamicObject()->setProperty (key, on);
        runPageCommand ("midi_sync.set", args);
    }
}
