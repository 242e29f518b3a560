/*
 * Lays out the shared dialog frame: a body layout, which subclasses fill through Body(), above a
 * right-aligned OK and Cancel row.
 */
#include "signal/widgets/GenDlg.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace lirra::sig {

TGenDlg::TGenDlg(QWidget* parent, const QString& caption) : QDialog(parent)
{
    setWindowTitle(caption);
    setModal(true);
    auto* outer = new QVBoxLayout(this);
    body = new QVBoxLayout;
    outer->addLayout(body);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    bOK = new QPushButton(QStringLiteral("OK"), this);
    bCancel = new QPushButton(QStringLiteral("Cancel"), this);
    // Enter presses OK. Both buttons end through accept or reject, so a subclass's done override
    // or rejected handler sees them.
    bOK->setDefault(true);
    row->addWidget(bOK);
    row->addWidget(bCancel);
    outer->addLayout(row);
    connect(bOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
}

} // namespace lirra::sig
