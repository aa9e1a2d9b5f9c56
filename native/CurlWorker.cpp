/*
 * Runs queued transfers on one background thread that drives a libcurl multi handle. submit()
 * queues a job together with the limits of that moment and wakes the loop, which starts the job,
 * pumps libcurl, ends stalled transfers and hands the result to finished(). A mutex guards the
 * queue; the map of running transfers belongs to the worker thread until the destructor has joined
 * it. The first submit() creates the worker.
 */
#include "native/CurlWorker.h"

#include "engine/Completions.h"
#include "engine/Log.h"

#include <curl/curl.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace native::curlwork {
namespace {

using SteadyClock = std::chrono::steady_clock;

std::mutex& limitsMutex() {
    static std::mutex m;
    return m;
}
Limits& limitsSlot() {
    static Limits l;
    return l;
}

class Worker {
public:
    static Worker& instance() {
        static Worker worker;
        return worker;
    }

    void submit(std::shared_ptr<Job> job) {
        {
            std::lock_guard lock(mutex_);
            // limits() takes limitsMutex() while mutex_ is held, so code that holds limitsMutex()
            // must not take mutex_.
            incoming_.push_back({std::move(job), limits()});
        }
        // Without the wake-up, a job that arrives during an idle poll could wait up to 1000 ms.
        curl_multi_wakeup(multi_);
    }

private:
    struct Pending {
        std::shared_ptr<Job> job;
        Limits limits;
    };
    struct Active {
        std::shared_ptr<Job> job;
        std::chrono::milliseconds stall;
        curl_off_t moved = 0;
        SteadyClock::time_point lastMove;
    };

    Worker() {
        engine::Completions::instance(); // outlives this thread, which posts to it
        curl_global_init(CURL_GLOBAL_DEFAULT);
        multi_ = curl_multi_init();
        // Started last, because loop() uses multi_ and the other members at once.
        thread_ = std::thread([this] { loop(); });
    }

    ~Worker() {
        stopping_ = true;
        curl_multi_wakeup(multi_);
        // After the join nothing else touches active_. Handles are cleaned up before
        // active_.clear() because they may hold pointers into their jobs.
        thread_.join();
        for (auto& [easy, active] : active_) {
            curl_multi_remove_handle(multi_, easy);
            curl_easy_cleanup(easy);
        }
        active_.clear();
        curl_multi_cleanup(multi_);
    }

    // Turns a queued job into a running transfer. When a step fails, the handle is freed,
    // finished() is called from here and the job never enters active_.
    void start(Pending pending) {
        CURL* easy = curl_easy_init();
        if (!easy) {
            pending.job->finished(CURLE_OUT_OF_MEMORY, 0);
            return;
        }
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(pending.limits.connect.count()));
        if (pending.limits.total.count() > 0) {
            curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(pending.limits.total.count()));
        }
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
        const int code = pending.job->configure(easy);
        if (code != CURLE_OK) {
            curl_easy_cleanup(easy);
            pending.job->finished(code, 0);
            return;
        }
        if (curl_multi_add_handle(multi_, easy) != CURLM_OK) {
            curl_easy_cleanup(easy);
            pending.job->finished(CURLE_FAILED_INIT, 0);
            return;
        }
        active_[easy] = Active{std::move(pending.job), pending.limits.stall, 0, SteadyClock::now()};
    }

    // Ends a transfer that libcurl completed or checkStalls() gave up on. The entry leaves active_
    // first, and the local pointer keeps the job alive until the handle that may point into it is
    // cleaned up.
    void finish(CURL* easy, int code) {
        auto it = active_.find(easy);
        if (it == active_.end()) {
            return;
        }
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        curl_multi_remove_handle(multi_, easy);
        std::shared_ptr<Job> job = std::move(it->second.job);
        active_.erase(it);
        job->finished(code, status);
        curl_easy_cleanup(easy);
    }

    // Compares the bytes moved so far with the last pass. With a stall limit of 20000 ms, a
    // transfer that last moved at 5 s ends with code 28 on the first pass from 25 s on. The clock
    // starts in start(), so connecting counts too; a limit of 0 turns the check off.
    void checkStalls() {
        const auto now = SteadyClock::now();
        std::vector<CURL*> stalled;
        for (auto& [easy, active] : active_) {
            curl_off_t down = 0;
            curl_off_t up = 0;
            curl_easy_getinfo(easy, CURLINFO_SIZE_DOWNLOAD_T, &down);
            curl_easy_getinfo(easy, CURLINFO_SIZE_UPLOAD_T, &up);
            if (down + up != active.moved) {
                active.moved = down + up;
                active.lastMove = now;
            } else if (active.stall.count() > 0 && now - active.lastMove >= active.stall) {
                stalled.push_back(easy);
            }
        }
        // finish() erases from active_, so calling it inside the loop above would invalidate that
        // loop's iterator.
        for (CURL* easy : stalled) {
            finish(easy, CURLE_OPERATION_TIMEDOUT);
        }
    }

    void loop() {
        while (!stopping_) {
            std::vector<Pending> incoming;
            {
                std::lock_guard lock(mutex_);
                // Swapping the batch out keeps the lock short: configure() and finished() run
                // without mutex_, so a job may call submit() from either.
                incoming.swap(incoming_);
            }
            for (auto& p : incoming) {
                start(std::move(p));
            }
            int running = 0;
            curl_multi_perform(multi_, &running);
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
                if (msg->msg == CURLMSG_DONE) {
                    // Both values are copied into the call before finish() removes the handle,
                    // which invalidates msg.
                    finish(msg->easy_handle, msg->data.result);
                }
            }
            checkStalls();
            curl_multi_poll(multi_, nullptr, 0, active_.empty() ? 1000 : 20, nullptr);
        }
    }

    CURLM* multi_ = nullptr;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::vector<Pending> incoming_;
    std::map<CURL*, Active> active_; // worker thread only
};

} // namespace

void setLimits(const Limits& l) {
    std::lock_guard lock(limitsMutex());
    limitsSlot() = l;
}

Limits limits() {
    std::lock_guard lock(limitsMutex());
    return limitsSlot();
}

void resetLimits() {
    setLimits(Limits{});
}

void submit(std::shared_ptr<Job> job) {
    Worker::instance().submit(std::move(job));
}

} // namespace native::curlwork
