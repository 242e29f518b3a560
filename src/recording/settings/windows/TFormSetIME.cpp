/*
 * Lets the user pick one installed input method for each of three kinds: Chinese, IPA and nation
 * script. The constructor fills three lists from the manager's installed names, and each list
 * sends an activated item to choose. It then loads the stored names, and the loaded value becomes
 * firstStart_. choose hands the pick to InputMethods and then reselects every list from
 * methods_.names(), so the lists show what InputMethods holds, not merely what was clicked. A
 * file-scope QPointer holds the one program window that showImeSettings reuses.
 */
#include "recording/settings/windows/TFormSetIME.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>

#include <algorithm>

namespace lirra::recording {

namespace {
// QPointer becomes null when the window is destroyed, so programWindow() never returns a freed
// window.
QPointer<TFormSetIME> g_window;
}

TFormSetIME::TFormSetIME(app::AppContext& context, InputMethods& methods, QWidget* parent)
    : QDialog(parent), ctx_(context), methods_(methods)
{
    setWindowTitle(QStringLiteral("输入法设定"));
    resize(764, 173);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("请设定各输入法："), this), 0, 0, 1, 2);
    const QStringList installed = methods_.manager().list();
    // grid and installed are captured by reference, which holds only because addList is called
    // inside this constructor. The connected lambda copies kind, so each list reports its own
    // kind.
    auto addList = [&](int row, const QString& caption, ImeKind kind) {
        grid->addWidget(new QLabel(caption, this), row, 0);
        auto* box = new QComboBox(this);
        box->addItems(installed);
        box->setMinimumWidth(420);
        grid->addWidget(box, row, 1);
        connect(box, &QComboBox::textActivated, this, [this, kind](const QString& text) { choose(kind, text); });
        return box;
    };
    ComboBoxChIme = addList(1, QStringLiteral("中文 默认输入法："), ImeKind::Chinese);
    ComboBoxIPAIme = addList(2, QStringLiteral("国际音标 默认输入法："), ImeKind::Ipa);
    ComboBoxNationIme = addList(3, QStringLiteral("民族文字 输入法："), ImeKind::Nation);
    // Three empty lists say nothing: say what was looked for and how to get one.
    LabelNoIme = new QLabel(missingInputMethodHint(methods_.manager()), this);
    LabelNoIme->setObjectName(QStringLiteral("LabelNoIme"));
    LabelNoIme->setWordWrap(true);
    LabelNoIme->setTextInteractionFlags(Qt::TextSelectableByMouse);   // the commands can be copied
    // The hint is shown only when missingInputMethodHint returns text.
    LabelNoIme->setVisible(!LabelNoIme->text().isEmpty());
    grid->addWidget(LabelNoIme, 4, 0, 1, 2);
    for (QComboBox* box : {ComboBoxChIme, ComboBoxIPAIme, ComboBoxNationIme})
        box->setEnabled(!installed.isEmpty());
    // The height grows to fit the wrapped hint at width 764, and never drops below 173.
    resize(764, std::max(173, grid->totalHeightForWidth(764)));

    auto loaded = methods_.load(ctx_.core.data());
    if (!loaded)
        ctx_.dialogs.error(this, QString::fromStdString(loaded.error()));
    else
        firstStart_ = *loaded;
    selectNames();
}

TFormSetIME::~TFormSetIME() = default;

void TFormSetIME::selectNames()
{
    // A name that is not installed stays in force; its list shows no selection.
    ComboBoxChIme->setCurrentIndex(ComboBoxChIme->findText(methods_.names().ChineseImeName));
    ComboBoxIPAIme->setCurrentIndex(ComboBoxIPAIme->findText(methods_.names().IpaImeName));
    ComboBoxNationIme->setCurrentIndex(ComboBoxNationIme->findText(methods_.names().NationImeName));
}

void TFormSetIME::choose(ImeKind kind, const QString& name)
{
    if (auto r = methods_.choose(ctx_.core.data(), kind, name); !r)
        ctx_.dialogs.error(this, QString::fromStdString(r.error()));
    // Reselecting even after an error puts each list back on the name in force. findText gives -1
    // for a missing name, which leaves no selection.
    selectNames();
}

TFormSetIME* TFormSetIME::programWindow()
{
    return g_window.data();
}

void TFormSetIME::setProgramWindow(TFormSetIME* window)
{
    g_window = window;
}

void showImeSettings(app::AppContext& context, QWidget* parent)
{
    if (TFormSetIME* w = TFormSetIME::programWindow()) {
        // The existing window is reused, so its state and firstStart() carry over between
        // openings.
        w->exec();
        return;
    }
    // The window is not deleted after exec; it stays registered so that later calls reuse it.
    auto* w = new TFormSetIME(context, InputMethods::program(), parent);
    TFormSetIME::setProgramWindow(w);
    w->exec();
}

} // namespace lirra::recording
