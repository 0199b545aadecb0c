#include "tasks/taskcontroller.h"

TaskController::TaskController() : m_pool(new XTaskPool)
{
    m_pool->setMaxThreadCount(1);
}

TaskController::~TaskController()
{
    stop();
    delete m_pool;
}

void TaskController::adopt(FileTask *task)
{
    // Windows stop their last job before they make the next one; this only
    // catches a caller that did not.
    if (m_task)
        stop();
    m_task = task;
    m_task->taskId = m_taskId;
}

void TaskController::stop()
{
    ++m_taskId;
    m_pool->clear();
    if (m_task)
        m_task->requestStop();
    m_pool->waitForDone();
    delete m_task;
    m_task = nullptr;
}

bool TaskController::accepts(const FileTaskSign &info) const
{
    return m_task && info.taskId == m_taskId && info.task == m_task;
}
