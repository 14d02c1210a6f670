#pragma once

#include <QIcon>
#include <QObject>
#include <QString>

// cSysTray: one icon in the notification area on behalf of its host window, mouse activity
// on it raised as events, and balloon tips.
class cSysTray : public QObject {
    Q_OBJECT
public:
    explicit cSysTray(QObject *parent = nullptr);
    ~cSysTray() override;

    [[nodiscard]] bool InTray() const;
    void setInTray(bool inTray);
    [[nodiscard]] QIcon TrayIcon() const;
    void setTrayIcon(const QIcon &icon);
    [[nodiscard]] QString TrayTip() const;
    void setTrayTip(const QString &tip);
    // Shows a balloon; returns when it has closed or the time-out has passed.
    void ShowBalloon(const QString &text, const QString &title, int timeoutSeconds, bool showOnce);

Q_SIGNALS:
    void MouseMove(int Id);
    void MouseDown(int Button, int Id);
    void MouseUp(int Button, int Id);
    void MouseDblClick(int Button, int Id);

private:
    bool inTray_ = false;
    QIcon trayIcon_;
    QString trayTip_ = QStringLiteral("Telnet Server");
};
