#include "app/list_view_track_list.h"

#include "core/app_error.h"
#include "desktop/list_view.h"

namespace {

int checkedScrollPixels(int index, int top, int rowHeight)
{
    int rows = 0;
    int pixels = 0;
    if (__builtin_sub_overflow(index, top, &rows) ||
        __builtin_mul_overflow(rows, rowHeight, &pixels)) {
        throw AppError(errors::overflow);
    }
    return pixels;
}

} // namespace

int ListViewTrackList::Count() const
{
    return view_.ListItems().Count();
}

QString ListViewTrackList::Text(int index) const
{
    return view_.ListItems().Item(index).Text();
}

int ListViewTrackList::SelectedIndex() const
{
    return view_.HasSelection() ? view_.SelectedItem().Index() : 0;
}

QString ListViewTrackList::SelectedText() const
{
    return view_.SelectedItem().Text();
}

void ListViewTrackList::Select(int index)
{
    view_.ListItems().Item(index).setSelected(true);
}

void ListViewTrackList::ScrollTo(int index)
{
    const int top = view_.TopIndex();
    const int rowHeight = view_.RowHeightPixels();
    view_.ScrollByPixels(checkedScrollPixels(index, top, rowHeight));
    view_.ListItems().Item(index).setSelected(true);
    view_.setFocus();
}

void ListViewTrackList::EnsureSelectedVisible()
{
    view_.SelectedItem().EnsureVisible();
}

bool ListViewTrackList::Shown() const
{
    const QWidget *window = view_.window();
    return window != nullptr && window->isVisible();
}
