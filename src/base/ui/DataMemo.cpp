/*
 * Turns on Tab-changes-focus for the box and returns the same pointer, so the call can wrap a new
 * expression.
 */
#include "base/ui/DataMemo.h"

#include <QPlainTextEdit>

namespace lirra::app {

QPlainTextEdit* dataMemo(QPlainTextEdit* memo)
{
    memo->setTabChangesFocus(true);
    return memo;
}

} // namespace lirra::app
