/*
 * Writes log entries to std::cout piece by piece. A level method writes the head of an entry
 * through log, and operator<< appends the pieces that follow. startNewLine carries the state
 * between them: log sets it, the first insertion clears it, and the logger returned by value
 * passes it on cleared.
 */
#include "qel/util/qelLogger.h"

#include <iostream>

namespace QVD {

namespace {
constexpr std::string::size_type kTagLength = 6;
}

qelLogger::qelLogger() : startNewLine(true) {}

const qelLogger& qelLogger::asert(const std::string& tag)
{
    return log(ASSER, tag);
}
const qelLogger& qelLogger::error(const std::string& tag)
{
    return log(ERROR, tag);
}
const qelLogger& qelLogger::log(const std::string& tag)
{
    return log(LOG, tag);
}
const qelLogger& qelLogger::info(const std::string& tag)
{
    return log(INFO, tag);
}
const qelLogger& qelLogger::debug(const std::string& tag)
{
    return log(DEBUG, tag);
}
const qelLogger& qelLogger::verbose(const std::string& tag)
{
    return log(VERB, tag);
}
const qelLogger& qelLogger::warn(const std::string& tag)
{
    return log(WARN, tag);
}

qelLogger qelLogger::newline(qelLogger& logger)
{
    return logger.log(LOG, std::string()) << std::string();
}

const qelLogger& qelLogger::log(const Mode& mode, const std::string& tag)
{
    // Must be set before the first insertion, so that the level opens a new line. A tag such as
    // "Importer" is cut to "Import".
    startNewLine = true;
    *this << std::string(mode2str(mode)) << std::string("\t") << tag.substr(0, kTagLength)
          << std::string("\t");
    return *this;
}

const char* qelLogger::mode2str(const Mode& mode)
{
    switch (mode) {
    case ASSER:
        return "ASSER:";
    case ERROR:
        return "ERROR:";
    case LOG:
        return "LOG:";
    case INFO:
        return "INFO:";
    case DEBUG:
        return "DEBUG:";
    case VERB:
        return "VERB:";
    case WARN:
        return "WARN:";
    }
    // Reached only by a value outside the enumeration.
    return "LOG:";
}

qelLogger operator<<(const qelLogger& logger, const std::string& text)
{
    // An empty piece writes nothing unless it opens an entry.
    if (logger.startNewLine)
        std::cout << '\n' << text;
    else if (!text.empty())
        std::cout << ' ' << text;
    std::cout.flush();
    logger.startNewLine = false;
    qelLogger next;
    next.startNewLine = false;
    return next;
}

}  // namespace QVD
