#include "support/fake_track_list.h"

#include "core/app_error.h"

QString FakeTrackList::Text(int index) const
{
    checkIndex(index);
    return entries.at(index - 1);
}

QString FakeTrackList::SelectedText() const
{
    if (selected_ == 0) {
        throw AppError(errors::objectNotSet);
    }
    return entries.at(selected_ - 1);
}

void FakeTrackList::Select(int index)
{
    checkIndex(index);
    setSelected(index);
}

void FakeTrackList::ScrollTo(int index)
{
    checkIndex(index);
    scrolledTo.append(index);
    setSelected(index);
}

void FakeTrackList::EnsureSelectedVisible()
{
    if (selected_ == 0) {
        throw AppError(errors::objectNotSet);
    }
}

void FakeTrackList::Add(const QString &entry)
{
    entries.append(entry);
    changed();
    if (entries.size() == 1) {
        setSelected(1);
    }
}

void FakeTrackList::Clear()
{
    entries.clear();
    selected_ = 0;
    changed();
}

void FakeTrackList::SetText(int index, const QString &text)
{
    checkIndex(index);
    entries[index - 1] = text;
    changed();
}

void FakeTrackList::ClearSelection()
{
    setSelected(0);
}

void FakeTrackList::checkIndex(int index) const
{
    if (index < 1 || index > entries.size()) {
        throw AppError(errors::indexOutOfBounds);
    }
}

void FakeTrackList::setSelected(int index)
{
    if (selected_ == index) {
        return;
    }
    selected_ = index;
    selections.append(index);
    changed();
}

void FakeTrackList::changed() const
{
    if (onChange) {
        onChange();
    }
}
