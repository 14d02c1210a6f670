#include "desktop/controls.h"

#include <QRadioButton>
#include <algorithm>
#include <cmath>

int TwipsToPixels(int twips, double logicalDpi)
{
    return static_cast<int>(std::lround(twips * logicalDpi / 1440.0));
}

void SetOptionValue(QRadioButton *button, bool selected)
{
    if (selected) {
        button->setChecked(true);
        return;
    }
    // An auto-exclusive button refuses to be unchecked while it is the checked one.
    button->setAutoExclusive(false);
    button->setChecked(false);
    button->setAutoExclusive(true);
}

QPoint CentredTopLeft(const QRect &area, const QSize &size)
{
    return {area.x() + std::max(0, (area.width() - size.width()) / 2),
            area.y() + std::max(0, (area.height() - size.height()) / 2)};
}
