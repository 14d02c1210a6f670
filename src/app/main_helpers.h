#pragma once

#include "core/texts.h"

#include <QString>

class ClockRandom;
class SettingsStore;
class QWidget;
class UrlOpener;

// The start-up helpers of the module Main. None of them keeps state. (The path tests are the
// file probe's, platform/file_probe.h; RandomUpTo is the track choice's,
// playback/track_choice.h; IsInList is the list's, playlist/entries_model.h.)

// The product's home page, opened on about one start in a hundred.
inline const QString homePageAddress = QStringLiteral("https://www.brisvane-software.example/");

// With a skin file (program folder + "/x/o.cjs") present, gives the window and its option
// buttons, check boxes, frames and labels the button-face colour. Loading and applying the
// skin itself belongs to a skin library this program does not have.
void ApplySkin(QWidget &window, const QString &programFolder);

// Cuts the display name at its last space until it has at most 40 characters (at least
// once) and makes the result the application title: "Brisvane Software" gives "Brisvane".
// A name without a space cannot be cut: throws AppError and leaves the title alone.
void SetAppTitle(const QString &name = texts::displayName);

// Seeds the generator with the seconds since midnight, then draws 1..100; on 7 the home page
// is opened (through the opener, so that tests never launch a browser).
void SeedRandom(ClockRandom &random, UrlOpener &opener);

// Records the files of the program's Samples folder under "Snapshot" (scrambled): which files
// count as samples is fixed at the first start.
void RecordSampleFiles(SettingsStore &settings, const QString &programFolder);
