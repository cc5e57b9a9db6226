#include "station/Sounds.hpp"

#include <pulse/simple.h>

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>

namespace station {

namespace {

struct Tone {
    double hertz; // 0: silence
    int ms;
    bool square; // a buzz rather than a clear tone
};

void append(std::vector<int16_t>& samples, const Tone& t)
{
    const int count = kSoundRate * t.ms / 1000;
    const int fade = kSoundRate * 5 / 1000; // 5 ms in and out: no click
    for (int i = 0; i < count; ++i) {
        double v = 0;
        if (t.hertz > 0) {
            const double phase = std::sin(2 * std::numbers::pi * t.hertz * i / kSoundRate);
            v = t.square ? (phase >= 0 ? 0.6 : -0.6) : 0.8 * phase;
            v *= std::min({1.0, double(i) / fade, double(count - 1 - i) / fade});
        }
        samples.push_back(static_cast<int16_t>(std::lround(v * 0.5 * INT16_MAX)));
    }
}

// The sound server's client library, loaded by the sound thread when it first connects (never at start: it
// brings the server's client and its codecs, which the window does not need to open); nothing when the
// system has none.
struct Pulse {
    decltype(&pa_simple_new) open = nullptr;
    decltype(&pa_simple_write) write = nullptr;
    decltype(&pa_simple_drain) drain = nullptr;
    decltype(&pa_simple_free) close = nullptr;
};

const Pulse* pulse()
{
    static const Pulse kLoaded = [] {
        Pulse p;
        void* library = ::dlopen("libpulse-simple.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return p;
        p.open = reinterpret_cast<decltype(p.open)>(::dlsym(library, "pa_simple_new"));
        p.write = reinterpret_cast<decltype(p.write)>(::dlsym(library, "pa_simple_write"));
        p.drain = reinterpret_cast<decltype(p.drain)>(::dlsym(library, "pa_simple_drain"));
        p.close = reinterpret_cast<decltype(p.close)>(::dlsym(library, "pa_simple_free"));
        if (!p.open || !p.write || !p.drain || !p.close)
            p = Pulse{};
        return p;
    }();
    return kLoaded.open ? &kLoaded : nullptr;
}

// A connection to the sound server's default output; closed with it.
struct Stream {
    pa_simple* s = nullptr;
    Stream()
    {
        const Pulse* p = pulse();
        if (!p)
            return;
        const pa_sample_spec spec = {PA_SAMPLE_S16NE, kSoundRate, 1};
        pa_buffer_attr attr;
        attr.maxlength = static_cast<uint32_t>(-1);
        attr.tlength = kSoundRate * 2 / 20; // 50 ms ahead: a sound that is cut stops soon
        attr.prebuf = static_cast<uint32_t>(-1);
        attr.minreq = static_cast<uint32_t>(-1);
        attr.fragsize = static_cast<uint32_t>(-1);
        int error = 0;
        s = p->open(nullptr, "Keravon Station", PA_STREAM_PLAYBACK, nullptr, "the key's result", &spec, nullptr, &attr,
                    &error);
    }
    ~Stream()
    {
        if (s)
            pulse()->close(s);
    }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
};

} // namespace

std::vector<int16_t> soundSamples(Sound sound)
{
    // Each begins with a little silence: an output that wakes from idle may swallow its first moment.
    constexpr std::array<Tone, 4> kIssued = {{{0, 40, false}, {880, 90, false}, {0, 30, false}, {1320, 140, false}}};
    constexpr std::array<Tone, 4> kNotIssued = {{{0, 40, false}, {220, 180, true}, {0, 70, false}, {220, 180, true}}};
    std::vector<int16_t> samples;
    for (const Tone& t : sound == Sound::Issued ? kIssued : kNotIssued)
        append(samples, t);
    return samples;
}

Sounds::Sounds() = default;

Sounds::~Sounds()
{
    if (!m_thread.joinable())
        return;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
    }
    m_asked.notify_all();
    m_thread.join();
}

void Sounds::begin()
{
    if (!m_thread.joinable())
        m_thread = std::thread([this] { run(); });
}

void Sounds::open()
{
    begin();
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_connect = true;
    }
    m_asked.notify_all();
}

void Sounds::play(Sound sound)
{
    begin();
    std::vector<int16_t> samples = soundSamples(sound);
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_next = std::move(samples);
        m_hasNext = true;
        m_connect = true;
    }
    m_asked.notify_all();
}

bool Sounds::playOut(pa_simple* stream, const std::vector<int16_t>& sound)
{
    // Written 20 ms at a time, so that a newer sound cuts this one short; then played out.
    constexpr size_t kPiece = kSoundRate / 50;
    int error = 0;
    for (size_t at = 0; at < sound.size(); at += kPiece) {
        const size_t n = std::min(kPiece, sound.size() - at);
        if (pulse()->write(stream, sound.data() + at, n * sizeof(int16_t), &error) < 0)
            return false;
        const std::lock_guard<std::mutex> peek(m_mutex);
        if (m_hasNext || m_quit)
            return true;
    }
    return pulse()->drain(stream, &error) >= 0;
}

void Sounds::run()
{
    std::unique_ptr<Stream> stream;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_asked.wait(lock, [this, &stream] { return m_quit || m_hasNext || (m_connect && !stream); });
        if (m_quit)
            return;
        std::vector<int16_t> sound;
        if (m_hasNext) {
            sound = std::move(m_next);
            m_hasNext = false;
        }
        lock.unlock();
        if (!stream || !stream->s)
            stream = std::make_unique<Stream>(); // a server that did not answer is asked again at the next sound
        if (stream->s && !sound.empty() && !playOut(stream->s, sound))
            stream.reset(); // the server went away: a new connection for the next sound
        lock.lock();
        if (stream && !stream->s)
            m_connect = false; // no server: tried again only when a sound is asked for
    }
}

} // namespace station
