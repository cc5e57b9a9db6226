// The sounds a station plays for a key's result, so the person at the bench hears it without looking: two
// short rising tones for a key issued, a low double buzz for one failed or refused. Made here as sound
// samples (no sound files to install) and played through the desktop's sound server (PulseAudio, or
// PipeWire's server for it) from a thread of their own: the window never waits for the sound.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct pa_simple;

namespace station {

enum class Sound { Issued, NotIssued };

// The sound's samples: mono, 16-bit signed, at kSoundRate samples a second.
inline constexpr int kSoundRate = 22050;
std::vector<int16_t> soundSamples(Sound sound);

class Sounds {
public:
    Sounds();
    ~Sounds();
    Sounds(const Sounds&) = delete;
    Sounds& operator=(const Sounds&) = delete;

    // Connects to the sound server ahead of the first sound, which would otherwise wait for the connection.
    void open();
    // Plays the sound, cutting short what is left of one still playing; nothing when no sound server answers.
    void play(Sound sound);

private:
    void begin(); // starts the sound thread, at the first sound or connection asked for (from one thread)
    void run();   // the sound thread: connects, and plays what is asked
    // Plays the sound out, or until a newer one is asked for; false when the server went away.
    bool playOut(pa_simple* stream, const std::vector<int16_t>& sound);

    std::mutex m_mutex;
    std::condition_variable m_asked;
    bool m_connect = false; // asked to connect
    bool m_quit = false;
    std::vector<int16_t> m_next; // the sound asked for and not begun yet
    bool m_hasNext = false;
    std::thread m_thread; // last: started (begin) once the rest is there
};

} // namespace station
