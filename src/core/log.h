#pragma once

#include <QDebug>
#include <QLoggingCategory>
#include <exception>
#include <source_location>
#include <utility>

// The one way the program records a failure it goes on after: a line on standard error,
// written through the toolkit's message handler, so that the logging rules (QT_LOGGING_RULES),
// the messages held back until the display is known and the tests' expected messages all see
// it. A category's name leads the line ("brisvane.music: ..."). Items are separated by spaces
// and texts are quoted as QDebug writes them; the line is written at the end of the statement.
//
//     Log::failure(lcSound()) << "could not store" << key << ":" << error.description();
//
// Failures the user is shown go through ErrorReport instead. Header only: the media module
// uses it without linking anything of the program.
namespace Log {

namespace detail {
inline QMessageLogger loggerAt(const std::source_location &where)
{
    return {where.file_name(), static_cast<int>(where.line()), where.function_name()};
}
} // namespace detail

// A failure that has no category of its own: the line is the message alone.
[[nodiscard]] inline QDebug failure(std::source_location where = std::source_location::current())
{
    return detail::loggerAt(where).warning();
}

// A failure of one part of the program. Nothing is written when the category's warnings are
// switched off.
[[nodiscard]] inline QDebug failure(const QLoggingCategory &category,
                                    std::source_location where = std::source_location::current())
{
    return detail::loggerAt(where).warning(category);
}

// Something that did not work out but that the program expected might not (a service that is
// not offered here): worth a line, not a warning.
[[nodiscard]] inline QDebug note(const QLoggingCategory &category,
                                 std::source_location where = std::source_location::current())
{
    return detail::loggerAt(where).info(category);
}

// Runs a step of a handler that has no error report; a failure in it is logged as
// "<what> failed: <why>" and the handler goes on with what follows.
template <typename Step>
void carryOn(const char *what, Step &&step,
             std::source_location where = std::source_location::current())
{
    try {
        std::forward<Step>(step)();
    } catch (const std::exception &error) {
        detail::loggerAt(where).warning() << what << "failed:" << error.what();
    }
}

} // namespace Log
