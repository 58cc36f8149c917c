#pragma once

#include "daw/look/Alerts.h"

#include <functional>
#include <vector>

namespace qtest
{
    /** While it lives, the program's alerts, progress windows and choosers reach it instead
        of the screen: what was shown, and how to answer each. */
    struct AlertRecord
    {
        std::vector<dawalerts::Shown> shown;
        std::vector<std::function<void (int)>> answers;

        AlertRecord()
        {
            dawalerts::setResponder ([this] (const dawalerts::Shown& s, std::function<void (int)> answer)
            {
                shown.push_back (s);
                answers.push_back (std::move (answer));
            });
        }

        ~AlertRecord() { dawalerts::setResponder ({}); }

        AlertRecord (const AlertRecord&) = delete;
        AlertRecord& operator= (const AlertRecord&) = delete;
    };
}
