#pragma once
// Minimal tagged console logger on std::cout:
//   logger.error("STL") << std::string("Error encountered while importing *.stl file.");
// writes "\nERROR:", " \t", " STL", " \t", " Error ..." and flushes after every piece.
#include <string>

namespace QVD {

class qelLogger
{
public:
    enum Mode : int
    {
        ASSER = 0,
        ERROR = 1,
        LOG = 2,
        INFO = 3,
        DEBUG = 4,
        VERB = 5,
        WARN = 6
    };

    qelLogger();
    qelLogger(const qelLogger&) = default;
    qelLogger(qelLogger&&) = default;
    qelLogger& operator=(const qelLogger&) = default;
    qelLogger& operator=(qelLogger&&) = default;

    const qelLogger& asert(const std::string& tag);
    const qelLogger& error(const std::string& tag);
    const qelLogger& log(const std::string& tag);
    const qelLogger& info(const std::string& tag);
    const qelLogger& debug(const std::string& tag);
    const qelLogger& verbose(const std::string& tag);
    const qelLogger& warn(const std::string& tag);

    // Writes an entry head of level LOG with an empty tag on the given logger.
    static qelLogger newline(qelLogger& logger);

    // True when the next piece written opens a new entry (it then starts with a line
    // feed instead of a blank). Mutable because insertions work on const references.
    mutable bool startNewLine;

private:
    const qelLogger& log(const Mode& mode, const std::string& tag);
    static const char* mode2str(const Mode& mode);
};

// Writes one piece of an entry and flushes std::cout.
qelLogger operator<<(const qelLogger& logger, const std::string& text);

}  // namespace QVD
