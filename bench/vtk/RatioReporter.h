#pragma once
// A console reporter that keeps each run's time, so that the ratio of our
// run to its peer's can be printed after the table.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (!r.error_occurred)
                m_times[r.run_name.function_name] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatio(const char* ours, const char* peer, double target) const
    {
        const auto o = m_times.find(ours), p = m_times.find(peer);
        if (o == m_times.end() || p == m_times.end())
            return;
        std::printf("%s / %s = %.2fx (target at most %.1fx)\n", ours, peer, o->second / p->second, target);
    }

    bool ran(const char* name) const { return m_times.count(name) > 0; }

private:
    std::map<std::string, double> m_times;
};
