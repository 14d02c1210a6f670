#pragma once

#include <QString>

// The pure helpers that every room uses: no state, no widgets, no platform.

// Cuts a name at its last space until it has at most 40 characters (at least once): the
// application title of app/main_helpers.h's SetAppTitle. A name without a space cannot be
// cut: throws AppError.
[[nodiscard]] QString AppTitleFrom(const QString &name);

// Folds doubled "/" into one in a single left-to-right pass without overlap ("////" becomes
// "//", "///" becomes "//"). A leading run of "/" of any length becomes exactly one "/": on
// this system a path has no double-separator prefix of its own.
[[nodiscard]] QString CollapseBackslashes(const QString &path);

// A stored number read strictly: optional surrounding white space, then a whole decimal
// number (sign, fraction and exponent allowed) and nothing else. Anything else throws
// AppError (type mismatch).
[[nodiscard]] double StrictNumber(const QString &text);
// The number a text starts with (after leading white space); 0 when it does not start with
// one. "75abc" gives 75, "abc" gives 0.
[[nodiscard]] double LeadingNumber(const QString &text);
// Rounds half to even into a 32-bit integer; a value outside that range throws AppError
// (overflow).
[[nodiscard]] int RoundHalfEvenToInt(double value);
