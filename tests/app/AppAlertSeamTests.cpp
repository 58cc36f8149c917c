// The one place where tests answer what the program asks: alerts, progress windows and
// file choosers all reach a responder instead of the screen while one is set.
#include "daw/look/Alerts.h"
#include "tests/support/AlertRecord.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
    using Recorded = qtest::AlertRecord;
}

TEST (AppAlertSeam, AlertsAndProgressWindowsGoToTheResponder)
{
    Recorded r;
    // Neither button uses -1 (Save is 1, Cancel is 0), so this value shows that the callback has
    // not run.
    int result = -1;

    EXPECT_EQ (dawalerts::show ("Unsaved changes", "Save?", juce::MessageBoxIconType::QuestionIcon,
                                { { "Save", 1, dawalerts::Key::returnKey }, { "Cancel", 0, dawalerts::Key::escapeKey } },
                                nullptr, [&] (int answer) { result = answer; }),
               nullptr) << "nothing is put on the screen";
    ASSERT_EQ (r.shown.size(), 1u);
    EXPECT_EQ (r.shown[0].title, "Unsaved changes");
    EXPECT_EQ (r.shown[0].text, "Save?");
    EXPECT_FALSE (r.shown[0].chooser);
    ASSERT_EQ (r.shown[0].buttons.size(), 2u);
    EXPECT_EQ (r.shown[0].buttons[1].text, "Cancel");
    EXPECT_EQ (result, -1) << "no answer before the responder gives one";
    // The recorded answer runs the caller's callback on the spot, which is why the result is read
    // without turning the message loop.
    r.answers[0] (1);
    EXPECT_EQ (result, 1);

    auto progress = dawalerts::showProgress ("Relinking", "Searching", nullptr);
    EXPECT_EQ (progress.getComponent(), nullptr);
    ASSERT_EQ (r.shown.size(), 2u);
    EXPECT_TRUE (r.shown[1].progress);
    // The progress window still takes a place in r.answers, an empty one, so the two lists keep
    // the same indexes. Calling it would be calling an empty function.
    EXPECT_EQ (r.answers[1], nullptr) << "a progress window asks nothing";
    // Closing has to accept the empty pointer that showProgress gave, as callers close without
    // knowing whether a window was made.
    dawalerts::closeProgress (progress);
}

TEST (AppAlertSeam, AChooserIsAnsweredOnceWithAFileOrCancelled)
{
    Recorded r;
    // Together with the patterns these flags only have to arrive unchanged, which the checks on
    // shown.chooserFlags and shown.patterns confirm.
    const int flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories;
    const juce::File start ("/srv/music"), picked ("/srv/music/Samples");

    struct Case { const char* what; bool pick; juce::File expected; };
    const Case cases[] = {
        { "a picked folder arrives as it was picked", true, picked },
        { "a cancelled chooser answers an empty file", false, juce::File() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // One record serves both cases, so both lists are emptied together. Otherwise index 0
        // would still be the question and answer of the case before.
        r.shown.clear();
        r.answers.clear();

        // This is where a real chooser would be kept alive while it is open. With a responder set
        // it stays empty.
        std::unique_ptr<juce::FileChooser> slot;
        std::vector<juce::File> results;
        dawalerts::choose (slot, "Locate the missing audio", start, "*.wav;*.aif", flags,
                           [&] (const juce::File& f) { results.push_back (f); });

        EXPECT_EQ (slot, nullptr) << "no chooser of the system's was made";
        ASSERT_EQ (r.shown.size(), 1u);
        const auto& shown = r.shown[0];
        EXPECT_TRUE (shown.chooser);
        EXPECT_FALSE (shown.progress);
        EXPECT_EQ (shown.title, "Locate the missing audio");
        // A chooser has no message of its own, so its text is the full path of the start folder.
        EXPECT_EQ (shown.text, start.getFullPathName());
        EXPECT_EQ (shown.start, start);
        EXPECT_EQ (shown.patterns, "*.wav;*.aif");
        EXPECT_EQ (shown.chooserFlags, flags);
        EXPECT_TRUE (shown.buttons.empty());
        // Asking alone delivers nothing; the callback waits for a pick or a cancel.
        EXPECT_TRUE (results.empty());

        // There are two ways to answer: pick hands over a file, and answer 0 is the cancel, which
        // reaches the caller as a default juce::File.
        if (c.pick)
            shown.pick (picked);
        else
            r.answers[0] (0);

        ASSERT_EQ (results.size(), 1u);
        EXPECT_EQ (results[0], c.expected);

        // Whatever comes after the first answer is not heard.
        shown.pick (juce::File ("/elsewhere"));
        // Both ways are tried again in both cases, so a pick cannot follow a cancel and a late
        // answer cannot follow a pick. The count stays at 1.
        r.answers[0] (1);
        EXPECT_EQ (results.size(), 1u);
    }
}

// The same call is made twice, first with a responder and then on the real screen, and both halves
// write to one list of answers.
TEST (AppAlertSeam, AnAlertWithATextFieldAnswersWithWhatWasTyped)
{
    const std::vector<dawalerts::Button> buttons { { "Save", 1, dawalerts::Key::returnKey }, { "Cancel", 0, dawalerts::Key::escapeKey } };
    std::vector<std::pair<int, juce::String>> answers;
    auto record = [&] (int result, const juce::String& text) { answers.push_back ({ result, text }); };

    {
        // The inner scope matters: when r goes at its end, questions reach the screen again, and
        // the second showWithText returns a real window.
        Recorded r;
        dawalerts::showWithText ("Name", "Call it:", juce::MessageBoxIconType::NoIcon, buttons, "Bus", nullptr, record);
        ASSERT_EQ (r.shown.size(), 1u);
        EXPECT_TRUE (r.shown[0].textField);
        EXPECT_EQ (r.shown[0].fieldText, "Bus");
        // The answer is given twice to see when the text is read: the first call brings the
        // untouched "Bus", the second what was typed in between. Cancel passes the text along too.
        r.answers[0] (0);
        r.shown[0].typeText ("Wide Bus");
        r.answers[0] (1);
    }

    // On the screen: the window's own field, read when it closes.
    auto* alert = dawalerts::showWithText ("Name", "Call it:", juce::MessageBoxIconType::NoIcon, buttons, "Bus", nullptr, record);
    ASSERT_NE (alert, nullptr);
    // "text" is the name under which the window registers its field; the lookups below depend on
    // it.
    ASSERT_NE (alert->getTextEditor ("text"), nullptr);
    EXPECT_EQ (alert->getTextEditorContents ("text"), "Bus");
    alert->getTextEditor ("text")->setText ("Drums");
    // Ending the modal state does not call back at once. The answer comes through the message
    // loop, hence the wait for the third entry.
    alert->exitModalState (1);
    ASSERT_TRUE (qtest::pumpUntil ([&] { return answers.size() == 3; }, 3000));

    const std::vector<std::pair<int, juce::String>> expected { { 0, "Bus" }, { 1, "Wide Bus" }, { 1, "Drums" } };
    EXPECT_EQ (answers, expected);
}

// No responder is set here, so real windows open and the queue behind them is what is tested.
TEST (AppAlertSeam, OnTheScreenOneQuestionWaitsForTheOneBefore)
{
    // The start-up questions come together (recovery, a plug-in that crashed, a crash report):
    // each shows only once the one before it was answered, in the order asked, and one whose
    // window went meanwhile is not shown at all.
    const std::vector<dawalerts::Button> ok { { "OK", 1, dawalerts::Key::returnKey } };
    // Callbacks add to this in the order they run, so it shows both who was answered and in what
    // order.
    std::vector<juce::String> answered;
    // Reads the titles of the alert windows now showing from the desktop itself, since a question
    // that had to wait gave its caller no pointer to look at.
    auto onScreen = []
    {
        juce::StringArray titles;
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)); alert != nullptr && alert->isShowing())
                titles.add (alert->getName());

        return titles;
    };

    // This component is never shown. It exists only to be deleted while the second question is
    // still waiting.
    auto parent = std::make_unique<juce::Component>();
    auto* first = dawalerts::show ("Recover unsaved work", "Recover?", juce::MessageBoxIconType::QuestionIcon, ok, nullptr,
                                   [&] (int) { answered.push_back ("recover"); });
    auto* second = dawalerts::show ("Plug-in crash guard", "It crashed.", juce::MessageBoxIconType::WarningIcon, ok, parent.get(),
                                    [&] (int) { answered.push_back ("guard"); });
    auto* third = dawalerts::show ("Quorvel crashed last time", "Reveal?", juce::MessageBoxIconType::WarningIcon, ok, nullptr,
                                   [&] (int) { answered.push_back ("report"); });

    ASSERT_NE (first, nullptr);
    EXPECT_EQ (second, nullptr) << "asked while another waits: not on the screen yet";
    EXPECT_EQ (third, nullptr);
    EXPECT_EQ (onScreen(), juce::StringArray ("Recover unsaved work"));

    // The window the second question belongs to goes before its turn.
    parent.reset();
    // Answering the first moves the queue on: the second is passed over because its parent is
    // gone, and the third comes up.
    first->exitModalState (1);
    ASSERT_TRUE (qtest::pumpUntil ([&] { return onScreen() == juce::StringArray ("Quorvel crashed last time"); }, 3000))
        << onScreen().joinIntoString (", ");
    // "guard" is missing: a question dropped from the queue does not call back, not even as a
    // cancel.
    EXPECT_EQ (answered, std::vector<juce::String> { "recover" });

    // show returned null for the third question when it was asked, so its window has to be found
    // on the desktop before it can be answered.
    juce::AlertWindow* shownThird = nullptr;
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* a = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)); a != nullptr && a->isShowing())
            shownThird = a;

    ASSERT_NE (shownThird, nullptr);
    shownThird->exitModalState (1);
    // Waiting for the empty screen as well as the answer gives the next question a desktop with
    // nothing in front of it.
    ASSERT_TRUE (qtest::pumpUntil ([&] { return answered.size() == 2 && onScreen().isEmpty(); }, 3000));
    EXPECT_EQ (answered, (std::vector<juce::String> { "recover", "report" }));

    // With none on screen, the next shows at once.
    auto* later = dawalerts::show ("Later", "Now?", juce::MessageBoxIconType::NoIcon, ok, nullptr, {});
    ASSERT_NE (later, nullptr);
    // This one was shown without a callback, so closing it must work with nobody to tell. The wait
    // after it leaves no window behind.
    later->exitModalState (0);
    ASSERT_TRUE (qtest::pumpUntil ([&] { return onScreen().isEmpty(); }, 3000));
}
