#pragma once
// Named points in the middle of a write (between a commit and the folder moves
// that follow it, between two rows of an import…) where a crash test stops the
// program with kill -9, to show that the data survives a crash at that moment.
//
// The program itself sets no handler, so a point costs one pointer test; only
// the test build of lirra-cli (src/cli/tests/CrashPointsFromEnv.cpp) installs
// one. Point names are "<operation>.<moment>", e.g. "rename.moved".

namespace lirra {

using CrashPointHandler = void (*)(const char* point);

inline CrashPointHandler& crashPointHandler()
{
    static CrashPointHandler handler = nullptr;
    return handler;
}

inline void crashPoint(const char* point)
{
    if (CrashPointHandler h = crashPointHandler())
        h(point);
}

} // namespace lirra
