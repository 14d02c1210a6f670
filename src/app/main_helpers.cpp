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

// The end of the digits 0 to 9 that start at from (from itself when there are none).
qsizetype digitsEnd(QStringView text, qsizetype from)
{
    while (from < text.size() && text[from] >= u'0' && text[from] <= u'9') {
        ++from;
    }
    return from;
}

// The length of the decimal number at the start of the text, 0 when it starts with none: a
// sign, digits with an optional fraction (or a fraction alone), an optional exponent. An "e"
// without digits after it is not part of the number.
qsizetype decimalNumberLength(QStringView text)
{
    qsizetype at = 0;
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) {
        ++at;
    }
    qsizetype end = digitsEnd(text, at);
    const bool hasWhole = end > at;
    if (end < text.size() && text[end] == u'.') {
        const qsizetype fractionEnd = digitsEnd(text, end + 1);
        if (!hasWhole && fractionEnd == end + 1) {
            return 0; // a point alone
        }
        end = fractionEnd;
    } else if (!hasWhole) {
        return 0;
    }
    if (end < text.size() && (text[end] == u'e' || text[end] == u'E')) {
        qsizetype exponent = end + 1;
        if (exponent < text.size() && (text[exponent] == u'+' || text[exponent] == u'-')) {
            ++exponent;
        }
        const qsizetype exponentEnd = digitsEnd(text, exponent);
        if (exponentEnd > exponent) {
            end = exponentEnd;
        }
    }
    return end;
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
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || decimalNumberLength(trimmed) != trimmed.size()) {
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
    // Spaces, tabs and line breaks before the number are skipped.
    QStringView rest(text);
    while (!rest.isEmpty() && rest.front().unicode() < 0x80 && rest.front().isSpace()) {
        rest = rest.sliced(1);
    }
    const qsizetype length = decimalNumberLength(rest);
    if (length == 0) {
        return 0.0;
    }
    bool ok = false;
    const double value = rest.first(length).toDouble(&ok);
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
