// The test program's main: the tests run on the JUCE message thread (this thread), and
// qtest::pumpUntil runs its message loop while a test waits for posted work.
#include "daw/platform/SharedMemory.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <csignal>
#include <cstdlib>
#include <dlfcn.h>

namespace test_main_detail
{
    using XErrorHandler = int (*) (void*, void*);

    int ignoreXError (void*, void*)  { return 0; }

    /** JUCE installs its forgiving X error handler only inside a JUCE application; the
        test program is not one, so Xlib's default handler would end the whole run on the
        first harmless error (a bare X server without a window manager lacks atoms such
        as WM_STATE that JUCE asks about when a window appears). Give the tests the
        application's behaviour. */
    void ignoreXErrorsLikeTheApplication()
    {
        if (auto* x11 = ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL))
            if (auto* set = reinterpret_cast<XErrorHandler (*) (XErrorHandler)> (::dlsym (x11, "XSetErrorHandler")))
                set (&ignoreXError);
    }
}

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    test_main_detail::ignoreXErrorsLikeTheApplication();
    // As in the application: a write to a socket whose peer has gone (a stand-in brain or
    // server a test stopped) fails with an error instead of ending the whole run.
    ::signal (SIGPIPE, SIG_IGN);
    // No test reaches the language-model service: a brain started without a stand-in of
    // it finds nothing listening, and no developer's own key is used.
    ::setenv ("ANTHROPIC_BASE_URL", "http://127.0.0.1:9", 1);
    ::unsetenv ("ANTHROPIC_API_KEY");
    // Every window looks for the sound hardware as it opens, JACK's default server among
    // it; a server of somebody else's on this computer that is stuck or shutting down
    // would hold that look (and the test) for ever. The tests' JACK clients reach only
    // the servers the tests start (qtest::JackServer names its own while it runs).
    if (::getenv ("JACK_DEFAULT_SERVER") == nullptr)
        ::setenv ("JACK_DEFAULT_SERVER", "quorvel-test-none", 1);
    // The program's own faces are built in; the only face it takes from this computer is the
    // monospaced one (DejaVu Sans Mono, the first JUCE picks). JUCE reads every font file of
    // the font folders the first time any face is made, which is most of a small window
    // test's time: the tests' font folder is the one that face is in, so what they paint is
    // what the program paints. JUCE_FONT_PATH set outside is kept.
    if (const juce::File dejaVu ("/usr/share/fonts/truetype/dejavu"); dejaVu.getChildFile ("DejaVuSansMono.ttf").existsAsFile())
        ::setenv ("JUCE_FONT_PATH", dejaVu.getFullPathName().toRawUTF8(), 0);
    // A test that ends with windows still up leaves their shared-memory images behind.
    std::atexit ([] { sharedmem::releaseOwnSegments(); });
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
