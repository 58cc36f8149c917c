#include "MeterLook.h"

namespace meterlook
{

Style& current()
{
    static Style style = Style::phosphor;
    return style;
}

} // namespace meterlook
