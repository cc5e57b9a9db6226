// Waiting in the kernel with a bound: a blocking call (flock, LockFileEx) made on a helper thread that the
// caller waits for until a deadline. A waiting caller is woken when what it waits for is free, in its turn,
// instead of polling for it (a poller loses to whoever lets go and takes it again at once).
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace platform {

// Runs `blocking` on a helper thread and returns its result once it returns, for as long as `keepWaiting`,
// asked every `slice`, says to. Otherwise returns nothing, and the helper thread, once `blocking` has
// returned, passes its result to `abandoned` (which lets go of what was taken too late).
template <class R>
std::optional<R> waitInTurn(std::function<R()> blocking, std::function<void(R)> abandoned,
                            const std::function<bool()>& keepWaiting, std::chrono::milliseconds slice)
{
    struct Wait {
        std::mutex mutex;
        std::condition_variable woken;
        bool done = false;
        bool givenUp = false;
        std::optional<R> result;
    };
    auto wait = std::make_shared<Wait>();
    std::thread([wait, blocking = std::move(blocking), abandoned = std::move(abandoned)] {
        R result = blocking();
        const std::lock_guard<std::mutex> guard(wait->mutex);
        if (wait->givenUp)
            abandoned(result);
        wait->result = result;
        wait->done = true;
        wait->woken.notify_all();
    }).detach();
    std::unique_lock<std::mutex> guard(wait->mutex);
    for (;;) {
        if (wait->woken.wait_for(guard, slice, [&wait] { return wait->done; }))
            return wait->result;
        guard.unlock();
        const bool goOn = keepWaiting();
        guard.lock();
        if (wait->done)
            return wait->result;
        if (!goOn)
            break;
    }
    wait->givenUp = true;
    return std::nullopt;
}

// The same until `deadline`.
template <class R>
std::optional<R> waitInTurn(std::function<R()> blocking, std::function<void(R)> abandoned,
                            std::chrono::steady_clock::time_point deadline)
{
    const auto now = std::chrono::steady_clock::now();
    const auto slice =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now) + std::chrono::milliseconds(1);
    return waitInTurn<R>(
        std::move(blocking), std::move(abandoned), [deadline] { return std::chrono::steady_clock::now() < deadline; },
        std::max(slice, std::chrono::milliseconds(1)));
}

} // namespace platform
