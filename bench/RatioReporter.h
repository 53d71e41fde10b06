#pragma once
// The console table of Google Benchmark that also keeps each benchmark's real
// time, so that a benchmark can print how ours compares with a peer after it.
// With repetitions the median stands for the benchmark; its other aggregates
// (mean, standard deviation, coefficient of variation) and the single
// repetitions do not.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace qelbench {

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            if (r.error_occurred)
                continue;
            const std::string& name = r.run_name.function_name;
            if (r.run_type == Run::RT_Aggregate) {
                if (r.aggregate_name == "median") {
                    m_times[name] = r.GetAdjustedRealTime();
                    m_fromMedian[name] = true;
                }
            } else if (!m_fromMedian[name]) {
                m_times[name] = r.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Real time by benchmark name, of the benchmarks that ran without error.
    const std::map<std::string, double>& times() const { return m_times; }

    // numerator's time / denominator's; 0 when either did not run.
    double ratio(const std::string& numerator, const std::string& denominator) const
    {
        const auto a = m_times.find(numerator);
        const auto b = m_times.find(denominator);
        return a == m_times.end() || b == m_times.end() ? 0.0 : a->second / b->second;
    }

    // Prints "ours / peer = r x (target at most t x)" when both ran.
    void printRatio(const std::string& ours, const std::string& peer, double target) const
    {
        const double r = ratio(ours, peer);
        if (r > 0)
            std::printf("%s / %s = %.2fx (target at most %.1fx)\n", ours.c_str(), peer.c_str(), r, target);
    }

    bool ran(const std::string& name) const { return m_times.count(name) > 0; }
    // True when the benchmark's time is the median of its repetitions, false when it is the
    // mean of one run's iterations.
    bool isMedian(const std::string& name) const
    {
        const auto found = m_fromMedian.find(name);
        return found != m_fromMedian.end() && found->second;
    }

private:
    std::map<std::string, double> m_times;
    std::map<std::string, bool> m_fromMedian;
};

}  // namespace qelbench
