#pragma once

#include <QString>
#include <functional>

// The light scrambling of the stored sample record. Each byte of the text's UTF-8 form is
// shifted by the byte of the word at the same position (the word repeats), within 1 to 255;
// the scrambled bytes are carried as the characters with those codes (U+0001 to U+00FF).
// Not a cipher: it only keeps the record from being edited by hand by accident.

// The word the sample record is scrambled with.
inline const QString sampleScramblingWord = QStringLiteral("lanterns");

// Texts whose UTF-8 form is longer than this cannot be scrambled: the character counter of
// the stored format is a 16-bit signed number. Throws AppError (overflow) past it.
inline constexpr int scrambleLimit = 32767;

// letMessagesRun is called once per byte (the window stays responsive on long records).
[[nodiscard]] QString ScrambleText(const QString &text, const QString &word,
                                   const std::function<void()> &letMessagesRun = {});
// The inverse. A character above U+00FF (never produced by ScrambleText) reads as "?"; bytes
// that do not form UTF-8 come back as U+FFFD.
[[nodiscard]] QString UnscrambleText(const QString &text, const QString &word,
                                     const std::function<void()> &letMessagesRun = {});
