// The list's own mouse handling: drag to reorder, click to play. These handlers have no error
// report: a failure inside one (an entry that vanished under a drag) ends that handler only.
#include "app/form1.h"
#include "core/log.h"
#include "playback/transport.h"
#include "playlist/adding.h"
#include "playlist/playlist.h"
#include "playlist/reorder.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>

namespace {

std::optional<ReorderEntry> entryOf(const std::optional<ListItem> &item)
{
    if (!item) {
        return std::nullopt;
    }
    return ReorderEntry{item->Index(), item->Text()};
}

} // namespace

void Form1::ListView1_MouseDown()
{
    listMouse_.DragActive = true;
}

void Form1::ListView1_ItemClick(const ListItem &)
{
    QWidget *surface = ListView1->viewport();
    const QPixmap dragPicture(ProgramFolder() + QStringLiteral("/drag.ico"));
    if (dragPicture.isNull()) {
        surface->unsetCursor();
    } else {
        surface->setCursor(QCursor(dragPicture));
    }
    // Dragging an entry reorders the list; it never starts a transfer out of it.
    ListView1->setDragEnabled(false);
    listMouse_.DragItem = ListView1->SelectedItem().Index();
}

void Form1::ListView1_MouseMove(Qt::MouseButtons, Qt::KeyboardModifiers, QPoint point)
{
    if (MousePointer() != Pointer::Busy) {
        setMousePointer(Pointer::Default);
    }
    if (!listMouse_.DragActive) {
        return;
    }
    std::optional<ReorderEntry> dragged;
    Playlist &list = playlist();
    if (listMouse_.DragItem) {
        dragged = ReorderEntry{*listMouse_.DragItem, list.Text(*listMouse_.DragItem)};
    }
    const std::optional<ReorderEntry> hit = entryOf(ListView1->HitTest(point));
    const ReorderStep step = PlanReorderStep(dragged, hit, ScreenCursorPos().y(), list.Count());
    if (!step.swap) {
        return;
    }
    list.SetText(dragged->index, hit->text);
    list.SetText(hit->index, dragged->text);
    list.Select(hit->index);
    listMouse_.DragItem = hit->index;
    listMouse_.DragMoved = true;
    if (step.scrollTo != 0) {
        ListView1->ListItems().Item(step.scrollTo).EnsureVisible();
    }
}

void Form1::ListView1_MouseUp()
{
    listMouse_.DragActive = false;
    ListView1->viewport()->unsetCursor();
}

void Form1::ListView1_Click()
{
    if (playlist().Count() < 1 || playlist().SelectedIndex() == 0) {
        return;
    }
    transport_->PickFromList(playlist().SelectedIndex());
}

bool Form1::ListView1_ViewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        ListView1_MouseDown();
        listMouse_.DragMoved = false;
        listMouse_.ListPressPending = mouse->button() == Qt::LeftButton;
        Log::carryOn("list press", [&] {
            const std::optional<ListItem> hit = ListView1->HitTest(mouse->position().toPoint());
            if (!hit) {
                // A press beside the entries grabs nothing: a later move must not carry the
                // entry of an earlier drag.
                listMouse_.DragItem.reset();
                return;
            }
            if (mouse->button() == Qt::LeftButton) {
                hit->setSelected(true);
                ListView1_ItemClick(*hit);
            }
        });
        return false;
    }
    case QEvent::MouseMove: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        Log::carryOn("list move", [&] {
            ListView1_MouseMove(mouse->buttons(), mouse->modifiers(), mouse->position().toPoint());
        });
        return false;
    }
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        Log::carryOn("list release", [&] { ListView1_MouseUp(); });
        const bool click = listMouse_.ListPressPending && mouse->button() == Qt::LeftButton &&
                           !listMouse_.DragMoved;
        listMouse_.ListPressPending = false;
        if (click) {
            Log::carryOn("list click", [&] { ListView1_Click(); });
        }
        return false;
    }
    case QEvent::MouseButtonDblClick:
        // The second press of a double click is no new press, and the list has no handler for
        // double clicks: its release is not a second click.
        listMouse_.ListPressPending = false;
        return false;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDragMoveEvent *>(event);
        if (ListView1_OLEDragOver(drag->mimeData())) {
            drag->acceptProposedAction();
        } else {
            drag->setDropAction(Qt::IgnoreAction);
            drag->ignore();
        }
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const QStringList paths = LocalPathsFromMime(drop->mimeData());
        drop->acceptProposedAction();
        // The scan of a dropped folder lets events run; it starts once the drop is complete,
        // so the dragging program is not kept waiting for its answer.
        QMetaObject::invokeMethod(
            this, [this, paths] { ListView1_OLEDragDrop(paths); }, Qt::QueuedConnection);
        return true;
    }
    default:
        return false;
    }
}
