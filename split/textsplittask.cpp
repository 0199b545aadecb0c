#include "split/textsplittask.h"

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
    m_engine.options = options;
    m_engine.chosenEncoding = inputEncoding;
    m_engine.task = this;
    if (m_engine.prepare() != 0) {
        code = m_engine.code;
        message = m_engine.message;
        return -1;
    }
    int result = 0;
    switch (settings.SplitWay) {
    case 1: result = m_engine.splitByPartNum(); break;
    case 2: result = m_engine.splitByPartSize(); break;
    case 3: result = m_engine.splitByPartLine(); break;
    case 4: result = m_engine.splitBySeparateString(); break;
    case 5: result = m_engine.splitBySeparateRegex(); break;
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
