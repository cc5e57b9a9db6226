// Keravon Manager's entry point: the application object, the one main window on the linked device library,
// the event loop.
#include "Application.hpp"
#include "KeyDevice.hpp"
#include "TForm1.hpp"

int main(int argc, char** argv)
{
    KeravonApplication app(argc, argv);
    LinkedKeyDevice device;
    return runMainWindow(app, [&device] { return std::make_unique<TForm1>(device); });
}
