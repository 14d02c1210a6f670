#include "playlist/packed_texts.h"

#include <algorithm>
#include <iterator>

PackedTexts::PackedTexts(const QStringList &texts)
{
    appendEach(texts);
}

PackedTexts::PackedTexts(std::initializer_list<QString> texts)
{
    appendEach(texts);
}

template <typename Texts> void PackedTexts::appendEach(const Texts &texts)
{
    ends_.reserve(size() + static_cast<qsizetype>(std::size(texts)));
    for (const QString &text : texts) {
        append(text);
    }
}

QByteArrayView PackedTexts::utf8At(qsizetype index) const
{
    const qsizetype begin = beginOf(index);
    return QByteArrayView(bytes_).sliced(begin, ends_[index] - begin);
}

bool PackedTexts::contains(const QString &text) const
{
    const QByteArray wanted = text.toUtf8();
    qsizetype begin = 0;
    for (const qsizetype end : ends_) {
        if (end - begin == wanted.size() &&
            std::equal(wanted.cbegin(), wanted.cend(), bytes_.cbegin() + begin)) {
            return true;
        }
        begin = end;
    }
    return false;
}

QStringList PackedTexts::toStringList() const
{
    QStringList texts;
    texts.reserve(size());
    for (qsizetype index = 0; index < size(); ++index) {
        texts.append(at(index));
    }
    return texts;
}

void PackedTexts::appendUtf8(QByteArrayView utf8)
{
    bytes_.append(utf8);
    ends_.append(bytes_.size());
}

void PackedTexts::append(const PackedTexts &texts)
{
    if (isEmpty()) {
        *this = texts; // shares the buffer instead of copying it
        return;
    }
    const qsizetype offset = bytes_.size();
    bytes_.append(texts.bytes_);
    ends_.reserve(size() + texts.size());
    for (const qsizetype end : texts.ends_) {
        ends_.append(offset + end);
    }
}

void PackedTexts::replace(qsizetype index, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    const qsizetype begin = beginOf(index);
    const qsizetype grown = utf8.size() - (ends_[index] - begin);
    bytes_.replace(begin, ends_[index] - begin, utf8);
    if (grown != 0) {
        for (qsizetype later = index; later < size(); ++later) {
            ends_[later] += grown;
        }
    }
}

void PackedTexts::clear()
{
    bytes_.clear();
    ends_.clear();
}

void PackedTexts::reserve(qsizetype texts, qsizetype bytes)
{
    ends_.reserve(texts);
    bytes_.reserve(bytes);
}

void PackedTexts::squeeze()
{
    ends_.squeeze();
    bytes_.squeeze();
}

bool operator==(const PackedTexts &left, const PackedTexts &right)
{
    if (left.bytes_.size() != right.bytes_.size() || left.size() != right.size()) {
        return false;
    }
    // A copy that shares the other's buffers is equal without a look at its bytes.
    if (left.bytes_.constData() == right.bytes_.constData() &&
        left.ends_.constData() == right.ends_.constData()) {
        return true;
    }
    return left.ends_ == right.ends_ && left.bytes_ == right.bytes_;
}

bool operator==(const PackedTexts &left, const QStringList &right)
{
    if (left.size() != right.size()) {
        return false;
    }
    for (qsizetype index = 0; index < left.size(); ++index) {
        if (left.at(index) != right[index]) {
            return false;
        }
    }
    return true;
}
