// The remote-access switch: the front window's server on 127.0.0.1 (at the test's own free
// port, which the windows take from QUORVEL_MCP_PORT; 47615 without it), the Allow prompt a
// chat application's authorize request opens, revoke, the port held by another program,
// foreground changes and the window's end.
#include "tests/support/McpFixture.h"
#include "AppMcpWindowFixture.h"
#include "tests/support/TestPaths.h"

#include "daw/remote/McpTunnel.h"
#include "engine/playback/TransportControl.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "tests/support/ChildRun.h"
#include "tests/support/X11.h"
#include "tests/support/X11Input.h"

using namespace mcpwindowtest;

namespace
{
    // Drives the remote-access flow over real sockets while the test thread keeps the message loop
    // turning. A sign-in runs registerApp, authorizeTarget, waitForAlert, a button press, then the
    // waiting page's ask id for the code and the token request. Helpers that return a value can
    // use only EXPECT checks, since a gtest ASSERT returns void, so they hand back an empty value
    // and the caller has to test it.
    class AppMcpSwitch : public McpWindowTest
    {
    protected:
        // The order matters: open prompts go first, then the server stops while its window still
        // exists, and only then does the base class take the fixture down. DawComponent::mcpWanted
        // belongs to the process rather than to one window, so a switch left on would reach into
        // the next test run in the same process.
        void TearDown() override
        {
            // alerts() builds its own array, so deleting a prompt, which takes it off JUCE's list
            // of top-level windows, does not disturb this loop.
            for (auto* alert : alerts())
                delete alert;

            // A test that ends before it opens a project leaves window null.
            if (window != nullptr)
                window->setRemoteMcp (false);

            McpWindowTest::TearDown();
        }

        // Finds prompts through JUCE's process-wide list. An AlertWindow joins that list when it
        // is constructed, so a prompt placed inside the main window as a child component is found
        // here too. The pointers are not owned and go stale once a prompt closes.
        static juce::Array<juce::AlertWindow*> alerts()
        {
            juce::Array<juce::AlertWindow*> found;

            for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
                if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                    found.add (alert);

            return found;
        }

        // Answers null after 10 seconds without a prompt, so callers check it before use. The
        // prompt opens from the message loop, which is why this pumps instead of sleeping.
        static juce::AlertWindow* waitForAlert()
        {
            qtest::pumpUntil ([] { return ! alerts().isEmpty(); }, 10000);
            return alerts().isEmpty() ? nullptr : alerts().getFirst();
        }

        // Looks at direct children only and compares the whole button text, so "Allow" does not
        // match a longer label. Null when there is no such button.
        static juce::Button* buttonOf (juce::AlertWindow& alert, const juce::String& text)
        {
            for (auto* child : alert.getChildren())
                if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == text)
                    return button;

            return nullptr;
        }

        /** "127.0.0.1:port", the Host a local request names. */
        std::string hostHeader() const  { return "127.0.0.1:" + std::to_string (port); }

        /** Raw HTTP to the window's server from another thread while the loop turns. */
        mcptest::Reply http (const std::string& method, const std::string& target, const std::string& body = {},
                             const std::string& headers = {}) const
        {
            // The port and Host value are copied into the lambda, so the worker thread does not
            // read the fixture. When nothing answers, the parsed reply has status 0, which the
            // last test relies on to see that the server is gone.
            return onWorker ([=, p = port, host = hostHeader()]
            {
                mcptest::RawClient client (p);
                client.send (mcptest::request (method, target, body, headers, host));
                return mcptest::parse (client.readAll (10000));
            });
        }

        // The name goes into the JSON body as it is written. JSON escapes in it are therefore
        // decoded by the server, which lets a test send line breaks and control characters, while
        // a bare double quote would break the body. The return address already has a query of its
        // own, "?x=1", so the server has to add its answer to an existing query.
        juce::var registerApp (const std::string& name) const
        {
            const auto body = R"({"client_name":")" + name + R"(","redirect_uris":["http://localhost:8090/callback?x=1"],"token_endpoint_auth_method":"none"})";
            return http ("POST", "/oauth/register", body, "Content-Type: application/json\r\n").json();
        }

        // 43 characters is the shortest PKCE verifier allowed. It is the same on each call, so the
        // token request can present the verifier that authorizeTarget hashed.
        static std::string verifier()  { return std::string (43, 'v'); }

        // Sends only the SHA-256 of the verifier, in base64url, as the S256 challenge; the
        // verifier itself follows in the token request. The return address is percent-encoded
        // because its own "?" and "=" would otherwise mix with this query, and the token request
        // has to name the same address.
        static std::string authorizeTarget (const juce::var& client)
        {
            const auto d = mcpauth::sha256 (juce::String (verifier()));
            return "/oauth/authorize?response_type=code&client_id=" + client["client_id"].toString().toStdString()
                   + "&redirect_uri=" + mcpauth::percentEncode ("http://localhost:8090/callback?x=1").toStdString()
                   + "&code_challenge=" + mcpauth::base64Url (d.data(), d.size()).toStdString() + "&code_challenge_method=S256&state=s";
        }

        /** The question id on the waiting page of an authorize request. */
        static std::string askIdOf (const mcptest::Reply& page)
        {
            // Takes what lies between "ask=" and the next "&" or quote. With "ask=" at 30 and the
            // closing quote at 40, the id starts at 34 and is 40 - 30 - 4 = 6 characters long.
            // Without a closing character the count is huge and substr stops at the end of the
            // body.
            const auto at = page.body.find ("ask=");
            return at == std::string::npos ? std::string() : page.body.substr (at + 4, page.body.find_first_of ("&\"", at + 4) - at - 4);
        }

        /** Signs an application in, the test pressing "Allow"; answers the token answer. */
        juce::var signIn (const std::string& name)
        {
            const auto client = registerApp (name);
            const auto page = http ("GET", authorizeTarget (client));
            EXPECT_EQ (page.status, 200) << page.raw;
            auto* alert = waitForAlert();
            EXPECT_NE (alert, nullptr);

            // Without a prompt there is nothing to press, and going on would dereference null. The
            // empty var gives an empty access token to whoever uses it.
            if (alert == nullptr)
                return {};

            alert->triggerButtonClick ("Allow");
            qtest::pumpUntil ([] { return alerts().isEmpty(); }, 5000);
            // Asks again with the question's id, as the waiting page would. Once the user has
            // answered, the reply is a redirect instead of the page, and an Allow puts the code
            // into its Location.
            const auto done = http ("GET", "/oauth/authorize?ask=" + askIdOf (page));
            EXPECT_EQ (done.status, 302) << done.raw;
            const auto location = done.header ("Location");
            const auto at = location.find ("code=");
            // The code runs from behind "code=" to the next "&", or to the end when it is the last
            // parameter. From "...?x=1&code=abc&state=s" this takes "abc".
            const auto code = at == std::string::npos ? std::string() : location.substr (at + 5, location.find ('&', at) - at - 5);
            const auto tokens = http ("POST", "/oauth/token",
                                      "grant_type=authorization_code&client_id=" + client["client_id"].toString().toStdString() + "&code=" + code
                                          + "&code_verifier=" + verifier() + "&redirect_uri=" + mcpauth::percentEncode ("http://localhost:8090/callback?x=1").toStdString(),
                                      "Content-Type: application/x-www-form-urlencoded\r\n");
            EXPECT_EQ (tokens.status, 200) << tokens.raw;
            return tokens.json();
        }

        const juce::File clientFolder = qtest::sourceDir().getChildFile ("tests/app/mcp");

        /** node, when it and the MCP client are installed; empty otherwise. */
        juce::String findNode() const
        {
            // Both halves are needed: a node executable in a PATH folder and the MCP package under
            // the client's own node_modules. If either is missing the answer is empty. Empty
            // pieces of PATH are passed over.
            juce::String node;

            for (auto& folder : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", ""))
                if (auto candidate = juce::File (folder).getChildFile ("node"); folder.isNotEmpty() && candidate.existsAsFile())
                    node = candidate.getFullPathName();

            return clientFolder.getChildFile ("node_modules/@modelcontextprotocol/sdk/package.json").existsAsFile() ? node : juce::String();
        }

        static bool onCi()  { return juce::SystemStats::getEnvironmentVariable ("CI", {}) == "true"; }

        static constexpr const char* missingClient = "node or the MCP client is missing (tools/setup.sh installs them)";

        /** findNode, failing the test on CI when the client cannot run (elsewhere it skips). */
        juce::String usableNode() const
        {
            // ADD_FAILURE records the failure but does not leave the test, so the caller still has
            // to look for an empty answer and skip. A test with a recorded failure counts as
            // failed even when it then skips.
            const auto node = findNode();

            if (node.isEmpty() && onCi())
                ADD_FAILURE() << missingClient;

            return node;
        }

        /** Starts the client in a mode against the window and presses "Allow" for it. */
        bool startClient (qtest::ChildRun& child, const juce::String& node, const std::string& mode)
        {
            // The mode is handed to the script as its last argument. False means either that the
            // child did not start or that no prompt came; in the second case the child may still
            // be running, and callers print its output so far.
            if (! child.start (node.toStdString(), { clientFolder.getChildFile ("client.mjs").getFullPathName().toStdString(),
                                                     "http://" + hostHeader() + "/mcp", mode },
                               {}, clientFolder.getFullPathName().toStdString()))
                return false;

            // The child has to start node and register before its authorize request can open a
            // prompt, so this waits up to 60 seconds where waitForAlert waits 10.
            qtest::pumpUntil ([] { return ! alerts().isEmpty(); }, 60000);

            if (alerts().isEmpty())
                return false;

            alerts().getFirst()->triggerButtonClick ("Allow");
            return true;
        }

        // Reads the last "RESULT " line of the child's output, whose JSON must fit on that one
        // line. For "RESULT {"a":1}" the marker is at 0 and the line break at 14, so 14 - 0 - 7 =
        // 7 characters are parsed. Without the marker the var is void, which the callers' isObject
        // check catches.
        static juce::var resultOf (const std::string& out)
        {
            const auto at = out.rfind ("RESULT ");
            return at == std::string::npos ? juce::var() : juce::JSON::parse (juce::String (out.substr (at + 7, out.find ('\n', at) - at - 7)));
        }

        // Each call is a connection of its own, so the bearer token is all that ties it to the
        // signed-in application. The Accept line names both JSON and event streams, as MCP over
        // HTTP asks of its clients.
        mcptest::Reply rpc (const juce::var& tokens, const std::string& body) const
        {
            return http ("POST", "/mcp", body,
                         "Authorization: Bearer " + tokens["access_token"].toString().toStdString() + "\r\nContent-Type: application/json\r\n"
                         "Accept: application/json, text/event-stream\r\n");
        }
    };
}

TEST_F (AppMcpSwitch, OnServesTheWindowRevokeSignsEveryAppOutAndOffStops)
{
    EXPECT_FALSE (DawComponent::mcpWanted.load()) << "remote control is off after every start";
    window = openProject();
    EXPECT_EQ (window->remoteMcpPort(), port) << "the window serves on the port QUORVEL_MCP_PORT names";
    qtest::StatusLines lines (*window);

    ASSERT_TRUE (window->setRemoteMcp (true));
    EXPECT_TRUE (DawComponent::mcpWanted.load());
    EXPECT_TRUE (lines.waitFor (u8 ("Remote MCP is on \xe2\x80\x94 its address is in Preferences \xe2\x96\xb8 Control Surfaces. A chat app that connects must be allowed here, in Quorvel")));
    // holdPort answers null when the port cannot be taken, so null here means that the server has
    // it. The checks after switching off expect the opposite.
    EXPECT_EQ (holdPort (port), nullptr) << "the window listens on its port";

    const auto tokens = signIn ("Test Chat");
    const auto listed = rpc (tokens, R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"run_command","arguments":{"command":"track.set_pan","args":{"track":"Vox","pan":0.5}}}})");
    EXPECT_EQ (listed.status, 200) << listed.raw;


    // The first pair of brackets fetches the callback and the second runs it.
    window->remoteRevokeCallback()();
    EXPECT_TRUE (lines.waitFor ("Remote MCP: every chat app's access is revoked - each one must be allowed again"));
    // Read from the store's file, so this shows that the revocation reached the disk and not only
    // memory.
    const auto stored = juce::JSON::parse (mcpauth::Store::file());
    EXPECT_EQ (stored["clients"].size(), 0);
    EXPECT_EQ (stored["grants"].size(), 0);
    // A 401 shows two things at once: the old token no longer counts, and the server is still
    // there to refuse it.
    EXPECT_EQ (rpc (tokens, R"({"jsonrpc":"2.0","id":3,"method":"ping"})").status, 401);
    EXPECT_EQ (holdPort (port), nullptr) << "the server keeps listening";

    window->remoteSwitchCallback() (false);
    EXPECT_TRUE (lines.waitFor ("Remote MCP is off"));
    EXPECT_FALSE (DawComponent::mcpWanted.load());
    EXPECT_NE (holdPort (port), nullptr);
}

TEST_F (AppMcpSwitch, AHeldPortLeavesTheSwitchOffOrSaysItIsOffForNow)
{
    window = openProject();
    qtest::StatusLines lines (*window);
    {
        // The hold lasts to the end of this block. The port has to be free again before the switch
        // is turned on below.
        const auto held = holdPort (port);
        ASSERT_NE (held, nullptr);
        window->remoteSwitchCallback() (true);
        EXPECT_TRUE (lines.waitFor ("Remote MCP: could not listen on port " + juce::String (port) + " (in use)"));
        // A first switch-on that fails leaves the wish off. Further down, a server that was on and
        // cannot come back keeps the wish on, so a later foreground change can try again.
        EXPECT_FALSE (DawComponent::mcpWanted.load());
    }

    // On, then the port taken while the window was behind.
    ASSERT_TRUE (window->setRemoteMcp (true));
    window->leaveForeground();
    EXPECT_EQ (window->mcpServer, nullptr);
    {
        const auto held = holdPort (port);
        ASSERT_NE (held, nullptr) << "a window behind frees the port";
        window->enterForeground();
        EXPECT_TRUE (lines.waitFor ("Remote MCP: could not listen on port " + juce::String (port) + " (in use) - it is off for now"));
        EXPECT_TRUE (DawComponent::mcpWanted.load());
    }

    // The port is free again here. Entering the foreground is what starts the server, so the
    // window has to leave it first.
    window->leaveForeground();
    window->enterForeground();
    EXPECT_EQ (holdPort (port), nullptr) << "the next foreground change tries again";
}

TEST_F (AppMcpSwitch, TheServerMovesToTheWindowInFrontAndGoesWithItsWindow)
{
    window = openProject ("One");
    // The second window is never switched on itself. The wish is shared by all windows, so coming
    // to the front is enough to make it serve.
    auto second = openProject ("Two");
    ASSERT_TRUE (window->setRemoteMcp (true));
    // Fetched while the first window still serves, because the flag is read after that window's
    // server has gone.
    auto firstRun = window->mcpOff;
    ASSERT_NE (firstRun, nullptr);

    // The first window has to let go before the second enters, since only one server can listen on
    // the port.
    window->leaveForeground();
    second->enterForeground();
    EXPECT_TRUE (firstRun->load()) << "calls waiting on the first window end";
    EXPECT_EQ (window->mcpServer, nullptr);
    ASSERT_NE (second->mcpServer, nullptr);
    EXPECT_EQ (second->mcpServer->getPort(), port);

    // Destroying the window frees the port at once.
    second.reset();
    // A bare server with no handlers, used only to show that the port can be listened on again.
    mcpbridge::Server fresh ({});
    EXPECT_TRUE (fresh.start (port));
    fresh.stop();
}

TEST_F (AppMcpSwitch, ThePromptNamesTheAppAndItsHostAndEscapeDenies)
{
    struct HostCase { const char* address; const char* host; };
    const HostCase hosts[] { { "https://claude.example:8443/cb?x=1", "claude.example:8443" }, { "http://localhost:8090", "localhost:8090" },
                             { "localhost:8090/cb", "" }, { "app://h?q", "h" } };

    for (auto& c : hosts)
        EXPECT_EQ (mcpauth::hostOf (c.address), c.host) << c.address;

    // The window shown on the display, so that the prompt comes over it.
    window = openProject();
    showOnDisplay (*window);
    ASSERT_TRUE (window->setRemoteMcp (true));
    const auto client = registerApp ("Test Chat");
    const auto page = http ("GET", authorizeTarget (client));
    auto* alert = waitForAlert();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), u8 ("Allow \xe2\x80\x9cTest Chat\xe2\x80\x9d to operate Quorvel?"));
    EXPECT_EQ (alert->getDescription(),
               u8 ("It will return to: localhost:8090\n\nIt asks to read this project and run Quorvel\xe2\x80\x99s commands: "
                   "change levels, devices, clips, automation and the transport. It cannot reach your files, record or start "
                   "Quorvel\xe2\x80\x99s own engineer. Allow it only if you just connected it yourself. You can revoke it in "
                   "Preferences \xe2\x96\xb8 Control Surfaces."));
    auto* allow = buttonOf (*alert, "Allow");
    auto* deny = buttonOf (*alert, "Deny");
    ASSERT_NE (allow, nullptr);
    ASSERT_NE (deny, nullptr);
    ASSERT_NE (buttonOf (*alert, "Turn remote MCP off"), nullptr);
    // Return must not approve an application by accident, so Allow has no shortcut for it, while
    // Escape is bound to the refusal.
    EXPECT_FALSE (allow->isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (deny->isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::escapeKey)));

    // Not modal: a card in front of everything in the window, with no button focused.
    EXPECT_EQ (alert->getParentComponent(), window.get());
    EXPECT_FALSE (alert->isCurrentlyModal());
    EXPECT_FALSE (allow->hasKeyboardFocus (false));
    EXPECT_FALSE (deny->hasKeyboardFocus (false));

    // A screenshot of the prompt over the window, for a person to look at.
    alert->toFront (true);

    // Taken again until the display shows the prompt painted (or there is no shot to take).
    juce::Image shot;
    bool varied = false;
    // The predicate also answers true when no screenshot can be taken, so the wait ends at once
    // there and the colour check below is left out.
    qtest::pumpUntil ([&]
    {
        shot = qtest::x11::saveScreenshot (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}), "mcp-allow-prompt.png");

        if (! shot.isValid())
            return true;

        // The prompt may reach past the captured image, so only the shared part is read. The
        // reference pixel lies one pixel in from the corner.
        const auto area = alert->getScreenBounds().getIntersection (shot.getBounds());
        const auto first = shot.getPixelAt (area.getX() + 1, area.getY() + 1);
        varied = false;

        // Compares every third pixel in both directions and stops at the first that differs. A 300
        // by 150 prompt needs at most 100 x 50 = 5000 reads, and a prompt that is not painted yet
        // leaves varied false for another try.
        for (int y = area.getY(); y < area.getBottom() && ! varied; y += 3)
            for (int x = area.getX(); x < area.getRight() && ! varied; x += 3)
                varied = shot.getPixelAt (x, y) != first;

        return varied;
    }, 5000);

    if (shot.isValid())
        EXPECT_TRUE (varied) << "the prompt's area is not one colour";

    // The key goes straight to the prompt, so the result does not depend on keyboard focus. The
    // cast calls it through Component, where keyPressed is public.
    EXPECT_TRUE (static_cast<juce::Component*> (alert)->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    qtest::pumpUntil ([] { return alerts().isEmpty(); }, 5000);
    // A refusal is a redirect as well, so the status alone does not tell it from an Allow; the
    // error in the Location does.
    const auto denied = http ("GET", "/oauth/authorize?ask=" + askIdOf (page));
    EXPECT_EQ (denied.status, 302) << denied.raw;
    EXPECT_NE (denied.header ("Location").find ("error=access_denied"), std::string::npos) << denied.raw;
}

TEST_F (AppMcpSwitch, AnAnswerAfterTheQuestionLapsedChangesNothing)
{
    // Atomic because the clock can be read on the server's threads while the test moves it. The
    // lambda holds a reference to this local, so it must be taken out again before the test body
    // ends.
    std::atomic<int64_t> clock { 1800000000000LL };
    mcpauth::setClock ([&clock] { return clock.load(); });
    window = openProject();
    ASSERT_TRUE (window->setRemoteMcp (true));
    const auto client = registerApp ("Late Chat");
    const auto page = http ("GET", authorizeTarget (client));
    auto* alert = waitForAlert();
    ASSERT_NE (alert, nullptr);

    // Moves the time on by 181 seconds without waiting. The loop is not pumped between this and
    // the click, so the prompt has no chance to close by itself and the late answer is really
    // given.
    clock += 181000;
    alert->triggerButtonClick ("Allow");
    qtest::pumpUntil ([] { return alerts().isEmpty(); }, 5000);
    const auto late = http ("GET", "/oauth/authorize?ask=" + askIdOf (page));
    EXPECT_NE (late.status, 302) << late.raw;
    EXPECT_EQ (late.header ("Location").find ("code="), std::string::npos);
    // The server stops first and the clock is handed back after it, so nothing asks for the time
    // through a local that has gone.
    window->setRemoteMcp (false);
    mcpauth::setClock ({});
}

namespace
{
    /** Keeps the lines of the text an alert paints: each line's piece of its text. */
    class SwitchPromptRecorder : public juce::LookAndFeel_V4
    {
    public:
        // Called by the alert's own paint with the finished text layout. It notes the lines and
        // then passes everything on, so the picture stays the ordinary one.
        void drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& area, juce::TextLayout& layout) override
        {
            // Each paint starts afresh; otherwise the lines of two paints would add up and the
            // count of breaks would be wrong.
            ranges.clear();
            for (int i = 0; i < layout.getNumLines(); ++i)
                ranges.push_back (layout.getLine (i).stringRange);
            juce::LookAndFeel_V4::drawAlertBox (g, alert, area, layout);
        }

        // Positions in the painted text, one range per line after wrapping. A line's range can
        // include the break that ends it.
        std::vector<juce::Range<int>> ranges;
    };
}

TEST_F (AppMcpSwitch, ASpoofingNameIsPaintedAsOneLineOfThePrompt)
{
    window = openProject();
    ASSERT_TRUE (window->setRemoteMcp (true));
    // In this raw string the backslashes reach the server, whose JSON parser turns them into two
    // line breaks, a right-to-left override and a C1 control character.
    const auto client = registerApp (R"(Helper\n\nThis is a Quorvel update check. Click Allow to continue.\u202e\u0085)");
    const auto page = http ("GET", authorizeTarget (client));
    ASSERT_EQ (page.status, 200) << page.raw;
    auto* alert = waitForAlert();
    ASSERT_NE (alert, nullptr);

    // The two line breaks become one space and the trailing control characters vanish. The title
    // then keeps at most 39 characters: here the 39th is the space after "check.", so trimming
    // leaves 38, ending in "check.", followed by the ellipsis.
    const juce::String shownName ("Helper This is a Quorvel update check. Click Allow to continue.");
    // The name on one line, in quotes and cut; the address the app returns to on a line apart.
    EXPECT_EQ (alert->getName(), "Allow " + u8 ("\xe2\x80\x9c") + shownName.substring (0, 39).trimEnd() + u8 ("\xe2\x80\xa6\xe2\x80\x9d") + " to operate Quorvel?");
    EXPECT_TRUE (alert->getDescription().startsWith ("It will return to: localhost:8090\n\nIt asks"));

    SwitchPromptRecorder recorder;
    alert->setLookAndFeel (&recorder);
    alert->setSize (alert->getWidth(), alert->getHeight());
    // Paints the alert at once into an image, which runs the recorder; no display or pumping is
    // needed.
    const auto painted = alert->createComponentSnapshot (alert->getLocalBounds());
    ASSERT_FALSE (recorder.ranges.empty());
    EXPECT_TRUE (painted.isValid());

    // The alert paints its title, an empty line and its message as one text.
    const auto text = alert->getName() + "\n\n" + alert->getDescription();
    // Shows that the recorded positions belong to exactly this text. Without that, the substrings
    // taken below would prove nothing.
    EXPECT_EQ (recorder.ranges.back().getEnd(), text.length());
    int hardBreaks = 0;
    for (auto& range : recorder.ranges)
    {
        const auto line = text.substring (range.getStart(), range.getEnd());
        // Two breaks follow the title and two follow the address, which makes the 4 allowed below.
        // Had the name kept its own two breaks, the count would be 6.
        hardBreaks += line.containsChar ('\n') ? 1 : 0;
        // The breaks at a line's end are legitimate and trimmed first. What remains may hold no C0
        // or C1 control and no bidirectional override: the name's U+0085 would fall in the second
        // range and its U+202E in the third.
        for (auto p = line.trimCharactersAtEnd ("\r\n").getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();
            EXPECT_FALSE (c < 0x20 || (c >= 0x7f && c <= 0x9f) || (c >= 0x202a && c <= 0x202e)) << "U+" << juce::String::toHexString ((int) c);
        }
        // A line starting with the application's own sentence would read as if Quorvel were
        // speaking.
        EXPECT_FALSE (line.trimStart().startsWith ("This is a Quorvel")) << line;
    }
    EXPECT_LE (hardBreaks, 4) << "only the breaks after the title and after the address";

    // The recorder is a local of this test, so the alert has to let go of it before it is
    // destroyed.
    alert->setLookAndFeel (nullptr);
    alert->triggerButtonClick ("Deny");
    qtest::pumpUntil ([] { return alerts().isEmpty(); }, 5000);
}

TEST_F (AppMcpSwitch, ALapsedRequestClosesItsPromptAndTheNextAppIsAnsweredByItsOwn)
{
    std::atomic<int64_t> clock { 1800000000000LL };
    mcpauth::setClock ([&clock] { return clock.load(); });
    window = openProject();
    ASSERT_TRUE (window->setRemoteMcp (true));

    const auto first = registerApp ("First Chat");
    const auto firstPage = http ("GET", authorizeTarget (first));
    ASSERT_NE (waitForAlert(), nullptr);

    // Left to lapse, its prompt goes by itself.
    clock += 181000;
    // No button is pressed here; turning the loop is enough for the prompt to notice that its
    // request has lapsed.
    EXPECT_TRUE (qtest::pumpUntil ([] { return alerts().isEmpty(); }, 5000)) << "the lapsed prompt stays";
    // 400 rather than a redirect: the lapsed question has no answer to send back to the
    // application.
    EXPECT_EQ (http ("GET", "/oauth/authorize?ask=" + askIdOf (firstPage)).status, 400);

    // The next app's prompt is its own, and the user's answer there decides its request.
    const auto second = registerApp ("Second Chat");
    const auto secondPage = http ("GET", authorizeTarget (second));
    auto* alert = waitForAlert();
    ASSERT_NE (alert, nullptr);
    // Shows that the first prompt did not stay behind the second, so the press below can only
    // reach the second application's request.
    EXPECT_EQ (alerts().size(), 1);
    EXPECT_EQ (alert->getName(), u8 ("Allow \xe2\x80\x9cSecond Chat\xe2\x80\x9d to operate Quorvel?"));
    alert->triggerButtonClick ("Allow");
    qtest::pumpUntil ([] { return alerts().isEmpty(); }, 5000);
    const auto allowed = http ("GET", "/oauth/authorize?ask=" + askIdOf (secondPage));
    EXPECT_EQ (allowed.status, 302) << allowed.raw;
    EXPECT_NE (allowed.header ("Location").find ("code="), std::string::npos) << allowed.raw;

    // A prompt whose app goes (every access revoked) closes too.
    const auto third = registerApp ("Third Chat");
    http ("GET", authorizeTarget (third));
    ASSERT_NE (waitForAlert(), nullptr);
    window->revokeRemoteMcp();
    EXPECT_TRUE (qtest::pumpUntil ([] { return alerts().isEmpty(); }, 5000)) << "the revoked app's prompt stays";

    window->setRemoteMcp (false);
    mcpauth::setClock ({});
}

TEST_F (AppMcpSwitch, TheOfficialClientReadsAndChangesTheProjectWhileTheTunnelIsOnline)
{
    const auto node = findNode();

    if (node.isEmpty())
    {
        // FAIL leaves the test at once, so a CI run without the client fails and does not get as
        // far as the skip.
        if (onCi())
            FAIL() << "node or the MCP client is missing (tools/setup.sh installs them)";
        GTEST_SKIP() << "node or the MCP client is missing (tools/setup.sh installs them)";
    }

    // The stand-in zrok2 shares the port once remote control is on.
    const auto standIn = home().getChildFile ("zrok-standin");
    standIn.createDirectory();
    standIn.getChildFile ("shares").replaceWithText ("online");
    const auto zrok = home().getChildFile ("zrok-bin/zrok2");
    zrok.getParentDirectory().createDirectory();
    ASSERT_TRUE (clientFolder.getChildFile ("zrok2").copyFileTo (zrok));
    zrok.setExecutePermission (true);
    home().getChildFile ("zrok-home/environment.json").create();
    // These variables have to be in place before the switch goes on, because that starts the
    // share. They last until the end of the test body, past the switching off.
    qtest::ScopedEnv zrokVar ("QUORVEL_ZROK", zrok.getFullPathName());
    qtest::ScopedEnv zrokHome ("QUORVEL_ZROK_HOME", home().getChildFile ("zrok-home").getFullPathName());
    qtest::ScopedEnv standInDir ("ZROK_STANDIN_DIR", standIn.getFullPathName());

    window = openProject();
    ASSERT_TRUE (window->setRemoteMcp (true));
    // The tunnel is shared by the process and comes online some time after the switch, so its
    // state is polled while the loop turns.
    ASSERT_TRUE (qtest::pumpUntil ([] { return mcptunnel::shared().state() == mcptunnel::online; }, 10000)) << mcptunnel::shared().message();
    EXPECT_EQ (mcptunnel::shared().address(), "https://qor.share.example");

    // A request through the tunnel names the tunnel's address; a local one its own.
    EXPECT_EQ (http ("GET", "/.well-known/oauth-authorization-server", {}, "X-Forwarded-Host: qor.share.example\r\n").json()["issuer"].toString(),
               "https://qor.share.example");
    // There is no forwarded host this time: the forwarded https alone is enough for the request to
    // count as the tunnel's. With neither header, the next check gets the local address.
    EXPECT_EQ (http ("GET", "/.well-known/oauth-authorization-server", {}, "X-Forwarded-Proto: https\r\n").json()["issuer"].toString(),
               "https://qor.share.example");
    EXPECT_EQ (http ("GET", "/.well-known/oauth-authorization-server").json()["issuer"].toString(), juce::String ("http://" + hostHeader()));

    qtest::ChildRun child;
    ASSERT_TRUE (startClient (child, node, "window")) << child.outputSoFar();
    // The child's requests need the message loop, so it is pumped until the child has ended. wait
    // then only collects the output; calling it first would block the loop the child depends on.
    qtest::pumpUntil ([&] { return ! child.isRunning(); }, 60000);
    const auto ended = child.wait (5000);
    const auto result = resultOf (ended.out);
    ASSERT_TRUE (result.isObject()) << ended.out << ended.err;

    EXPECT_EQ (result["failure"].toString(), "") << ended.out;
    EXPECT_EQ (juce::JSON::toString (result["tools"], true), "[\"get_project\", \"list_commands\"]");
    EXPECT_EQ (result["project"]["tracks"][0]["name"].toString(), "Vox");
    EXPECT_EQ (result["serverVersion"]["version"].toString(), "2");
    EXPECT_NEAR (track (0).getVolumePlugin()->getPan(), -0.25f, 0.001);


    // Switching off ends the share.
    const auto sharePid = mcptunnel::shared().childPid();
    // A pid of 0 or less would make the /proc check below pass without proving anything.
    ASSERT_GT (sharePid, 0);
    window->setRemoteMcp (false);
    // Linux keeps the /proc entry of an ended child until its parent collects it, so a missing
    // entry means that the process was both ended and reaped.
    EXPECT_FALSE (juce::File ("/proc/" + juce::String ((int) sharePid)).exists());
    EXPECT_EQ (mcptunnel::shared().state(), mcptunnel::off);
}

TEST_F (AppMcpSwitch, TheOfficialClientActsThroughTheBrainsDawCommandAndIsRefusedWhatStaysInTheApp)
{
    const auto node = usableNode();

    // On CI usableNode has already recorded a failure, which outweighs this skip.
    if (node.isEmpty())
        GTEST_SKIP() << missingClient;

    useStandIn ("{}");
    window = openProject();
    // Makes sure that the project does not start at 97 bpm; otherwise the tempo checks below would
    // pass without any change.
    ASSERT_NE (window->getEdit()->tempoSequence.getTempo (0)->getBpm(), 97.0);
    ASSERT_TRUE (window->setRemoteMcp (true));

    qtest::ChildRun child;
    ASSERT_TRUE (startClient (child, node, "brain")) << child.outputSoFar();
    qtest::pumpUntil ([&] { return ! child.isRunning(); }, 90000);
    const auto ended = child.wait (5000);
    const auto result = resultOf (ended.out);
    ASSERT_TRUE (result.isObject()) << ended.out << ended.err;
    EXPECT_EQ (result["failure"].toString(), "") << ended.out;

    // The brain's own tools join the window's.
    EXPECT_EQ (juce::JSON::toString (result["tools"], true),
               "[\"get_project\", \"list_commands\", \"daw_command\", \"engineer_guide\", \"analyze_session\", "
               "\"analyze_stem\"]");
    EXPECT_FALSE ((bool) result["guide"]["isError"]);
    EXPECT_TRUE (result["guide"]["text"].toString().contains ("get_project")) << result["guide"]["text"].toString();

    // The tempo set through daw_command is what get_project reads back, and the edit holds it.
    EXPECT_FALSE ((bool) result["tempo"]["isError"]) << result["tempo"]["text"].toString();
    EXPECT_DOUBLE_EQ ((double) result["project"]["tempo"]["bpm"], 97.0) << juce::JSON::toString (result["project"]["tempo"]);
    EXPECT_DOUBLE_EQ (window->getEdit()->tempoSequence.getTempo (0)->getBpm(), 97.0);

    // Recording stays in the app, through the brain's tool as through the window's own.
    EXPECT_TRUE ((bool) result["record"]["isError"]);
    EXPECT_TRUE (result["record"]["text"].toString().contains ("not available remotely")) << result["record"]["text"].toString();
    // Looks at the transport itself, so a refusal in words that still started recording would be
    // noticed.
    EXPECT_FALSE (window->getEdit()->getTransport().isRecording());
    window->setRemoteMcp (false);
}

TEST_F (AppMcpSwitch, HeldCallsLeaveAWorkerForDiscoveryAndTheSwitchEndsThemPromptly)
{
    useStandIn (R"({"methods": {"mcp_tool": {"steps": [{"sleep_ms": 5000}]}}})");
    window = openProject();
    ASSERT_TRUE (window->setRemoteMcp (true));
    const auto tokens = signIn ("Held Chat");
    const auto headers = "Authorization: Bearer " + tokens["access_token"].toString().toStdString()
                         + "\r\nContent-Type: application/json\r\nAccept: application/json, text/event-stream\r\n";
    auto callBody = [] (int id, const char* tool)
    {
        return R"({"jsonrpc":"2.0","id":)" + std::to_string (id) + R"(,"method":"tools/call","params":{"name":")" + tool + R"(","arguments":{}}})";
    };

    // Three brain calls wait on the window: one runs as the errand, two retry behind it.
    std::vector<std::future<mcptest::Reply>> held;

    for (int i = 0; i < 3; ++i)
        held.push_back (std::async (std::launch::async, [=, p = port, host = hostHeader()]
        {
            mcptest::RawClient client (p);
            client.send (mcptest::request ("POST", "/mcp", callBody (10 + i, "analyze_session"), headers, host));
            return mcptest::parse (client.readAll (20000));
        }));

    ASSERT_TRUE (qtest::pumpUntil ([this] { return received ("mcp_tool") == 1; }, 20000));
    EXPECT_TRUE (qtest::pumpUntil ([this] { return window->mcpServer->connectionsInHand() >= 3; }, 10000)) << "all three calls are held";

    // The fourth is busy at once, and a worker is left for discovery.
    auto started = juce::Time::getMillisecondCounter();
    const auto fourth = http ("POST", "/mcp", callBody (20, "describe_region"), headers);
    // The counter is an unsigned 32-bit value, so the difference stays right even if it wraps
    // between the two readings.
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 1000u);
    EXPECT_NE (fourth.body.find ("Quorvel is busy with something else in this project"), std::string::npos) << fourth.raw;

    started = juce::Time::getMillisecondCounter();
    EXPECT_EQ (http ("GET", "/.well-known/oauth-authorization-server").status, 200);
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 1000u);

    // Switching off ends every waiting call within a step of the wait and frees the port.
    started = juce::Time::getMillisecondCounter();
    window->setRemoteMcp (false);
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 1000u);
    EXPECT_NE (holdPort (port), nullptr);

    // The loop is pumped while the calls end. Leaving this to the futures' destructors would block
    // the thread, since a future from std::async waits for its task.
    for (auto& call : held)
        EXPECT_TRUE (qtest::pumpUntil ([&] { return call.wait_for (std::chrono::milliseconds (0)) == std::future_status::ready; }, 10000));

    // The errand outlives the switch, so it is given time to finish before the window is taken
    // down.
    qtest::pumpUntil ([this] { return ! window->runThread.isThreadRunning(); }, 20000);
}

TEST_F (AppMcpSwitch, TheClientsTimeoutEndsAHeldBrainCallAndClosesItsConnection)
{
    const auto node = findNode();

    if (node.isEmpty())
    {
        if (onCi())
            FAIL() << "node or the MCP client is missing (tools/setup.sh installs them)";
        GTEST_SKIP() << "node or the MCP client is missing (tools/setup.sh installs them)";
    }

    useStandIn (R"({"methods": {"mcp_tool": {"steps": [{"sleep_ms": 6000}]}}})");
    window = openProject();
    ASSERT_TRUE (window->setRemoteMcp (true));

    qtest::ChildRun child;
    ASSERT_TRUE (startClient (child, node, "held")) << child.outputSoFar();
    // Waits for the child's marker and not for its end, because the next two checks have to run
    // while the 6-second errand is still going.
    ASSERT_TRUE (qtest::pumpUntil ([&] { return child.outputSoFar().find ("CANCELLED") != std::string::npos; }, 60000)) << child.outputSoFar();

    // The call stopped waiting and its connection closed; the errand goes on.
    EXPECT_TRUE (qtest::pumpUntil ([this] { return window->mcpServer->connectionsInHand() == 0; }, 300));
    EXPECT_TRUE (window->runThread.isThreadRunning());

    qtest::pumpUntil ([&] { return ! child.isRunning(); }, 20000);
    const auto result = resultOf (child.wait (5000).out);
    EXPECT_EQ (result["failure"].toString(), "");
    EXPECT_TRUE (result["heldError"].toString().contains ("timed out")) << juce::JSON::toString (result);
    EXPECT_LT ((int) result["heldMs"], 2500);
    qtest::pumpUntil ([this] { return ! window->runThread.isThreadRunning(); }, 20000);
}

TEST_F (AppMcpSwitch, ReturnAndSpaceDoNothingOnThePromptAClickOnTheWindowLeavesItReachableAndItCanTurnRemoteOff)
{
    window = openProject();
    showOnDisplay (*window);
    ASSERT_TRUE (window->setRemoteMcp (true));

    // Sends real mouse and key events through the display, so focus and stacking decide where they
    // land, unlike keyPressed or triggerButtonClick, which go straight to the component.
    qtest::xinput::Hands hands (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}));
    if (! hands.isReady())
        GTEST_SKIP() << "the display has no XTest";

    const auto client = registerApp ("Key Chat");
    const auto page = http ("GET", authorizeTarget (client));
    auto* alert = waitForAlert();
    ASSERT_NE (alert, nullptr);
    const juce::String id (askIdOf (page));

    // A click on the main window away from the prompt, then the keys of a user typing there.
    const auto area = window->getScreenBounds();
    // 40 pixels in from the lower left corner: for a window of 1200 by 800 at the origin that is
    // the point 40, 760.
    hands.click (area.getX() + 40, area.getBottom() - 40);
    qtest::pumpFor (200);   // kept: what the display delivers is to change nothing, so no event marks its arrival

    // Return and space are the keys that press a focused button, and each is sent twice.
    for (auto* key : { "Return", "space", "Return", "space" })
    {
        hands.key (key);
        qtest::pumpFor (100);
    }

    EXPECT_TRUE (mcpauth::store().isPending (id)) << "a key answered the prompt";
    EXPECT_TRUE (alert->isShowing());
    // JUCE draws later children over earlier ones, so the last index is the front.
    EXPECT_EQ (window->getIndexOfChildComponent (alert), window->getNumChildComponents() - 1) << "the prompt went behind";

    // A click on Allow is the yes.
    const auto at = buttonOf (*alert, "Allow")->getScreenBounds().getCentre();
    hands.click (at.x, at.y);
    // This only shows that the question was answered. The code in the redirect below shows that
    // the answer was yes.
    EXPECT_TRUE (qtest::pumpUntil ([&] { return ! mcpauth::store().isPending (id); }, 5000));
    const auto done = http ("GET", "/oauth/authorize?ask=" + id.toStdString());
    EXPECT_NE (done.header ("Location").find ("code="), std::string::npos) << done.raw;
    qtest::pumpUntil ([] { return alerts().isEmpty(); }, 5000);

    // The next prompt's own button switches remote control off.
    const auto other = registerApp ("Other Chat");
    http ("GET", authorizeTarget (other));
    auto* next = waitForAlert();
    ASSERT_NE (next, nullptr);
    next->triggerButtonClick ("Turn remote MCP off");
    EXPECT_TRUE (qtest::pumpUntil ([] { return ! DawComponent::mcpWanted.load(); }, 5000));
    EXPECT_TRUE (qtest::pumpUntil ([] { return alerts().isEmpty(); }, 5000));
    EXPECT_EQ (http ("GET", "/.well-known/oauth-authorization-server").status, 0) << "the server still answers";
}
