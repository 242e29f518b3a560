/*
 * Builds the about dialog as one centred column of labels, with the Chinese product name in a
 * large serif CJK font, the English name in italics, the version from kVersion, the maker's texts
 * and the source of the sample map outlines, and then an OK button. Object names such as
 * LabelVersion and BtnOK let tests find widgets; the main window's test reads LabelVersion. The
 * only connection is OK to accept(), so whoever calls exec() gets control back when OK is pressed
 * or the dialog is closed.
 */
#include "app/windows/TFormAboutDSW.h"

#include "base/ui/Fonts.h"
#include "base/ui/Maker.h"
#include "common/Version.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lirra::app {

TFormAboutDSW::TFormAboutDSW(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFormAboutDSW"));
    setWindowTitle(QStringLiteral("关于 Lirra"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(36, 28, 36, 24);
    layout->setSpacing(10);

    auto* zh = new QLabel(QStringLiteral("语言田野调查系统"), this);
    QFont calligraphic = chineseFont(30, true);
    // setFamilies replaces only the family list that chineseFont chose, with a serif face first
    // and a sans face after it; the size 30 and the bold weight stay as chineseFont set them.
    calligraphic.setFamilies({QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")});
    zh->setFont(calligraphic);
    zh->setAlignment(Qt::AlignCenter);
    auto* en = new QLabel(QStringLiteral("Lirra — Linguistic Field Survey Workbench"), this);
    QFont enFont(QStringLiteral("Charis SIL"), 16);
    enFont.setItalic(true);
    en->setFont(enFont);
    en->setAlignment(Qt::AlignCenter);
    // kVersion is read as Latin-1 bytes; the test expects the label to read "版本號： " followed by
    // the project version string.
    auto* version = new QLabel(QStringLiteral("版本號： ") + QString::fromLatin1(kVersion), this);
    version->setObjectName(QStringLiteral("LabelVersion"));
    version->setFont(chineseFont(11));
    version->setAlignment(Qt::AlignCenter);
    auto* maker = new QLabel(kMakerAbout, this);
    maker->setFont(chineseFont(10));
    maker->setWordWrap(true);
    maker->setAlignment(Qt::AlignCenter);
    auto* link = new QLabel(kMakerName, this);   // the maker has no web address to link
    link->setObjectName(QStringLiteral("LabelWebLink"));
    link->setFont(chineseFont(10));
    link->setAlignment(Qt::AlignCenter);
    // The sample map's outlines are LGPL data: their source is named here.
    auto* mapSource = new QLabel(QStringLiteral("示例地图边界：DCW-GMT 2.1.1（The Digital Chart of the World for "
                                                "the Generic Mapping Tools，LGPL-3+）"), this);
    mapSource->setObjectName(QStringLiteral("LabelMapSource"));
    mapSource->setFont(chineseFont(9));
    mapSource->setWordWrap(true);
    mapSource->setAlignment(Qt::AlignCenter);
    auto* ok = new QPushButton(QStringLiteral("確  定"), this);
    ok->setObjectName(QStringLiteral("BtnOK"));
    // accept() ends the exec() that the main window runs in showAbout, and hides this dialog so
    // the same object can be shown again.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    layout->addWidget(zh);
    layout->addWidget(en);
    layout->addSpacing(8);
    layout->addWidget(version);
    layout->addWidget(maker);
    layout->addWidget(link);
    layout->addWidget(mapSource);
    layout->addSpacing(8);
    // Stretch 0 with AlignCenter keeps the button at its own width in the middle of the column
    // instead of filling the row.
    layout->addWidget(ok, 0, Qt::AlignCenter);
}

} // namespace lirra::app
