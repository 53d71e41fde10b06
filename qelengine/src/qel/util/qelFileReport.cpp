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
    if (it != t_open.rend())
        t_open.erase(std::next(it).base());
}

void qelFileReport::refuse(const std::string& reason)
{
    for (qelFileReport* report : t_open)
        report->m_reasons.push_back(reason);
}

void qelFileReport::note(const std::string& text)
{
    for (qelFileReport* report : t_open)
        report->m_notes.push_back(text);
}

}  // namespace QVD
