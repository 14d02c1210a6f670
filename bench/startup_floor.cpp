// The least a window of our toolkit costs: an empty top-level widget of the player's size,
// shown at once. The start-up benchmark times it beside the player, so that the player's own
// share of its start-up time can be told from the toolkit's.
#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Toolkit floor"));
    window.resize(536, 466);
    window.show();
    return QApplication::exec();
}
