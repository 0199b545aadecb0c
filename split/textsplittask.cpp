#include "split/textsplittask.h"

#include "settings/splitchoices.h"
#include "textio/textencoding.h"

TextSplitTask::TextSplitTask(QObject *parent) : FileTask(parent) {}

TextSplitTask::~TextSplitTask() = default;

void TextSplitTask::requestStop()
{
    FileTask::requestStop();
    m_engine.stopRequested = true;
}

int TextSplitTask::doTask()
{
    encoding.clear();
    warning.clear();
    m_engine.settings = settings;
    m_engine.chosenEncoding = inputEncoding;
    m_engine.task = this;
    if (m_engine.prepare() != 0) {
        code = m_engine.code;
        message = m_engine.message;
        return -1;
    }
    int result = 0;
    switch (settings.SplitWay) {
    case SplitByPartNum: result = m_engine.splitByPartNum(); break;
    case SplitByPartSize: result = m_engine.splitByPartSize(); break;
    case SplitByPartLine: result = m_engine.splitByPartLine(); break;
    case SplitBySeparateString: result = m_engine.splitBySeparateString(); break;
    case SplitBySeparateRegex: result = m_engine.splitBySeparateRegex(); break;
    default: break;
    }
    // A way refused before its first part leaves its failure with the engine only.
    if (result != 0) {
        code = m_engine.code;
        message = m_engine.message;
    }
    m_engine.finish();
    encoding = m_engine.encoding.label();
    if (m_engine.replaced > 0)
        warning = replacedText(m_engine.replaced);
    return result;
}
