// The least a window of our toolkit costs: an empty top-level widget of the player's size,
// shown at once. The start-up benchmark times it beside the player, so that the player's own
// share of its start-up time can be told from the toolkit's.
//
// With --text the window shows one line of text in the player's list font: what the first
// frame of any window with text costs beyond the empty one (the font configuration and the
// toolkit's font database, which the empty window never loads before it is shown).
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const bool withText = QCoreApplication::arguments().contains(QStringLiteral("--text"));
    QWidget window;
    window.setWindowTitle(withText ? QStringLiteral("Toolkit floor with text")
                                   : QStringLiteral("Toolkit floor"));
    window.resize(536, 466);
    if (withText) {
        QFont font(QStringLiteral("Arial"));
        font.setPointSizeF(9);
        font.setBold(true);
        auto *label = new QLabel(QStringLiteral("FLAC File(s)"), &window);
        label->setFont(font);
        label->move(8, 8);
    }
    window.show();
    return QApplication::exec();
}
