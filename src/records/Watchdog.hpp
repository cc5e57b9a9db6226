// The watch over a call on a server's connection.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace records::server {

// Ends a wait on a server that takes too long, or that Ctrl+C asks to end: the connection's socket is shut
// down, and the call blocked on it returns at once with an error. A stop already asked for when a wait begins
// is the station's own business (it is completing a row), and cuts nothing.
class Watchdog {
public:
    enum class Cut { None, Timeout, Stop };

    explicit Watchdog(std::function<bool()> stopAsked);
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;
    // Watches the call that begins on the socket `fd`, for at most `limit`.
    void arm(int fd, std::chrono::milliseconds limit);
    // Moves the deadline of the call under way to `limit` from now.
    void extend(std::chrono::milliseconds limit);
    // The call has ended: whether, and why, it was cut.
    Cut disarm();

private:
    bool stopAsked() const { return m_stopAsked && m_stopAsked(); }
    void watch();

    std::function<bool()> m_stopAsked;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    int m_fd = -1;
    std::chrono::steady_clock::time_point m_deadline;
    Cut m_cut = Cut::None;
    bool m_stopSeen = false;
    bool m_quit = false;
    std::thread m_thread; // last: it starts once everything it reads is there
};

} // namespace records::server
