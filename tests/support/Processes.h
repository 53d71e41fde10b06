#pragma once
// Other processes as the kernel shows them in /proc: whether one runs, the
// children of one, and how much memory one holds at its peak.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/types.h>

namespace qeltest {

// The fields of /proc/<pid>/stat after the command: field 3 (the state) first.
inline std::vector<std::string> statFields(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t close = line.rfind(')');
    std::vector<std::string> fields;
    if (close == std::string::npos)
        return fields;
    std::string field;
    for (const char c : line.substr(close + 2) + " ") {
        if (c == ' ') {
            fields.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    return fields;
}

// Whether the process exists and has not ended (a zombie has ended).
inline bool isRunning(pid_t pid)
{
    const std::vector<std::string> fields = statFields(pid);
    return pid > 0 && !fields.empty() && fields[0] != "Z" && fields[0] != "X";
}

// The running processes whose parent is `parent`, whose executable is named
// `name` and, unless it is empty, whose arguments include `argument`.
inline std::vector<pid_t> childProcesses(pid_t parent, const std::string& name,
                                         const std::string& argument = "")
{
    std::vector<pid_t> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string id = entry.path().filename().string();
        if (id.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const pid_t pid = static_cast<pid_t>(std::stol(id));
        const std::vector<std::string> fields = statFields(pid);
        std::error_code error;
        const std::filesystem::path exe = std::filesystem::read_symlink(entry.path() / "exe", error);
        if (fields.size() < 2 || std::stol(fields[1]) != parent || error || exe.filename() != name ||
            !isRunning(pid))
            continue;
        std::ifstream command(entry.path() / "cmdline");
        std::string word;
        bool named = argument.empty();
        while (!named && std::getline(command, word, '\0'))
            named = word == argument;
        if (named)
            children.push_back(pid);
    }
    return children;
}

// A line "<key>: <n> kB" of /proc/<pid>/<file>, in bytes; 0 when there is none.
inline std::uint64_t statusBytes(pid_t pid, const std::string& key, const std::string& file = "status")
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/" + file);
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key + ":", 0) == 0)
            return std::stoull(line.substr(key.size() + 1)) * 1024;
    return 0;
}

// The resident memory a process reaches from now on, above what it holds
// now: its peak is reset, and read back by growth().
class PeakMemory
{
public:
    explicit PeakMemory(pid_t pid) : m_pid(pid)
    {
        std::ofstream refs("/proc/" + std::to_string(pid) + "/clear_refs");
        refs << "5" << std::flush;
        m_reset = refs.good();
        m_start = statusBytes(pid, "VmRSS");
    }
    // Whether the peak could be reset (the process runs and may be watched).
    bool isWatching() const { return m_reset && m_start > 0; }
    std::uint64_t growth() const
    {
        const std::uint64_t peak = statusBytes(m_pid, "VmHWM");
        return peak > m_start ? peak - m_start : 0;
    }

private:
    pid_t m_pid;
    bool m_reset = false;
    std::uint64_t m_start = 0;
};

}  // namespace qeltest
