/*
 * Shows usage tips from a text file, one line at a time. Construction lays out the controls and
 * loads the file; loading and the Next Tip button both go through ShowRandomTip, which draws a
 * number, and DisplayCurrentTip, which puts that tip in the label. When the frame has its
 * assistant on, the same text is also spoken. The tip number counts from 1, with 0 meaning that
 * none has been drawn.
 */
#include "shell/frmtip.h"

#include "platform/widgets/contentsize.h"

#include "platform/core/folders.h"
#include "platform/core/textfile.h"
#include "platform/core/twips.h"
#include "platform/widgets/dpi.h"
#include "shell/assistant.h"
#include "shell/pictures.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRandomGenerator>

namespace {

// Places a control at its designed twips.
void place(QWidget* w, int left, int top, int width, int height, double dpi)
{
    w->setGeometry(platform::twipsToPixels(QRect(left, top, width, height), dpi));
}

// The left band, the white panel and the dotted line under the heading.
class TipBackground : public QWidget {
public:
    explicit TipBackground(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        const double dpi = platform::logicalDpi(this);
        QPainter p(this);
        // This is 15 twips wider than the window: 393 pixels against 392 at 96 dpi.
        const QRect upper = platform::twipsToPixels(QRect(0, 0, 5895, 2175), dpi);
        p.fillRect(upper, Qt::white);
        const QColor workspace = palette().color(QPalette::Dark);
        // Painted over the white panel, so it has to follow that fill.
        p.fillRect(platform::twipsToPixels(QRect(0, 0, 855, 2175), dpi), workspace);
        p.setPen(palette().color(QPalette::Shadow));
        p.drawRect(upper.adjusted(0, 0, -1, -1));
        // The pen is 3 pixels wide at any dpi, while the line's position scales.
        p.setPen(QPen(workspace, 3, Qt::DotLine));
        const int y = platform::twipsToPixels(480, dpi);
        p.drawLine(platform::twipsToPixels(120, dpi), y, platform::twipsToPixels(5880, dpi), y);
    }
};

} // namespace

frmTip::frmTip(TipHost* frame, Pick pick, QWidget* owner) : QWidget(owner, Qt::Dialog), frame_(frame), pick_(std::move(pick))
{
    setObjectName(QStringLiteral("frmTip"));
    setWindowTitle(QStringLiteral("Tip of the Day"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::WindowMinMaxButtonsHint, false);
    // bounded(count) gives 0 to count - 1, so adding 1 yields a tip number: for 5 tips, 1 to 5.
    if (!pick_)
        pick_ = [](int count) { return QRandomGenerator::global()->bounded(count) + 1; };
    const double dpi = platform::logicalDpi(this);
    setFixedSize(platform::twipsToPixels(5880, dpi), platform::twipsToPixels(2550, dpi));

    // Created first so that it lies beneath its sibling controls. Its geometry is set just once,
    // which is enough because the window size is fixed.
    auto* background = new TipBackground(this);
    background->setGeometry(rect());
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image2"));
    picture->setPixmap(shell::Pictures::statusInformation(32));
    place(picture, 120, 120, 480, 480, dpi);
    auto* heading = new QLabel(QStringLiteral("Did you know..."), this);
    heading->setObjectName(QStringLiteral("Label1"));
    QFont bold(QStringLiteral("MS Sans Serif"));
    bold.setPointSizeF(9.75);
    bold.setBold(true);
    heading->setFont(bold);
    place(heading, 2520, 120, 3000, 330, dpi);
    lblTipText_ = new QLabel(this);
    lblTipText_->setObjectName(QStringLiteral("lblTipText"));
    // Tips come from a file; plain text shows any tags in them as written.
    lblTipText_->setTextFormat(Qt::PlainText);
    lblTipText_->setWordWrap(true);
    lblTipText_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPointSizeF(8.25);
    lblTipText_->setFont(tahoma);
    place(lblTipText_, 1080, 600, 4455, 1395, dpi);
    auto* next = new QPushButton(QStringLiteral("&Next Tip"), this);
    next->setObjectName(QStringLiteral("cmdNextTip"));
    place(next, 3240, 2210, 1215, 300, dpi);
    connect(next, &QPushButton::clicked, this, &frmTip::cmdNextTip_Click);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    place(ok, 4560, 2210, 1215, 300, dpi);
    connect(ok, &QPushButton::clicked, this, &frmTip::cmdOK_Click);
    // Runs after place(), which would otherwise overwrite the grown sizes. The tip label is left
    // out and wraps inside its designed area.
    for (QWidget* control : {static_cast<QWidget*>(picture), static_cast<QWidget*>(heading),
                             static_cast<QWidget*>(next), static_cast<QWidget*>(ok)})
        platform::growToContent(control);
    // Needs lblTipText_, which receives either a tip or the missing-file message.
    Form_Load();
}

QString frmTip::tipFile()
{
    return platform::Folders::suitePath(QStringLiteral("Help/TIPOFDAY.TXT"));
}

void frmTip::Form_Load()
{
    // The message stands for a missing file. An existing but empty file counts as loaded and
    // leaves the label blank.
    if (!LoadTips(tipFile()))
        lblTipText_->setText(QStringLiteral("That the TIPOFDAY.TXT file was not found? \r\n\r\nCreate a text file named "
                                            "TIPOFDAY.TXT using NotePad with 1 tip per line. Then place it in the same "
                                            "directory as the application. "));
}

bool frmTip::LoadTips(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    QStringList lines;
    // Reading into a local list keeps the tips already held if the read fails; the result is still
    // true, because the file exists.
    if (platform::TextFile::readLines(path, lines))
        tips_ = lines;
    ShowRandomTip();
    return true;
}

void frmTip::ShowRandomTip()
{
    // An empty list is not drawn from, since a pick from 1 to 0 has no valid answer. Draws are
    // independent, so the same tip can come up twice running.
    if (!tips_.isEmpty())
        current_ = pick_(static_cast<int>(tips_.size()));
    DisplayCurrentTip();
}

void frmTip::DisplayCurrentTip()
{
    // A supplied pick function may return any number. One outside 1 to size leaves the label as it
    // is instead of indexing past the list.
    if (tips_.isEmpty() || current_ < 1 || current_ > tips_.size())
        return;
    const QString tip = tips_.at(current_ - 1);
    lblTipText_->setText(tip);
    // The frame may be null; the tip is then shown without being spoken.
    if (frame_ && frame_->wizardOn()) {
        frame_->playAssistant(QStringLiteral("Suggest"));
        frame_->assistantSpeak(tip);
    }
}

// Returns what the label shows, which can be the missing-file message that is not in tips().
QString frmTip::tipText() const
{
    return lblTipText_->text();
}

void frmTip::cmdNextTip_Click()
{
    ShowRandomTip();
}

void frmTip::cmdOK_Click()
{
    close();
}

void frmTip::keyPressEvent(QKeyEvent* event)
{
    // Qt reports the main Enter key as Key_Return and the keypad one as Key_Enter, so both are
    // tested. The window is not a QDialog, which would handle these keys itself.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        cmdOK_Click();
        return;
    }
    QWidget::keyPressEvent(event);
}
