#pragma once
// Multi-line text boxes whose content is data (a gloss, a transcription, a
// remark, speaker notes): a tab typed there would be stored with the data and
// trap the keyboard in the box, so Tab and Backtab move the focus instead.
// Every such box of the program goes through here.
//
//     memo = app::dataMemo(new QPlainTextEdit(parent));

class QPlainTextEdit;

namespace lirra::app {

// Makes Tab and Backtab move the focus out of `memo`; answers `memo`.
QPlainTextEdit* dataMemo(QPlainTextEdit* memo);

} // namespace lirra::app
