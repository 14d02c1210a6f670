#include "app/main_helpers.h"

#include "app/app_title.h"
#include "app/form1.h"
#include "core/app_error.h"
#include "platform/clock_random.h"
#include "platform/file_probe.h"
#include "platform/url_opener.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPalette>
#include <QRadioButton>
#include <QUrl>
#include <cfenv>
#include <cmath>
#include <limits>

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

void ApplySkin(Form1 &form)
{
    const QString skinFile = form.ProgramFolder() + QStringLiteral("/x/o.cjs");
    if (!QFileInfo(skinFile).isFile()) {
        return;
    }
    const QColor buttonFace = QApplication::palette().color(QPalette::Button);
    paintBackground(&form, buttonFace);
    const QList<QWidget *> controls = form.findChildren<QWidget *>();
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

bool PathExists(const QString &path)
{
    return FileProbe::StatusOf(path).exists();
}

double RandomUpTo(ClockRandom &random, int n)
{
    return std::floor(random.nextUniform() * n) + 1.0;
}

std::optional<bool> IsFolder(const QString &path)
{
    const FileProbe::NodeStatus status = FileProbe::StatusOf(path);
    if (!status.exists()) {
        return std::nullopt;
    }
    return status.isFolder();
}

bool IsInList(const QStringList &entries, const QString &text)
{
    return std::any_of(entries.cbegin(), entries.cend(),
                       [&text](const QString &entry) { return entry == text; });
}
