/*
 * Encodes the picture as PNG in memory first, then hands the bytes to the program's save routine.
 * An encoding failure and a write failure end in the same "Unable to write" message, and only the
 * reason differs.
 */
#include "cli/PngFile.h"

#include "cli/CliOutput.h"
#include "signal/core/SaveFile.h"

#include <QBuffer>
#include <QFile>

namespace lirra::cli {

int savePng(const QImage& image, const QString& path)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QString reason;
    // Encoding finishes before any file is touched, so a picture that cannot be encoded never
    // reaches SaveFile and the target stays as it was.
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
        reason = QStringLiteral("the picture could not be encoded");
    } else if (auto r = sig::SaveFile(QFile::encodeName(path).toStdString(),
                                      std::string_view(bytes.constData(), size_t(bytes.size())));
               !r) {
        reason = QString::fromStdString(r.error());
    }
    if (!reason.isEmpty())
        return error(QStringLiteral("Unable to write %1: %2").arg(path, reason));
    return kExitOk;
}

} // namespace lirra::cli
