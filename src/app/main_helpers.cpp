#include "app/main_helpers.h"

#include "app/app_error.h"
#include "app/app_title.h"
#include "app/form1.h"
#include "platform/clock_random.h"
#include "platform/url_opener.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPalette>
#include <QRadioButton>
#include <QRegularExpression>
#include <QUrl>
#include <cfenv>
#include <cmath>
#include <limits>
#include <sys/stat.h>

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

// One pass from left to right: every "//" becomes "/", without overlap.
QString foldDoubledSeparators(QStringView text)
{
    QString folded;
    folded.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        folded.append(text[i]);
        if (text[i] == QLatin1Char('/') && i + 1 < text.size() && text[i + 1] == QLatin1Char('/')) {
            ++i;
        }
    }
    return folded;
}

bool statPath(const QString &path, struct stat &info)
{
    if (path.isEmpty()) {
        return false;
    }
    return ::stat(QFile::encodeName(path).constData(), &info) == 0;
}

// A decimal number: sign, digits with an optional fraction, an optional exponent.
const QString numberPattern = QStringLiteral(R"([+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?)");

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

QString AppTitleFrom(const QString &name)
{
    QString title = name;
    do {
        const qsizetype space = title.lastIndexOf(QLatin1Char(' '));
        if (space < 0) {
            throw AppError(errors::invalidProcedureCall);
        }
        title.truncate(space);
    } while (title.size() > 40);
    return title;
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
    struct stat info {};
    return statPath(path, info);
}

double RandomUpTo(ClockRandom &random, int n)
{
    return std::floor(random.nextUniform() * n) + 1.0;
}

std::optional<bool> IsFolder(const QString &path)
{
    struct stat info {};
    if (!statPath(path, info)) {
        return std::nullopt;
    }
    return S_ISDIR(info.st_mode);
}

QString CollapseBackslashes(const QString &path)
{
    if (!path.startsWith(QLatin1Char('/'))) {
        return foldDoubledSeparators(path);
    }
    qsizetype afterRun = 0;
    while (afterRun < path.size() && path[afterRun] == QLatin1Char('/')) {
        ++afterRun;
    }
    return QLatin1Char('/') + foldDoubledSeparators(QStringView(path).mid(afterRun));
}

bool IsInList(ListView &list, const QString &text)
{
    const QStringList &texts = list.Texts();
    return std::any_of(texts.cbegin(), texts.cend(),
                       [&text](const QString &entry) { return entry == text; });
}

double StrictNumber(const QString &text)
{
    static const QRegularExpression whole(QRegularExpression::anchoredPattern(numberPattern));
    const QString trimmed = text.trimmed();
    if (!whole.match(trimmed).hasMatch()) {
        throw AppError(errors::typeMismatch);
    }
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        throw AppError(errors::overflow);
    }
    return value;
}

double LeadingNumber(const QString &text)
{
    static const QRegularExpression leading(QStringLiteral("^\\s*(") + numberPattern +
                                            QStringLiteral(")"));
    const QRegularExpressionMatch match = leading.match(text);
    if (!match.hasMatch()) {
        return 0.0;
    }
    bool ok = false;
    const double value = match.captured(1).toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        throw AppError(errors::overflow);
    }
    return value;
}

int RoundHalfEvenToInt(double value)
{
    // nearbyint rounds in the current rounding mode, which is to nearest, ties to even.
    const double rounded = std::nearbyint(value);
    if (!(rounded >= std::numeric_limits<int>::min() &&
          rounded <= std::numeric_limits<int>::max())) {
        throw AppError(errors::overflow);
    }
    return static_cast<int>(rounded);
}
