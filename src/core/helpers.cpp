#include "core/helpers.h"

#include "core/app_error.h"

#include <QStringView>
#include <cmath>
#include <limits>

namespace {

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
