#include "PelvaronDawApplication.h"
#include "engine/io/OutsideText.h"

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

    /** The framework makes its texts of the arguments as they stand: each one that is not
        clean UTF-8 is handed on with its bad sequences replaced. The copies live as long as
        the program, as the framework keeps the vector it was given. */
    const char** checkedArguments (int argc, char* argv[])
    {
        static std::vector<std::string> texts;
        static std::vector<const char*> pointers;

        for (int i = 0; i < argc; ++i)
        {
            const auto length = std::strlen (argv[i]);
            texts.push_back (tracktion::engine::isCleanUtf8 (argv[i], length)
                                 ? std::string (argv[i], length)
                                 : tracktion::engine::textFromOutside (argv[i], length).toStdString());
        }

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
