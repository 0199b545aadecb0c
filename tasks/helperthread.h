#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>

// The thread of an object that works beside a job's thread (the join's writer
// behind) and waits on the object's condition for work or to quit.
namespace helperthread {
// Starts `run` on *thread; false when the system gives no thread.
inline bool start(std::thread *thread, std::function<void()> run)
{
    try {
        *thread = std::thread(std::move(run));
    } catch (const std::system_error &) {
        return false;
    }
    return true;
}

// Sets *quit under *mutex, wakes the thread and waits until it has ended;
// false when no thread ran.
inline bool quit(std::thread *thread, std::mutex *mutex, std::condition_variable *changed, bool *quit)
{
    if (!thread->joinable())
        return false;
    {
        const std::lock_guard<std::mutex> lock(*mutex);
        *quit = true;
    }
    changed->notify_all();
    thread->join();
    return true;
}
}
