#include "core/error_report.h"

const QString ErrorReport::title = QStringLiteral("Application Error");
const QString ErrorReport::supportAddress = QStringLiteral("support@brisvane-software.example");

ErrorReport::ErrorReport(MessageBoxes &boxes, QString module, QString procedure)
    : boxes_(boxes)
    , module_(std::move(module))
    , procedure_(std::move(procedure))
{
}

QString ErrorReport::location() const
{
    return QStringLiteral("in %1.%2 ").arg(module_, procedure_);
}

QString ErrorReport::text(const QString &description, const QString &location, int line)
{
    return description + QStringLiteral("\r\n") + location + QStringLiteral("at line ") +
           QString::number(line) + QStringLiteral("\r\r") +
           QStringLiteral("Please email screenshot of this message to ") + supportAddress;
}

void ErrorReport::report(const QString &description)
{
    boxes_.show({title, text(description, location(), line_), MessageIcon::Exclamation,
                 MessageButtons::Ok});
}
