/*
 * Runs queued jobs on four threads that share one locked queue. A job is counted from the moment
 * it is added until it has finished or thrown, and waiting for the pool means waiting for that
 * count to reach zero.
 */
#include "engine/Workers.h"

#include "engine/Log.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {
namespace {

class Pool {
public:
    explicit Pool(unsigned threads) {
        for (unsigned i = 0; i < threads; ++i) {
            threads_.emplace_back([this] { loop(); });
        }
    }

    ~Pool() {
        {
            std::lock_guard lock(mutex_);
            // Set under the lock so that a worker cannot miss it between testing its condition and
            // falling asleep.
            stopping_ = true;
        }
        cv_.notify_all();
        for (auto& t : threads_) {
            t.join();
        }
    }

    void add(std::function<void()> job) {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
            ++unfinished_;
        }
        cv_.notify_one();
    }

    void waitIdle() {
        std::unique_lock lock(mutex_);
        // An empty queue is not enough, since jobs may still be running. Jobs added meanwhile
        // prolong the wait, and a job that waits here blocks forever on itself.
        idle_.wait(lock, [this] { return unfinished_ == 0; });
    }

private:
    void loop() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
                cv_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
                // Stopping alone does not end a worker: queued jobs are still run first.
                if (jobs_.empty()) {
                    return;
                }
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            // An exception leaving a thread would terminate the program.
            try {
                job();
            } catch (const std::exception& e) {
                log(LogLevel::Error, std::string("background job failed: ") + e.what());
            } catch (...) {
                log(LogLevel::Error, "background job failed");
            }
            {
                std::lock_guard lock(mutex_);
                --unfinished_;
            }
            idle_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    size_t unfinished_ = 0;
    bool stopping_ = false;
};

Pool& pool() {
    static Pool p(4);
    return p;
}

} // namespace

void runInBackground(std::function<void()> job) { pool().add(std::move(job)); }

void waitForBackgroundJobs() { pool().waitIdle(); }

} // namespace engine
