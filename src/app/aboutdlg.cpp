/*
 * Builds a fixed-size modal about box whose icon, labels and button are placed in dialog units,
 * which MapDialogRect turns into pixels using the dialog's own font. The constructor sets that
 * font first, because every later MapDialogRect call measures it. The four text labels come from a
 * table of texts and rectangles. The last label is then turned into a link that emits
 * GuideRequested and closes the dialog.
 */
#include "app/aboutdlg.h"

#include "resources/boltoresources.h"
#include "resources/texts.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

namespace {
// The three free lines: what Bolto is, what it is built on, where to read more.
const char *const kAboutLines[] = {
    "HTML5 と JavaScript を一歩ずつ学ぶ教材プレーヤー", "Qt 6 による Linux 版",
    "", // the link to the learner guide
};
} // namespace

CAboutDlg::CAboutDlg(QWidget *parent) : QDialog(parent)
{
    InitBoltoResources();
    setWindowTitle(qs(Str::AboutCaption));
    setModal(true);
    QFont dialogFont(QStringLiteral("MS UI Gothic"));
    dialogFont.setPointSize(9);
    setFont(dialogFont);

    m_icon = new QLabel(this);
    m_icon->setPixmap(QIcon(QStringLiteral(":/icons/bolto.png")).pixmap(32, 32));
    const QRect iconPos = MapDialogRect(14, 14, 0, 0);
    m_icon->setGeometry(iconPos.x(), iconPos.y(), 32, 32);

    const struct
    {
        const char *text;
        int x, y, cx, cy;
    } lines[] = {
        {Str::AboutVersion, 48, 14, 171, 8},
        {kAboutLines[0], 48, 29, 218, 8},
        {kAboutLines[1], 48, 44, 114, 8},
        {kAboutLines[2], 48, 59, 114, 8},
    };
    // The bound of 4 matches the four entries of lines.
    for (int i = 0; i < 4; ++i) {
        // Plain text: an ampersand is shown, never taken for a mnemonic.
        m_lines[i] = new QLabel(qs(lines[i].text), this);
        m_lines[i]->setTextFormat(Qt::PlainText);
        m_lines[i]->setGeometry(MapDialogRect(lines[i].x, lines[i].y, lines[i].cx, lines[i].cy));
    }

    // The third line leads to the guide inside the program.
    m_lines[3]->setTextFormat(Qt::RichText);
    // This replaces the empty third free line with the link markup, so kAboutLines[2] itself is
    // never shown.
    m_lines[3]->setText(qs(Str::AboutGuideLink));
    m_lines[3]->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(m_lines[3], &QLabel::linkActivated, this, [this] {
        emit GuideRequested();
        accept();
    });

    m_ok = new QPushButton(qs(Str::AboutOk), this);
    m_ok->setDefault(true);
    m_ok->setGeometry(MapDialogRect(222, 70, 50, 14));
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);

    // The whole dialog is 279 by 91 dialog units, and the user cannot resize it.
    setFixedSize(MapDialogRect(0, 0, 279, 91).size());
}

QRect CAboutDlg::MapDialogRect(int x, int y, int cx, int cy) const
{
    const QFontMetrics metrics(font());
    const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // The expression (sum / 26 + 1) / 2 is the average width of the 52 letters, rounded. For
    // example, if the letters total 312 px, 312 / 26 = 12 and (12 + 1) / 2 = 6, so x = 48 maps to
    // 48 * 6 / 4 = 72 px. With a 12 px font height, y = 14 maps to 14 * 12 / 8 = 21 px, and
    // integer division truncates.
    const int baseX = (metrics.horizontalAdvance(alphabet) / 26 + 1) / 2;
    const int baseY = metrics.height();
    return QRect(x * baseX / 4, y * baseY / 8, cx * baseX / 4, cy * baseY / 8);
}
