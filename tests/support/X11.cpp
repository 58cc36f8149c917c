/*
 * Runs a private Xvfb server and acts on windows by starting one xdotool process per query or
 * action. The display chosen with `useDisplay` is kept in one string for the whole process, and
 * `xdotool` puts it into DISPLAY on each run. `VirtualDisplay` does not set it, so a test passes
 * the display's name to `useDisplay` before it looks for windows. The pointer and key functions
 * drop xdotool's result; what they did shows only through later queries.
 */
#include "X11.h"
#include "ChildRun.h"

#include <csignal>
#include <thread>

namespace qtest::x11
{

namespace
{
    juce::String& currentDisplay()
    {
        static juce::String display;
        return display;
    }

    ChildResult xdotool (const std::vector<std::string>& args)
    {
        return ChildRun::run ("/usr/bin/xdotool", args,
                              { { "LC_ALL", std::string ("C.UTF-8") }, { "DISPLAY", currentDisplay().toStdString() } },
                              10000);
    }
}

VirtualDisplay::VirtualDisplay()
{
    // Display numbers from 200 up, away from the desktop's and the test command's own
    // displays; a number whose lock file exists is taken. The server answers on stdout
    // (-displayfd) once it is ready.
    for (int attempt = 0; attempt < 50 && name.isEmpty(); ++attempt)
    {
        // `nextInt (700)` gives 0 to 699, so the numbers run from 200 to 899.
        const int number = 200 + (int) (juce::Random::getSystemRandom().nextInt (700));

        if (juce::File ("/tmp/.X" + juce::String (number) + "-lock").exists())
            continue;

        // A program that cannot be started ends the search at once, with `name` left empty, which
        // `isRunning` reports as false.
        if (! server.start ("/usr/bin/Xvfb", { ":" + std::to_string (number), "-displayfd", "1",
                                               "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-noreset" }))
            return;

        const auto until = juce::Time::getMillisecondCounter() + 20000;

        while (juce::Time::getMillisecondCounter() < until)
        {
            auto out = juce::String (server.outputSoFar());

            // The newline proves that the number is complete: output read early could hold just
            // "21" of "213\n".
            if (out.containsChar ('\n'))
            {
                name = ":" + out.upToFirstOccurrenceOf ("\n", false, false).trim();
                break;
            }

            if (! server.isRunning())
            {
                server.wait (0);   // lost the number to another server: reap it, try the next
                break;
            }

            juce::Thread::sleep (20);
        }
    }
}

VirtualDisplay::~VirtualDisplay()
{
    // SIGTERM lets Xvfb remove its lock file, which the constructor checks for when it picks a
    // number.
    server.signal (SIGTERM);
    server.wait (5000);
}

void useDisplay (const juce::String& displayName)
{
    currentDisplay() = displayName;
}

long waitForWindow (const juce::String& namePattern, int timeoutMs)
{
    const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (juce::Time::getMillisecondCounter() < until)
    {
        auto r = xdotool ({ "search", "--onlyvisible", "--name", namePattern.toStdString() });
        auto first = juce::String (r.out).upToFirstOccurrenceOf ("\n", false, false).trim();

        // Matches come one per line and the first is taken: "4194311\n4194320\n" gives 4194311.
        if (r.exitCode == 0 && first.isNotEmpty())
            return first.getLargeIntValue();

        std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }

    return 0;
}

juce::String windowName (long id)
{
    auto r = xdotool ({ "getwindowname", std::to_string (id) });
    return juce::String::fromUTF8 (r.out.c_str()).trimEnd();
}

juce::Rectangle<int> windowBounds (long id)
{
    auto r = xdotool ({ "getwindowgeometry", "--shell", std::to_string (id) });
    // The newline put in front lets a key on the very first line match like the others, while
    // "\nX=" cannot match inside another key. A missing field reads as 0, so a failed run gives an
    // empty rectangle.
    auto text = "\n" + juce::String (r.out);
    auto field = [&] (const char* key)
    {
        return text.fromFirstOccurrenceOf (juce::String ("\n") + key + "=", false, false).upToFirstOccurrenceOf ("\n", false, false).getIntValue();
    };
    return { field ("X"), field ("Y"), field ("WIDTH"), field ("HEIGHT") };
}

juce::Rectangle<int> screenBounds()
{
    auto r = xdotool ({ "getdisplaygeometry" });
    auto parts = juce::StringArray::fromTokens (juce::String (r.out).trim(), " ", "");
    return { 0, 0, parts[0].getIntValue(), parts[1].getIntValue() };
}

void click (int x, int y, int button)
{
    // Move and click go in one run, in this order, so that the pointer is in place when the button
    // acts.
    xdotool ({ "mousemove", std::to_string (x), std::to_string (y), "click", std::to_string (button) });
}

void press (int x, int y, int button)
{
    xdotool ({ "mousemove", std::to_string (x), std::to_string (y), "mousedown", std::to_string (button) });
}

void moveTo (int x, int y)
{
    xdotool ({ "mousemove", std::to_string (x), std::to_string (y) });
}

void release (int x, int y, int button)
{
    xdotool ({ "mousemove", std::to_string (x), std::to_string (y), "mouseup", std::to_string (button) });
}

void key (const std::string& keyName)
{
    xdotool ({ "key", keyName });
}

void keyInWindow (long id, const std::string& keyName)
{
    const auto bounds = windowBounds (id);
    // For a window at (100, 50) that is 800 wide, the click lands at (500, 90).
    click (bounds.getCentreX(), bounds.getY() + 40);   // under the menu bar, in the session window's band
    // The program needs a moment to take the focus, or the key could go astray; the pause after
    // the key gives it time to react before the caller looks.
    juce::Thread::sleep (300);
    key (keyName);
    juce::Thread::sleep (500);
}

} // namespace qtest::x11
