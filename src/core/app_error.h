#pragma once

#include <QString>
#include <stdexcept>

// A failing statement of a procedure. Thrown by our own wrappers (an index out of range,
// a bad number, an overflow, a refused settings write) and caught only by ErrorReport,
// which shows the description and goes on with the next statement.
class AppError : public std::runtime_error {
public:
    explicit AppError(const QString &description)
        : std::runtime_error(description.toStdString())
    {
    }

    [[nodiscard]] QString description() const { return QString::fromStdString(what()); }
};

// The descriptions the runtime gives its common failures.
namespace errors {
inline const QString indexOutOfBounds = QStringLiteral("Index out of bounds");
inline const QString objectNotSet =
    QStringLiteral("Object variable or With block variable not set");
inline const QString typeMismatch = QStringLiteral("Type mismatch");
inline const QString overflow = QStringLiteral("Overflow");
inline const QString invalidProcedureCall = QStringLiteral("Invalid procedure call or argument");
inline const QString fileAccessError = QStringLiteral("Path/File access error");
} // namespace errors
