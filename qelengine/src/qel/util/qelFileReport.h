#pragma once
// What the model readers and writers say about the file at hand, for whoever
// asked for it: why a file was refused, and notes on a file that was read or
// written but not as it stands (a count that lies, lines passed over,
// vertices left out). A reader deep in the engine cannot hand a text back
// through every layer between it and the document, so it says it here:
// `refuse` and `note` give the text to the innermost report open on the
// calling thread (the readers print on the console as before, besides). The
// one who asks opens a report around the work and reads it afterwards:
//
//     qelFileReport report;
//     if (!document.importMesh(path))
//         show(path, report.getReason());
//
// A layer in between that opens a report of its own decides what of it goes
// on to the report outside (passOn), so that a part it can do without, such
// as a motion file beside a skeleton, becomes a note there. Reports are bound
// to the thread that opens them and are closed in the reverse order of
// opening (they are scope objects). Nothing is kept when no report is open.
#include <string>
#include <vector>

namespace QVD {

class qelFileReport
{
public:
    qelFileReport();
    ~qelFileReport();
    qelFileReport(const qelFileReport&) = delete;
    qelFileReport& operator=(const qelFileReport&) = delete;

    // Why the file at hand is refused.
    static void refuse(const std::string& reason);
    // Something the user should know about a file that is used all the same;
    // said again (a texture that many meshes of a model share) it is kept once.
    static void note(const std::string& text);

    // Says what this report holds, reasons and notes, to the report opened
    // before it on this thread (nothing when there is none).
    void passOn() const;

    // The first reason said while this report was open; empty when none.
    const std::string& getReason() const { return m_reasons.empty() ? m_none : m_reasons.front(); }
    const std::vector<std::string>& getReasons() const { return m_reasons; }
    const std::vector<std::string>& getNotes() const { return m_notes; }
    bool isRefused() const { return !m_reasons.empty(); }

private:
    void addNote(const std::string& text);

    std::vector<std::string> m_reasons;
    std::vector<std::string> m_notes;
    std::string m_none;
};

}  // namespace QVD
