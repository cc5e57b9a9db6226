// A key made from a clock's low bits could be guessed; each word comes from the system's CSPRNG instead
// (getrandom on Linux, BCryptGenRandom on Windows, both behind QRandomGenerator::system()).
#include "actions/RandomWord.hpp"

#include <QRandomGenerator>

uint32_t GetRandomWord()
{
    return QRandomGenerator::system()->generate();
}
