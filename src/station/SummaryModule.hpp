// The Summary… window lives in a module of its own, libkeravon-station-summary.so, with Qt Charts (and the
// OpenGL libraries it brings): keravon-station loads it when Summary… is first pressed, so that the window
// opens without them. The module is found in its private folder beside the installed program
// (PREFIX/lib/keravon-manager/station/), else beside the program where it was built.
#pragma once

#include "report/Report.hpp"

#include <string>

class QString;
class QWidget;

namespace station {

class SummaryView;

struct SummaryModule {
    // A new Summary window, a child of `parent`.
    SummaryView* (*make)(QWidget* parent);
    // Shows the figures, numbers and times as `language` writes them (the window's, look::language(): the
    // module's words come from the program's translator, its own state of the language is not the program's).
    void (*show)(SummaryView* view, const report::Figures& figures, const QString& language);
};

// The module's functions, loaded once; nullptr with `error` said when it cannot be loaded.
const SummaryModule* loadSummaryModule(std::string& error);

} // namespace station

// The module's one export.
extern "C" const station::SummaryModule* keravonSummaryModule();
