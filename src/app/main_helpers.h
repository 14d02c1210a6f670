#pragma once

#include "core/helpers.h"
#include "core/texts.h"

#include <QString>
#include <QStringList>
#include <optional>

class ClockRandom;
class Form1;
class UrlOpener;

// The small start-up and path helpers of the module Main. None of them keeps state.

// The product's home page, opened on about one start in a hundred.
inline const QString homePageAddress = QStringLiteral("https://www.brisvane-software.example/");

// With a skin file (program folder + "/x/o.cjs") present, gives the window and its option
// buttons, check boxes, frames and labels the button-face colour. Loading and applying the
// skin itself belongs to a skin library this program does not have.
void ApplySkin(Form1 &form);

// Cuts the display name at its last space until it has at most 40 characters (at least
// once) and makes the result the application title: "Brisvane Software" gives "Brisvane".
// A name without a space cannot be cut: throws AppError and leaves the title alone.
void SetAppTitle(const QString &name = texts::displayName);

// Seeds the generator with the seconds since midnight, then draws 1..100; on 7 the home page
// is opened (through the opener, so that tests never launch a browser).
void SeedRandom(ClockRandom &random, UrlOpener &opener);

// True when the file system can describe the path (an existing file or folder).
[[nodiscard]] bool PathExists(const QString &path);

// floor(r * n) + 1 for r uniform in [0, 1): a whole number from 1 to n for n >= 1; 1 for 0.
[[nodiscard]] double RandomUpTo(ClockRandom &random, int n);

// True for a folder (a symbolic link to a folder included), false for anything else; empty
// when the path cannot be looked at (callers treat that as false).
[[nodiscard]] std::optional<bool> IsFolder(const QString &path);

// True when an entry of the list has exactly this text (case-sensitive).
[[nodiscard]] bool IsInList(const QStringList &entries, const QString &text);
