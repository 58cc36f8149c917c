/*
 * Walks the desktop's windows and their children and turns them into tab-separated text, which a
 * timer writes to a file whenever it differs from the last text written. describeShowing() starts
 * describe() on each showing window, and describe() calls itself on the children, so a parent's
 * line comes before theirs. startIfAsked() creates the single Writer that polls this text and
 * stop() destroys it. The walk reads live components, so it must run on the message thread.
 */
#include "UiTreeDump.h"

#include "WholeFile.h"
#include "daw/window/DawComponent.h"
#include "engine/io/OutsideText.h"

#include <cxxabi.h>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace uitree
{

namespace
{
    // typeid on a reference gives the object's real class, not juce::Component. The demangler
    // allocates its result with malloc, hence std::free as the deleter; the mangled name stands in
    // when demangling fails.
    juce::String className (const juce::Component& c)
    {
        int status = 0;
        const char* mangled = typeid (c).name();
        std::unique_ptr<char, void (*) (void*)> plain (abi::__cxa_demangle (mangled, nullptr, nullptr, &status), std::free);
        return status == 0 && plain != nullptr ? juce::String (plain.get()) : juce::String (mangled);
    }

    juce::String oneLine (const juce::String& text)
    {
        return text.replaceCharacters ("\t\r\n", "   ");
    }

    juce::String titleOf (juce::Component& c)
    {
        // A session window's title is its status line, as it reads now.
        if (auto* session = dynamic_cast<DawComponent*> (&c))
            return session->shownStatusText();

        if (c.getTitle().isNotEmpty())
            return c.getTitle();

        if (auto* button = dynamic_cast<juce::Button*> (&c))
            return button->getButtonText();

        if (auto* label = dynamic_cast<juce::Label*> (&c))
            return label->getText();

        if (c.isAccessible())
            if (auto* handler = c.getAccessibilityHandler())
                return handler->getTitle();

        return {};
    }

    /** What a user sees of the component's state: the pointer over it, chosen (a menu's
        highlighted item), switched on, keyboard focus. */
    juce::String stateOf (juce::Component& c)
    {
        juce::StringArray flags;

        if (c.isMouseOver (false))
            flags.add ("hover");

        if (c.isAccessible())
            if (auto* handler = c.getAccessibilityHandler())
                if (handler->getCurrentState().isSelected())
                    flags.add ("selected");

        if (auto* button = dynamic_cast<juce::Button*> (&c); button != nullptr && button->getToggleState())
            flags.add ("on");

        if (c.hasKeyboardFocus (false))
            flags.add ("focus");

        return flags.joinIntoString (" ");
    }

    void describe (juce::Component& c, float scale, juce::String& out)
    {
        // Returning here leaves out the whole subtree, so the children of a hidden or empty
        // component get no line either.
        if (! c.isVisible())
            return;

        // Scaled bounds round outwards, so partly covered pixels count: at scale 1.5, x 11 and
        // width 11 span 16.5 to 33 and are written as x 16, width 17.
        const auto b = (c.getScreenBounds().toFloat() * scale).getSmallestIntegerContainer();

        if (b.isEmpty())
            return;

        out << b.getX() << ' ' << b.getY() << ' ' << b.getWidth() << ' ' << b.getHeight() << '\t'
            << className (c) << '\t' << oneLine (c.getName()) << '\t' << oneLine (titleOf (c)) << '\t' << stateOf (c)
            << '\t' << juce::String::toHexString ((juce::pointer_sized_int) &c) << '\n';

        for (auto* child : c.getChildren())
            describe (*child, scale, out);
    }

    class Writer final : private juce::Timer
    {
    public:
        explicit Writer (juce::File f) : file (std::move (f))
        {
            file.getParentDirectory().createDirectory();
            startTimer (120);
        }

    private:
        juce::File file;
        juce::String last;

        void timerCallback() override
        {
            auto text = describeShowing();

            if (text == last)
                return;

            // The remembered text changes only after a successful write, so a failed one is tried
            // again at the next tick, 120 ms later.
            if (wholefile::write (file, text, "\n"))
                last = std::move (text);
        }
    };

    // Holds the one Writer, or null while nothing is being written; a second startIfAsked()
    // replaces it.
    std::unique_ptr<Writer>& writer()
    {
        static std::unique_ptr<Writer> w;
        return w;
    }
}

juce::String describeShowing()
{
    juce::String out;
    auto& desktop = juce::Desktop::getInstance();
    const float scale = desktop.getGlobalScaleFactor();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent (i); window != nullptr && window->isShowing())
            describe (*window, scale, out);

    return out;
}

void startIfAsked()
{
    const auto path = tracktion::engine::environmentText ("QUORVEL_UI_TREE_FILE", {});

    if (path.isNotEmpty() && juce::File::isAbsolutePath (path))
        writer() = std::make_unique<Writer> (juce::File (path));
}

void stop()
{
    writer().reset();
}

} // namespace uitree
