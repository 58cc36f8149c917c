// The built program from end to end, as a new user meets it: started on a virtual display
// of the test's own with no window manager, on a JACK dummy server, with a fresh home and
// the brain of the source tree (with no key: it plans the mix's routing), and driven only
// with synthetic X input (XTest for the pointer and the keys, XDND for a file dropped from
// outside) through the first session of the README: an audio track, a WAV dropped on it, a
// MIDI track with an instrument, a clip and notes, a device, a second device undone from the
// Edit menu, a save, a return with a reverb fed by a send from each track, a volume ramp
// dragged on a lane, and File ▸ Quit answering the save question. It is then started again
// on the saved project, and the edit it shows and keeps is compared with what was made.
//
// What it plays is heard as a listener would: a JACK client of the test's own records the
// program's output ports over each play (from before the Space to a second after the stop),
// and the samples are measured: the song heard while it plays, the dropped tone's 440 Hz
// in it, silence before and after, each track heard alone under its solo, the ramp and the
// return's reverb heard, the song heard the same after the save, quit and reopen, and its
// export with stems equal to what was heard. Each capture is kept as a WAV beside the screenshots.
//
// Where to click comes from what the window shows: the program, asked through
// QUORVEL_UI_TREE_FILE, writes its showing components with their screen bounds and titles
// (and its status line), as a screen reader would read them. Every wait ends on the event
// (the file showing the change, the project file written, the process ended); a screenshot
// of the screen is saved after each step into build/tests/e2e-shots/.
#include "daw/session/DawDeviceTargets.h"
#include "engine/model/EngineConstants.h"
#include "tests/support/AudioGen.h"
#include "tests/support/ChildRun.h"
#include "tests/support/DisplayFixture.h"
#include "tests/support/JackCapture.h"
#include "tests/support/JackServer.h"
#include "tests/support/StandInRecord.h"
#include "tests/support/TestPaths.h"
#include "tests/support/X11.h"
#include "tests/support/X11Input.h"

#include <algorithm>
#include <functional>
#include <iostream>
#include <optional>

namespace end_to_end_tests
{
    /** How long one step may take to show its effect at the most: it ends on the event. */
    constexpr int kE2eStepMs = 90000;

    /** One line of what the program shows. */
    struct E2eShown
    {
        juce::Rectangle<int> bounds;
        juce::String kind, name, title, state, id;

        bool shows (const char* flag) const { return juce::StringArray::fromTokens (state, " ", "").contains (flag); }
    };

    using E2eTree = std::vector<E2eShown>;

    E2eTree e2eReadTree (const juce::File& file)
    {
        E2eTree tree;

        for (auto& line : juce::StringArray::fromLines (file.loadFileAsString()))
        {
            auto fields = juce::StringArray::fromTokens (line, "\t", "");

            if (fields.size() < 4)
                continue;

            auto numbers = juce::StringArray::fromTokens (fields[0], " ", "");

            if (numbers.size() != 4)
                continue;

            tree.push_back ({ { numbers[0].getIntValue(), numbers[1].getIntValue(), numbers[2].getIntValue(), numbers[3].getIntValue() },
                              fields[1], fields[2], fields[3], fields[4], fields[5] });
        }

        return tree;
    }

    /** The last showing component of the class (ending with the name given) whose title
        matches; the last is the front-most. */
    std::optional<E2eShown> e2eFind (const E2eTree& tree, const juce::String& kind, const juce::String& title)
    {
        std::optional<E2eShown> found;

        for (auto& s : tree)
            if ((kind.isEmpty() || s.kind.endsWith (kind)) && s.title == title)
                found = s;

        return found;
    }

    int e2eOccurrences (const juce::String& text, const juce::String& part)
    {
        int n = 0;

        for (int at = text.indexOf (part); at >= 0; at = text.indexOf (at + part.length(), part))
            ++n;

        return n;
    }

    /** The built-in devices' boxes in the device dock, the chain view with the "+" tile
        (a device's zoom panel is a chain view too); hosted plug-ins and the instrument show
        in a PluginBox. */
    int e2eDeviceBoxes (const E2eTree& tree)
    {
        const auto tile = e2eFind (tree, "DeviceChainView::AddTile", "Add a device");
        std::optional<juce::Rectangle<int>> dock;

        for (auto& s : tree)
            if (tile && s.kind == "DeviceChainView" && s.bounds.contains (tile->bounds))
                dock = s.bounds;

        int n = 0;

        for (auto& s : tree)
            n += dock && dock->contains (s.bounds) && s.kind.startsWith ("DeviceChainView::") && s.kind.endsWith ("Box")
                         && s.kind != "DeviceChainView::PluginBox" ? 1 : 0;

        return n;
    }

    /** The saved edit in a few lines a person can read: each track with its clips, notes
        and the devices a user put on it (the chain's built-in devices by their type). */
    juce::String e2eSummary (const juce::File& editFile)
    {
        juce::String out;
        auto xml = juce::parseXML (editFile);

        if (xml == nullptr)
            return "unreadable";

        for (auto* track : xml->getChildWithTagNameIterator ("TRACK"))
        {
            out << "track " << track->getStringAttribute ("name") << "\n";

            for (auto* child : track->getChildIterator())
            {
                if (child->hasTagName ("AUDIOCLIP") || child->hasTagName ("MIDICLIP"))
                {
                    out << "  " << child->getTagName() << " " << child->getStringAttribute ("name") << "\n";

                    if (auto* sequence = child->getChildByName ("SEQUENCE"))
                        for (auto* note : sequence->getChildWithTagNameIterator ("NOTE"))
                            out << "    note " << note->getStringAttribute ("pitch") << " at " << note->getStringAttribute ("beat") << "\n";
                }
                else if (child->hasTagName ("PLUGIN"))
                {
                    const auto type = child->getStringAttribute ("type");

                    if (type == "pelvaronChain")
                    {
                        const auto chain = juce::JSON::parse (child->getStringAttribute ("pelChain"));

                        if (auto* entries = chain["entries"].getArray())
                            for (auto& entry : *entries)
                                out << "  device " << entry["type"].toString() << "\n";
                    }
                    else if (type == "auxsend" || type == "auxreturn")
                    {
                        out << (type == "auxsend" ? "  send to bus " : "  return of bus ") << child->getStringAttribute ("busNumber") << "\n";
                    }
                    else if (type != "volume" && type != "level")
                    {
                        out << "  instrument " << type << "\n";
                    }
                }
            }
        }

        return out;
    }

    /** Where the song stands in an edit's text, in seconds: the start of its first clip and
        the end of its last. */
    struct E2eSong
    {
        double start = 1.0e9, end = 0.0;
        juce::String clips;   // each clip's kind, name, start and length, for the log
    };

    E2eSong e2eSong (const juce::String& editText)
    {
        E2eSong song;
        auto xml = juce::parseXML (editText);

        if (xml == nullptr)
            return song;

        for (auto* track : xml->getChildWithTagNameIterator ("TRACK"))
            for (auto* clip : track->getChildIterator())
                if (clip->hasTagName ("AUDIOCLIP") || clip->hasTagName ("MIDICLIP"))
                {
                    const auto start = clip->getDoubleAttribute ("start"), length = clip->getDoubleAttribute ("length");
                    song.start = std::min (song.start, start);
                    song.end = std::max (song.end, start + length);
                    song.clips << clip->getTagName() << " " << clip->getStringAttribute ("name") << " from " << start << " s for " << length << " s; ";
                }

        return song;
    }

    /** Where a clip of the edit's text stands, in seconds (a length of 0 when there is none
        of the name). */
    struct E2eClip
    {
        double start = 0.0, length = 0.0;
        double end() const { return start + length; }
    };

    E2eClip e2eClip (const juce::String& editText, const juce::String& name)
    {
        if (auto xml = juce::parseXML (editText))
            for (auto* track : xml->getChildWithTagNameIterator ("TRACK"))
                for (auto* clip : track->getChildIterator())
                    if ((clip->hasTagName ("AUDIOCLIP") || clip->hasTagName ("MIDICLIP")) && clip->getStringAttribute ("name") == name)
                        return { clip->getDoubleAttribute ("start"), clip->getDoubleAttribute ("length") };

        return {};
    }

    /** The seconds the arrangement showed when the edit was saved: its span and where it
        was scrolled to. */
    struct E2eView
    {
        double span = 0.0, scroll = 0.0;
    };

    E2eView e2eView (const juce::String& editText)
    {
        if (auto xml = juce::parseXML (editText))
        {
            const auto view = juce::JSON::parse (xml->getStringAttribute ("pelvaronView"));
            return { (double) view.getProperty ("span_s", 0.0), (double) view.getProperty ("scroll_s", 0.0) };
        }

        return {};
    }

    /** The points of a track's volume lane in a saved edit, as (seconds, dB). */
    std::vector<std::pair<double, double>> e2eVolumeLane (const juce::File& editFile, const juce::String& trackName)
    {
        std::vector<std::pair<double, double>> points;
        auto xml = juce::parseXML (editFile);

        if (xml == nullptr)
            return points;

        for (auto* track : xml->getChildWithTagNameIterator ("TRACK"))
            if (track->getStringAttribute ("name") == trackName)
                for (auto* plugin : track->getChildWithTagNameIterator ("PLUGIN"))
                    if (const auto lanes = juce::JSON::parse (plugin->getStringAttribute ("pelAutomation")); lanes.isArray())
                        for (auto& lane : *lanes.getArray())
                            if (lane["param"].toString() == "gain.gain_db")
                                if (auto* stored = lane["points"].getArray())
                                    for (auto& p : *stored)
                                        points.emplace_back ((double) p["t_s"], (double) p["value"]);

        return points;
    }

    /** The sends stored on a track of a saved edit: each one's bus and its level's fader
        position (none when it keeps the 0 dB it was made with). */
    juce::String e2eSends (const juce::File& editFile, const juce::String& trackName)
    {
        juce::StringArray out;

        if (auto xml = juce::parseXML (editFile))
            for (auto* track : xml->getChildWithTagNameIterator ("TRACK"))
                if (track->getStringAttribute ("name") == trackName)
                    for (auto* plugin : track->getChildWithTagNameIterator ("PLUGIN"))
                        if (plugin->getStringAttribute ("type") == "auxsend")
                            out.add ("bus " + plugin->getStringAttribute ("busNumber") + " at "
                                     + plugin->getStringAttribute ("auxSendSliderPos", "none"));

        return out.joinIntoString (", ");
    }

    /** What a capture heard, a line per quarter of a second: its level and its 440 Hz. */
    juce::String e2eLevels (const juce::AudioBuffer<float>& b, juce::int64 from, juce::int64 to, double rate)
    {
        juce::String out;
        const auto step = (juce::int64) (rate / 4);

        for (auto at = from; at + step <= to; at += step)
            out << juce::String ((double) (at - from) / rate, 2) << " s: " << juce::String (qtest::JackCapture::rmsDb (b, at, at + step), 1)
                << " dBFS, 440 Hz at " << juce::String (qtest::JackCapture::amplitudeAt (b, at, at + step, 440.0, rate), 3) << "\n";

        return out;
    }

    /** Where two plays of the same song differ in a two-second window (both silent below
        -80 dBFS counts as equal), the windows laid from each play's first sound on over the
        seconds given (the last one shorter, when at least half a second is left); empty when
        they agree. A window that lies within the song's first `bodySeconds` agrees within a
        decibel; one that reaches past them, where the instrument's last notes sound over the
        return's tail, within two.

        The song's end varies from play to play by itself: the synth's voices are analog ones
        (each note's level spread by up to 0.3 dB, its envelope times by up to 4 %, its
        oscillators started at random phases), and the reverb's lines are modulated, live
        running on from where the last play left it. Over four runs of the test command, the
        window at the song's end lay up to 1.4 dB apart between the play after the reopen and
        the play before it or the export (in one channel, the first quarter second after the
        tone's end up to 3.5 dB), while the windows before it agreed within 0.5 dB. */
    juce::String e2eDifferences (const juce::AudioBuffer<float>& a, juce::int64 aFrom, const juce::AudioBuffer<float>& b, juce::int64 bFrom,
                                 double seconds, double rate, double bodySeconds)
    {
        juce::String out;
        const auto window = (juce::int64) (2.0 * rate);

        const auto length = (juce::int64) (seconds * rate);
        const auto body = (juce::int64) (bodySeconds * rate);

        for (juce::int64 at = 0; length - at >= window / 4; at += window)
        {
            const auto span = std::min (window, length - at);
            const auto levelA = qtest::JackCapture::rmsDb (a, aFrom + at, aFrom + at + span);
            const auto levelB = qtest::JackCapture::rmsDb (b, bFrom + at, bFrom + at + span);
            const auto within = at + span <= body ? 1.0 : 2.0;

            if ((levelA > -80.0 || levelB > -80.0) && std::abs (levelA - levelB) > within)
                out << "from " << juce::String ((double) at / rate, 1) << " s after the first sound: " << juce::String (levelA, 2) << " dBFS, then "
                    << juce::String (levelB, 2) << " dBFS (within " << juce::String (within, 0) << " dB); ";
        }

        return out;
    }

    class AppEndToEnd : public qtest::DisplayHomeTest
    {
    protected:
        juce::File treeFile, shots, project;
        std::unique_ptr<qtest::xinput::Hands> hands;
        int shotNumber = 0, appPid = -1;
        qtest::ChildRun* running = nullptr;   // the program the steps drive
        E2eShown lastClicked;   // as the window showed it when it was clicked

        void SetUp() override
        {
            DisplayHomeTest::SetUp();
            treeFile = home().getChildFile ("shown.txt");
            shots = qtest::buildDir().getChildFile ("tests/e2e-shots");
            shots.deleteRecursively();   // each shot makes the folder again
            hands = std::make_unique<qtest::xinput::Hands> (display->getName());
            ASSERT_TRUE (hands->isReady()) << "the display has no XTest extension";
        }

        void TearDown() override
        {
            hands.reset();
            DisplayHomeTest::TearDown();
        }

        void start (qtest::ChildRun& app)
        {
            auto env = environment();
            env["QUORVEL_UI_TREE_FILE"] = treeFile.getFullPathName().toStdString();
            env["PELVARON_DAW_BRAIN"] = qtest::standInBrain().getFullPathName().toStdString();   // the mix's routing is planned by it
            treeFile.deleteFile();
            ASSERT_TRUE (app.start (qtest::appPath(), { project.getFullPathName().toStdString() }, env));
            appPid = app.pid();
            running = &app;
        }

        /** For a step that never showed its effect: when the program has ended, how it ended
            and what it printed (a crash report among it, whose file is kept with the screenshots). */
        std::string programEnded()
        {
            if (running == nullptr || running->isRunning())
                return {};

            const auto ended = running->wait (0);
            std::string text = "\nthe program has ended: exit code " + std::to_string (ended.exitCode) + ", signal "
                             + std::to_string (ended.termSignal) + "; it printed:\n" + ended.out + ended.err;

            // Its crash report is in what it printed; the file is kept beside the screenshots.
            const auto logs = juce::File (juce::String (tempHome->variables().at ("QUORVEL_LOG_DIR")));

            for (auto& report : logs.findChildFiles (juce::File::findFiles, false, "crash-*.log"))
                if (report.copyFileTo (shots.getChildFile (report.getFileName())))
                    text += "\nits crash report is kept as " + shots.getChildFile (report.getFileName()).getFullPathName().toStdString();

            return text;
        }

        /** Where the program's threads stand, for a step that never showed its effect. */
        juce::File keepStacks() const
        {
            const auto file = shots.getChildFile (juce::String (shotNumber).paddedLeft ('0', 2) + "-failed-stacks.txt");

            if (juce::File ("/usr/bin/gdb").existsAsFile() && appPid > 0)
                file.replaceWithText (qtest::ChildRun::run ("/usr/bin/gdb", { "-p", std::to_string (appPid), "-batch", "-ex", "thread apply all bt 30" },
                                                            {}, 60000).out);

            return file;
        }

        E2eTree tree() const { return e2eReadTree (treeFile); }

        /** Waits until what the window shows passes the check; fails the test saying what
            was awaited (with the status line and a screenshot) when it never does. */
        bool waitForTree (const std::function<bool (const E2eTree&)>& check, const juce::String& what, int timeoutMs = kE2eStepMs)
        {
            const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

            while (juce::Time::getMillisecondCounter() < until)
            {
                if (check (tree()))
                    return true;

                juce::Thread::sleep (40);
            }

            shot ("failed");
            const auto kept = shots.getChildFile (juce::String (shotNumber).paddedLeft ('0', 2) + "-failed-shown.txt");
            treeFile.copyFileTo (kept);
            ADD_FAILURE() << "the window never showed " << what << "; status line: \"" << statusLine()
                          << "\"; what it showed: " << kept.getFullPathName() << "; its threads: " << keepStacks().getFullPathName()
                          << programEnded();
            return false;
        }

        /** Waits for a showing component and answers it (empty when it never showed). */
        std::optional<E2eShown> waitFor (const juce::String& kind, const juce::String& title)
        {
            std::optional<E2eShown> found;
            waitForTree ([&] (const E2eTree& t) { return (found = e2eFind (t, kind, title)).has_value(); },
                         "\"" + title + "\" (" + kind + ")");
            return found;
        }

        /** Moves the pointer to the point and waits until the window shows it there (what is
            under it shows the pointer over it), as a hand waits to see where it is before it
            clicks. A menu's highlighted item is no sign: a menu opens with its first item
            highlighted for the keys. */
        bool pointAt (juce::Point<int> at, const juce::String& what)
        {
            hands->moveTo (at.x, at.y);
            return waitForTree ([at] (const E2eTree& t)
            {
                return std::any_of (t.begin(), t.end(), [at] (const E2eShown& s) { return s.bounds.contains (at) && s.shows ("hover"); });
            }, "the pointer over " + what);
        }

        /** Clicks the middle of a showing component once it shows and the pointer shows over
            it; false when it never did. A menu's item is clicked once it is highlighted and
            its menu has been open a quarter of a second: a menu takes no click before that
            (a hand is never quicker). */
        bool clickOn (const juce::String& kind, const juce::String& title)
        {
            const auto found = waitFor (kind, title);
            const auto seen = juce::Time::getMillisecondCounter();

            if (! found || ! pointAt (found->bounds.getCentre(), "\"" + title + "\""))
                return false;

            if (kind.contains ("PopupMenu"))
            {
                if (! waitForTree ([&] (const E2eTree& t) { auto item = e2eFind (t, kind, title); return item && item->shows ("selected"); },
                                   "\"" + title + "\" highlighted"))
                    return false;

                while (juce::Time::getMillisecondCounter() < seen + 300)
                    juce::Thread::sleep (20);
            }

            lastClicked = e2eFind (tree(), kind, title).value_or (*found);
            hands->press();
            hands->release();
            return true;
        }

        /** Clicks the "+" tile of the device dock and waits for its menu. When the dock made
            its tile again in its place while it was clicked (it lays its boxes out again after
            a device was added), the click went to the old one: a hand clicks again. */
        bool openAddMenu (const juce::String& firstItem)
        {
            const auto tile = "DeviceChainView::AddTile";

            for (int attempt = 0; attempt < 3; ++attempt)
            {
                if (! clickOn (tile, "Add a device"))
                    return false;

                const auto clicked = lastClicked;
                const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) kE2eStepMs;
                bool remade = false;

                while (juce::Time::getMillisecondCounter() < until && ! remade)
                {
                    const auto t = tree();

                    if (e2eFind (t, "PopupMenu::HelperClasses::ItemComponent", firstItem))
                        return true;

                    const auto now = e2eFind (t, tile, "Add a device");
                    remade = now && now->id != clicked.id;
                    juce::Thread::sleep (40);
                }

                if (! remade)
                    break;

                std::cout << "the dock made its \"+\" tile again while it was clicked: clicking again" << std::endl;
            }

            return waitFor ("PopupMenu::HelperClasses::ItemComponent", firstItem).has_value();
        }

        /** Double-clicks a knob, types the value into the box that opens and presses Return;
            false when the box never opened or never closed. */
        bool typeInto (const juce::String& title, const juce::String& value)
        {
            const auto knob = waitFor ({}, title);

            if (! knob || ! pointAt (knob->bounds.getCentre(), "\"" + title + "\""))
                return false;

            hands->doubleClick (knob->bounds.getCentreX(), knob->bounds.getCentreY());
            auto typing = [] (const E2eTree& t)
            {
                return std::any_of (t.begin(), t.end(), [] (const E2eShown& s) { return s.kind.endsWith ("TextEditor") && s.shows ("focus"); });
            };

            if (! waitForTree (typing, "the box to type the value of \"" + title + "\" in"))
                return false;

            for (auto c : value)
                if (! hands->key (c == '-' ? std::string ("minus") : c == '.' ? std::string ("period") : std::string (1, (char) c)))
                    return false;

            return hands->key ("Return") && waitForTree ([&] (const E2eTree& t) { return ! typing (t); }, "the typed value taken");
        }

        /** Opens a menu of the menu bar and clicks one of its items. */
        bool chooseFromMenu (const juce::String& menu, const juce::String& item)
        {
            return clickOn ("MenuBarComponent::AccessibleItemComponent", menu)
                && clickOn ("PopupMenu::HelperClasses::ItemComponent", item);
        }

        juce::String statusLine() const
        {
            for (auto& s : tree())
                if (s.kind == "DawComponent")
                    return s.title;

            return {};
        }

        /** The screen as it is now, as the next numbered PNG of the step. */
        void shot (const juce::String& step)
        {
            const auto file = shots.getChildFile (juce::String (++shotNumber).paddedLeft ('0', 2) + "-" + step + ".png");

            if (qtest::x11::saveWindowPng (hands->rootWindow(), file, display->getName()))
                std::cout << "screenshot: " << file.getFullPathName() << "   status line: \"" << statusLine() << "\"" << std::endl;
            else
                ADD_FAILURE() << "no screenshot could be taken for " << step;
        }

        /** The vertical middle of a track's row in the header column (and in its lane). */
        std::optional<int> rowMiddle (const juce::String& track)
        {
            const auto top = waitFor ("LampButton", "Power, " + track);
            const auto bottom = waitFor ("TrackHeadColumn::Row", "Output, " + track);

            if (! top || ! bottom)
                return std::nullopt;

            return (top->bounds.getY() + bottom->bounds.getBottom()) / 2;
        }

        /** What the program sent to JACK over one play, with the capture's frames at the Space
            that started it, when the window showed it playing, at the Space that stopped it and
            when the window showed it stopped. */
        struct Heard
        {
            juce::AudioBuffer<float> samples;
            double rate = 48000.0;
            juce::int64 pressed = 0, seen = 0, stopPressed = 0, stopped = 0;

            juce::int64 frames (double seconds) const   { return (juce::int64) (seconds * rate); }
            double rmsDb (juce::int64 from, juce::int64 to) const { return qtest::JackCapture::rmsDb (samples, from, to); }

            /** The largest 440 Hz over the quarter seconds of [from, to) where it stands well
                above its neighbours a semitone away (a tone, not a wide sound). */
            double tone440 (juce::int64 from, juce::int64 to) const
            {
                double tone = 0.0;

                for (auto at = from; at + frames (0.25) <= to; at += frames (0.125))
                {
                    const auto end = at + frames (0.25);
                    const auto a = qtest::JackCapture::amplitudeAt (samples, at, end, 440.0, rate);
                    const auto beside = std::max (qtest::JackCapture::amplitudeAt (samples, at, end, 415.3, rate),
                                                  qtest::JackCapture::amplitudeAt (samples, at, end, 466.2, rate));
                    tone = a > 4.0 * beside ? std::max (tone, a) : tone;
                }

                return tone;
            }

            /** The first frame after the Space where anything sounds (the end when nothing does). */
            juce::int64 onset() const
            {
                for (auto i = pressed; i < samples.getNumSamples(); ++i)
                    for (int ch = 0; ch < samples.getNumChannels(); ++ch)
                        if (std::abs (samples.getSample (ch, (int) i)) > 1.0e-3f)
                            return i;

                return samples.getNumSamples();
            }
        };

        /** Returns to the start with the transport's button, plays with Space while a client of
            the test's own records the program's JACK outputs, and stops with Space once the
            capture holds the seconds given after the window showed it playing; the capture
            goes on a second after the stop. Its WAV is kept with the screenshots. */
        std::optional<Heard> playAndHear (const qtest::JackServer& jack, const juce::StringArray& outputs, double seconds, const juce::String& step)
        {
            auto playing = [] (const E2eTree& t) { auto play = e2eFind (t, "IconButton", "Play / Pause"); return play && play->shows ("on"); };

            if (! clickOn ("IconButton", "Return to start"))
                return std::nullopt;

            qtest::JackCapture capture (seconds + 30.0);

            if (outputs.isEmpty() || ! capture.open (jack.getName(), { outputs[0], outputs[std::min (1, outputs.size() - 1)] }))
            {
                ADD_FAILURE() << "no capture of the program's outputs: " << capture.error;
                return std::nullopt;
            }

            Heard heard;
            heard.rate = capture.getSampleRate();

            if (! capture.waitForFrames (heard.frames (0.5), kE2eStepMs))
            {
                ADD_FAILURE() << "the capture records nothing";
                return std::nullopt;
            }

            heard.pressed = capture.frames();

            if (! hands->key ("space") || ! waitForTree (playing, "the transport playing after Space"))
                return std::nullopt;

            heard.seen = capture.frames();
            shot (step + "-playing");

            if (! capture.waitForFrames (heard.seen + heard.frames (seconds), kE2eStepMs))
            {
                ADD_FAILURE() << "the capture stopped at " << capture.frames() << " frames";
                return std::nullopt;
            }

            heard.stopPressed = capture.frames();

            if (! hands->key ("space") || ! waitForTree ([&] (const E2eTree& t) { return ! playing (t); }, "the transport stopped after Space"))
                return std::nullopt;

            heard.stopped = capture.frames();

            if (! capture.waitForFrames (heard.stopped + heard.frames (1.0), kE2eStepMs))
                return std::nullopt;

            capture.close();
            heard.samples.makeCopyOf (capture.samples());
            heard.samples.setSize (heard.samples.getNumChannels(), (int) (heard.stopped + heard.frames (1.0)), true);
            // The capture and its levels a quarter of a second at a time are kept beside the
            // screenshots; a line says where the sound was, so that a failure's own lines stay
            // near the start of what the test prints.
            const auto name = juce::String (shotNumber).paddedLeft ('0', 2) + "-" + step;
            qtest::audio::write (shots.getChildFile (name + ".wav"), heard.samples, heard.rate, 24);
            const auto levels = shots.getChildFile (name + "-levels.txt");
            levels.replaceWithText (e2eLevels (heard.samples, heard.pressed, heard.samples.getNumSamples(), heard.rate));
            const auto first = heard.onset();
            std::cout << step << ": Space at frame " << heard.pressed << ", playing seen at " << heard.seen << ", stopped seen at " << heard.stopped
                      << "; heard from " << juce::String ((double) (first - heard.pressed) / heard.rate, 3) << " s after the Space, "
                      << juce::String (heard.rmsDb (heard.pressed, heard.stopped), 1) << " dBFS while playing; levels: " << levels.getFullPathName()
                      << std::endl;
            return heard;
        }

        /** Waits until a client other than the server's own has output ports on the server;
            answers them in order (none when none came). */
        static juce::StringArray waitForJackOutputs (const qtest::JackServer& jack)
        {
            const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) kE2eStepMs;

            while (juce::Time::getMillisecondCounter() < until)
            {
                const auto ports = qtest::ChildRun::run ("/usr/bin/jack_lsp", { "-s", jack.getName().toStdString() }, {}, 20000);
                juce::StringArray outputs;

                for (auto& port : juce::StringArray::fromLines (juce::String (ports.out)))
                    if (port.contains (":out_") && ! port.startsWith ("system:"))
                        outputs.add (port.trim());

                if (! outputs.isEmpty())
                {
                    outputs.sortNatural();
                    return outputs;
                }

                juce::Thread::sleep (100);
            }

            return {};
        }

        /** The server's ports with what each is connected to, as `jack_lsp -c` prints them. */
        static std::string jackConnections (const qtest::JackServer& jack)
        {
            return qtest::ChildRun::run ("/usr/bin/jack_lsp", { "-s", jack.getName().toStdString(), "-c" }, {}, 20000).out;
        }

        static bool waitForFile (const juce::File& file, const std::function<bool (const juce::String&)>& check, int timeoutMs = kE2eStepMs)
        {
            const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

            while (juce::Time::getMillisecondCounter() < until)
            {
                if (file.existsAsFile() && check (file.loadFileAsString()))
                    return true;

                juce::Thread::sleep (40);
            }

            return false;
        }
    };
}

using namespace end_to_end_tests;

TEST_F (AppEndToEnd, TheFirstSessionOfTheReadmeDrivenWithXInputIsSavedQuitAndReopened)
{
    qtest::JackServer jack;

    if (! jack.isInstalled())
        GTEST_SKIP() << "jackd is not installed (tools/setup.sh installs it)";

    ASSERT_TRUE (jack.start()) << jack.getError().toStdString();

    project = folderInHome ("First Song");
    const auto audio = folderInHome ("Samples");
    const auto wav = audio.getChildFile ("tone.wav");
    ASSERT_TRUE (qtest::audio::write (wav, qtest::audio::sine (440.0, 0.5f, 4.0, 44100.0), 44100.0));

    // The crash-recovery copy is written every 5 s: each step's edit is read from it. Tooltips
    // are off: the pointer rests on each target until the window shows it there, long enough
    // for a tip, and a tip's window (with its shadow's) near the pointer can take the click.
    const auto prefs = juce::File (juce::String (tempHome->variables().at ("QUORVEL_PREFS_FILE")));
    ASSERT_TRUE (prefs.getParentDirectory().createDirectory());
    ASSERT_TRUE (prefs.replaceWithText (R"({"autosaveSeconds": 5, "tooltips": false})"));
    const auto editFile = project.getChildFile ("session.tracktionedit");
    const auto recoveryCopy = project.getChildFile (".tmp_session");
    auto recovered = [&] (const std::function<bool (const juce::String&)>& check) { return waitForFile (recoveryCopy, check); };

    qtest::ChildRun app;
    start (app);
    ASSERT_TRUE (waitForTree ([] (const E2eTree& t) { return e2eFind (t, "MenuBarComponent::AccessibleItemComponent", "Edit").has_value()
                                                              && e2eFind (t, "ArrangeView", {}).has_value(); },
                              "its main window with the menu bar")) << app.outputSoFar();
    shot ("started");

    // The program plays to the JACK server: its client's output ports are there.
    const auto outputs = waitForJackOutputs (jack);
    ASSERT_FALSE (outputs.isEmpty()) << "the program opened no JACK output";
    std::cout << "the program's JACK outputs: " << outputs.joinIntoString (" ") << std::endl;

    // 1. An audio track, with the key, after a click on the arrangement gave the window the keys.
    const auto arrangement = e2eFind (tree(), "ArrangeView", {});
    ASSERT_TRUE (arrangement);
    ASSERT_TRUE (pointAt ({ arrangement->bounds.getCentreX(), arrangement->bounds.getBottom() - 40 }, "the arrangement"));
    hands->press();
    hands->release();
    ASSERT_TRUE (hands->key ("ctrl+t"));
    const auto audioRow = rowMiddle ("Audio 1");
    ASSERT_TRUE (audioRow) << "Ctrl+T added no audio track";
    shot ("audio-track");

    // 2. A WAV dropped from outside onto the track's lane, as a file manager drops it.
    juce::String whyNot;
    EXPECT_TRUE (hands->dropFiles (arrangement->bounds.getX() + 120, *audioRow, { wav.getFullPathName() }, kE2eStepMs, whyNot))
        << whyNot;
    EXPECT_TRUE (recovered ([] (const juce::String& text) { return text.contains ("<AUDIOCLIP") && text.contains ("tone"); }))
        << "the dropped file made no clip";
    // The empty track takes the name of the file that filled it.
    ASSERT_TRUE (waitFor ("LampButton", "Power, tone"));
    shot ("wav-dropped");

    // 3. A MIDI track, an instrument from the device dock's "+" tile, a clip and notes.
    ASSERT_TRUE (hands->key ("ctrl+shift+t"));
    const auto midiRow = rowMiddle ("Instrument");
    ASSERT_TRUE (midiRow) << "Ctrl+Shift+T added no MIDI track";
    shot ("midi-track");

    ASSERT_TRUE (clickOn ("ViewToggle", "Dock"));
    ASSERT_TRUE (openAddMenu ("Synth (4OSC)"));
    ASSERT_TRUE (clickOn ("PopupMenu::HelperClasses::ItemComponent", "Synth (4OSC)"));
    ASSERT_TRUE (waitFor ("TextButton", "Instrument on / off"));
    shot ("instrument");

    hands->doubleClick (arrangement->bounds.getX() + 300, *midiRow);
    const auto roll = waitFor ("PianoRollView", {});
    ASSERT_TRUE (roll) << "a double-click on the lane opened no piano roll";
    shot ("midi-clip");

    for (const double at : { 0.35, 0.5, 0.65 })
        hands->doubleClick (roll->bounds.getX() + (int) (roll->bounds.getWidth() * at), roll->bounds.getCentreY());

    EXPECT_TRUE (recovered ([] (const juce::String& text) { return text.contains ("<MIDICLIP") && text.contains ("4osc")
                                                                   && e2eOccurrences (text, "<NOTE ") == 3; }))
        << "three double-clicks in the piano roll made no three notes";
    shot ("notes");

    // The song heard through the program's JACK outputs. Played from the start with Space and
    // stopped with Space half a second after its last clip's end, it is silent before the
    // Space, heard while it plays, the dropped tone's 440 Hz with it, and silent after the stop.
    const auto song = e2eSong (recoveryCopy.loadFileAsString());
    std::cout << "the song: " << song.clips << std::endl;
    ASSERT_GT (song.end, 0.0) << "nothing to hear";
    const auto all = playAndHear (jack, outputs, song.end + 0.5, "song");
    ASSERT_TRUE (all);
    EXPECT_LT (all->rmsDb (0, all->pressed), -90.0) << "something played before Space";
    EXPECT_GT (all->rmsDb (all->pressed, all->stopped), -40.0) << "the song is not heard while it plays";
    EXPECT_GT (all->tone440 (all->pressed, all->stopped), 0.05) << "the dropped tone's 440 Hz is not heard";
    EXPECT_LT (all->rmsDb (all->stopped + all->frames (0.25), all->stopped + all->frames (1.0)), -70.0) << "sound after the stop";

    // Each part alone, soloed with its header's S key: the tone track stopped while its tone
    // sounds (silent after that stop), then the instrument track, where the tone is not heard.
    auto solo = [&] (const juce::String& track, bool on)
    {
        return clickOn ("", "Solo, " + track)
            && waitForTree ([&] (const E2eTree& t) { auto key = e2eFind (t, "", "Solo, " + track); return key && key->shows ("on") == on; },
                            "the solo of " + track + (on ? " on" : " off"));
    };

    ASSERT_TRUE (solo ("tone", true));
    const auto toneAlone = playAndHear (jack, outputs, 3.5, "tone-soloed");
    ASSERT_TRUE (toneAlone);
    EXPECT_GT (toneAlone->rmsDb (toneAlone->stopPressed - toneAlone->frames (0.25), toneAlone->stopPressed), -40.0)
        << "the tone was not sounding when Space stopped it";
    EXPECT_GT (toneAlone->rmsDb (toneAlone->pressed, toneAlone->stopped), -40.0) << "the soloed tone track is not heard";
    EXPECT_GT (toneAlone->tone440 (toneAlone->pressed, toneAlone->stopped), 0.05) << "the soloed tone's 440 Hz is not heard";
    EXPECT_LT (toneAlone->rmsDb (toneAlone->stopped + toneAlone->frames (0.25), toneAlone->stopped + toneAlone->frames (1.0)), -70.0)
        << "the tone sounds on after the stop";

    ASSERT_TRUE (solo ("tone", false));
    ASSERT_TRUE (solo ("Instrument", true));
    const auto synthAlone = playAndHear (jack, outputs, song.end + 0.5, "instrument-soloed");
    ASSERT_TRUE (synthAlone);
    EXPECT_GT (synthAlone->rmsDb (synthAlone->pressed, synthAlone->stopped), -40.0) << "the soloed instrument track is not heard";
    EXPECT_LT (synthAlone->tone440 (synthAlone->pressed, synthAlone->stopped), 0.01) << "the tone is heard through the other track's solo";
    ASSERT_TRUE (solo ("Instrument", false));

    // 4. Save with the key: the project file holds the notes.
    ASSERT_TRUE (hands->key ("ctrl+s"));
    EXPECT_TRUE (waitForFile (editFile, [] (const juce::String& text) { return text.contains ("<NOTE ") && text.contains ("4osc"); }))
        << "Ctrl+S wrote no project with the notes";
    shot ("saved");

    // 5. A device from the "+" tile, then a second one, undone from the Edit menu.
    ASSERT_TRUE (openAddMenu ("EQ"));
    ASSERT_TRUE (clickOn ("PopupMenu::HelperClasses::ItemComponent", "EQ"));
    ASSERT_TRUE (waitForTree ([] (const E2eTree& t) { return e2eDeviceBoxes (t) == 1; }, "the EQ's box in the dock"));
    shot ("eq");

    ASSERT_TRUE (openAddMenu ("Compressor"));
    ASSERT_TRUE (clickOn ("PopupMenu::HelperClasses::ItemComponent", "Compressor"));
    ASSERT_TRUE (waitForTree ([] (const E2eTree& t) { return e2eDeviceBoxes (t) == 2; }, "the compressor's box in the dock"));
    shot ("compressor");

    ASSERT_TRUE (clickOn ("MenuBarComponent::AccessibleItemComponent", "Edit"));
    ASSERT_TRUE (waitFor ("PopupMenu::HelperClasses::ItemComponent", "Undo"));
    shot ("edit-menu");
    ASSERT_TRUE (clickOn ("PopupMenu::HelperClasses::ItemComponent", "Undo"));
    EXPECT_TRUE (waitForTree ([] (const E2eTree& t) { return e2eDeviceBoxes (t) == 1
                                                             && ! e2eFind (t, "PopupMenu::HelperClasses::ItemComponent", "Undo"); },
                              "the compressor gone after Edit ▸ Undo"));
    shot ("undone");

    // 6. A shared reverb: a return made from the menu of the empty space below the tracks, a
    // reverb on it from the dock's "+" tile, and a send into it from each track's strip in the
    // mixer, typed in the box a double-click opens.
    const auto lastRow = waitFor ("TrackHeadColumn::Row", "Output, Instrument");
    ASSERT_TRUE (lastRow);
    ASSERT_TRUE (pointAt ({ lastRow->bounds.getCentreX(), lastRow->bounds.getBottom() + 30 }, "the space below the tracks"));
    hands->press (3);
    hands->release (3);
    ASSERT_TRUE (clickOn ("PopupMenu::HelperClasses::ItemComponent", "Insert Return Track"));
    juce::String returnName;
    ASSERT_TRUE (waitForTree ([&] (const E2eTree& t)
    {
        for (auto& s : t)
            if (s.kind.endsWith ("LampButton") && s.title.startsWith ("Power, ")
                && ! juce::StringArray { "Power, tone", "Power, Instrument", "Power, Master" }.contains (s.title))
                returnName = s.title.fromFirstOccurrenceOf ("Power, ", false, false);

        return returnName.isNotEmpty();
    }, "the return's header")) << "status line: " << statusLine();
    std::cout << "the return: " << returnName << std::endl;
    shot ("return");

    const auto returnLamp = waitFor ("LampButton", "Power, " + returnName);
    ASSERT_TRUE (returnLamp);
    ASSERT_TRUE (pointAt ({ returnLamp->bounds.getRight() + 60, returnLamp->bounds.getCentreY() }, "the return's name"));
    hands->press();
    hands->release();
    ASSERT_TRUE (waitForTree ([] (const E2eTree& t) { return e2eDeviceBoxes (t) == 0 && ! e2eFind (t, "TextButton", "Instrument on / off"); },
                              "the return's empty chain in the dock"));
    ASSERT_TRUE (openAddMenu ("Reverb"));
    ASSERT_TRUE (clickOn ("PopupMenu::HelperClasses::ItemComponent", "Reverb"));
    ASSERT_TRUE (waitForTree ([] (const E2eTree& t) { return e2eDeviceBoxes (t) == 1; }, "the reverb's box in the return's dock"));
    shot ("reverb");

    const auto mixerToggle = waitFor ("ViewToggle", "Mixer");
    ASSERT_TRUE (mixerToggle);

    if (! mixerToggle->shows ("on"))
        ASSERT_TRUE (clickOn ("ViewToggle", "Mixer"));

    for (const auto* track : { "tone", "Instrument" })
    {
        juce::String sendTitle;
        ASSERT_TRUE (waitForTree ([&] (const E2eTree& t)
        {
            for (auto& s : t)
                if (s.kind.endsWith ("FineSlider") && s.title.startsWith ("Send to ") && s.title.endsWith (juce::String (", ") + track))
                    sendTitle = s.title;

            return sendTitle.isNotEmpty();
        }, juce::String ("the send of ") + track + " in the mixer"));
        ASSERT_TRUE (typeInto (sendTitle, "-10")) << sendTitle;
    }

    shot ("sends");

    // 7. A volume ramp on the tone's lane: saved first with Ctrl+S, so that the project file
    // says which seconds the arrangement shows; then, in Automation Mode, a point dragged low
    // near the tone's start and one dragged high near its end.
    ASSERT_TRUE (hands->key ("ctrl+s"));
    ASSERT_TRUE (waitForFile (editFile, [&] (const juce::String& text) { return text.contains (returnName) && text.contains ("pelvaronView"); }))
        << "Ctrl+S wrote no project with the return";
    const auto saved = editFile.loadFileAsString();
    const auto view = e2eView (saved);
    const auto toneClip = e2eClip (saved, "tone");
    std::cout << "the arrangement shows " << view.span << " s from " << view.scroll << " s; the tone from " << toneClip.start << " s for "
              << toneClip.length << " s; its sends: " << e2eSends (editFile, "tone") << std::endl;
    ASSERT_GT (view.span, 0.0);
    ASSERT_GT (toneClip.length, 2.0);

    // Each send is there at the level typed: one send a track, at -10 dB, into the same bus.
    const auto toneSend = e2eSends (editFile, "tone"), instrumentSend = e2eSends (editFile, "Instrument");
    EXPECT_TRUE (toneSend.startsWith ("bus ") && ! toneSend.contains (",")) << toneSend;
    EXPECT_NEAR (toneSend.fromLastOccurrenceOf (" at ", false, false).getDoubleValue(), tracktion::engine::decibelsToVolumeFaderPosition (-10.0), 1.0e-3)
        << toneSend;
    EXPECT_EQ (instrumentSend, toneSend) << "the two sends feed other returns, or at other levels";

    juce::String automationTitle;
    ASSERT_TRUE (waitForTree ([&] (const E2eTree& t)
    {
        for (auto& s : t)
            if (s.kind.endsWith ("ViewToggle") && s.title.startsWith ("Automation Mode"))
                automationTitle = s.title;

        return automationTitle.isNotEmpty();
    }, "the Automation Mode button"));
    ASSERT_TRUE (clickOn ("ViewToggle", automationTitle));
    ASSERT_TRUE (waitForTree ([&] (const E2eTree& t) { auto b = e2eFind (t, "ViewToggle", automationTitle); return b && b->shows ("on"); },
                              "Automation Mode on"));

    // The tone's lane lies beside its header, from 2 px above its power lamp to 2 px above the
    // next track's; its values from 18 px below its top to 5 px above its bottom.
    ASSERT_TRUE (waitFor ({}, "Automation shown, tone")) << "the tone's header shows no lane to automate";
    const auto shown = tree();
    const auto heads = e2eFind (shown, "TrackHeadColumn", {});
    const auto lanes = e2eFind (shown, "ArrangeView", {});
    ASSERT_TRUE (heads && lanes);
    const auto headerLamp = [&] (const juce::String& track)
    {
        std::optional<E2eShown> found;

        for (auto& s : shown)
            if (s.kind.endsWith ("LampButton") && s.title == "Power, " + track && heads->bounds.contains (s.bounds))
                found = s;

        return found;
    };
    const auto toneLamp = headerLamp ("tone"), nextLamp = headerLamp ("Instrument");
    ASSERT_TRUE (toneLamp && nextLamp);
    const auto toneLane = juce::Rectangle<int>::leftTopRightBottom (lanes->bounds.getX(), toneLamp->bounds.getY() - 2, lanes->bounds.getRight(),
                                                                  nextLamp->bounds.getY() - 2);
    std::cout << "the tone's lane: " << toneLane.toString() << std::endl;
    const auto xAt = [&] (double seconds)
    {
        return lanes->bounds.getX() + 4 + juce::roundToInt ((seconds - view.scroll) / view.span * (lanes->bounds.getWidth() - 8));
    };
    const auto range = dawsession::deviceTargetRangeUncached ("gain.gain_db");
    const auto yAt = [&] (double db)
    {
        const auto top = toneLane.getY() + 18, height = toneLane.getHeight() - 23;
        return top + juce::roundToInt ((1.0 - (db - range.getStart()) / range.getLength()) * height);
    };

    // A press on the lane's line (at the fader's 0 dB while it has no points, then at the
    // first point's level) adds a point there, and the drag that follows takes it to its level.
    const auto dragPoint = [&] (double seconds, double fromDb, double toDb)
    {
        const juce::Point<int> from { xAt (seconds), yAt (fromDb) }, to { xAt (seconds), yAt (toDb) };
        std::cout << "a point dragged from " << from.toString() << " to " << to.toString() << std::endl;

        if (! pointAt (from, "the tone's volume line"))
            return false;

        hands->press();

        for (int step = 1; step <= 8; ++step)
            hands->moveTo (from.x, from.y + (to.y - from.y) * step / 8);

        hands->release();
        return true;
    };

    constexpr double rampLowDb = -30.0, rampHighDb = -3.0;
    ASSERT_TRUE (dragPoint (toneClip.start + 0.25, 0.0, rampLowDb));
    ASSERT_TRUE (dragPoint (toneClip.end() - 0.25, rampLowDb, rampHighDb));

    EXPECT_TRUE (recovered ([] (const juce::String& text) { return text.contains ("pelAutomation") && text.contains ("gain.gain_db"); }))
        << "the presses on the lane's line made no volume automation";
    shot ("ramp");
    ASSERT_TRUE (clickOn ("ViewToggle", automationTitle));
    ASSERT_TRUE (waitForTree ([&] (const E2eTree& t) { auto b = e2eFind (t, "ViewToggle", automationTitle); return b && ! b->shows ("on"); },
                              "Automation Mode off"));

    // The song as it is saved, heard once more before the quit, to be heard the same after
    // the reopen.
    const auto beforeQuit = playAndHear (jack, outputs, song.end + 1.5, "before-quit");
    ASSERT_TRUE (beforeQuit);
    EXPECT_GT (beforeQuit->rmsDb (beforeQuit->pressed, beforeQuit->stopped), -40.0) << "the song is not heard before the quit";

    // 8. File ▸ Quit asks about the unsaved changes; "Save" saves and ends the program.
    ASSERT_TRUE (chooseFromMenu ("File", "Quit"));
    ASSERT_TRUE (waitFor ({}, "Save")) << "File ▸ Quit asked nothing about the unsaved device";
    shot ("quit-question");
    ASSERT_TRUE (clickOn ({}, "Save")) << "running: " << app.isRunning() << "\n" << app.outputSoFar();
    auto ended = app.wait (kE2eStepMs);
    EXPECT_FALSE (ended.timedOut) << "the program did not end after File ▸ Quit";
    EXPECT_EQ (ended.exitCode, 0) << ended.err;

    // The ramp as saved: two points on the tone's volume lane, low at its start, high at its
    // end; and a send from each track into the return.
    const auto ramp = e2eVolumeLane (editFile, "tone");
    ASSERT_EQ (ramp.size(), 2u) << "the lane holds other points than the two dragged";
    std::cout << "the ramp: " << ramp.front().second << " dB at " << ramp.front().first << " s to " << ramp.back().second << " dB at "
              << ramp.back().first << " s; the sends: " << e2eSends (editFile, "tone") << " / " << e2eSends (editFile, "Instrument") << std::endl;
    ASSERT_GT (ramp.back().first - ramp.front().first, 1.0);
    ASSERT_GE (ramp.front().first, toneClip.start) << "the ramp starts before the tone";
    ASSERT_LE (ramp.back().first, toneClip.end()) << "the ramp ends after the tone";
    ASSERT_GT (ramp.back().second - ramp.front().second, 10.0);

    // Where a second of the song lies in a play: from its first sound, which is the first
    // clip's start.
    const auto frameOf = [&] (const Heard& h, juce::int64 firstSoundAt, double seconds)
    {
        return firstSoundAt + (juce::int64) ((seconds - song.start) * h.rate);
    };

    // The ramp heard: the tone's 440 Hz a quarter of a second after the ramp's start and before
    // its end, in dB.
    const auto rampRise = [&] (const Heard& h, juce::int64 firstSoundAt)
    {
        const auto quarter = h.frames (0.25);
        const auto low = frameOf (h, firstSoundAt, ramp.front().first + 0.05), high = frameOf (h, firstSoundAt, ramp.back().first - 0.3);
        return juce::Decibels::gainToDecibels (qtest::JackCapture::amplitudeAt (h.samples, high, high + quarter, 440.0, h.rate))
             - juce::Decibels::gainToDecibels (qtest::JackCapture::amplitudeAt (h.samples, low, low + quarter, 440.0, h.rate));
    };

    // The return heard: the reverb's tail after the last clip's end, where the song without
    // the return was silent.
    const auto tailDb = [&] (const Heard& h, juce::int64 firstSoundAt)
    {
        return h.rmsDb (frameOf (h, firstSoundAt, song.end + 0.1), frameOf (h, firstSoundAt, song.end + 0.6));
    };

    const auto riseBeforeQuit = rampRise (*beforeQuit, beforeQuit->onset());
    std::cout << "before the quit: the ramp rises " << riseBeforeQuit << " dB; the tail after the song is at " << tailDb (*beforeQuit, beforeQuit->onset())
              << " dBFS, without the return " << tailDb (*all, all->onset()) << " dBFS" << std::endl;
    EXPECT_GT (riseBeforeQuit, 10.0) << "the volume ramp is not heard";
    EXPECT_GT (tailDb (*beforeQuit, beforeQuit->onset()), -70.0) << "the return's reverb is not heard after the song";
    EXPECT_GT (tailDb (*beforeQuit, beforeQuit->onset()), tailDb (*all, all->onset()) + 20.0) << "the return adds no tail to the song";

    // What was made: the audio track with the dropped clip, the MIDI track with its synth,
    // its clip of three notes and the EQ; the undone compressor is not there.
    const auto made = e2eSummary (editFile);
    std::cout << "saved edit:\n" << made << std::endl;
    const auto lines = juce::StringArray::fromLines (made.trim());
    EXPECT_TRUE (lines.contains ("track tone")) << made;
    EXPECT_TRUE (lines.contains ("  AUDIOCLIP tone")) << made;
    EXPECT_TRUE (lines.contains ("track Instrument")) << made;
    EXPECT_TRUE (lines.contains ("  instrument 4osc")) << made;
    EXPECT_TRUE (lines.contains ("  device eq")) << made;
    EXPECT_FALSE (made.contains ("device comp")) << made;
    // The return with its reverb, fed by one send from each track into its bus.
    EXPECT_TRUE (lines.contains ("track return:" + returnName)) << made;
    EXPECT_TRUE (lines.contains ("  device return_reverb")) << made;
    const auto returnBus = made.fromFirstOccurrenceOf ("  return of bus ", false, false).upToFirstOccurrenceOf ("\n", false, false);
    EXPECT_TRUE (returnBus.isNotEmpty()) << made;
    EXPECT_EQ (e2eOccurrences (made, "  send to bus " + returnBus + "\n"), 2) << made;
    int notes = 0;
    for (auto& l : lines)
        notes += l.trim().startsWith ("note ") ? 1 : 0;
    EXPECT_EQ (notes, 3) << made;

    // 9. Started again on the saved project: it shows both tracks, and the MIDI track's
    // chain in the dock once its row is clicked (a reopened project opens with the mixer,
    // launcher and Engineer it had, so the rows may be short: the row's name is clicked).
    qtest::ChildRun again;
    start (again);
    EXPECT_TRUE (waitFor ("LampButton", "Power, tone"));
    const auto lamp = waitFor ("LampButton", "Power, Instrument");
    ASSERT_TRUE (lamp);
    shot ("reopened");

    const auto dockToggle = waitFor ("ViewToggle", "Dock");
    ASSERT_TRUE (dockToggle);

    if (! dockToggle->shows ("on"))
        ASSERT_TRUE (clickOn ("ViewToggle", "Dock"));

    // A window that has just opened may still be placing itself: when it stops showing the
    // pointer anywhere before the click took effect, the click met no window, and a hand
    // moves and clicks again.
    const juce::Point<int> name { lamp->bounds.getRight() + 60, lamp->bounds.getCentreY() };
    auto chainShown = [] (const E2eTree& t) { return e2eFind (t, "TextButton", "Instrument on / off").has_value() && e2eDeviceBoxes (t) == 1; };

    for (int attempt = 0; attempt < 3 && ! chainShown (tree()); ++attempt)
    {
        if (attempt > 0)
        {
            std::cout << "the reopened window lost the pointer before the click took effect: clicking again" << std::endl;
            const qtest::ChildRun::Environment x { { "DISPLAY", display->getName().toStdString() } };
            std::cout << qtest::ChildRun::run ("/usr/bin/xdotool", { "getmouselocation", "--shell" }, x, 10000).out
                      << qtest::ChildRun::run ("/usr/bin/xwininfo", { "-root", "-children" }, x, 10000).out << std::endl;
            hands->moveTo (name.x - 40, name.y);
        }

        ASSERT_TRUE (pointAt (name, "the MIDI track's name"));
        hands->press();
        hands->release();
        waitForTree ([&] (const E2eTree& t)
        {
            return chainShown (t) || std::none_of (t.begin(), t.end(), [] (const E2eShown& s) { return s.shows ("hover"); });
        }, "the reopened MIDI track's chain in the dock, or the pointer lost");
    }

    EXPECT_TRUE (waitForTree (chainShown, "the reopened MIDI track's synth and EQ in the dock"));
    shot ("reopened-chain");

    // The reopened song sounds as it did before the quit: the same levels, window by window
    // of two seconds from the first sound to the song's end, within a decibel (the window
    // that holds the song's end within two).
    const auto reopenedOutputs = waitForJackOutputs (jack);
    ASSERT_FALSE (reopenedOutputs.isEmpty()) << "the reopened program opened no JACK output";
    std::cout << "the reopened program's JACK outputs: " << reopenedOutputs.joinIntoString (" ") << std::endl;
    const auto afterReopen = playAndHear (jack, reopenedOutputs, song.end + 1.5, "after-reopen");
    ASSERT_TRUE (afterReopen);
    const auto firstSound = beforeQuit->onset(), firstSoundAgain = afterReopen->onset();
    ASSERT_LT (firstSound, beforeQuit->stopped) << "nothing was heard before the quit";
    ASSERT_LT (firstSoundAgain, afterReopen->stopped) << "nothing is heard after the reopen; the server's connections:\n"
                                                      << jackConnections (jack) << "the reopened program printed:\n" << again.outputSoFar();
    const auto heardFor = (double) std::min (beforeQuit->stopped - firstSound, afterReopen->stopped - firstSoundAgain) / beforeQuit->rate;
    EXPECT_GE (heardFor, song.end - song.start) << "a play ended before the song did";
    EXPECT_EQ (e2eDifferences (beforeQuit->samples, firstSound, afterReopen->samples, firstSoundAgain, heardFor, beforeQuit->rate,
                               song.end - song.start), "")
        << "the reopened song sounds otherwise";
    const auto riseAfterReopen = rampRise (*afterReopen, firstSoundAgain);
    EXPECT_NEAR (riseAfterReopen, riseBeforeQuit, 1.0) << "the ramp sounds otherwise after the reopen";
    // The tail falls some 50 dB a second, and it is not the same from play to play: the
    // reverb's lines are modulated, and live their modulation runs on from where the last play
    // left it (an export starts it afresh each time); the synth's voices are analog ones, each
    // note's envelope times spread by up to 4 % and its oscillators started at random phases.
    // Over twenty-four runs on 2 cores the tail's half second lay between -53.8 and -58.4 dBFS
    // live and between -55.6 and -58.0 exported, an export up to 4.1 dB from the play before
    // it, two plays up to 2.9 dB apart. It is compared within 6 dB: a return that did not come
    // back, or came back without its sends, leaves no tail at all (the song without the return
    // had none); the song's windows above are compared within one.
    constexpr double tailWithin = 6.0;
    EXPECT_NEAR (tailDb (*afterReopen, firstSoundAgain), tailDb (*beforeQuit, firstSound), tailWithin) << "the return sounds otherwise after the reopen";

    // Exported with stems from File ▸ Export…: the mix equals what was heard, window by
    // window within a decibel, and each track's stem is heard.
    ASSERT_TRUE (chooseFromMenu ("File", juce::String::fromUTF8 ("Export\xe2\x80\xa6")));
    ASSERT_TRUE (clickOn ("", "Include processed stems"));
    ASSERT_TRUE (waitForTree ([] (const E2eTree& t) { auto toggle = e2eFind (t, "", "Include processed stems"); return toggle && toggle->shows ("on"); },
                              "the stems chosen"));
    shot ("export-panel");
    ASSERT_TRUE (clickOn ("TextButton", "Export"));
    ASSERT_TRUE (waitForTree ([] (const E2eTree& t) { return e2eFind (t, "TextButton", "Done") || e2eFind (t, "TextButton", "Close"); },
                              "the export finished"));
    shot ("exported");
    const auto status = statusLine();
    std::cout << "after the export: " << status << std::endl;
    ASSERT_TRUE (e2eFind (tree(), "TextButton", "Done")) << "the export failed: " << status;
    const auto mixFile = project.getChildFile ("bounces").getChildFile (project.getFileName() + ".wav");
    double exportRate = 0.0;
    const auto mix = qtest::audio::read (mixFile, &exportRate);
    ASSERT_GT (mix.getNumSamples(), 0) << "no mix at " << mixFile.getFullPathName();
    ASSERT_EQ (exportRate, afterReopen->rate);
    Heard exported;
    exported.samples.makeCopyOf (mix);
    exported.rate = exportRate;
    const auto exportedFirstSound = exported.onset();
    ASSERT_LT (exportedFirstSound, mix.getNumSamples()) << "the exported mix is silent";
    const auto exportedFor = std::min (heardFor, (double) (mix.getNumSamples() - exportedFirstSound) / exportRate);
    EXPECT_GE (exportedFor, song.end - song.start - 0.01) << "the mix ends before the song";
    EXPECT_EQ (e2eDifferences (afterReopen->samples, firstSoundAgain, mix, exportedFirstSound, exportedFor, exportRate, song.end - song.start), "")
        << "the exported mix sounds otherwise than the live output";
    EXPECT_NEAR (rampRise (exported, exportedFirstSound), riseAfterReopen, 1.0) << "the exported ramp sounds otherwise";
    mixFile.copyFileTo (shots.getChildFile ("exported-mix.wav"));
    std::cout << "the exported mix: the ramp rises " << rampRise (exported, exportedFirstSound) << " dB, after the reopen " << riseAfterReopen
              << " dB; the tail after the song is at " << tailDb (exported, exportedFirstSound) << " dBFS, after the reopen "
              << tailDb (*afterReopen, firstSoundAgain) << " dBFS, before the quit " << tailDb (*beforeQuit, firstSound) << " dBFS" << std::endl;

    // The export ends where its tail falls under the render's quiet floor (-70 dBFS), which
    // for this quiet a tail lies near the end of the live window: the two are compared over
    // what the export holds of that window, at least its first 0.3 s.
    const auto tailFrom = frameOf (exported, exportedFirstSound, song.end + 0.1);
    const auto tailTo = std::min (frameOf (exported, exportedFirstSound, song.end + 0.6), (juce::int64) mix.getNumSamples());
    if (tailTo >= frameOf (exported, exportedFirstSound, song.end + 0.4))
    {
        const auto liveFrom = frameOf (*afterReopen, firstSoundAgain, song.end + 0.1);
        EXPECT_NEAR (exported.rmsDb (tailFrom, tailTo), afterReopen->rmsDb (liveFrom, liveFrom + (tailTo - tailFrom)), tailWithin)
            << "the exported return sounds otherwise";
    }
    else
        ADD_FAILURE() << "the exported mix ends before the return's tail: " << mix.getNumSamples() << " frames";

    const auto stems = project.getChildFile ("bounces").getChildFile (project.getFileName() + " stems");
    for (const auto* name : { "tone", "Instrument" })
    {
        const auto stem = stems.getChildFile (juce::String (name) + ".wav");
        const auto stemSamples = qtest::audio::read (stem);
        EXPECT_GT (qtest::JackCapture::rmsDb (stemSamples, 0, stemSamples.getNumSamples()), -40.0)
            << "the stem of " << name << " is not heard: " << stem.getFullPathName() << " (the stems folder holds "
            << stems.findChildFiles (juce::File::findFiles, false).size() << " files)";
    }

    // The tone's stem is processed: it carries its share of the return, the reverb heard after
    // the tone's clip has ended (where the stem would be silent without it).
    Heard toneStem;
    toneStem.samples = qtest::audio::read (stems.getChildFile ("tone.wav"));
    toneStem.rate = exportRate;
    const auto toneStemStart = toneStem.onset();
    const auto toneTail = toneStem.rmsDb (toneStemStart + toneStem.frames (toneClip.length + 0.1), toneStemStart + toneStem.frames (toneClip.length + 0.6));
    std::cout << "the tone's stem after its clip: " << toneTail << " dBFS" << std::endl;
    EXPECT_GT (toneTail, -70.0) << "the tone's stem holds no reverb from the return";

    ASSERT_TRUE (clickOn ("TextButton", "Done"));

    ASSERT_TRUE (chooseFromMenu ("File", "Quit"));
    auto endedAgain = again.wait (kE2eStepMs);
    EXPECT_FALSE (endedAgain.timedOut) << "the reopened program did not end after File ▸ Quit (did it ask about changes no one made?)";
    EXPECT_EQ (endedAgain.exitCode, 0) << endedAgain.err;
    EXPECT_EQ (e2eSummary (editFile), made);
}
