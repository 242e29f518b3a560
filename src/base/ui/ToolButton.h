#pragma once
// The buttons of a list window's tool row: named (tests and scripts find them
// by name), in the Chinese font, and never the dialog's default button, since
// Enter belongs to the list and the edit boxes of those windows.

class QBoxLayout;
class QPushButton;
class QString;
class QWidget;

namespace lirra::app {

// A push button with `caption`, child of `parent`, added to `row`.
QPushButton* toolButton(QWidget* parent, QBoxLayout* row, const QString& caption, const char* name);

} // namespace lirra::app
