// The watch of a server's call: a thread that shuts the call's socket down at its deadline or on a stop.
#include "records/Watchdog.hpp"
#include "platform/Platform.hpp"

#include <utility>

namespace records::server {

Watchdog::Watchdog(std::function<bool()> stopAsked) : m_stopAsked(std::move(stopAsked)), m_thread([this] { watch(); })
{
}

Watchdog::~Watchdog()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void Watchdog::arm(int fd, std::chrono::milliseconds limit)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_fd = fd;
    m_deadline = std::chrono::steady_clock::now() + limit;
    m_cut = Cut::None;
    m_stopSeen = m_stopSeen || stopAsked();
    m_wake.notify_all();
}

void Watchdog::extend(std::chrono::milliseconds limit)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_fd >= 0)
        m_deadline = std::chrono::steady_clock::now() + limit;
}

Watchdog::Cut Watchdog::disarm()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_fd = -1;
    return std::exchange(m_cut, Cut::None);
}

void Watchdog::watch()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_quit) {
        m_wake.wait_for(lock, std::chrono::milliseconds(100));
        if (m_fd < 0)
            continue;
        const bool stop = !m_stopSeen && stopAsked();
        if (stop || std::chrono::steady_clock::now() >= m_deadline) {
            platform::shutdownSocket(m_fd);
            m_cut = stop ? Cut::Stop : Cut::Timeout;
            m_stopSeen = m_stopSeen || stop;
            m_fd = -1;
        }
    }
}

} // namespace records::server
