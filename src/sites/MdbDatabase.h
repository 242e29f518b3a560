#pragma once
// Reads an Access file (Jet 4 .mdb, ACE .accdb) whole through libmdb, in a
// forked child process: libmdb trusts the file's page pointers and may crash
// or loop on a damaged one. The child sends every user table back through a
// pipe; a crash, a hang past the time limit, or a file libmdb cannot decode
// faithfully is an error here, never a crash of the program.
//
// Refused as well: a Jet 3 (Access 97) file, whose text libmdb decodes as
// code page 1252 and would turn Chinese into mojibake without a word.

#include "common/Result.h"
#include "sites/OldDatabase.h"

#include <memory>

namespace lirra::sites {

struct MdbLimits {
    int timeoutMs = 60000;              // the whole read, in the child
    qint64 maxBytes = 512LL << 20;      // bytes of table data sent back
};

Result<std::unique_ptr<MemoryOldDatabase>> readMdbDatabase(const QString& path, const MdbLimits& limits = {});

} // namespace lirra::sites
