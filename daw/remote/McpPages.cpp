// The two small HTML pages of the authorize step: a message, and the page that waits for
// the user's answer in the Quorvel window.
#include "McpAuthStore.h"

namespace mcpauth
{
namespace
{
    // Joins its arguments into the page as they stand, with no escaping: a caller must pass any
    // outside text through html() first, while `extraHead` and `paragraph` may carry markup.
    juce::String authorizePage (const juce::String& headingColour, const juce::String& extraHead,
                       const juce::String& heading, const juce::String& paragraph)
    {
        juce::String out;
        out << "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
            << "<meta name=\"viewport\" content=\"width=device-width\">"
            << extraHead
            << "<title>Quorvel</title>"
            << "<style>body{font:16px -apple-system,Helvetica,sans-serif;background:#16181a;color:#e6e6e6;"
               "display:flex;align-items:center;justify-content:center;height:90vh;margin:0}"
               "div{max-width:30em;padding:16px}h1{font-size:20px;color:"
            << headingColour << "}</style></head><body><div><h1>" << heading << "</h1><p>" << paragraph
            << "</p></div></body></html>";
        return out;
    }
}

juce::String html (const juce::String& text)
{
    // The ampersand goes first: replaced last, it would turn the "&lt;" made from "<" into
    // "&amp;lt;". Quotes are replaced too, since waitingPage puts the result inside an attribute.
    return text.replace ("&", "&amp;")
               .replace ("<", "&lt;")
               .replace (">", "&gt;")
               .replace ("\"", "&quot;")
               .replace ("'", "&#39;");
}

juce::String messagePage (const juce::String& title, const juce::String& text)
{
    return authorizePage ("#e0a040", {}, html (title), html (text));
}

juce::String waitingPage (const juce::String& questionId, const juce::String& appName)
{
    // Every two seconds the browser asks again with `ask`, and authorizeFlow sends this page anew
    // until the question has an address to redirect to or is no longer known. The id is encoded
    // for the URL first, then for the attribute.
    auto refresh = "<meta http-equiv=\"refresh\" content=\"2;url=/oauth/authorize?ask="
                   + html (percentEncode (questionId)) + "\">";
    // Only the app's name is escaped, so that the <b> around "Allow" stays markup.
    return authorizePage ("#5fd0b0", refresh, "Answer in Quorvel",
                 html (appName) + " is asking to operate your Quorvel project. Click <b>Allow</b> in the window "
                                  "Quorvel has opened on this computer. This page goes on by itself.");
}
}
