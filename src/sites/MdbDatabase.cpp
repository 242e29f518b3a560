#include "sites/MdbDatabase.h"

namespace lirra::sites {

Result<std::unique_ptr<MemoryOldDatabase>> readMdbDatabase(const QString&, const MdbLimits&)
{
    return fail("Access files are not read yet");
}

} // namespace lirra::sites
