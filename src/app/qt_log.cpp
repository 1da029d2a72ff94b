#include "qt_log.h"

#include "core/logging.h"

#include <QString>
#include <QtGlobal>

#include <cstring>

namespace voradoriva::app {

namespace {

QtMessageHandler g_previous = nullptr;

// The program logs through its own logger; what arrives here is Qt's own
// diagnostics (a failed DPI call of the platform plugin, say). A critical
// one of those is no fault of the program and must not become an error alert:
// it is logged as a warning. Only a fatal message, which ends the process,
// stays above that.
core::LogLevel level_of(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return core::LogLevel::Debug;
    case QtInfoMsg: return core::LogLevel::Info;
    case QtWarningMsg:
    case QtCriticalMsg: return core::LogLevel::Warning;
    case QtFatalMsg: return core::LogLevel::Critical;
    }
    return core::LogLevel::Warning;
}

void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const char* category = context.category;
    const bool named = category && *category && std::strcmp(category, "default") != 0;
    core::Logger::instance().log(level_of(type), message.toStdString(), named ? category : "qt");
    if (g_previous)
        g_previous(type, context, message);
}

}  // namespace

void route_qt_messages_to_log()
{
    QtMessageHandler previous = qInstallMessageHandler(handle);
    if (previous != handle)
        g_previous = previous;
}

}  // namespace voradoriva::app
