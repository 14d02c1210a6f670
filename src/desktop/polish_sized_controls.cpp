#include "desktop/polish_sized_controls.h"

#include <QEvent>
#include <utility>

DesignFrame::DesignFrame(const QString &caption, QWidget *parent)
    : QGroupBox(parent)
    , waitingCaption_(caption)
{
}

QString DesignFrame::title() const
{
    return waitingCaption_ ? *waitingCaption_ : QGroupBox::title();
}

void DesignFrame::setTitle(const QString &caption)
{
    if (waitingCaption_) {
        waitingCaption_ = caption;
        return;
    }
    QGroupBox::setTitle(caption);
}

bool DesignFrame::event(QEvent *event)
{
    if (event->type() == QEvent::Polish && waitingCaption_) {
        QGroupBox::setTitle(*std::exchange(waitingCaption_, std::nullopt));
    }
    return QGroupBox::event(event);
}

AutoSizeLabel::AutoSizeLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
}

bool AutoSizeLabel::event(QEvent *event)
{
    const bool handled = QLabel::event(event);
    if (event->type() == QEvent::Polish) {
        adjustSize();
    }
    return handled;
}
