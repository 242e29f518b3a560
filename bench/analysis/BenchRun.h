#pragma once
// What the analysis benchmarks share to run their comparisons: writing a
// generated signal as a 16-bit WAV file, and running another program (Praat,
// lirra-cli) with its output, processor time and peak memory.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace lirra::bench {

// Mono 16-bit PCM of x (full scale 1.0, clipped); exits when it cannot write.
inline void writeWav(const std::string& path, const std::vector<float>& x, int rate)
{
    std::ofstream f(path, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    const std::uint32_t bytes = std::uint32_t(x.size() * 2);
    f.write("RIFF", 4); u32(36 + bytes); f.write("WAVE", 4);
    f.write("fmt ", 4); u32(16); u16(1); u16(1); u32(std::uint32_t(rate)); u32(std::uint32_t(rate * 2)); u16(2); u16(16);
    f.write("data", 4); u32(bytes);
    for (float v : x) {
        const std::int16_t s = std::int16_t(std::clamp(std::lround(v * 32767.0), -32768L, 32767L));
        f.write(reinterpret_cast<const char*>(&s), 2);
    }
    if (!f) { std::fprintf(stderr, "cannot write %s\n", path.c_str()); std::exit(1); }
}

// Runs a program with an argument list (no shell); answers its standard output
// and, when asked, the user + system time it used (s) and its peak RSS (KiB).
inline std::string run(const std::vector<std::string>& argv, int& status, double* cpu = nullptr, long* maxrss_kb = nullptr)
{
    int fd[2];
    if (pipe(fd) != 0) { status = -1; return {}; }
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fd[1], 1);
        close(fd[0]);
        close(fd[1]);
        std::vector<char*> a;
        for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
        a.push_back(nullptr);
        execvp(a[0], a.data());
        _exit(127);
    }
    close(fd[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd[0], buf, sizeof buf)) > 0) out.append(buf, size_t(n));
    close(fd[0]);
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    if (maxrss_kb) *maxrss_kb = ru.ru_maxrss;
    if (cpu) *cpu = double(ru.ru_utime.tv_sec) + 1e-6 * double(ru.ru_utime.tv_usec) + double(ru.ru_stime.tv_sec)
                    + 1e-6 * double(ru.ru_stime.tv_usec);
    return out;
}

} // namespace lirra::bench
