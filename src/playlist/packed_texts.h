#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <initializer_list>

// A list of texts held as their UTF-8 bytes one after the other in one buffer, with where each
// ends: a long list (a playlist of a hundred thousand paths) then costs about its bytes, where
// a text apiece would cost twice that and an allocation each. A text is made only when one is
// asked for. Copies share the buffer until one of them changes (as QByteArray and QList do), so
// a copy kept to compare with later costs nothing while the list stays as it was.
//
// A text is kept as QString::toUtf8 gives it, so at(i) gives back what was put in, except a
// text with a lone surrogate (no UTF-8 for it), which comes back with U+FFFD in its place.
class PackedTexts {
public:
    PackedTexts() = default;
    // The texts of the list, in order. Implicit: wherever a list of texts is taken, a
    // QStringList is one.
    PackedTexts(const QStringList &texts);
    PackedTexts(std::initializer_list<QString> texts);

    [[nodiscard]] qsizetype size() const { return ends_.size(); }
    [[nodiscard]] bool isEmpty() const { return ends_.isEmpty(); }
    [[nodiscard]] QString at(qsizetype index) const { return QString::fromUtf8(utf8At(index)); }
    // The UTF-8 bytes of one text; valid until the list changes.
    [[nodiscard]] QByteArrayView utf8At(qsizetype index) const;
    // All the texts' bytes, one after the other.
    [[nodiscard]] QByteArrayView utf8() const { return bytes_; }
    // True when a text is exactly this one (case-sensitive); the bytes are compared, so a long
    // list is searched without making a text of each entry.
    [[nodiscard]] bool contains(const QString &text) const;
    [[nodiscard]] QStringList toStringList() const;

    void append(const QString &text) { appendUtf8(text.toUtf8()); }
    // Bytes that QString::toUtf8 gives for the text they hold (valid UTF-8, no leading byte
    // order mark), added as they are.
    void appendUtf8(QByteArrayView utf8);
    void append(const PackedTexts &texts);
    void replace(qsizetype index, const QString &text);
    void clear();
    // Makes room for this many texts of this many bytes in all, so that a long list's bytes
    // are not moved again and again as it grows; squeeze gives back what was not used.
    void reserve(qsizetype texts, qsizetype bytes);
    void squeeze();

    friend bool operator==(const PackedTexts &left, const PackedTexts &right);
    friend bool operator==(const PackedTexts &left, const QStringList &right);

private:
    template <typename Texts> void appendEach(const Texts &texts);
    [[nodiscard]] qsizetype beginOf(qsizetype index) const
    {
        return index == 0 ? 0 : ends_[index - 1];
    }

    QByteArray bytes_;
    // Where each text's bytes end in bytes_; the next one begins there.
    QList<qsizetype> ends_;
};
