// The Control Surfaces page: the connected hardware controllers with their MIDI ports and the
// menus that add one, the OSC remote's switch and port, and the remote MCP server with its
// addresses and the revoking of every chat app's access.
#include "daw/prefs/PrefsPanel.h"

#include "daw/look/Alerts.h"
#include "daw/look/Menus.h"
#include "daw/look/PelPalette.h"
#include "daw/window/WindowTexts.h"

namespace dawprefs
{
    namespace surfacespage
    {
        juce::String surfaceText (const char* text)  { return juce::String::fromUTF8 (text); }

        // Heads and Ports both lay out with these widths, which keeps the titles above their
        // combos. Two combos and the gap make 150 + 8 + 150 = 308, the control width given to
        // their rows.
        constexpr int portWidth = 150, portGap = 8, tunnelRebuildMs = 800, connectedWatchMs = 1000;

        /** The column titles over the surfaces' two port combos. */
        class Heads : public juce::Component
        {
        public:
            void paint (juce::Graphics& g) override
            {
                g.setColour (PelPalette::textFaint);
                g.setFont (juce::Font (10.0f, juce::Font::bold));
                const int first = std::min (getWidth(), portWidth);
                g.drawText ("MIDI IN", 0, 0, first, getHeight(), juce::Justification::centredLeft, true);
                g.drawText ("MIDI OUT", portWidth + portGap, 0,
                            std::min (std::max (0, getWidth() - portWidth - portGap), portWidth), getHeight(),
                            juce::Justification::centredLeft, true);
            }
        };

        /** A surface's MIDI in and MIDI out combos side by side. */
        class Ports : public juce::Component
        {
        public:
            Ports()
            {
                addAndMakeVisible (in);
                addAndMakeVisible (out);
            }

            void resized() override
            {
                // Two pixels stay free above and below the combos, so a height of 28 gives combos
                // 24 high.
                const int h = std::max (0, getHeight() - 4);
                const int first = std::min (getWidth(), portWidth);
                in.setBounds (0, 2, first, h);
                // The second combo starts at x = 158 and takes what is left, at most 150. A width
                // of 200 leaves it 42, and a width of 100 leaves it 0 rather than a negative size.
                out.setBounds (portWidth + portGap, 2,
                               std::min (std::max (0, getWidth() - first - portGap), portWidth), h);
            }

            juce::ComboBox in, out;
        };

        /** A text button at (0, 0, 120, 24) of a row of its own. */
        std::unique_ptr<detail::OwningRow> buttonRow (const juce::String& text, const juce::String& tip,
                                                      std::function<void()> onClick, bool enabled = true)
        {
            auto row = std::make_unique<detail::OwningRow>();
            auto button = std::make_unique<juce::TextButton> (text);
            button->setBounds (0, 0, 120, 24);
            button->setTooltip (tip);
            button->setEnabled (enabled);
            button->onClick = std::move (onClick);
            // A JUCE parent doesn't own a child added this way, so the row also keeps the button
            // in owned. The button must be added before the move, which empties the pointer.
            row->addAndMakeVisible (*button);
            row->owned.push_back (std::move (button));
            return row;
        }

        /** A note as a row's control, showing an address. */
        std::unique_ptr<detail::Row> addressRow (const juce::String& label, const juce::String& address)
        {
            return std::make_unique<detail::Row> (label, std::make_unique<detail::Note> (address), 484);
        }

        juce::String portValue (const juce::ComboBox& combo)
        {
            // The check uses the id and not the text, so a real port that happened to be called
            // "(none)" would still be sent by its name. The "(none)" item itself is sent as an
            // empty string.
            return combo.getSelectedId() == 1 ? juce::String() : combo.getText();
        }
    }

    using namespace surfacespage;

    //==============================================================================
    void PrefsPanel::fillPortCombo (juce::ComboBox& combo, const juce::StringArray& names, const juce::String& current)
    {
        // Clearing and selecting both stay silent, because a notification would reach the combo's
        // onChange and send a command the user never asked for.
        combo.clear (juce::dontSendNotification);
        combo.addItem ("(none)", 1);

        for (int i = 0; i < names.size(); ++i)
            combo.addItem (names[i], i + 2);

        const int index = current.isEmpty() ? -1 : names.indexOf (current);
        // Ids start at 1 because JUCE keeps 0 for "nothing selected". With the names A and B and
        // current B, the index is 1 and the id 3. A port that is no longer listed only shows as
        // "(none)"; filling the combo doesn't change the surface's setting.
        combo.setSelectedId (index < 0 ? 1 : index + 2, juce::dontSendNotification);
    }

    void PrefsPanel::sendSurface (const juce::String& surface, const juce::String& key, const juce::var& value)
    {
        auto args = arg1 ("name", surface);
        // The var refers to a shared object, so the property is added in place and args ends up
        // holding both the name and the device.
        args.getDynamicObject()->setProperty (key, value);
        runPageCommand ("control_surface.set", args);
    }

    // Builds from data as it stands and fetches nothing; rebuildSurfaces fetches first. The old
    // rows are cleared at the start, so it can run again whenever the state changes.
    void PrefsPanel::buildSurfaces()
    {
        auto& p = *pages[2];
        p.clear();
        // For the work that runs later from the message queue or a timer, when the panel may
        // already be gone. The pointer then reads as null.
        const juce::Component::SafePointer<PrefsPanel> safe (this);

        p.add (std::make_unique<detail::SectionHeader> ("Hardware controllers"), 26);

        // With no surfaces at all any_of is false, so the note appears in place of the column
        // titles.
        const bool anyConnected = std::any_of (data.surfaces.begin(), data.surfaces.end(),
                                               [] (const SurfaceInfo& s) { return s.connected; });
        if (anyConnected)
            p.add (std::make_unique<detail::Row> ("", std::make_unique<Heads>(), 308), 18);
        else
            p.add (std::make_unique<detail::Note> ("No control surface connected."), 28);

        for (const auto& s : data.surfaces)
        {
            // Surfaces that aren't connected get no row here; they are the ones that can be picked
            // in the add menu.
            if (! s.connected)
                continue;

            // The combos live on the heap inside this object, so the pointers captured below stay
            // valid when the unique_ptr moves into the row.
            auto ports = std::make_unique<Ports>();
            fillPortCombo (ports->in, data.midiInputNames, s.midiIn);
            fillPortCombo (ports->out, data.midiOutputNames, s.midiOut);

            // The rebuild deletes this combo and its handler: nothing of either is used after it.
            ports->in.onChange = [this, combo = &ports->in, name = s.name]
            {
                // The port is read from the combo before the rebuild removes it.
                sendSurface (name, "midi_in", portValue (*combo));
                rebuildSurfaces();
            };
            ports->out.onChange = [this, combo = &ports->out, name = s.name]
            {
                sendSurface (name, "midi_out", portValue (*combo));
            };

            p.add (std::make_unique<detail::Row> (s.name, std::move (ports), 308), 28);
        }

        p.addGap (6);
        p.add (std::make_unique<detail::Row> ("", detail::makeMenuButton (surfaceText ("Add controller\xe2\x80\xa6"),
                                                                          [this] (juce::Component& anchor)
                                                                          {
                                                                              showAddSurfaceMenu (anchor);
                                                                          }),
                                              160, "",
                                              surfaceText ("Add a control surface\nBind a hardware controller \xe2\x80\x94 a Mackie "
                                                  "Control-protocol surface (MCU, Icon Pro G2, Tranzport, AlphaTrack, "
                                                  "ReMOTE SL) \xe2\x80\x94 to the transport, faders and pans.")),
               28);
        p.add (std::make_unique<detail::Note> ("Quorvel speaks the Mackie Control protocol, which most surfaces support."), 28);
        p.addGap (10);

        p.add (std::make_unique<detail::SectionHeader> ("OSC remote control"), 26);
        p.add (std::make_unique<detail::Row> ("OSC remote", detail::makeToggle ("Enabled", data.oscEnabled, [this] (bool on)
                                              {
                                                  data.oscEnabled = on;
                                                  runPageCommand ("osc.set", arg1 ("enabled", on));
                                              }),
                                              140),
               28);

        // No commit handler is passed here, as the commit below needs a pointer to the finished
        // field to put its text back.
        auto port = detail::makeField (juce::String (data.oscPort), 5, "0123456789", {});
        auto commitPort = [this, field = port.get()]
        {
            const int value = field->getText().getIntValue();

            // An empty field reads as 0 and is refused like any port out of range. Typing 80 or
            // 70000 brings back the last accepted port and sends nothing, while 9000 is stored and
            // sent.
            if (value >= 1024 && value <= 65535)
            {
                data.oscPort = value;
                runPageCommand ("osc.set", arg1 ("port", value));
            }
            else
            {
                field->setText (juce::String (data.oscPort), juce::dontSendNotification);
            }
        };
        port->onReturnKey = commitPort;
        // Leaving the field commits as well, so a port typed without pressing Return still takes
        // effect.
        port->onFocusLost = commitPort;
        p.add (std::make_unique<detail::Row> ("Port", std::move (port), 90, "1024-65535, listening on 127.0.0.1 only"), 28);
        p.addGap (10);

        p.add (std::make_unique<detail::SectionHeader> ("Remote control from a chat app (MCP)"), 26);
        p.add (std::make_unique<detail::Note> ("Lets a chat app such as ChatGPT read this project and run Quorvel's commands. "
                                               "Off when Quorvel quits."),
               28);

        // The switch and revoke change what the server does: the page shows it once they returned.
        auto postRebuild = [safe]
        {
            // The rebuild waits for a later turn of the message loop because it deletes the very
            // switch or button whose handler is still running.
            juce::MessageManager::callAsync ([safe]
            {
                if (safe != nullptr)
                    safe->rebuildSurfaces();
            });
        };

        // The switch shows what the data reports about the server, not the last click. If
        // switching on didn't work, the rebuild that follows shows it off again.
        p.add (std::make_unique<detail::Row> ("Remote MCP", detail::makeToggle ("Enabled", data.mcpRunning,
                                              [this, postRebuild] (bool on)
                                              {
                                                  if (callbacks.setRemoteMcp)
                                                      callbacks.setRemoteMcp (on);
                                                  postRebuild();
                                              }),
                                              140),
               28);

        if (data.mcpRunning)
        {
            if (data.mcpPublicUrl.isNotEmpty())
            {
                p.add (addressRow ("Address", data.mcpPublicUrl), 28);
                // The address is copied into the handler, so the button doesn't depend on data,
                // which a rebuild replaces.
                p.add (std::make_unique<detail::Row> ("", buttonRow ("Copy address",
                                                                     "Copy address\nCopies the address to paste into the chat "
                                                                     "app (ChatGPT: Settings > Apps > Create, with OAuth).",
                                                                     [url = data.mcpPublicUrl]
                                                                     {
                                                                         juce::SystemClipboard::copyTextToClipboard (url);
                                                                     }),
                                                      124),
                       28);
                p.add (std::make_unique<detail::Note> ("Paste it into the chat app as a new connector with OAuth. When it "
                                                       "connects, Quorvel asks you to Allow it."),
                       28);
            }

            if (data.tunnelNote.isNotEmpty())
                p.add (std::make_unique<detail::Note> (data.tunnelNote), 28);

            // The local address stands in only when there is no public one, and it is held back
            // while the tunnel is starting because a public address may still arrive.
            if (data.mcpPublicUrl.isEmpty() && data.mcpLocalUrl.isNotEmpty() && ! data.tunnelStarting)
                p.add (addressRow (windowtexts::onThisComputer(), data.mcpLocalUrl), 28);

            // While the tunnel comes up the page follows it, one pending rebuild at a time.
            if (data.tunnelStarting && ! tunnelRebuildPending)
            {
                // Other actions can rebuild the page within the 800 ms. The flag stops each of
                // those builds from starting a timer of its own.
                tunnelRebuildPending = true;
                juce::Timer::callAfterDelay (tunnelRebuildMs, [safe]
                {
                    if (safe == nullptr)
                        return;

                    // Cleared before the rebuild, so that buildSurfaces can schedule the next
                    // round if the tunnel is still starting. Once it isn't, no new timer is set
                    // and the polling ends.
                    safe->tunnelRebuildPending = false;
                    safe->rebuildSurfaces();
                });
            }
        }

        const bool anyAllowed = ! data.mcpAllowedApps.isEmpty();
        // This row sits outside the mcpRunning check, so granted access can be seen and revoked
        // while the server is off. The button is disabled when the list of apps is empty.
        p.add (std::make_unique<detail::Row> ("Connected", buttonRow ("Revoke access",
                                                                      "Revoke access\nEvery chat app you allowed loses access "
                                                                      "at once and has to be allowed again.",
                                                                      [this, postRebuild]
                                                                      {
                                                                          if (callbacks.revokeRemoteMcp)
                                                                              callbacks.revokeRemoteMcp();
                                                                          postRebuild();
                                                                      },
                                                                      anyAllowed),
                                              124,
                                              anyAllowed ? "allowed: " + data.mcpAllowedApps.joinIntoString (", ")
                                                         : juce::String ("no app is allowed")),
               28);

        p.resized();
        // Every build arms the watch again, which is how it carries on after a rebuild.
        watchConnectedApps();
    }

    // Works as a chain of one-shot timers a second apart. Each round compares the store's list
    // with the one on the page, then either rebuilds or simply waits for the next round.
    void PrefsPanel::watchConnectedApps()
    {
        // A build during the wait finds the flag set and adds no second chain. Without the
        // callback there is nothing to compare, so no timer starts.
        if (connectedWatchPending || ! callbacks.connectedApps)
            return;

        connectedWatchPending = true;
        juce::Timer::callAfterDelay (connectedWatchMs, [safe = juce::Component::SafePointer<PrefsPanel> (this)]
        {
            if (safe == nullptr)
                return;

            // Must be cleared before either branch below, since both lead back into this method
            // and would return at once if the flag were still set.
            safe->connectedWatchPending = false;

            // StringArray compares in order, so the same apps in a different order also count as a
            // change and cause a rebuild.
            if (safe->callbacks.connectedApps() != safe->data.mcpAllowedApps)
                safe->rebuildSurfaces();
            else
                safe->watchConnectedApps();
        });
    }

    void PrefsPanel::rebuildSurfaces()
    {
        // Replaces the whole record, so references into the old data, such as a surface's name,
        // don't survive this call. That is why the handlers keep copies. Without the callback the
        // page is built again from the data already held.
        if (callbacks.collectData)
            data = callbacks.collectData();

        buildSurfaces();
        // Comes after the build because the page's height depends on the rows just added.
        sizeCurrentPage();
    }

    void PrefsPanel::showAddSurfaceMenu (juce::Component& anchor)
    {
        juce::PopupMenu menu;
        menu.addSectionHeader ("Controller");
        // Keeps the order of the names as the menu shows them. A timer may replace data while the
        // menu is open, and the chosen number must still lead to the same surface.
        juce::StringArray names;

        for (const auto& s : data.surfaces)
        {
            names.add (s.name);
            // The id is the count after adding, so the first surface gets 1. Connected surfaces
            // are listed but disabled, and they still use up an id, which keeps ids and names in
            // step.
            menu.addItem (names.size(), s.name, ! s.connected, false);
        }

        showPageMenu (menu, menus::base().withTargetComponent (&anchor),
                      [safe = juce::Component::SafePointer<PrefsPanel> (this), names] (int r)
                      {
                          // A dismissed menu returns 0, which the range check drops. A result of 2
                          // picks names[1].
                          if (safe != nullptr && r >= 1 && r <= names.size())
                              safe->showAddSurfacePortMenu (names[r - 1]);
                      });
    }

    void PrefsPanel::showAddSurfacePortMenu (const juce::String& surface)
    {
        // Without an input there is nothing to bind, so the user gets the warning and no command
        // is sent.
        if (data.midiInputNames.isEmpty())
        {
            dawalerts::show ("Add controller",
                             surfaceText ("No MIDI inputs are available. Connect the controller, enable its input in Audio "
                                 "\xe2\x96\xb8 Device, then try again."),
                             juce::MessageBoxIconType::WarningIcon, { { "OK", 0, dawalerts::Key::both } }, nullptr);
            return;
        }

        juce::PopupMenu menu;
        menu.addSectionHeader ("MIDI input");

        for (int i = 0; i < data.midiInputNames.size(); ++i)
            menu.addItem (i + 1, data.midiInputNames[i], true, false);

        // Opens at the mouse, since only the surface's name is passed on from the first menu. The
        // input names are copied for the same reason as the surface names there.
        showPageMenu (menu, menus::atMouse(),
                      [safe = juce::Component::SafePointer<PrefsPanel> (this), surface, names = data.midiInputNames] (int r)
                      {
                          if (safe == nullptr || r < 1 || r > names.size())
                              return;

                          // Choosing the input is what sends the command for the new surface;
                          // closing this second menu leaves everything as it was. The panel is
                          // checked again afterwards because running the command could have closed
                          // it.
                          safe->sendSurface (surface, "midi_in", names[r - 1]);
                          if (safe != nullptr)
                              safe->rebuildSurfaces();
                      });
    }
}
