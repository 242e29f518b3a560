#pragma once
// Saving a drawn picture as a PNG file for lirra-cli's picture commands, through
// the program's one save routine (signal/core/SaveFile.h): the old file stays
// whole unless the new one was written completely, and a target that is not a
// regular file is refused.

#include <QImage>
#include <QString>

namespace lirra::cli {

// kExitOk, or kExitError after printing "Unable to write PATH: reason".
int savePng(const QImage& image, const QString& path);

} // namespace lirra::cli
