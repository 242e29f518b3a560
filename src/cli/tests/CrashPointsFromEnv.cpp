/*
 * Arms a crash point from LIRRA_CRASH_AT by splitting it into a point name and an optional count,
 * then installs a handler that counts down at each matching point and sends this process SIGKILL
 * on reaching zero.
 */
#include "cli/tests/CrashPointsFromEnv.h"

#include "common/CrashPoints.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

namespace lirra::cli {

namespace {

std::string target;
long remaining = 0;

void killAtTarget(const char* point)
{
    if (target == point && --remaining == 0)
        ::kill(::getpid(), SIGKILL);
}

} // namespace

void installCrashPointsFromEnvironment()
{
    const char* wanted = std::getenv("LIRRA_CRASH_AT");
    if (!wanted || !*wanted)
        return;
    target = wanted;
    remaining = 1;
    if (const auto colon = target.find(':'); colon != std::string::npos) {
        remaining = std::strtol(target.c_str() + colon + 1, nullptr, 10);
        target.resize(colon);
    }
    // A count that strtol reads as zero or negative, such as a non-number, installs no handler.
    if (remaining > 0)
        crashPointHandler() = killAtTarget;
}

} // namespace lirra::cli
