#include "PelvaronDawApplication.h"
#include "CommandLineText.h"

#include <clocale>
#include <cstring>
#include <string>
#include <vector>

JUCE_CREATE_APPLICATION_DEFINE (PelvaronDawApplication)

namespace
{
    /** Window titles go to the X server as UTF-8 text, which Xlib converts according to
        the character-type locale: under the plain C locale every character outside
        Latin-1 (the em dash of the title) would be dropped. */
    void useUtf8CharacterTypes()
    {
        const char* current = std::setlocale (LC_CTYPE, "");

        if (current == nullptr || (std::strstr (current, "UTF-8") == nullptr && std::strstr (current, "utf8") == nullptr))
            if (std::setlocale (LC_CTYPE, "C.UTF-8") == nullptr)
                std::setlocale (LC_CTYPE, "C");
    }

    /** The arguments as checked text, kept as long as the program runs: the framework
        holds on to the vector it is given. */
    const char** checkedArguments (int argc, char* argv[])
    {
        static std::vector<std::string> texts;
        static std::vector<const char*> pointers;

        texts = commandline::checkedArguments (argc, argv);
        for (auto& t : texts)
            pointers.push_back (t.c_str());
        pointers.push_back (nullptr);
        return pointers.data();
    }
}

int main (int argc, char* argv[])
{
    useUtf8CharacterTypes();
    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, checkedArguments (argc, argv));
}
