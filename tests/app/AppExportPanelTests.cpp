// The export panel on its own: names, formats and their depth rules, the settings it hands
// over, the layout, the summary and its size estimate, the labels, the overwrite check, the
// stages and their buttons, the folder label and the progress timer.
#include "daw/export/ExportPanel.h"
#include "daw/export/ExportStems.h"
#include "daw/look/PelPalette.h"
#include "daw/window/WindowTexts.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/X11.h"

#include <gtest/gtest.h>

namespace app_export_panel_tests
{
    using dawexport::ExportPanel;

    // Builds a single left-button press at p, in c's own coordinates, with c as both the event's
    // component and its origin. Tests hand it straight to a mouseDown handler, so the component
    // under test needs no window and no real pointer.
    juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> p)
    {
        auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), p,
                 juce::ModifierKeys().withFlags (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 &c, &c, now, p, now, 1, false };
    }

    /** A press on the middle of a segment. */
    void pressSegment (dawexport::detail::SegRow& row, int index)
    {
        // Going through mouseDown rather than writing the row's selected field lets the row apply
        // its own rules, such as ignoring a disabled segment, and run what depends on the choice.
        // Segment 1 of the 410-wide format row starts at 137 and is 134 wide, so the press lands
        // at x 204.
        row.mouseDown (mouseAt (row, row.segmentBounds (index).getCentre().toFloat()));
    }

    /** What the panel asked of its window. */
    struct Calls
    {
        int chooseFolder = 0, cancel = 0, close = 0;
        std::vector<dawexport::Settings> starts;
        juce::Array<juce::File> reveals;
        float progress = 0.0f;

        // The lambdas hold this object's address, so it must not move and must outlive each panel
        // given these callbacks. The progress callback reads the field at call time: a test sets
        // progress first and then runs the panel's timer.
        dawexport::Callbacks callbacks()
        {
            dawexport::Callbacks c;
            c.chooseFolder = [this] { ++chooseFolder; };
            c.start = [this] (const dawexport::Settings& s) { starts.push_back (s); };
            c.cancel = [this] { ++cancel; };
            c.progress = [this] { return progress; };
            c.reveal = [this] (const juce::File& f) { reveals.add (f); };
            c.close = [this] { ++close; };
            return c;
        }
    };
}

using namespace app_export_panel_tests;

// Holds the recorder as a member while the tests keep their panels as locals, so a panel is
// destroyed before the Calls object its callbacks point to.
class AppExportPanel : public qtest::TempHomeTest
{
protected:
    Calls calls;

    // A three-minute song at 48 kHz with an optional loop of 8 seconds, from 4 to 12. The bounces
    // folder is only named here, not created: a test that needs something on disk creates it.
    // Depth is left at its default, which the summary test shows to be 24-bit.
    dawexport::PanelData data (bool withLoop = true)
    {
        dawexport::PanelData d;
        d.name = "Song";
        d.folder = home().getChildFile ("bounces").getFullPathName();
        d.editLength = 180.0;
        d.sessionRate = 48000.0;
        d.mp3Available = false;
        d.hasLoop = withLoop;
        d.loopStart = 4.0;
        d.loopEnd = 12.0;
        d.trackCount = 3;
        return d;
    }

    // Takes the data by value, so a test can alter its own copy and build another panel from it
    // without touching an earlier one.
    std::unique_ptr<ExportPanel> panel (dawexport::PanelData d)
    {
        return std::make_unique<ExportPanel> (std::move (d), calls.callbacks());
    }
};

TEST_F (AppExportPanel, NamesAreMadeLegal)
{
    struct Case { const char* given; const char* name; };
    // Illegal characters are dropped, not replaced, and outer spaces are trimmed: " a/b:c "
    // becomes "abc". When nothing usable remains, the name falls back to "export", so a file name
    // is never empty.
    const Case cases[] = { { "My Song?", "My Song" }, { "   ", "export" }, { "", "export" }, { " a/b:c ", "abc" } };

    for (auto& c : cases)
        EXPECT_EQ (ExportPanel::sanitize (c.given), c.name) << c.given;

    // The same rule has to hold for a name that arrives with the panel's data, before anything is
    // typed.
    auto d = data();
    d.name = "";
    EXPECT_EQ (panel (d)->nameEditor.getText(), "export");
    d.name = "My Song?";
    EXPECT_EQ (panel (d)->nameEditor.getText(), "My Song");
}

TEST_F (AppExportPanel, FormatsOfferedAndTheDepthRules)
{
    auto d = data();
    EXPECT_EQ (panel (d)->formatRow.options, juce::StringArray ({ "WAV", "AIFF", "FLAC" }));
    d.mp3Available = true;
    EXPECT_EQ (panel (d)->formatRow.options, juce::StringArray ({ "WAV", "AIFF", "FLAC", "MP3" }));

    d.mp3Available = false;
    // The depth row's indices stand for 16-bit, 24-bit and 32-bit float in that order, so a depth
    // of 32 must open with index 2 selected.
    d.bitDepth = 32;
    auto p = panel (d);
    EXPECT_EQ (p->depthRow.selected, 2);
    EXPECT_FALSE (p->ditherToggle->isEnabled()) << "no dither at 32-bit float";
    // The toggle is forced on although it is disabled, which shows that currentSettings decides on
    // dither from the depth and does not simply trust the toggle's state.
    p->ditherToggle->setToggleState (true, juce::dontSendNotification);
    EXPECT_FALSE (p->currentSettings().dither) << "the settings carry no dither even when it shows on";

    // AIFF does not offer float, so leaving WAV with 32-bit selected must move the selection from
    // index 2 to 1. Otherwise the settings would carry a depth the chosen format has disabled.
    // Dither becomes available again with the integer depth.
    pressSegment (p->formatRow, 1);
    EXPECT_EQ (p->chosenFormat(), "aiff");
    EXPECT_EQ (p->depthRow.selected, 1);
    EXPECT_TRUE (p->depthRow.disabled[2]);
    EXPECT_TRUE (p->ditherToggle->isEnabled());
    EXPECT_EQ (p->currentSettings().bitDepth, 24);

    // A press on the disabled float segment changes nothing.
    pressSegment (p->depthRow, 2);
    EXPECT_EQ (p->depthRow.selected, 1);

    pressSegment (p->formatRow, 0);
    EXPECT_FALSE (p->depthRow.disabled[2]);
    EXPECT_EQ (p->depthRow.selected, 1) << "WAV enables the float segment without selecting it";
    pressSegment (p->depthRow, 2);
    EXPECT_EQ (p->currentSettings().bitDepth, 32);
}

TEST_F (AppExportPanel, TheSettingsHandedOver)
{
    struct Case { const char* typed; double used; };
    // The typed level is clamped to the range -24 to 0 dB: -40 is used as -24 and 3 as 0, while
    // -6.5 lies inside and passes unchanged. The clamp happens when the settings are read, even
    // while normalising is off.
    const Case cases[] = { { "-40", -24.0 }, { "3", 0.0 }, { "-6.5", -6.5 } };
    auto p = panel (data());

    for (auto& c : cases)
    {
        p->normaliseField->setText (c.typed, juce::dontSendNotification);
        EXPECT_DOUBLE_EQ (p->currentSettings().normaliseDb, c.used) << c.typed;
    }

    EXPECT_FALSE (p->normaliseField->isEnabled());
    // The notification must be synchronous: the field is enabled by the toggle's change handler,
    // and the next line checks it without running the message loop.
    p->normaliseToggle->setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (p->normaliseField->isEnabled());

    struct Rate { int item, rate; };
    // Combo ids start at 1 because JUCE keeps 0 for "nothing selected". Item 1 hands over a rate
    // of 0, meaning no fixed rate was picked; the others hand over the rate in Hz.
    const Rate rates[] = { { 1, 0 }, { 2, 44100 }, { 3, 48000 }, { 4, 88200 }, { 5, 96000 } };
    for (auto& r : rates)
    {
        p->rateCombo->setSelectedId (r.item, juce::dontSendNotification);
        EXPECT_EQ (p->currentSettings().sampleRate, r.rate) << r.item;
    }

    EXPECT_FALSE (p->currentSettings().loopOnly);
    pressSegment (*p->rangeRow, 1);
    EXPECT_TRUE (p->currentSettings().loopOnly);
    // Both the colon and the question mark go, but the inner space stays, giving "Mix A". The
    // settings carry the name without an extension; targetFile adds the one for the chosen format,
    // here still WAV.
    p->nameEditor.setText ("Mix: A?");
    const auto s = p->currentSettings();
    EXPECT_EQ (s.fileName, "Mix A");
    EXPECT_EQ (s.folder, data().folder);
    EXPECT_EQ (ExportPanel::targetFile (s), juce::File (data().folder).getChildFile ("Mix A.wav"));

    // Without a loop range: no range row, always the whole song.
    auto whole = panel (data (false));
    EXPECT_EQ (whole->rangeRow, nullptr);
    EXPECT_FALSE (whole->currentSettings().loopOnly);
}

TEST_F (AppExportPanel, SizesAndLayout)
{
    // The loop range row takes 62 pixels of height, 536 against 474, so a panel without a loop
    // closes the gap instead of leaving it empty.
    EXPECT_EQ (panel (data (false))->getBounds(), juce::Rectangle<int> (0, 0, 560, 474));
    auto p = panel (data (true));
    EXPECT_EQ (p->getBounds(), juce::Rectangle<int> (0, 0, 560, 536));

    struct Case { const char* what; juce::Component* c; juce::Rectangle<int> bounds; };
    // Bounds are relative to the panel. The wide rows, the chooser button, the stems toggle and
    // the right button all end at x 544, which leaves a 16-pixel margin in the 560-wide panel;
    // changing the width or the margin moves several of these together.
    const Case cases[] = {
        { "name", &p->nameEditor, { 134, 43, 356, 24 } },
        { "choose", &p->chooseButton, { 468, 73, 76, 24 } },
        { "path", &p->pathLabel, { 134, 73, 328, 24 } },
        { "format", &p->formatRow, { 134, 138, 410, 26 } },
        { "depth", &p->depthRow, { 134, 168, 410, 26 } },
        { "rate", p->rateCombo.get(), { 134, 199, 190, 24 } },
        { "range", p->rangeRow.get(), { 134, 290, 410, 26 } },
        { "normalise", p->normaliseToggle.get(), { 130, 350, 150, 30 } },
        { "normalise field", p->normaliseField.get(), { 280, 353, 56, 24 } },
        { "stems", p->stemsToggle.get(), { 130, 410, 414, 30 } },
        { "right", &p->rightButton, { 424, 490, 120, 30 } },
        { "left", &p->leftButton, { 316, 490, 100, 30 } },
    };

    for (auto& c : cases)
        EXPECT_EQ (c.c->getBounds(), c.bounds) << c.what;

    EXPECT_EQ (p->well, juce::Rectangle<int> (16, 448, 528, 34));

    // The format row at 410: three segments of 134 at 0, 137 and 273.
    const int xs[] = { 0, 137, 273 };
    // A third of 410 is 136.67, so the starts round to 137 and 273. The gaps between segments
    // belong to the segment on their left: x 136 is past the first segment's 134 pixels but still
    // gives 0. From 410 on, outside the row, the answer is -1.
    for (int j = 0; j < 3; ++j)
        EXPECT_EQ (p->formatRow.segmentBounds (j), juce::Rectangle<int> (xs[j], 0, 134, 26)) << j;
    EXPECT_EQ (p->formatRow.indexAt (136), 0);
    EXPECT_EQ (p->formatRow.indexAt (137), 1);
    EXPECT_EQ (p->formatRow.indexAt (409), 2);
    EXPECT_EQ (p->formatRow.indexAt (410), -1);
}

TEST_F (AppExportPanel, TheSummaryAndTheLabels)
{
    auto p = panel (data (false));
    // The estimate for uncompressed audio is seconds × rate × channels × bytes per sample: 180 ×
    // 48000 × 2 × 3 is 51,840,000 bytes, shown as 51.8 MB.
    EXPECT_EQ (p->summaryText(), juce::String::fromUTF8 ("3:00  \xc2\xb7  48 kHz  \xc2\xb7  24-bit  \xc2\xb7  ~51.8 MB"));

    auto looped = panel (data (true));
    pressSegment (*looped->rangeRow, 1);
    pressSegment (looped->formatRow, 2);
    pressSegment (looped->depthRow, 0);
    // 8 s of 16-bit stereo FLAC at 48 kHz: 8 × 2 × 48000 × 2 × 0.58 bytes.
    EXPECT_EQ (looped->summaryText(), juce::String::fromUTF8 ("0:08  \xc2\xb7  48 kHz  \xc2\xb7  16-bit  \xc2\xb7  ~891 kB"));

    struct Rate { double rate; const char* label; };
    // Zero and negative rates are shown as 44.1 kHz, and a fraction of a hertz must not leak into
    // the label: 48000.6 still reads 48 kHz.
    const Rate rates[] = { { 0.0, "44.1 kHz" }, { -5.0, "44.1 kHz" }, { 44100.0, "44.1 kHz" }, { 48000.0, "48 kHz" },
                           { 88200.0, "88.2 kHz" }, { 96000.0, "96 kHz" }, { 48000.6, "48 kHz" } };
    for (auto& r : rates)
        EXPECT_EQ (ExportPanel::rateLabel (r.rate), r.label) << r.rate;

    struct Length { double seconds; const char* label; };
    // Seconds are rounded before they are split into minutes, so 59.6 becomes 1:00 and not 0:60.
    // Negative lengths count as zero, and minutes run past 59 because there is no hours field.
    const Length lengths[] = { { 187.0, "3:07" }, { -4.0, "0:00" }, { 59.6, "1:00" }, { 3600.0, "60:00" } };
    for (auto& l : lengths)
        EXPECT_EQ (ExportPanel::lengthLabel (l.seconds), l.label) << l.seconds;

    struct Size { double bytes; const char* label; };
    // Units are decimal, with 1 MB being a million bytes. Kilobytes show no decimals, megabytes
    // one and gigabytes two; the values sit on either side of each change of unit.
    const Size sizes[] = { { 999499.0, "999 kB" }, { 1.0e6, "1.0 MB" }, { 51840044.0, "51.8 MB" }, { 999.9e6, "999.9 MB" },
                           { 1.0e9, "1.00 GB" }, { 2.345e9, "2.35 GB" } };
    for (auto& s : sizes)
        EXPECT_EQ (ExportPanel::sizeLabel (s.bytes), s.label) << s.bytes;

    auto d = data (false);
    d.folder = "/tmp/out";
    d.name = "export";
    EXPECT_EQ (panel (d)->stemsHintText(), juce::String::fromUTF8 ("3 tracks \xe2\x86\x92 export stems/ (master chain off)"));
    d.trackCount = 1;
    EXPECT_EQ (panel (d)->stemsHintText(), juce::String::fromUTF8 ("1 track \xe2\x86\x92 export stems/ (master chain off)"));
}

TEST_F (AppExportPanel, AnExistingTargetIsReplacedOnlyOnASecondClick)
{
    // Two separate obstacles are set up: a file for the name "Song", and only a stems folder for
    // the name "Other". That way the last part meets the stems check without the file check.
    const juce::File folder (data().folder);
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (folder.getChildFile ("Song.wav").replaceWithText ("x"));
    ASSERT_TRUE (folder.getChildFile ("Other stems").createDirectory());
    const auto dash = juce::String::fromUTF8 (" \xe2\x80\x94 ");
    auto p = panel (data());

    // The first click starts nothing; it remembers the target in armedTarget and shows the notice.
    p->rightAction();
    EXPECT_TRUE (calls.starts.empty());
    EXPECT_EQ (p->message, "that file exists" + dash + "click Export again to replace it");

    // A new name: the notice goes (the well shows the summary again) and it starts at once.
    p->nameEditor.setText ("Fresh");
    // A confirmation counts only while the armed key matches the current settings. Typing another
    // name makes the keys differ, so a click meant for "Song" can't approve some other file.
    EXPECT_NE (p->armedTarget, ExportPanel::armKey (p->currentSettings()));
    p->rightAction();
    ASSERT_EQ (calls.starts.size(), 1u);
    EXPECT_EQ (calls.starts[0].fileName, "Fresh");

    // Back to the existing file: asked again, then started on the second click.
    p->nameEditor.setText ("Song");
    p->rightAction();
    EXPECT_EQ (calls.starts.size(), 1u);
    // Starting clears the armed target, so a further export to the same file would ask again. The
    // recording callback leaves the panel in its settings stage, which is why this test can start
    // several runs in a row.
    p->rightAction();
    EXPECT_EQ (calls.starts.size(), 2u);
    EXPECT_TRUE (p->armedTarget.isEmpty());

    // With stems: an existing stems folder asks first.
    p->nameEditor.setText ("Other");
    // The armed key gains "+stems" when stems are on, so agreeing to replace a file alone doesn't
    // also agree to replace its stems folder.
    p->stemsToggle->setToggleState (true, juce::dontSendNotification);
    p->rightAction();
    EXPECT_EQ (calls.starts.size(), 2u);
    EXPECT_EQ (p->message, "its stems folder exists" + dash + "click Export again to replace it");
    EXPECT_TRUE (p->armedTarget.endsWith ("+stems"));
    p->rightAction();
    EXPECT_EQ (calls.starts.size(), 3u);
}

TEST_F (AppExportPanel, AFolderThatIsNotAbsoluteFailsAtOnce)
{
    auto d = data();
    // A relative folder has no defined place on disk, so the panel goes to its failed stage
    // without calling start.
    d.folder = "bounces";
    auto p = panel (d);
    p->rightAction();
    EXPECT_EQ (p->stage, ExportPanel::failed);
    EXPECT_EQ (p->message, "choose a folder and a file name first");
    EXPECT_TRUE (calls.starts.empty());
}

TEST_F (AppExportPanel, ButtonsAndTheLeftButtonByStage)
{
    struct Case { int stage; const char* left; const char* right; bool rightShown; };
    // While rendering, the right button is hidden, so its text is left unchecked and the null
    // marks that.
    const Case cases[] = {
        { ExportPanel::settings, "Cancel", "Export", true },
        { ExportPanel::rendering, "Cancel export", nullptr, false },
        { ExportPanel::done, "Reveal in File Manager", "Done", true },
        { ExportPanel::failed, "Back", "Close", true },
    };
    auto p = panel (data());

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.stage);
        // Setting stage alone does not update the widgets; applyStage carries it over to the
        // button texts, visibility and enabled states.
        p->stage = c.stage;
        p->applyStage();
        EXPECT_EQ (p->leftButton.getButtonText(), c.left);
        EXPECT_EQ (p->rightButton.isVisible(), c.rightShown);
        if (c.right != nullptr)
            EXPECT_EQ (p->rightButton.getButtonText(), c.right);
        EXPECT_EQ (p->nameEditor.isEnabled(), c.stage == ExportPanel::settings);
        EXPECT_EQ (p->formatRow.isEnabled(), c.stage == ExportPanel::settings);
    }
    EXPECT_EQ (windowtexts::revealInFileManager(), "Reveal in File Manager");

    p->stage = ExportPanel::settings;
    p->applyStage();
    p->leftAction();
    EXPECT_EQ (calls.close, 1);

    p->stage = ExportPanel::rendering;
    p->applyStage();
    p->leftAction();
    // The right action is called although its button is hidden, to show that it does nothing while
    // rendering: neither a second start nor a close.
    p->rightAction();
    EXPECT_EQ (calls.cancel, 1);
    EXPECT_EQ (calls.close, 1) << "stage 1 only asks the run to stop";
    EXPECT_TRUE (calls.starts.empty());

    p->stage = ExportPanel::done;
    // The actions read stage and resultFile directly, so applyStage is not needed before them
    // here.
    p->resultFile = home().getChildFile ("x.wav");
    p->leftAction();
    EXPECT_EQ (calls.reveals, juce::Array<juce::File> ({ home().getChildFile ("x.wav") }));
    p->rightAction();
    EXPECT_EQ (calls.close, 2);

    p->stage = ExportPanel::failed;
    // Back returns to the settings and refreshes the widgets itself, so the left button reads
    // "Cancel" without a further applyStage from the test.
    p->leftAction();
    EXPECT_EQ (p->stage, ExportPanel::settings);
    EXPECT_EQ (p->leftButton.getButtonText(), "Cancel");
}

TEST_F (AppExportPanel, AClickOnTheFolderAsksForTheChooser)
{
    auto p = panel (data());
    p->pathLabel.mouseDown (mouseAt (p->pathLabel, { 20.0f, 10.0f }));
    // The label's handler runs at once, but triggerClick only posts a message, so the second count
    // arrives once the message loop has been pumped.
    p->chooseButton.triggerClick();
    EXPECT_TRUE (qtest::pumpUntil ([&] { return calls.chooseFolder == 2; }, 5000));

    p->stage = ExportPanel::rendering;
    p->applyStage();
    p->pathLabel.mouseDown (mouseAt (p->pathLabel, { 20.0f, 10.0f }));
    EXPECT_EQ (calls.chooseFolder, 2) << "a disabled label calls nothing";
}

TEST_F (AppExportPanel, ALongFolderShowsItsEnd)
{
    const juce::Font font (11.5f);
    const juce::String path ("/home/someone/Music/Projects/A very long project name/bounces/final");
    const auto shown = dawexport::detail::PathLabel::shownText (path, font, 200.0f);
    EXPECT_TRUE (shown.startsWith (juce::String::fromUTF8 ("\xe2\x80\xa6")));
    // The first character shown is the ellipsis; what follows must be an unbroken tail of the
    // path, since the last folders tell the user most.
    EXPECT_TRUE (path.endsWith (shown.substring (1)));
    EXPECT_LE (font.getStringWidthFloat (shown), 200.0f);
    EXPECT_EQ (dawexport::detail::PathLabel::shownText ("/short", font, 2.0f), "/short") << "12 characters or fewer stay";
    EXPECT_EQ (dawexport::detail::PathLabel::shownText (path, font, 2000.0f), path);
}

TEST_F (AppExportPanel, TheTimerShowsClampedProgressAndRepaintsOnlyTheWell)
{
    auto p = panel (data());
    p->stage = ExportPanel::rendering;
    p->applyStage();

    struct Case { float reported, shown; };
    const Case cases[] = { { 0.25f, 0.25f }, { 1.7f, 1.0f }, { -0.3f, 0.0f } };

    for (auto& c : cases)
    {
        calls.progress = c.reported;
        p->timerCallback();
        EXPECT_FLOAT_EQ (p->progressShown, c.shown) << c.reported;
    }

    // Painting the well: the bar's filled share in the LCD text colour, the rest in the grid's.
    calls.progress = 0.5f;
    p->timerCallback();
    // The image has the size of the whole panel because paintWell draws in panel coordinates, and
    // it starts transparent so that stray painting outside the well would show.
    juce::Image image (juce::Image::ARGB, p->getWidth(), p->getHeight(), true);
    {
        juce::Graphics g (image);
        p->paintWell (g);
    }
    // With the well at 16, 448 and 528 by 34, this area runs from x 26 to 534 and the sampled row
    // is y 473. Half progress ends near x 280, so the samples at 36 and 524 fall clearly on either
    // side.
    const auto text = p->well.reduced (10, 6);
    const int y = text.getBottom() - 3;
    EXPECT_EQ (image.getPixelAt (text.getX() + 10, y), PelPalette::lcdText);
    EXPECT_EQ (image.getPixelAt (text.getRight() - 10, y), PelPalette::grid);
    EXPECT_TRUE (image.getPixelAt (5, 5).isTransparent()) << "only the well is painted";

    // The repaint the timer asks for is the well's rectangle only.
    struct Invalidations : juce::CachedComponentImage
    {
        std::vector<juce::Rectangle<int>> areas;
        bool all = false;
        void paint (juce::Graphics&) override {}
        // Returning false tells JUCE to take the repaint no further, so the recorder only notes
        // what was asked for. A repaint of the whole component arrives here, a partial one in
        // invalidate.
        bool invalidateAll() override              { all = true; return false; }
        bool invalidate (const juce::Rectangle<int>& area) override { areas.push_back (area); return false; }
        void releaseResources() override {}
    };

    // The panel takes ownership of this object, hence the plain new. Passing nullptr at the end
    // deletes it, so seen must not be used after that.
    auto* seen = new Invalidations();
    p->setVisible (true);
    p->setCachedComponentImage (seen);
    // Installing the recorder itself asks for a full repaint, so the notes are cleared before the
    // timer runs. The panel was made visible first because JUCE drops repaints of an invisible
    // component.
    seen->all = false;
    seen->areas.clear();
    calls.progress = 0.75f;
    p->timerCallback();
    EXPECT_FALSE (seen->all);
    ASSERT_EQ (seen->areas.size(), 1u);
    EXPECT_EQ (seen->areas[0], p->well);
    p->setCachedComponentImage (nullptr);
}

TEST_F (AppExportPanel, TheChosenSegmentIsLitInTheAccentAndBrighterThanTheOthers)
{
    auto p = panel (data());
    p->setSize (p->getWidth(), p->getHeight());

    // The fill away from the text: a few pixels in from the segment's left edge, halfway down.
    auto fillOf = [] (const juce::Image& image, juce::Rectangle<int> r) { return image.getPixelAt (r.getX() + 5, r.getCentreY()); };

    for (auto* row : { &p->formatRow, &p->depthRow })
    {
        ASSERT_GT (row->options.size(), 1);
        ASSERT_FALSE (row->getBounds().isEmpty());

        for (int chosen = 0; chosen < row->options.size(); ++chosen)
        {
            if (row->disabled[(size_t) chosen])
                continue;

            // Writing the field directly is enough, since only paint is under test, and it avoids
            // the side effects of a press.
            row->selected = chosen;
            juce::Image image (juce::Image::ARGB, row->getWidth(), row->getHeight(), true);
            {
                juce::Graphics g (image);
                // The panel's background goes in first, so a segment fill with any transparency is
                // compared as it would look over that colour and not over empty pixels.
                g.fillAll (PelPalette::panel);
                row->paint (g);
            }

            const auto lit = fillOf (image, row->segmentBounds (chosen));
            const auto where = row->options.joinIntoString ("/") + " choosing " + row->options[chosen];

            // Nearer the accent's hue than the others: its green leads its red by more.
            for (int j = 0; j < row->options.size(); ++j)
            {
                if (j == chosen)
                    continue;

                const auto other = fillOf (image, row->segmentBounds (j));
                EXPECT_NE (lit, other) << where;
                EXPECT_GT (lit.getPerceivedBrightness(), other.getPerceivedBrightness()) << where << " vs " << row->options[j];
                // The margin asks for a visible difference in hue: if another segment's green
                // exceeds its red by 2, the lit one's must exceed it by at least 11.
                EXPECT_GT ((int) lit.getGreen() - (int) lit.getRed(), (int) other.getGreen() - (int) other.getRed() + 8)
                    << where << " vs " << row->options[j];
            }
        }
    }
}
