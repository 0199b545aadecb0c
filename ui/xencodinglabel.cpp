/*
 * Shows which encoding an input file will be read with. Edits of the path and changes of the
 * choice both start one timer; its timeout runs detect(), which hands the file reading to m_answer
 * and passes the result to show(). follow() must come first, because detect() uses both widgets
 * unchecked.
 */
#include "ui/xencodinglabel.h"

#include "tasks/inputfiles.h"
#include "textio/textencoding.h"
#include "ui/encodingchoice.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>

namespace {
constexpr int TypingPauseMs = 300;
}

XEncodingLabel::XEncodingLabel(QWidget *parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("lbInputEncoding"));
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_delay.setSingleShot(true);
    connect(&m_delay, &QTimer::timeout, this, &XEncodingLabel::detect);
}

void XEncodingLabel::follow(QLineEdit *file, QComboBox *choice)
{
    m_file = file;
    m_choice = choice;
    connect(file, &QLineEdit::textChanged, this, [this] { m_delay.start(TypingPauseMs); });
    // Zero delay on the same timer replaces a typing pause still running, so one detection covers
    // both changes.
    connect(choice, &QComboBox::currentIndexChanged, this, [this] { m_delay.start(0); });
    m_delay.start(0);
}

void XEncodingLabel::detect()
{
    const QString path = m_file->text().trimmed();
    const QString chosen = chosenEncoding(m_choice);
    // Path and choice are captured as values, so the worker touches no widget.
    m_answer.ask([path, chosen] { return shownFor(path, chosen); },
                 [this](const Shown &shown) { show(shown); });
}

// Runs on a worker thread: reads at most the head the jobs detect from.
XEncodingLabel::Shown XEncodingLabel::shownFor(const QString &path, const QString &chosen)
{
    // The empty result also clears an earlier text, tip and red colour.
    if (path.isEmpty() || isNonRegularFile(path) || !QFileInfo(path).isFile())
        return Shown();
    const Valued<TextEncoding> encoding = detectFileEncoding(path, chosen);
    if (!encoding)
        return Shown{shownPrefix() + encoding.outcome().message(), encoding.outcome().reason(), true};
    // An encoding can be found and still have no codec: its label is shown, but in red.
    const bool decodable = encoding.value().codec != nullptr;
    return Shown{shownPrefix() + encoding.value().label(), QStringLiteral("开始时按此编码读取输入文件"), !decodable};
}

void XEncodingLabel::show(const Shown &shown)
{
    setText(shown.text);
    setToolTip(shown.tip);
    // Red where the job would stop at this input.
    setStyleSheet(shown.failed ? QStringLiteral("color: red") : QString());
}
