/*
 * Creates a named push button in the Chinese font and adds it to the given row; the parent owns
 * it, and the caller gets it back to connect.
 */
#include "base/ui/ToolButton.h"

#include "base/ui/Fonts.h"

#include <QBoxLayout>
#include <QPushButton>

namespace lirra::app {

QPushButton* toolButton(QWidget* parent, QBoxLayout* row, const QString& caption, const char* name)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setFont(chineseFont());
    b->setAutoDefault(false);
    row->addWidget(b);
    return b;
}

} // namespace lirra::app
