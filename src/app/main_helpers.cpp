#include "app/main_helpers.h"

#include "app/settings_store.h"
#include "core/helpers.h"
#include "core/plain_messages.h"
#include "platform/clock_random.h"
#include "platform/url_opener.h"
#include "playlist/samples.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPalette>
#include <QRadioButton>
#include <QUrl>
#include <cmath>

namespace {

void paintBackground(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

bool isSkinnedKind(const QWidget *widget)
{
    return qobject_cast<const QRadioButton *>(widget) != nullptr ||
           qobject_cast<const QCheckBox *>(widget) != nullptr ||
           qobject_cast<const QGroupBox *>(widget) != nullptr ||
           qobject_cast<const QLabel *>(widget) != nullptr;
}

} // namespace

void ApplySkin(QWidget &window, const QString &programFolder)
{
    const QString skinFile = programFolder + QStringLiteral("/x/o.cjs");
    if (!QFileInfo(skinFile).isFile()) {
        return;
    }
    const QColor buttonFace = QApplication::palette().color(QPalette::Button);
    paintBackground(&window, buttonFace);
    const QList<QWidget *> controls = window.findChildren<QWidget *>();
    for (QWidget *control : controls) {
        if (isSkinnedKind(control)) {
            paintBackground(control, buttonFace);
        }
    }
}

void SetAppTitle(const QString &name)
{
    setApplicationTitle(AppTitleFrom(name));
}

void SeedRandom(ClockRandom &random, UrlOpener &opener)
{
    random.seed(random.secondsSinceMidnight());
    const double draw = std::floor(random.nextUniform() * 100.0) + 1.0;
    if (draw == 7.0) {
        opener.open(QUrl(homePageAddress));
    }
}

void RecordSampleFiles(SettingsStore &settings, const QString &programFolder)
{
    settings.write(keys::snapshot, ScrambledSampleRecord(programFolder));
}
