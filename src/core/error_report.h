#pragma once

#include "core/app_error.h"
#include "core/message_boxes.h"

#include <QString>
#include <exception>
#include <utility>

// The standard error report of a procedure: its statements carry numbers, and a statement
// that fails is reported in one message box quoting the number and is then skipped; the
// procedure goes on with its next statement. Nothing is retried or rolled back.
//
//     ErrorReport report(boxes, modules::form1, u"Form_Load");
//     report.at(102, [&] { ApplySkin(*this); });
//     report.at(104, [&] { setWindowTitle(displayName); });
class ErrorReport {
public:
    ErrorReport(MessageBoxes &boxes, QString module, QString procedure);

    // Runs one numbered statement. Returns false when it failed (and was reported).
    template <typename Statement> bool at(int line, Statement &&statement)
    {
        line_ = line;
        try {
            std::forward<Statement>(statement)();
            return true;
        } catch (const AppError &error) {
            report(error.description());
        } catch (const std::exception &error) {
            report(QString::fromLocal8Bit(error.what()));
        }
        return false;
    }

    // Records a statement number reached without running anything under it.
    void reached(int line) { line_ = line; }
    [[nodiscard]] int line() const { return line_; }

    // "in <module>.<procedure> " as quoted in the report, with its trailing space.
    [[nodiscard]] QString location() const;
    // The full text of the box for a failure with this description at this line.
    [[nodiscard]] static QString text(const QString &description, const QString &location,
                                      int line);

    static const QString title;
    static const QString supportAddress;

private:
    void report(const QString &description);

    MessageBoxes &boxes_;
    QString module_;
    QString procedure_;
    int line_ = 0;
};

// The module names that locations carry.
namespace modules {
inline const QString form1 = QStringLiteral("Brisvane2021/08/31.Form1");
inline const QString addFolder = QStringLiteral("OrlenxTitle2021/08/31.AddFolder");
} // namespace modules
