/*
 * Keeps a stack of open reports for each thread: construction pushes, destruction removes, and the
 * static calls write to the top entry.
 */
#include "qel/util/qelFileReport.h"

#include <algorithm>

namespace QVD {

namespace {

// The reports open on this thread, innermost last.
thread_local std::vector<qelFileReport*> t_open;

}  // namespace

qelFileReport::qelFileReport()
{
    t_open.push_back(this);
}

qelFileReport::~qelFileReport()
{
    // Scope objects close innermost first; the search only guards a misuse.
    const auto it = std::find(t_open.rbegin(), t_open.rend(), this);
    // A reverse iterator's base lies one past its element, so next(it).base() is the forward
    // iterator to this very report.
    if (it != t_open.rend())
        t_open.erase(std::next(it).base());
}

void qelFileReport::refuse(const std::string& reason)
{
    if (!t_open.empty())
        t_open.back()->m_reasons.push_back(reason);
}

void qelFileReport::note(const std::string& text)
{
    if (!t_open.empty())
        t_open.back()->addNote(text);
}

void qelFileReport::addNote(const std::string& text)
{
    if (std::find(m_notes.begin(), m_notes.end(), text) == m_notes.end())
        m_notes.push_back(text);
}

void qelFileReport::passOn() const
{
    const auto it = std::find(t_open.begin(), t_open.end(), this);
    // The first entry has no outer report, and end means this one is not open on this thread.
    if (it == t_open.begin() || it == t_open.end())
        return;
    qelFileReport& outer = **std::prev(it);
    // Reasons are appended as they are, while notes go through addNote and lose repeats.
    outer.m_reasons.insert(outer.m_reasons.end(), m_reasons.begin(), m_reasons.end());
    for (const std::string& note : m_notes)
        outer.addNote(note);
}

}  // namespace QVD
