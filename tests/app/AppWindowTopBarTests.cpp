// The session window's top band rendered into images and driven with mouse events: the
// load meter's segments, the CLIP lamp, the engineer's text, the tooltips, the MIDI label,
// the band as a title bar; the transport bar's key-cell choice and how key presses are
// written in texts.
#include "daw/app/CrashReporter.h"
#include "daw/look/PelPalette.h"
#include "daw/window/DawComponent.h"
#include "daw/window/KeyCell.h"
#include "daw/window/KeyMappings.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

namespace
{
    // Compared with rendered pixels for exact equality, so the sampled points must lie fully
    // inside a segment, away from blended edges.
    const juce::Colour topBarGreen { 0xFF7BE0A0 }, topBarAmber { 0xFFE8913A }, topBarLoadRed { 0xFFD24B4B };

    // Builds an event to hand straight to the window's mouse handlers. The press position equals
    // the current one and the drag flag is false, so it reads as a press in place; clicks is 2 for
    // a double-click.
    juce::MouseEvent topBarEvent (juce::Component& c, juce::Point<int> at, int clicks = 1)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (source, at.toFloat(), {}, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &c, &c, now, at.toFloat(), now, clicks, false);
    }

    class AppWindowTopBar : public qtest::TempHomeTest
    {
    protected:
        std::unique_ptr<DawComponent> w;

        void SetUp() override
        {
            TempHomeTest::SetUp();
            w = std::make_unique<DawComponent> (folderInHome ("Song"));
            // A failed assertion here skips the test body, but TearDown still runs, and resetting
            // the window works whether or not it was made.
            ASSERT_TRUE (qtest::pumpUntil ([this] { return w->armed; }, 5000));
            w->resized();
        }

        void TearDown() override
        {
            // The window goes first, because its close still works on files in the project folder
            // under the temporary home.
            w.reset();
            TempHomeTest::TearDown();
        }

        juce::Image band()
        {
            // At scale 1 an image pixel has the same coordinates as the component. Painting also
            // refreshes the hit areas, so tests call this before they read one, even when they
            // ignore the image.
            return w->createComponentSnapshot ({ 0, 0, w->getWidth(), 38 }, true, 1.0f);
        }

        /** The x of a pixel inside load segment i (the display at 1134, 334 px wide). */
        static int segmentX (int i)
        {
            // Twelve segments share 62 px from x 1350, about 5.17 px each. Rounding up and adding
            // 1 steps past a partly covered edge pixel: segment 0 gives 1351, segment 1 gives 1357
            // and segment 11 gives 1408.
            return (int) std::ceil (1350.0 + i * 62.0 / 12.0) + 1;
        }
    };
}

TEST_F (AppWindowTopBar, TheLoadMeterLightsItsSegmentsAndTheLastTwoAreRed)
{
    // The sample positions are fixed numbers that hold only for this display rectangle, so a
    // changed layout stops the test here instead of failing on colours.
    ASSERT_EQ (w->lcdArea, juce::Rectangle<int> (1134, 3, 334, 32));

    // A load of 0.001 is about 0.012 of a segment, yet the first one must light: a load above zero
    // is not rounded down to a dark meter.
    w->cpuLoad = 0.001f;
    auto image = band();
    EXPECT_EQ (w->cpuHitArea, juce::Rectangle<int> (1344, 3, 76, 32));
    EXPECT_EQ (image.getPixelAt (segmentX (0), 17), topBarGreen);
    EXPECT_NE (image.getPixelAt (segmentX (1), 17), topBarGreen) << "one segment only";

    w->cpuLoad = 1.0f;
    image = band();
    EXPECT_EQ (image.getPixelAt (segmentX (0), 17), topBarGreen);
    // At full load the colour depends on the segment's index: 0 is green, 8 is amber, and 10 and
    // 11 are red.
    EXPECT_EQ (image.getPixelAt (segmentX (8), 17), topBarAmber);
    EXPECT_EQ (image.getPixelAt (segmentX (10), 17), topBarLoadRed);
    EXPECT_EQ (image.getPixelAt (segmentX (11), 17), topBarLoadRed);

    w->cpuLoad = 0.0f;
    image = band();
    EXPECT_NE (image.getPixelAt (segmentX (0), 17), topBarGreen) << "no load, no segment";

    // A click on the load swaps the readout.
    w->mouseDown (topBarEvent (*w, w->cpuHitArea.getCentre()));
    EXPECT_TRUE (w->showCpuPercent);
}

TEST_F (AppWindowTopBar, AClickOnTheRedClipLampTurnsItDarkAtOnce)
{
    // The lamp stays red until this point on the millisecond counter. A minute ahead is far enough
    // that it can't go dark by itself between the two renderings.
    w->clipRedUntil = juce::Time::getMillisecondCounter() + 60000;
    auto image = band();
    // The display starts at y 3 and is 32 px high, so its middle is 19 and the sampled row is 15,
    // 4 px above it.
    const auto lamp = w->clipHitArea.getCentre().withY (3 + 16 - 4);
    EXPECT_EQ (image.getPixelAt (lamp.x, lamp.y), juce::Colour (0xFFFF5449));

    w->mouseDown (topBarEvent (*w, w->clipHitArea.getCentre()));
    // The click clears both deadlines; if amber were left set, the lamp could change colour
    // instead of going dark.
    EXPECT_EQ (w->clipRedUntil, 0u);
    EXPECT_EQ (w->clipAmberUntil, 0u);
    image = band();
    EXPECT_NE (image.getPixelAt (lamp.x, lamp.y), juce::Colour (0xFFFF5449));
}

TEST_F (AppWindowTopBar, TheEngineerPartShowsAFreshStatusOrTheBusyTurn)
{
    // ageMs is how long ago the status was set, and hitWidth is the expected width of the
    // clickable engineer part.
    struct Case { const char* status; int ageMs; bool busy; int hitWidth; };
    const Case cases[] = {
        { "idle", 0, false, 96 },
        { "saved", 0, false, 146 },   // 240 px, but never left of the display
        { "saved", 6000, false, 96 },
        { "", 0, true, 146 },
    };

    for (const auto& c : cases)
    {
        w->statusText = c.status;
        w->statusAt = juce::Time::getMillisecondCounter() - (juce::uint32) c.ageMs;
        {
            // The map of pending chats is guarded by this lock, and the scope ends before the band
            // is painted.
            const juce::ScopedLock sl (w->pendingChatLock);
            w->pendingChats.clear();

            if (c.busy)
                w->pendingChats["turn"] = 1;
        }

        // Painting computes the hit area from the status and the pending turn, so it has to run
        // before the width is read.
        band();
        EXPECT_EQ (w->engineerHitArea.getWidth(), c.hitWidth) << c.status << " " << c.ageMs;
        EXPECT_EQ (w->engineerHitArea.getRight(), 1134 + 334 - 6 - 34 - 8 - 76 - 8 - 40 - 16) << c.status;
    }

    // Busy with no status: the display says "working…".
    const auto empty = band();
    w->statusText = juce::String::fromUTF8 ("working\xe2\x80\xa6");
    const auto said = band();
    bool same = true;

    // Covers the display's rows, 3 to 34, across the engineer part, and stops at the first pixel
    // that differs.
    for (int y = 3; y < 35 && same; ++y)
        for (int x = w->engineerHitArea.getX(); x < w->engineerHitArea.getRight() && same; ++x)
            same = empty.getPixelAt (x, y) == said.getPixelAt (x, y);

    EXPECT_TRUE (same) << "an empty status reads as working";

    const juce::ScopedLock sl (w->pendingChatLock);
    w->pendingChats.clear();
}

TEST_F (AppWindowTopBar, TooltipsAndTheMidiLabelNameTheParts)
{
    // Without a painting first, the hit areas used below would not be set and their centres would
    // miss the parts.
    band();
    const auto dash = juce::String::fromUTF8 (" \xe2\x80\x94 ");
    EXPECT_EQ (w->tooltipAt (w->clipHitArea.getCentre()),
               "CLIP" + dash + "lights red when the master went over 0 dBTP, amber when it went over the export ceiling.\nClick to acknowledge it.");
    EXPECT_EQ (w->tooltipAt (w->cpuHitArea.getCentre()),
               "CPU / LUFS" + dash + "click to swap the readout between processor load and the master's loudness.");
    EXPECT_EQ (w->tooltipAt (w->engineerHitArea.getCentre()), "ENGINEER" + dash + "click to open the Engineer and type to it.");
    // A point on the empty band, away from the display, gives an empty tooltip.
    EXPECT_EQ (w->tooltipAt ({ 600, 20 }), "");

    EXPECT_EQ (w->midiLabel(), "MIDI");
    w->computerKeyboard.on = true;

    // The number in the label is 3 plus the octave shift, so -2 reads C1 and 2 reads C5. While the
    // computer keyboard is off the label is plain "MIDI".
    for (auto [octave, label] : { std::pair<int, const char*> { 0, "KEYS C3" }, { -2, "KEYS C1" }, { 2, "KEYS C5" } })
    {
        w->computerKeyboard.octave = octave;
        EXPECT_EQ (w->midiLabel(), label);
    }

    w->computerKeyboard.on = false;
    w->computerKeyboard.octave = 0;
}

TEST_F (AppWindowTopBar, TheBandIsTheTitleBarAndTheEngineerPartOpensTheEngineer)
{
    // Dragging and zooming act on an enclosing document window, so the test supplies one. The
    // content is non-owned because the fixture keeps ownership and destroys it in TearDown.
    juce::DocumentWindow holder ("Song", PelPalette::bg, 0);
    holder.setContentNonOwned (w.get(), true);
    band();

    // The empty band opens nothing; a press there starts moving the window.
    crashreport::copyBounded (crashreport::g_breadcrumb, sizeof (crashreport::g_breadcrumb), "none");
    w->mouseDown (topBarEvent (*w, { 600, 20 }));
    EXPECT_TRUE (w->draggingWindow);
    EXPECT_STREQ (crashreport::g_breadcrumb, "none");

    // A press on the engineer part runs the command that opens it.
    w->mouseDown (topBarEvent (*w, w->engineerHitArea.getCentre()));
    // No mouse-up was sent after the first press, so this press must itself clear the dragging
    // flag.
    EXPECT_FALSE (w->draggingWindow);
    EXPECT_STREQ (crashreport::g_breadcrumb, "command: view.toggle_engineer");

    // A double-click on the band zooms the window, and a second one gives it back.
    ASSERT_FALSE (holder.isFullScreen());
    w->mouseDoubleClick (topBarEvent (*w, { 600, 20 }, 2));
    EXPECT_TRUE (holder.isFullScreen());
    w->mouseDoubleClick (topBarEvent (*w, { 600, 20 }, 2));
    EXPECT_FALSE (holder.isFullScreen());

    // Not on the display's parts.
    w->mouseDoubleClick (topBarEvent (*w, w->cpuHitArea.getCentre(), 2));
    EXPECT_FALSE (holder.isFullScreen());
    // Detached before the holder goes out of scope, since the window lives on until TearDown.
    holder.clearContentComponent();
}

TEST (AppWindowKeyTexts, TheKeyCellSaysWhichKeyItShows)
{
    const auto dash = juce::String::fromUTF8 (" \xe2\x80\x94 ");
    struct Case { const char* project; const char* measured; const char* text; juce::String tip; };
    const Case cases[] = {
        { "", "A min", "A min", "Song key" + dash + "click to transpose the whole song to a target key" },
        { "C maj", "A min", "C maj", "Project key (the song measures A min)" + dash + "click to transpose the whole song to a target key" },
        { "C maj", "", "C maj", "Project key" + dash + "click to set the key signature" },
        { "", "", "", "Project key" + dash + "click to set the key signature" },
    };

    for (const auto& c : cases)
    {
        // A project key wins over the measured one, and the measured key is shown when the project
        // has none. The tooltip's action follows the measurement: with a measured key a click
        // transposes the song, without one it sets the key signature.
        const auto cell = dawui::keyCellFor (c.project, c.measured);
        EXPECT_EQ (cell.text, c.text) << c.project << "/" << c.measured;
        EXPECT_EQ (cell.tooltip, c.tip) << c.project << "/" << c.measured;
    }
}

TEST (AppWindowKeyTexts, KeyPressesAreWrittenAsThisSystemNamesThem)
{
    using M = juce::ModifierKeys;
    // On this platform JUCE's command modifier is the Ctrl key, hence "Ctrl" in the texts. Letters
    // are written as capitals whichever case the key press was made with, so 'z' gives Z.
    const std::pair<juce::KeyPress, const char*> cases[] = {
        { juce::KeyPress ('z', M::commandModifier | M::altModifier, 0), "Ctrl+Alt+Z" },
        { juce::KeyPress ('s', M::commandModifier, 0), "Ctrl+S" },
        { juce::KeyPress ('=', M::commandModifier | M::shiftModifier, 0), "Ctrl+Shift+=" },
        { juce::KeyPress (',', M::commandModifier, 0), "Ctrl+," },
        { juce::KeyPress ('0', M::commandModifier | M::altModifier, 0), "Ctrl+Alt+0" },
        { juce::KeyPress ('A', {}, 0), "A" },
    };

    for (const auto& [key, text] : cases)
        EXPECT_EQ (dawui::keyPressText (key), text);

    // Checks the first letter alone, so the rest of the framework's name for the key may vary.
    EXPECT_TRUE (dawui::keyPressText (juce::KeyPress (juce::KeyPress::returnKey)).startsWith ("R")) << "named keys keep their name";
}

TEST_F (AppWindowTopBar, TheShortcutsEditorOpensOnceAndComesToTheFront)
{
    const auto reply = w->invokeCommand (11054, {});
    EXPECT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply);
    EXPECT_TRUE ((bool) reply["open"]);

    auto* dialog = w->shortcutsWindow.getComponent();
    // The pointer is read right after the command returns, with no messages pumped, so the dialog
    // must be created within the call.
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Keyboard shortcuts");
    ASSERT_NE (dialog->getContentComponent(), nullptr);
    // Made 640 × 560; the dialog fits it (a display without a window manager adds the
    // framework's own frame around it).
    EXPECT_GE (dialog->getContentComponent()->getWidth(), 640);
    EXPECT_LE (dialog->getContentComponent()->getWidth(), 660);
    EXPECT_GE (dialog->getContentComponent()->getHeight(), 560);
    EXPECT_LE (dialog->getContentComponent()->getHeight(), 600);

    // Its buttons read with a capital first letter.
    juce::StringArray captions;
    // Walks the tree depth first so that buttons nested in inner panels are found too. It is a
    // std::function because the lambda has to call itself by name.
    std::function<void (juce::Component&)> collect = [&] (juce::Component& c)
    {
        for (auto* child : c.getChildren())
        {
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
                captions.add (button->getButtonText());

            collect (*child);
        }
    };
    collect (*dialog->getContentComponent());
    EXPECT_TRUE (captions.contains ("Reset to defaults")) << captions.joinIntoString (", ");

    // Asked again: the same dialog, brought forward.
    w->showShortcutsEditor();
    // The same address means that no second dialog was made.
    EXPECT_EQ (w->shortcutsWindow.getComponent(), dialog);

    // The window takes its dialog along.
    w.reset();
    // The dialog may be deleted by now, so its old pointer must not be used. The desktop's list of
    // top-level components is searched by name instead.
    const auto shortcutsShown = []
    {
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (juce::Desktop::getInstance().getComponent (i)->getName() == "Keyboard shortcuts")
                return true;
        return false;
    };
    // Gives the dialog up to five seconds to go. The result is ignored because the loop below
    // fails if one is still listed.
    qtest::pumpUntil ([&] { return ! shortcutsShown(); }, 5000);

    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        EXPECT_NE (juce::Desktop::getInstance().getComponent (i)->getName(), "Keyboard shortcuts");
}
