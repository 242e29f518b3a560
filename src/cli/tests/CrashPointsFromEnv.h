#pragma once
// The crash-test build of lirra-cli only (target lirra-cli-crashtest): reads
// LIRRA_CRASH_AT=POINT[:N] and kills the program with SIGKILL, as kill -9
// would, the Nth time (1 unless given) it reaches the crash point POINT
// (common/CrashPoints.h). The shipped lirra-cli never reads the variable.

namespace lirra::cli {

void installCrashPointsFromEnvironment();

} // namespace lirra::cli
